// The menu's artwork sources: IMG images and the three kinds of SPR sprite
// decoded into RGBA, sprites packed into atlases of equal cells, the graphics
// archive's kelbo and effect sheets, one landscape theme's artwork, and the
// list of themes a data folder offers. Failures are ready-made English texts;
// nothing here aborts on bad data, and nothing here owns a thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kx/client/menu_art/rgba.hpp"

namespace kx::assets {
class AssetSource;
class NativeDirectory;
}  // namespace kx::assets

namespace kx::formats {
class Directory;
}

namespace kx::client::menu_art {

// Limits applied before any parsing.
inline constexpr std::size_t kImageFileMaxBytes = 67'108'864;
inline constexpr std::size_t kSpriteFileMaxBytes = 4'194'304;
// Atlas rows hold at most this many pixels unless one cell is wider.
inline constexpr std::uint32_t kAtlasMaxWidth = 4096;
// A sprite whose atlas would hold more pixels than this (a 256 MiB atlas) is
// refused before the atlas is made: frames far apart in the 16-bit plane
// would otherwise ask for gigabytes from a file of a few hundred bytes.
inline constexpr std::size_t kAtlasMaxPixels = std::size_t{1} << 26;

// Sprite kinds of `decode_raw_sprite`: packed (the graphics archive), plain
// theme; any other value reads an unpacked theme sprite.
inline constexpr std::uint8_t kPackedSprite = 0;
inline constexpr std::uint8_t kPlainThemeSprite = 1;
inline constexpr std::uint8_t kUnpackedThemeSprite = 2;

// One decoded frame before packing: its pixels (empty when nothing is drawn)
// and its top-left corner inside the sprite's box.
struct RawFrame {
    std::vector<std::uint8_t> rgba;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

struct Sheet;

struct RawSheet {
    std::vector<RawFrame> frames;
    std::int32_t width = 0;  // the box as declared
    std::int32_t height = 0;
    std::uint16_t flags = 0;

    [[nodiscard]] std::expected<Sheet, std::string> normalise() const;
};

// Where one frame's pixels lie inside its cell.
struct SpriteFrame {
    std::uint32_t x = 0;
    std::uint32_t y = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    friend bool operator==(const SpriteFrame&, const SpriteFrame&) = default;
};

// A sprite packed into one atlas of equal cells; frame k lies in column
// k mod `columns`, row k div `columns`.
struct Sheet {
    std::vector<SpriteFrame> frames;
    std::vector<std::uint8_t> pixels;
    std::size_t atlas_width = 0;
    std::size_t atlas_height = 0;
    std::uint32_t cell_width = 0;
    std::uint32_t cell_height = 0;
    std::pair<std::int32_t, std::int32_t> anchor{};  // the cell point on the box's centre
    std::uint32_t columns = 1;
    bool ping_pong = false;  // play 0 … n−1 … 0 rather than loop
};

using SheetMap = std::map<std::string, Sheet, std::less<>>;

// A member that is in its archive but does not decode: what the person is
// told about, and what the data folder's health counts as a damaged file.
// A member that is merely absent is not listed here.
struct DamagedArtMember {
    std::string file;    // the archive's path in the data folder
    std::string member;  // the entry name as looked up
    std::string text;    // the decoder's refusal
    bool operator==(const DamagedArtMember&) const = default;
};

struct GfxArt {
    std::vector<std::string> problems;
    std::vector<DamagedArtMember> damaged;  // the problems that are decode failures
    SheetMap kelbo;
    SheetMap effects;

    [[nodiscard]] static std::expected<GfxArt, std::string> load(const assets::AssetSource& source);
};

struct ThemeArt {
    std::string id;
    Rgba soil;
    std::optional<Rgba> grass;
    std::optional<Rgba> gradient;
    std::optional<Sheet> back;
    std::optional<Sheet> debris;
    std::vector<std::pair<std::string, Rgba>> objects;  // sorted by name
    std::optional<Sheet> water_layer;
    std::optional<Rgba> water_fill;
    std::vector<std::string> problems;
    std::vector<DamagedArtMember> damaged;  // the problems that are decode failures

    // A refused theme whose archive is damaged (it does not read as an
    // archive, or its soil is missing or does not decode) also names the
    // damage in `damage`, when given.
    [[nodiscard]] static std::expected<ThemeArt, std::string> load(const assets::AssetSource& source,
                                                                   std::string_view level_dir,
                                                                   std::string_view water_dir,
                                                                   DamagedArtMember* damage = nullptr);
};

struct ThemeChoice {
    std::string key;
    std::string title;
    std::string water_key;
    std::string level_dir;
    std::string water_dir;
    friend bool operator==(const ThemeChoice&, const ThemeChoice&) = default;
};

// The data folder's landscape themes with their water, ascending by key.
std::vector<ThemeChoice> list_themes(const assets::NativeDirectory& index);

[[nodiscard]] std::expected<Rgba, std::string> decode_image(std::span<const std::uint8_t> bytes);
[[nodiscard]] std::expected<RawSheet, std::string> decode_raw_sprite(std::span<const std::uint8_t> bytes,
                                                                     std::uint8_t kind);
[[nodiscard]] std::expected<Sheet, std::string> decode_sprite(std::span<const std::uint8_t> bytes, std::uint8_t kind);
// Indexed pixels through a compact palette (RGB triples from index 1; index 0
// is transparent).
[[nodiscard]] std::expected<std::vector<std::uint8_t>, std::string> compact_rgba(std::span<const std::uint8_t> indices,
                                                                                 std::span<const std::uint8_t> palette);

std::string kebab(std::string_view text);
std::string title_case(std::string_view text);
std::string_view water_for(std::string_view key);

// The file named by a path text, read through the folder's asset source; an
// asset error becomes its display text.
[[nodiscard]] std::expected<std::vector<std::uint8_t>, std::string> read_original_file(
    const assets::AssetSource& source, std::string_view path);
[[nodiscard]] std::expected<Rgba, std::string> archive_image(const formats::Directory& archive, std::string_view name);
[[nodiscard]] std::expected<Sheet, std::string> archive_sprite(const formats::Directory& archive, std::string_view name,
                                                               std::uint8_t kind);

}  // namespace kx::client::menu_art
