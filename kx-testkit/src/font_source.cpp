// The original ".fnt" font source layout.
#include "kx/testkit/font_source.hpp"

#include <iterator>

#include "kx/base/bytes.hpp"

namespace kx::testkit {

// Writes a font as a fixed lead, a zero-terminated name, the palette, the character map and the
// glyphs with their corner coordinates and pixels. The palette and glyph counts follow from the
// data unless the spec overrides them, which lets a test state a count that disagrees with the
// content. digit_font supplies a small ready-made spec to feed into the writer.
std::vector<std::uint8_t> write_font_source(const FontSourceSpec& spec) {
    std::size_t glyph_bytes = 0;
    for (const FontSourceGlyph& g : spec.glyphs) glyph_bytes += 8 + g.pixels.size();
    std::vector<std::uint8_t> out;
    out.reserve(8 + spec.name.size() + 1 + 2 + spec.palette.size() + 256 + 4 + glyph_bytes);
    const std::uint8_t lead[] = {'F', 'N', 'T', 0, 1, 0, 0, 0};
    out.insert(out.end(), std::begin(lead), std::end(lead));
    for (char c : spec.name) out.push_back(static_cast<std::uint8_t>(c));
    out.push_back(0);
    base::put_u16le(out, spec.palette_count.value_or(static_cast<std::uint16_t>(spec.palette.size() / 3)));
    out.insert(out.end(), spec.palette.begin(), spec.palette.end());
    out.insert(out.end(), spec.char_map.begin(), spec.char_map.end());
    base::put_u16le(out, static_cast<std::uint16_t>(spec.height));
    base::put_u16le(out, spec.glyph_count.value_or(static_cast<std::uint16_t>(spec.glyphs.size())));
    for (const FontSourceGlyph& g : spec.glyphs) {
        for (std::uint16_t v : {g.x0, g.y0, g.x1, g.y1}) base::put_u16le(out, v);
        out.insert(out.end(), g.pixels.begin(), g.pixels.end());
    }
    return out;
}

FontSourceSpec digit_font(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    FontSourceSpec spec;
    spec.palette = {red, green, blue, 16, 16, 16};
    spec.height = 5;
    for (std::uint8_t d = 0; d < 10; ++d) {
        // Map values count from one: '0' maps to 1, although its glyph is at position 0.
        spec.char_map['0' + d] = static_cast<std::uint8_t>(d + 1);
        // Cells are 3 wide with a gap of 1, so digit 3 spans x from 12 to 15.
        FontSourceGlyph g{static_cast<std::uint16_t>(4 * d), 0, static_cast<std::uint16_t>(4 * d + 3), 5, {}};
        // Five rows of three pixels match the 3 by 5 cell. The middle pixel alternates by row and
        // starts with the digit's parity.
        for (int y = 0; y < 5; ++y) g.pixels.insert(g.pixels.end(), {1, static_cast<std::uint8_t>((d + y) % 2), 2});
        spec.glyphs.push_back(std::move(g));
    }
    return spec;
}

}  // namespace kx::testkit
