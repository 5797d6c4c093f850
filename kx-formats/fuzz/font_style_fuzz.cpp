// Fuzz target: the original ".fnt" font sources. Built by scripts/fuzz.
#include "kx/formats/font_style.hpp"

#include <cstddef>
#include <cstdint>

#include "kx/base/check.hpp"

using namespace kx::formats;

// Parses the input as a font source against a palette registry made afresh for each run, so the
// check after a refusal sees what this parse alone registered.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto registry = *PaletteRegistry::create(1, 255);
    auto font = parse_font_style(std::span(data, size), registry);
    if (!font) {
        KX_CHECK(registry.order().empty(), "a refused font registers nothing");
        return 0;
    }
    // The palette holds three bytes per colour: two remap entries need 6 bytes.
    KX_CHECK(font->palette.size() == 3 * font->remap.size(), "one registered colour per source colour");
    for (const FontGlyph& g : font->glyphs)
        KX_CHECK(g.pixels.size() == std::size_t(g.x1 - g.x0) * (g.y1 - g.y0), "a glyph holds its pixels");
    return 0;
}
