// The text benchmarks' anchors, run beside the toolkit's own text in the same
// process over the same 2,000 characters of DejaVu Sans at 14 points, 480
// wide: stb_truetype doing the layout's work (glyph lookup, metrics,
// kerning, boxes and greedy wrapping), and FreeType rendering the galley's
// glyphs unhinted, beside the toolkit rasterising the galley into its tile.
// Only the ratios between a pair are meaningful on a shared machine.
#include <benchmark/benchmark.h>
#include <ft2build.h>

#include "kx/ui/text/layout_cache.hpp"
#include "kx/ui/text/text_engine.hpp"
#include "kx/ui/text/text_raster.hpp"
#include FT_FREETYPE_H
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <stb_truetype.h>

#include "kx/testkit/paired_timing.hpp"

#include "paragraph.hpp"

namespace {

using namespace kx::ui;

constexpr const char* kFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr float kSize = bench::kParagraphSize;
constexpr float kWrapWidth = bench::kParagraphWidth;

std::vector<unsigned char> font_bytes() {
    std::ifstream in(kFontFile, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct StbGlyph {
    float x = 0.0f;
    float y = 0.0f;
    int box[4] = {0, 0, 0, 0};
};

// Cold layout of the paragraph with stb_truetype: every glyph looked up,
// measured, kerned against its predecessor and boxed; rows broken greedily
// at the last space that fits. The size is the toolkit's: 14 points from
// ascent to descent (stb's pixel height), so both wrap the same rows.
bool stb_layout(const std::vector<unsigned char>& bytes, const std::string& text, std::vector<StbGlyph>& glyphs) {
    stbtt_fontinfo font;
    if (stbtt_InitFont(&font, bytes.data(), stbtt_GetFontOffsetForIndex(bytes.data(), 0)) == 0) return false;
    const float scale = stbtt_ScaleForPixelHeight(&font, kSize);
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&font, &ascent, &descent, &gap);
    const float row_height = static_cast<float>(ascent - descent + gap) * scale;
    glyphs.clear();
    glyphs.reserve(text.size());
    float x = 0.0f;
    float y = static_cast<float>(ascent) * scale;
    int previous = 0;
    std::size_t row_start = 0;
    std::size_t last_space = std::string::npos;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const int index = stbtt_FindGlyphIndex(&font, static_cast<unsigned char>(text[i]));
        if (previous != 0) x += static_cast<float>(stbtt_GetGlyphKernAdvance(&font, previous, index)) * scale;
        int advance = 0, bearing = 0;
        stbtt_GetGlyphHMetrics(&font, index, &advance, &bearing);
        StbGlyph g;
        g.x = x;
        g.y = y;
        stbtt_GetGlyphBitmapBox(&font, index, scale, scale, &g.box[0], &g.box[1], &g.box[2], &g.box[3]);
        const float next = x + static_cast<float>(advance) * scale;
        if (next > kWrapWidth && last_space != std::string::npos && last_space >= row_start) {
            // Move the glyphs after the last space to a new row.
            const float shift = last_space + 1 < glyphs.size() ? glyphs[last_space + 1].x : g.x;
            y += row_height;
            for (std::size_t k = last_space + 1; k < glyphs.size(); ++k) {
                glyphs[k].x -= shift;
                glyphs[k].y = y;
            }
            g.x -= shift;
            g.y = y;
            x = g.x;
            row_start = last_space + 1;
            last_space = std::string::npos;
        }
        if (text[i] == ' ') last_space = i;
        glyphs.push_back(g);
        x += static_cast<float>(advance) * scale;
        previous = index;
    }
    return true;
}

void BM_LayoutParagraphStbTruetype(benchmark::State& state) {
    const std::vector<unsigned char> bytes = font_bytes();
    const std::string text = bench::paragraph();
    std::vector<StbGlyph> glyphs;
    for (auto _ : state) {
        if (!stb_layout(bytes, text, glyphs)) {
            state.SkipWithError("DejaVu Sans did not load");
            return;
        }
        benchmark::DoNotOptimize(glyphs.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_LayoutParagraphStbTruetype)->Unit(benchmark::kMicrosecond);

// The toolkit's cold layout (an empty layout cache, as in text_layout_bench)
// and the stb layout above, in turns in one loop.
void BM_LayoutParagraphAgainstStbTruetype(benchmark::State& state) {
    const std::vector<unsigned char> bytes = font_bytes();
    const std::string text = bench::paragraph();
    const LayoutJob job =
        LayoutJob::simple(text, FontId::proportional(kSize), Color32::kWhite, kWrapWidth);
    const OutlineResolver resolver = system_outline_resolver();
    std::vector<StbGlyph> glyphs;
    kx::testkit::time_in_turns(
        state,
        [&] {
            LayoutCache cache;
            TextEngine engine(resolver, &cache);
            auto galley = engine.layout_job(job);
            if (galley->rows.size() < 2) state.SkipWithError("the paragraph did not wrap");
            benchmark::DoNotOptimize(galley);
        },
        [&] {
            if (!stb_layout(bytes, text, glyphs)) state.SkipWithError("DejaVu Sans did not load");
            benchmark::DoNotOptimize(glyphs.data());
            benchmark::ClobberMemory();
        });
}
BENCHMARK(BM_LayoutParagraphAgainstStbTruetype)->Unit(benchmark::kMicrosecond);

std::shared_ptr<const Galley> paragraph_galley() {
    LayoutCache cache;
    TextEngine engine(system_outline_resolver(), &cache);
    return engine.layout_job(
        LayoutJob::simple(bench::paragraph(), FontId::proportional(kSize), Color32::kWhite, kWrapWidth));
}

// The toolkit's raster of the laid-out paragraph into one tile.
void BM_RasteriseParagraph(benchmark::State& state) {
    const std::shared_ptr<const Galley> galley = paragraph_galley();
    const auto bounds = text_pixel_bounds(*galley, 1.0f);
    if (!bounds) {
        state.SkipWithError("the paragraph has no pixel bounds");
        return;
    }
    const OutlineResolver resolver = system_outline_resolver();
    for (auto _ : state) {
        auto tile = rasterise_text(*galley, Color32::kWhite, std::nullopt, 1.0f, *bounds, resolver);
        if (!tile) state.SkipWithError("the paragraph did not rasterise");
        benchmark::DoNotOptimize(tile);
    }
}
BENCHMARK(BM_RasteriseParagraph)->Unit(benchmark::kMicrosecond);

// FreeType rendering the galley's glyphs, unhinted, at their subpixel x.
// FreeType's pixel size is the em; the toolkit's 14 points span ascent to
// descent, a smaller em, so `same_scale` sets FreeType to the toolkit's em.
class FreeTypeParagraph {
public:
    FreeTypeParagraph(const Galley& galley, bool same_scale) {
        if (FT_Init_FreeType(&library_) != 0 || FT_New_Face(library_, kFontFile, 0, &face_) != 0) return;
        const double em = same_scale
                              ? kSize * face_->units_per_EM / static_cast<double>(face_->ascender - face_->descender)
                              : static_cast<double>(kSize);
        if (FT_Set_Char_Size(face_, 0, static_cast<FT_F26Dot6>(std::lround(em * 64.0)), 72, 72) != 0) return;
        for (const PlacedGlyph& g : galley.glyphs) {
            indices_.push_back(FT_Get_Char_Index(face_, static_cast<FT_ULong>(g.ch)));
            const float fraction = g.x - std::floor(g.x);
            offsets_.push_back(FT_Vector{static_cast<FT_Pos>(std::lround(fraction * 64.0f)), 0});
        }
        ready_ = true;
    }
    ~FreeTypeParagraph() {
        if (face_ != nullptr) FT_Done_Face(face_);
        if (library_ != nullptr) FT_Done_FreeType(library_);
    }
    FreeTypeParagraph(const FreeTypeParagraph&) = delete;
    FreeTypeParagraph& operator=(const FreeTypeParagraph&) = delete;

    bool ready() const { return ready_; }
    void render() {
        for (std::size_t i = 0; i < indices_.size(); ++i) {
            FT_Set_Transform(face_, nullptr, &offsets_[i]);
            if (FT_Load_Glyph(face_, indices_[i], FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) continue;
            if (FT_Render_Glyph(face_->glyph, FT_RENDER_MODE_NORMAL) != 0) continue;
            ink_ += face_->glyph->bitmap.rows;
        }
        benchmark::DoNotOptimize(ink_);
    }

private:
    FT_Library library_ = nullptr;
    FT_Face face_ = nullptr;
    std::vector<FT_UInt> indices_;
    std::vector<FT_Vector> offsets_;
    std::size_t ink_ = 0;
    bool ready_ = false;
};

void rasterise_paragraph_freetype(benchmark::State& state, bool same_scale) {
    FreeTypeParagraph freetype(*paragraph_galley(), same_scale);
    if (!freetype.ready()) {
        state.SkipWithError("FreeType did not load DejaVu Sans at the size");
        return;
    }
    for (auto _ : state) freetype.render();
}

// The toolkit's raster of the galley and FreeType's unhinted render of its
// glyphs at the toolkit's em, in turns in one loop.
void BM_RasteriseParagraphAgainstFreeType(benchmark::State& state) {
    const std::shared_ptr<const Galley> galley = paragraph_galley();
    const auto bounds = text_pixel_bounds(*galley, 1.0f);
    const OutlineResolver resolver = system_outline_resolver();
    FreeTypeParagraph freetype(*galley, true);
    if (!bounds || !freetype.ready()) {
        state.SkipWithError("the paragraph or DejaVu Sans did not load");
        return;
    }
    kx::testkit::time_in_turns(
        state,
        [&] {
            auto tile = rasterise_text(*galley, Color32::kWhite, std::nullopt, 1.0f, *bounds, resolver);
            if (!tile) state.SkipWithError("the paragraph did not rasterise");
            benchmark::DoNotOptimize(tile);
        },
        [&] { freetype.render(); });
}
BENCHMARK(BM_RasteriseParagraphAgainstFreeType)->Unit(benchmark::kMicrosecond);

void BM_RasteriseParagraphFreeType(benchmark::State& state) { rasterise_paragraph_freetype(state, false); }
BENCHMARK(BM_RasteriseParagraphFreeType)->Unit(benchmark::kMicrosecond);

void BM_RasteriseParagraphFreeTypeSameScale(benchmark::State& state) { rasterise_paragraph_freetype(state, true); }
BENCHMARK(BM_RasteriseParagraphFreeTypeSameScale)->Unit(benchmark::kMicrosecond);

}  // namespace
