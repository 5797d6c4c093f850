// Fuzz target: FON files against both bitmap profiles.
#include <cstddef>
#include <cstdint>

#include "kx/ui/font/bitmap_font.hpp"

using namespace kx::ui;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> input(data, size);
    volatile unsigned sink = 0;
    for (const BitmapProfile* p : {&kSystemBitmapProfile, &kMsSansSerifBitmapProfile}) {
        auto face = parse_fon(input, *p);
        if (!face) continue;
        // Touch every glyph pixel through the public lookups.
        for (char32_t c = 0; c < 0x2200; c += 7) {
            const BitmapGlyph& g = face->glyph_for(c);
            for (std::size_t y = 0; y < face->pixel_height; ++y)
                for (std::size_t x = 0; x < g.width; ++x) sink = sink + g.ink(x, y);
        }
    }
    return 0;
}
