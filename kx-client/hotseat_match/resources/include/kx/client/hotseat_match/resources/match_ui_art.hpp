// The HUD's and in-match screens' artwork from the sprite archive: the clock
// fonts, the weapon icons in their "hi" and "lo" sets, the wind images, the
// action-replay border and the animated replay frame. The read never fails
// as a whole: every resource has its own slot, holding the resource, the
// text of its failure ("{member}: {reason}"), or, for a border part without
// drawable area, nothing.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "kx/base/sha256.hpp"
#include "kx/client/preview/sprite_preview.hpp"
#include "kx/formats/archive.hpp"
#include "kx/formats/font_style.hpp"
#include "kx/formats/ordinary_theme_sprite.hpp"
#include "kx/formats/sprite_decode.hpp"

namespace kx::client::hotseat_match::resources {

// Empty, the resource, or the text of its failure.
template <class T>
using ArtSlot = std::variant<std::monostate, T, std::string>;

struct ArtImage {
    std::vector<std::uint8_t> rgba;
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    base::Sha256Digest digest{};
};

struct ArtSprite {
    sprite_preview::SpritePreview preview;
    base::Sha256Digest digest{};
};

struct ReplayFrames {
    std::vector<std::optional<sprite_preview::SpritePreview>> frames;  // one per layout frame; empty without area
    base::Sha256Digest digest{};
    std::uint16_t flags = 0;
    std::uint32_t layout_word = 0;
    std::uint16_t frame_count = 0;
};

struct MatchUiArt {
    std::array<ArtSlot<std::shared_ptr<const formats::BitmapFont>>, 20> clock_fonts;
    std::array<ArtSlot<ArtImage>, 49> icons_hi;  // by icon id; slot 0 stays empty
    std::array<ArtSlot<ArtImage>, 49> icons_lo;
    std::array<ArtSlot<ArtImage>, 2> wind;  // left, right
    std::array<ArtSlot<ArtSprite>, 5> replay_border;
    ArtSlot<ReplayFrames> replay;  // sprite 602
};

struct ClockFontSource {
    std::uint32_t id;
    std::string_view member;
};
inline constexpr std::array<ClockFontSource, 20> kClockFonts{{
    {1, "data\\fnt\\smlred1.fnt"},   {2, "data\\fnt\\smlblu1.fnt"},   {3, "data\\fnt\\smlgrn1.fnt"},
    {4, "data\\fnt\\smlyel1.fnt"},   {5, "data\\fnt\\smlppl1.fnt"},   {6, "data\\fnt\\smlcyn1.fnt"},
    {7, "data\\fnt\\smlwht1.fnt"},   {8, "data\\fnt\\smlwht2.fnt"},   {16, "data\\fnt\\stdwht2.fnt"},
    {17, "data\\fnt\\medred1.fnt"},  {18, "data\\fnt\\medblu1.fnt"},  {19, "data\\fnt\\medgrn1.fnt"},
    {20, "data\\fnt\\medyel1.fnt"},  {21, "data\\fnt\\medppl1.fnt"},  {22, "data\\fnt\\medcyn1.fnt"},
    {23, "data\\fnt\\medwht1.fnt"},  {24, "data\\fnt\\lnumred1.fnt"}, {25, "data\\fnt\\lnumwht1.fnt"},
    {26, "data\\fnt\\lnumred2.fnt"}, {27, "data\\fnt\\lnumwht2.fnt"},
}};

// Icon files by icon id (index 0 unused), and the order they are read in.
inline constexpr std::array<std::string_view, 49> kIconFiles{"",
                                                             "zivirod.img",
                                                             "hmissile.img",
                                                             "mortar.img",
                                                             "pigeon.img",
                                                             "grenade.img",
                                                             "cluster.img",
                                                             "banana.img",
                                                             "hcluster.img",
                                                             "shotgun.img",
                                                             "handgun.img",
                                                             "uzi.img",
                                                             "minigun.img",
                                                             "firepnch.img",
                                                             "dragball.img",
                                                             "kamikaze.img",
                                                             "prod.img",
                                                             "dynamite.img",
                                                             "mine.img",
                                                             "sheep.img",
                                                             "sprsheep.img",
                                                             "airstrke.img",
                                                             "homestrk.img",
                                                             "firestrk.img",
                                                             "postal.img",
                                                             "blwtorch.img",
                                                             "drill.img",
                                                             "girder.img",
                                                             "baseball.img",
                                                             "rope.img",
                                                             "bungee.img",
                                                             "parachut.img",
                                                             "teleport.img",
                                                             "sbanana.img",
                                                             "hgrenade.img",
                                                             "tamborin.img",
                                                             "mbbomb.img",
                                                             "petrolbm.img",
                                                             "mingvase.img",
                                                             "shpstrke.img",
                                                             "carpet.img",
                                                             "cow.img",
                                                             "oldwoman.img",
                                                             "clone.img",
                                                             "donkey.img",
                                                             "skipgo.img",
                                                             "surender.img",
                                                             "nuke.img",
                                                             "bullet.img"};
inline constexpr std::array<std::uint8_t, 48> kIconReadOrder{
    41, 4,  33, 21, 22, 7,  14, 8,  18, 12, 39, 36, 47, 35, 27, 38, 43, 40, 48, 34, 44, 42, 24, 23,
    3,  20, 17, 30, 16, 31, 10, 45, 46, 28, 1,  6,  26, 13, 5,  2,  15, 37, 29, 9,  32, 11, 25, 19};
inline constexpr std::array<std::string_view, 5> kReplayBorderParts{"data\\spr\\tvtop.spr", "data\\spr\\tvbottom.spr",
                                                                    "data\\spr\\tvleft.spr", "data\\spr\\tvright.spr",
                                                                    "data\\spr\\tvhigh.spr"};
inline constexpr std::string_view kReplayFrameMember = "data\\spr\\replay.spr";

// Never fails: each resource's failure stays in its slot.
std::shared_ptr<const MatchUiArt> read_match_hud_resources(const formats::Directory& sprites);

// The texts a packed sprite decoder's and an ordinary theme sprite's errors
// are shown with; the presentation's theme sprite readers share them.
std::string read_packed_sprite_group(const formats::SpriteDecodeError& error);
std::string theme_sprite_error(const formats::OrdinaryThemeSpriteError& error);

// The seven standard team fonts (red, blue, green, yellow, purple, cyan,
// white): a font, or the text of why it is unavailable.
struct TeamFontSlot {
    std::shared_ptr<const formats::BitmapFont> font;
    std::optional<std::string> error;
};
inline constexpr std::array<std::string_view, 7> kTeamFonts{
    "data\\fnt\\stdred1.fnt", "data\\fnt\\stdblu1.fnt", "data\\fnt\\stdgrn1.fnt", "data\\fnt\\stdyel1.fnt",
    "data\\fnt\\stdppl1.fnt", "data\\fnt\\stdcyn1.fnt", "data\\fnt\\stdwht1.fnt"};
std::array<TeamFontSlot, 7> prepare_team_fonts(const formats::Directory& sprites);

// The icon of GAME weapon slot `slot` (0 to 48; a larger one is a
// programming error): the "lo" set's, which the palette shows at rest, or
// the "hi" set's with `hi`; none when it was not read.
const ArtImage* weapon_icon_variant(const MatchUiArt& art, std::uint8_t slot, bool hi);
const ArtImage* weapon_icon(const MatchUiArt& art, std::uint8_t slot);
// Why the slot's icon is missing: the failure of its "lo" read, else of its
// "hi" read; none when both were read or the slot has no icon file.
std::optional<std::string> weapon_icon_diagnostic(const MatchUiArt& art, std::uint8_t slot);

}  // namespace kx::client::hotseat_match::resources
