// Original ".fnt" bitmap font sources (the labels', clocks' and
// announcements' fonts): the glyph table, the character map and the font's
// colours registered in a shared palette registry, with the ink palette of
// the colours the glyphs actually use.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

#include "kx/base/sha256.hpp"
#include "kx/formats/palette_registry.hpp"

namespace kx::formats {

inline constexpr std::size_t kFontSourceMaxBytes = 4'194'304;
inline constexpr std::size_t kFontGlyphPixelsMaxBytes = 1'048'576;

struct FontGlyph {
    std::uint16_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    std::vector<std::uint8_t> pixels;  // (x1 - x0) × (y1 - y0), 0 clear or a source palette index
    friend bool operator==(const FontGlyph&, const FontGlyph&) = default;
};

struct InkColor {
    std::uint8_t slot = 0;
    std::uint8_t red = 0, green = 0, blue = 0;
    std::uint32_t pixels = 0;
    friend bool operator==(const InkColor&, const InkColor&) = default;
};

struct BitmapFont {
    std::vector<FontGlyph> glyphs;
    std::array<std::uint8_t, 256> char_map{};  // 0 no glyph, else glyph index + 1
    std::int16_t height = 0;
    std::vector<std::uint8_t> palette;  // the registered colour of each source colour, three bytes each
    std::vector<InkColor> ink;          // in the registry's slot order
    std::vector<std::uint8_t> remap;    // entry k - 1: the registry slot of source colour k
    base::Sha256Digest digest{};        // of the whole source
};

// The font in `bytes`; its colours are registered in `registry`, which is
// changed only when the whole parse succeeds.
[[nodiscard]] std::expected<BitmapFont, std::string> parse_font_style(std::span<const std::uint8_t> bytes,
                                                                      PaletteRegistry& registry);

}  // namespace kx::formats
