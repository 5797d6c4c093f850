// Writes the original game's ".fnt" bitmap font sources (not the Windows FNT
// inside FON files): eight leading bytes, the NUL-terminated name, the
// palette, the character map, the height and the glyphs. Counts are written
// as given, so a test can build the exact source a check must refuse.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kx::testkit {

struct FontSourceGlyph {
    std::uint16_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    std::vector<std::uint8_t> pixels;  // written as given
};

struct FontSourceSpec {
    std::string name = "smlred1";
    std::vector<std::uint8_t> palette;           // three bytes per colour
    std::optional<std::uint16_t> palette_count;  // the count written; default palette.size() / 3
    std::array<std::uint8_t, 256> char_map{};
    std::int16_t height = 8;
    std::vector<FontSourceGlyph> glyphs;
    std::optional<std::uint16_t> glyph_count;  // default glyphs.size()
};

std::vector<std::uint8_t> write_font_source(const FontSourceSpec& spec);

// A small font: two colours, the digits "0" to "9" as 3 × 5 glyphs inked in
// colour 1 with a colour-2 shadow column.
FontSourceSpec digit_font(std::uint8_t red = 255, std::uint8_t green = 0, std::uint8_t blue = 0);

}  // namespace kx::testkit
