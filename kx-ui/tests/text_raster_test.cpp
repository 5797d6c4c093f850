#include "kx/ui/text/text_raster.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "kx/testkit/fon.hpp"
#include "kx/ui/text/layout_cache.hpp"
#include "kx/ui/text/text_engine.hpp"

#include "text_fake_font.hpp"

namespace kx::ui {
namespace {

constexpr float kNoWrapWidth = std::numeric_limits<float>::infinity();
constexpr PixelRect kAll{-1'000'000, -1'000'000, 1'000'000, 1'000'000};

TEST(CoverageRaster, SquaresAndHalfPixelsAreExact) {
    CoverageRaster r(4, 4);
    // A square from (1, 1) to (3, 2.5), either winding.
    r.line({1, 1}, {3, 1});
    r.line({3, 1}, {3, 2.5f});
    r.line({3, 2.5f}, {1, 2.5f});
    r.line({1, 2.5f}, {1, 1});
    const auto c = r.coverage();
    EXPECT_FLOAT_EQ(c[1 * 4 + 1], 1.0f);
    EXPECT_FLOAT_EQ(c[1 * 4 + 2], 1.0f);
    EXPECT_FLOAT_EQ(c[2 * 4 + 1], 0.5f);
    EXPECT_FLOAT_EQ(c[1 * 4 + 0], 0.0f);
    EXPECT_FLOAT_EQ(c[1 * 4 + 3], 0.0f);
    EXPECT_FLOAT_EQ(c[3 * 4 + 1], 0.0f);
}

TEST(CoverageRaster, PartsOutsideTheWindowFoldOntoItsEdges) {
    // A square from x −5 to 6 in a 4-pixel-wide window covers it fully.
    CoverageRaster r(4, 2);
    r.line({-5, 0}, {6, 0});
    r.line({6, 0}, {6, 2});
    r.line({6, 2}, {-5, 2});
    r.line({-5, 2}, {-5, 0});
    for (float v : r.coverage()) EXPECT_FLOAT_EQ(v, 1.0f);
    // A diagonal edge crossing the left side keeps exact coverage inside.
    CoverageRaster d(2, 1);
    d.line({-1, 0}, {1, 1});  // x = −1 + 2y: crosses x = 0 at y = 0.5
    d.line({1, 1}, {3, 1});
    d.line({3, 1}, {3, 0});
    d.line({3, 0}, {-1, 0});
    const auto c = d.coverage();
    EXPECT_NEAR(c[0], 0.75f, 1e-5f);  // the triangle left of the edge is a quarter
    EXPECT_NEAR(c[1], 1.0f, 1e-5f);
}

TEST(CoverageRaster, AnEdgeRoundedJustLeftOfTheWindowStaysInIt) {
    // This edge ends on x = 0 but, in float steps, reaches x ≈ −1.5e−8 in the
    // first row: its area goes to column 0, not in front of the buffer.
    CoverageRaster r(2, 1);
    r.line({0.24f, -1.0f}, {0.0f, 0.4f});
    r.line({0.0f, 0.4f}, {0.0f, -1.0f});
    r.line({0.0f, -1.0f}, {0.24f, -1.0f});
    const auto c = r.coverage();
    // The triangle left of the edge in the row: 0.0686 across at y = 0, 0.4 down.
    EXPECT_NEAR(c[0], 0.5f * (0.24f * 0.4f / 1.4f) * 0.4f, 1e-5f);
    EXPECT_NEAR(c[1], 0.0f, 1e-6f);
}

TEST(CoverageRaster, CurvesStayWithinTheTolerance) {
    // The chords of a quadratic lie within 1/8 pixel inside it, so along its
    // 12-pixel length they lose less than 1.5 square pixels of its area.
    CoverageRaster r(10, 10);
    r.line({0, 0}, {8, 0});
    r.quad({8, 0}, {8, 8}, {0, 8});
    r.line({0, 8}, {0, 0});
    float area = 0;
    for (float v : r.coverage()) area += v;
    // Area under the quadratic: the triangle plus 2/3 of the control triangle's excess.
    EXPECT_NEAR(area, 32.0f + (2.0f / 3.0f) * 32.0f, 1.5f);
    EXPECT_LT(area, 32.0f + (2.0f / 3.0f) * 32.0f);
}

TEST(CoverageRaster, AReusedWindowVisitsTheCoverageOfAFreshOne) {
    // A window used for one shape and reset for another (smaller, then
    // larger) holds nothing of the first, and its visit gives coverage().
    auto shape = [](CoverageRaster& r) {
        r.line({-2.0f, 0.3f}, {3.7f, 0.3f});
        r.quad({3.7f, 0.3f}, {5.5f, 4.0f}, {1.2f, 4.6f});
        r.cubic({1.2f, 4.6f}, {0.1f, 3.0f}, {-1.0f, 6.0f}, {-2.0f, 0.3f});
    };
    CoverageRaster reused(7, 3);
    reused.line({0.0f, -1.0f}, {7.0f, 5.0f});
    reused.line({7.0f, 5.0f}, {0.0f, 5.0f});
    reused.line({0.24f, -1.0f}, {0.0f, 0.4f});  // reaches the cell before the first row
    for (const auto& [w, h] : {std::pair<std::size_t, std::size_t>{3, 2}, {5, 6}}) {
        reused.reset(w, h);
        CoverageRaster fresh(w, h);
        shape(reused);
        shape(fresh);
        const auto expected = fresh.coverage();
        EXPECT_EQ(reused.coverage(), expected);
        std::vector<float> visited(w * h, 0.0f);
        reused.for_each_covered([&](std::size_t x, std::size_t y, float c) { visited[y * w + x] = c; });
        EXPECT_EQ(visited, expected);
    }
}
// The blend as written: a = coverage × alpha ÷ 255, d = (1 − a) × destination
// alpha ÷ 255, g = a + d; channels round((a·s + d·t) ÷ g), alpha round(g·255).
Color32 blend_by_formula(Color32 dst, Color32 src, float coverage) {
    const float a = coverage * static_cast<float>(src.a) / 255.0f;
    if (!(a > 0.0f)) return dst;
    const float d = (1.0f - a) * static_cast<float>(dst.a) / 255.0f;
    const float g = a + d;
    auto byte = [](float v) { return static_cast<std::uint8_t>(std::clamp(std::round(v), 0.0f, 255.0f)); };
    auto ch = [&](std::uint8_t s, std::uint8_t t) {
        return byte((a * static_cast<float>(s) + d * static_cast<float>(t)) / g);
    };
    return {ch(src.r, dst.r), ch(src.g, dst.g), ch(src.b, dst.b), byte(g * 255.0f)};
}

TEST(TextPixelBlend, OpaqueTextTakesTheFormulasAlphaAtEveryEdge) {
    // Coverages where (c · 255) / 255 is not c, the alpha rounding steps, the
    // tiny and the full coverage: an opaque colour's shortcut over a clear
    // pixel must give what the formula gives, and so must every other case.
    const float coverages[] = {0x1.fffdp-1f,
                               0x1.ffffp-1f,
                               0x1.0103p-126f,
                               1e-30f,
                               std::nextafter(1e-30f, 0.0f),
                               0.5f / 255.0f,
                               std::nextafter(0.5f / 255.0f, 0.0f),
                               127.5f / 255.0f,
                               0.25f,
                               1.0f,
                               std::nextafter(1.0f, 0.0f),
                               1e-45f};
    const Color32 colours[] = {Color32::from_rgba(10, 200, 30, 255), Color32::kWhite,
                               Color32::from_rgba(10, 200, 30, 254), Color32::from_rgba(0, 0, 0, 128)};
    const Color32 pixels[] = {Color32::kTransparent, Color32::from_rgba(50, 60, 70, 0),
                              Color32::from_rgba(50, 60, 70, 1), Color32::from_rgba(250, 5, 90, 255)};
    for (float c : coverages)
        for (Color32 src : colours)
            for (Color32 dst : pixels) {
                Color32 got = dst;
                blend_text_pixel(got, src, c);
                const Color32 want = blend_by_formula(dst, src, c);
                EXPECT_EQ(got, want) << "coverage " << c << " colour " << src.to_word() << " over " << dst.to_word();
            }
}

struct Raster : ::testing::Test {
    LayoutCache cache;
    OutlineResolver resolver = test::fake_resolver();
    TextEngine engine{resolver, &cache};
};

TEST_F(Raster, HalfTransparentBlackOverTransparentGivesAlpha128) {
    auto g = engine.layout("a", FontId::proportional(10.0f), Color32::from_rgba(0, 0, 0, 128), kNoWrapWidth);
    const auto tile = rasterise_text(*g, Color32::kWhite, std::nullopt, 1.0f, kAll, resolver);
    ASSERT_TRUE(tile);
    // Bounds: −1..6 across, −1..11 down; the glyph box is (0, 1) to (5, 8).
    EXPECT_EQ(tile->rect, (PixelRect{-1, -1, 6, 11}));
    const Color32 inside = tile->image.pixels[(3 + 1) * 7 + (2 + 1)];
    EXPECT_EQ(inside, Color32::from_rgba(0, 0, 0, 128));
    EXPECT_EQ(tile->image.pixels[0], Color32::kTransparent);
}

TEST_F(Raster, SubpixelPositionIsKept) {
    LayoutJob job;
    job.append("a", 10.25f, TextFormat::simple(FontId::proportional(10.0f), Color32::kWhite));
    auto g = engine.layout_job(job);
    const auto tile = rasterise_text(*g, Color32::kWhite, std::nullopt, 2.0f, kAll, resolver);
    ASSERT_TRUE(tile);
    // The glyph's left edge at 20.5 device pixels: pixel 20 is half covered.
    const std::size_t w = tile->image.size.width;
    const std::int64_t row = 8 - tile->rect.top;
    EXPECT_EQ(tile->image.pixels[row * w + (20 - tile->rect.left)].a, 128);
    EXPECT_EQ(tile->image.pixels[row * w + (21 - tile->rect.left)].a, 255);
    EXPECT_EQ(tile->image.pixels[row * w + (19 - tile->rect.left)].a, 0);
}

TEST_F(Raster, OversizedTilesNeedANarrowerApron) {
    auto g = engine.layout(std::string(420, 'a'), FontId::proportional(10.0f), Color32::kWhite, kNoWrapWidth);
    ASSERT_EQ(g->rect.width(), 2100.0f);
    EXPECT_FALSE(rasterise_text(*g, Color32::kWhite, std::nullopt, 2.0f, kAll, resolver));
    EXPECT_TRUE(rasterise_text(*g, Color32::kWhite, std::nullopt, 2.0f, {0, -1, 4096, 21}, resolver));
    // No face for the family abandons the tile.
    auto none = engine.layout("a", FontId{10.0f, FontFamily::named("missing")}, Color32::kWhite, kNoWrapWidth);
    EXPECT_FALSE(rasterise_text(*none, Color32::kWhite, std::nullopt, 1.0f, kAll, resolver));
}

TEST_F(Raster, BitmapGlyphsAndSyntheticBold) {
    testkit::FntFont f = testkit::system_fnt();
    // 'I' (glyph 0x29): one-pixel stem in column 1.
    f.widths[0x29] = 3;
    f.masks[0x29].assign(3 * 16, 0);
    for (int y = 0; y < 16; ++y) f.masks[0x29][y * 3 + 1] = 1;
    f.face = "System";
    auto face = parse_fon(testkit::write_fon({{0x8008, testkit::write_fnt(f)}}), kSystemBitmapProfile);
    ASSERT_TRUE(face);
    BitmapFace renamed = *face;
    renamed.name = "raster test face";
    const auto index = bitmap_registry().add(std::make_shared<const BitmapFace>(renamed));
    ASSERT_TRUE(index);
    for (bool bold : {false, true}) {
        auto g = engine.layout("I", FontId{16.0f, FontFamily::named(bitmap_family_text(*index, bold))}, Color32::kWhite,
                               kNoWrapWidth);
        const auto tile = rasterise_text(*g, Color32::kWhite, std::nullopt, 1.0f, kAll, resolver);
        ASSERT_TRUE(tile);
        const std::size_t w = tile->image.size.width;
        int inked = 0;
        for (std::size_t x = 0; x < w; ++x) inked += tile->image.pixels[5 * w + x].a == 255;
        EXPECT_EQ(inked, bold ? 2 : 1) << bold;
    }
}

TEST_F(Raster, BackgroundsDecorationsAndHighlight) {
    TextFormat fmt = TextFormat::simple(FontId::proportional(10.0f), Color32::from_rgb(0, 0, 255));
    fmt.background = Color32::from_rgb(0, 255, 0);
    fmt.underline = {1.0f, Color32::from_rgb(255, 0, 0)};
    LayoutJob job;
    job.append(" ", 0.0f, fmt);
    auto g = engine.layout_job(job);
    auto tile = rasterise_text(*g, Color32::kWhite, std::nullopt, 1.0f, kAll, resolver);
    ASSERT_TRUE(tile);
    const std::size_t w = tile->image.size.width;
    auto at = [&](int x, int y) { return tile->image.pixels[(y - tile->rect.top) * w + (x - tile->rect.left)]; };
    EXPECT_EQ(at(1, 2), Color32::from_rgb(0, 255, 0));
    EXPECT_EQ(at(1, 9), Color32::from_rgb(255, 0, 0));  // the underline at baseline + 1
    tile = rasterise_text(*g, Color32::kWhite, TextHighlight{0, 1, Color32::from_rgb(9, 9, 9)}, 1.0f, kAll, resolver);
    ASSERT_TRUE(tile);
    EXPECT_EQ(at(1, 2), Color32::kTransparent);  // no background inside the highlight
    EXPECT_EQ(at(1, 9), Color32::from_rgb(9, 9, 9));
}

TEST(TileFill, OverCompositingAndTransparentFills) {
    ColorImage img(ImageSize{4, 4}, Color32::from_rgba(0, 0, 0, 0));
    fill_tile_rect(img, 10, 10, {{10.5f, 10.0f}, {12.2f, 11.0f}}, Color32::kTransparent);
    for (const Color32& c : img.pixels) EXPECT_EQ(c, Color32::kTransparent);
    fill_tile_rect(img, 10, 10, {{10.5f, 10.0f}, {12.2f, 11.0f}}, Color32::from_rgba(200, 100, 0, 255));
    EXPECT_EQ(img.pixels[0], Color32::from_rgba(200, 100, 0, 255));
    EXPECT_EQ(img.pixels[2], Color32::from_rgba(200, 100, 0, 255));  // ceil(12.2) − 10 = 3 exclusive
    EXPECT_EQ(img.pixels[3], Color32::kTransparent);
    fill_tile_rect(img, 10, 10, {{10, 10}, {11, 11}}, Color32::from_rgba(0, 0, 200, 128));
    EXPECT_EQ(img.pixels[0].a, 255);
    EXPECT_EQ(img.pixels[0].b, 100);
}

TEST(TextTileCache, BoundsKeepThisFramesTilesAndEvictByAge) {
    TextTileCache cache;
    std::vector<std::uint64_t> removed;
    const auto remove = [&](std::uint64_t t) { removed.push_back(t); };
    auto key = [](int i) {
        TextTileKey k;
        k.owned_identity = "text " + std::to_string(i);
        return k;
    };
    for (int i = 0; i < 256; ++i) {
        cache.make_room(100, 1 + i / 128, remove);  // frames 1 and 2
        cache.insert(key(i), i, 100, 1 + i / 128);
    }
    ASSERT_TRUE(removed.empty());
    // Frame 3 uses text 0 again, then adds a 257th text: the oldest of frame 1
    // other than text 0 goes.
    ASSERT_EQ(cache.find(key(0), 3), 0u);
    cache.make_room(100, 3, remove);
    cache.insert(key(256), 256, 100, 3);
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_EQ(removed[0], 1u);
    EXPECT_TRUE(cache.find(key(0), 3));
    EXPECT_EQ(cache.size(), 256u);

    // Age: last used 601 frames ago is dropped with its texture; 600 kept.
    TextTileCache aged;
    aged.insert(key(1), 11, 10, 100);
    aged.insert(key(2), 12, 10, 101);
    removed.clear();
    aged.evict_older_than(701, 600, remove);
    EXPECT_EQ(removed, std::vector<std::uint64_t>{11});
    EXPECT_EQ(aged.size(), 1u);
    EXPECT_EQ(aged.total_cost(), 10u);
}

}  // namespace
}  // namespace kx::ui
