// Fuzz target: font files: the checks of frontend faces on sfnt bytes, for
// every family and style, and the outline face FreeType parses from the same
// bytes, with its metrics, advances, kerning and outlines of a few glyphs.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "kx/ui/font/frontend_face.hpp"
#include "kx/ui/font/loaded_face.hpp"

using namespace kx::ui;

namespace {

// Counts what an outline sends, so nothing it hands over goes unread.
class CountingSink final : public OutlineSink {
public:
    void move_to(float x, float y) override { add(x + y); }
    void line_to(float x, float y) override { add(x + y); }
    void quad_to(float cx, float cy, float x, float y) override { add(cx + cy + x + y); }
    void cubic_to(float a, float b, float c, float d, float x, float y) override { add(a + b + c + d + x + y); }
    void close() override { add(1.0f); }
    float sum = 0.0f;

private:
    void add(float v) { sum += v; }
};

void outline_face(std::span<const std::uint8_t> input) {
    auto face = LoadedFace::from_bytes(std::vector<std::uint8_t>(input.begin(), input.end()), "fuzz");
    if (!face) return;
    volatile long sink = face->units_per_em() + face->ascent() + face->descent() + face->line_gap();
    std::optional<std::uint16_t> previous;
    CountingSink outlines;
    for (char32_t c : {U'A', U'g', U' ', U'\u00B7', U'\u20AC', U'\U0001F600'}) {
        const auto glyph = face->glyph_index(c);
        if (!glyph) continue;
        sink = sink + face->horizontal_advance(*glyph);
        if (previous) sink = sink + face->kerning(*previous, *glyph);
        (void)face->outline(*glyph, outlines);
        previous = glyph;
    }
    (void)face->outline(0, outlines);
    sink = sink + static_cast<long>(outlines.sum != outlines.sum);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> input(data, size);
    volatile unsigned sink = 0;
    for (std::size_t family = 0; family < kFrontendFamilies; ++family) {
        for (std::size_t style = 0; style < 4; ++style) {
            auto r = check_frontend_face_tables(input, family, style);
            if (r && r->symbol_map)
                sink = sink + (*r->symbol_map)[0xB7];
            else if (!r)
                sink = sink + static_cast<unsigned>(r.error().size());
        }
    }
    outline_face(input);
    return 0;
}
