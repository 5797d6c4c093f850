// What the shell's original-look panels ask the running match to paint or
// judge: the match menu's cursor sprite, the active team's pointer over the
// weapon palette, a line of palette text in an original font, the palette's
// slide, and whether a classic left or right key picks a strike direction.
#include <algorithm>
#include <cmath>

#include "kx/client/hotseat_match/engine/core/match_core.hpp"
#include "kx/client/hotseat_match/presentation/environment_sprites.hpp"
#include "kx/client/hotseat_match/presentation/glyph_text.hpp"
#include "kx/client/hotseat_match/presentation/match_presentation.hpp"
#include "kx/client/hotseat_match/resources/match_ui_art.hpp"
#include "kx/client/hotseat_match/runtime/normal_hotseat_runtime.hpp"
#include "kx/formats/font_style.hpp"
#include "kx/ui/painter.hpp"

#include "match_reads.hpp"

namespace kx::client::hotseat_match::runtime {
namespace {

// Answers the shell's panels from two sources: the presentation's prepared record for sprites,
// fonts and art, and the match core for the active owner, its slot and its weapon. Without a
// record the sprite painters return false, the text painter returns an error and the art lookup
// returns null. The palette slide keeps one motion per team and works out its position on request
// from presentation_clock_, so nothing has to step it.
constexpr std::uint32_t kMenuMarkerSprite = 616;
constexpr std::string_view kNoPaletteFont = "Original palette font unavailable.";
constexpr std::string_view kBadScale = "The font presentation scale is invalid.";

// The font of a palette role and, without one, the text of why.
struct PaletteFont {
    // Borrowed from the prepared record and valid only as long as the record keeps that font.
    const formats::BitmapFont* font = nullptr;
    std::optional<std::string> note;
};

// Roles 9 to 15 come from the team fonts, 1 to 8 and 20 to 27 from the HUD art. Other roles give
// neither font nor note, and the caller then supplies a general text.
PaletteFont palette_font(const presentation::MatchPresentation* p, std::uint8_t role) {
    if (p == nullptr) return {};
    if (role >= 9 && role <= 15) {
        const presentation::TeamFontEntry* entry = p->team_fonts.entry(role);
        if (entry && entry->font) return {entry->font.get(), std::nullopt};
        const std::string* note = p->team_fonts.note(role);
        return {nullptr, note ? std::optional<std::string>(*note) : std::nullopt};
    }
    if (!((role >= 1 && role <= 8) || (role >= 20 && role <= 27)) || !p->hud_art) return {};
    const auto& sources = resources::kClockFonts;
    const auto it = std::find_if(sources.begin(), sources.end(), [&](const auto& s) { return s.id == role; });
    if (it == sources.end()) return {};
    // The position in kClockFonts doubles as the index into clock_fonts, so both must keep the
    // same order: the fourth source reads clock_fonts[3].
    const auto& slot = p->hud_art->clock_fonts[static_cast<std::size_t>(it - sources.begin())];
    // The slot holds either a font or the text of a failure. A null font pointer matches neither
    // return and ends in the empty result.
    if (const auto* font = std::get_if<std::shared_ptr<const formats::BitmapFont>>(&slot); font && *font)
        return {font->get(), std::nullopt};
    if (const auto* failure = std::get_if<std::string>(&slot)) return {nullptr, *failure};
    return {};
}

}  // namespace

std::expected<bool, std::string> NormalHotseatRuntime::draw_match_menu_marker(const ui::Painter& painter,
                                                                              ui::Pos2 point) {
    presentation::MatchPresentation* p = presentation_ ? presentation_->prepared_record() : nullptr;
    if (p == nullptr) return false;
    return presentation::environment_sprites::paint_pointer_sprite(painter, p->sprites, p->sprite_index,
                                                                   kMenuMarkerSprite, point);
}

std::expected<bool, std::string> NormalHotseatRuntime::draw_weapon_palette_pointer(const ui::Painter& painter,
                                                                                   ui::Pos2 point) {
    const auto owner = reads::active(core());
    if (!owner || owner->team < 1 || owner->team > 6 || !presentation_state_.pointer_switches.show_pointer)
        return false;
    presentation::MatchPresentation* p = presentation_ ? presentation_->prepared_record() : nullptr;
    if (p == nullptr) return false;
    // The team pointers follow one another from the menu marker: team 1 uses sprite 616, the
    // marker itself, and team 6 uses 621. The owner test above keeps the index within that range.
    return presentation::environment_sprites::paint_pointer_sprite(painter, p->sprites, p->sprite_index,
                                                                   kMenuMarkerSprite + owner->team - 1u, point);
}

std::expected<float, std::string> NormalHotseatRuntime::paint_weapon_palette_text(const ui::Painter& painter,
                                                                                  std::uint8_t role,
                                                                                  std::span<const std::uint8_t> text,
                                                                                  ui::Rect box, float scale) {
    const PaletteFont found = palette_font(presentation_ ? presentation_->prepared_record() : nullptr, role);
    if (found.font == nullptr) return std::unexpected(found.note.value_or(std::string(kNoPaletteFont)));
    const std::string_view bytes(reinterpret_cast<const char*>(text.data()), text.size());
    // The mapping is run for its error alone, so text the font cannot show is refused before a
    // texture is made.
    if (auto mapped = presentation::map_font_glyphs(*found.font, bytes); !mapped)
        return std::unexpected(std::move(mapped.error()));
    // isnormal rejects zero, subnormal values, infinities and NaN; the second test rejects
    // negative scales.
    if (!std::isnormal(scale) || scale <= 0) return std::unexpected(std::string(kBadScale));
    // Narrower than palette_font: roles 1 to 6 can have a font there and are still refused here.
    if (role < 7 || role > 27) return std::unexpected(std::string(presentation::kFontSelectorText));
    auto run = presentation::original_glyph_texture(painter.ctx(), *found.font, bytes);
    if (!run) return std::unexpected(std::move(run.error()));
    // The glyphs are placed by the centre of the run: 40 by 10 at scale 2 gives a half size of 40
    // and 10, added to the box's top left corner. The box's own size is not used, so it neither
    // clips nor shrinks the text.
    const ui::Vec2 half{static_cast<float>(run->extent_width) * scale / 2,
                        static_cast<float>(run->extent_height) * scale / 2};
    auto painted = presentation::prepare_glyph_textures(box.min + half, scale, *run, *found.font, role, painter,
                                                        found.font->palette);
    if (!painted) return std::unexpected(std::move(painted.error()));
    // The painted width, 80 in that example, lets the caller place whatever follows.
    return static_cast<float>(run->extent_width) * scale;
}

const resources::MatchUiArt* NormalHotseatRuntime::match_ui_art() const {
    const presentation::MatchPresentation* p = presentation_ ? presentation_->prepared_record() : nullptr;
    return p ? p->hud_art.get() : nullptr;
}

std::optional<std::int32_t> NormalHotseatRuntime::active_weapon_delay(std::uint8_t weapon) const {
    const auto slot = reads::active_slot(core());
    if (!slot || weapon < 1 || weapon > controls::kLastWeapon) return std::nullopt;
    // Each team owns eight consecutive slots, so dividing by 8 gives the team's index from zero:
    // slot 17 belongs to index 2.
    return weapon_delay(core().controls, *slot / 8, weapon);
}

bool NormalHotseatRuntime::classic_direction_available() const {
    if ((!network_controlled_ && !live()) || failure_) return false;
    const engine::MatchCore& c = core();
    const auto slot = reads::active_slot(c);
    if (reads::phase(c) != sim::turn_phase::kActive || !slot) return false;
    // The kelbo's aim is locked once its shot or a weapon use is under way.
    const engine::SlotControls& s = c.controls.slots[*slot];
    if (s.shot_phase != 0 || reads::busy(s) || change_pending()) return false;
    const auto held = reads::held_position(c, *slot);
    // An unarmed slot is refused, and so is a weapon whose stock is exactly zero; a negative stock
    // passes.
    if (!held || reads::stock(c, *slot / 8, *held) == 0) return false;
    const engine::PreparedWeaponRecord& w = c.weapons[*held];
    // Only the girder and weapons with a strike command take a direction.
    if (w.weapon_number != reads::kGirder && !w.commands.strike) return false;
    // A direction already waiting for this same weapon blocks another until draw has taken both
    // requests. A waiting choice of a different weapon does not block.
    return !(presentation_state_.strike_direction && presentation_state_.weapon_choice == w.weapon_number);
}

void NormalHotseatRuntime::weapon_palette_changed(bool open) {
    const auto owner = reads::active(core());
    // Without a valid active owner the first team's motion is used, here and in
    // weapon_palette_fraction alike, so both always speak of the same entry.
    const std::size_t team = owner && owner->team >= 1 && owner->team <= 6 ? owner->team - 1u : 0;
    PaletteMotion& m = palettes_[team];
    // Repeating the current state must not restart the slide.
    if (m.open == open) return;
    // Read before open and changed_at change, since the fraction is computed from both; the new
    // slide then starts where the old one stood.
    m.from = weapon_palette_fraction().fraction;
    m.open = open;
    m.changed_at = presentation_clock_;
}

PaletteSlideState NormalHotseatRuntime::weapon_palette_fraction() const {
    const auto owner = reads::active(core());
    const std::size_t team = owner && owner->team >= 1 && owner->team <= 6 ? owner->team - 1u : 0;
    const PaletteMotion& m = palettes_[team];
    const std::int64_t target = m.open ? 65536 : 0;
    // The lower bound matters after activated(), which sets presentation_clock_ back to zero and
    // can leave changed_at ahead of it. The upper bound ends the slide at its full time.
    const std::int64_t elapsed = std::clamp<std::int64_t>((presentation_clock_ - m.changed_at).count(), 0,
                                                          kPaletteSlideTime.count());
    // A constant speed: a slide turned back half way takes half the time.
    const std::int64_t step = 65536 * elapsed / kPaletteSlideTime.count();
    const std::int64_t from = m.from;
    // Opening from 0, half the slide time gives a step of 32768 and that position. Closing from
    // there, the same step reaches 0, and the bound stops anything longer from overshooting.
    const std::int64_t now = m.open ? std::min(from + step, target) : std::max(from - step, target);
    // The first value says whether the palette is still moving, so a caller can tell when the
    // slide has come to rest.
    return {now != target, static_cast<std::uint32_t>(now)};
}

}  // namespace kx::client::hotseat_match::runtime
