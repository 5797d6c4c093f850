#include "kx/ui/text/text_tiles.hpp"

#include <map>

#include <gtest/gtest.h>

#include "text_fake_font.hpp"

namespace kx::ui {
namespace {

// A galley whose pixel bounds at p = 1 are 1000 × 20 (layout 998 × 18 points plus the margins).
std::shared_ptr<const Galley> blank_galley(FontFamily family = FontFamily::proportional()) {
    auto g = std::make_shared<Galley>();
    g->rect = {{0, 0}, {998, 18}};
    g->rows.push_back(TextRow{0, 0, 0, 0, 0, 18, 0, 998, 0, 18, false});
    auto job = std::make_shared<LayoutJob>();
    job->sections.push_back({0.0f, 0, 0, TextFormat::simple(FontId{16.0f, std::move(family)}, Color32::kWhite)});
    g->job = job;
    return g;
}

struct Tiles : ::testing::Test {
    std::map<std::uint64_t, ImageSize> installed;
    std::vector<std::uint64_t> removed;
    TextTiles tiles{test::fake_resolver(), [this](std::uint64_t n, const ColorImage& img) { installed[n] = img.size; },
                    [this](std::uint64_t n) {
                        removed.push_back(n);
                        installed.erase(n);
                    }};
};

TEST_F(Tiles, WideTextSplitsInto512PixelTilesWithAprons) {
    std::vector<TextTileQuad> quads;
    tiles.draw({{0, 0}, blank_galley(), Color32::kWhite, std::nullopt}, {0, 0, 2000, 100}, 1.0f, 1, quads);
    ASSERT_EQ(quads.size(), 2u);
    EXPECT_EQ(quads[0].rect, (Rect{{-1, -1}, {511, 19}}));
    EXPECT_EQ(quads[1].rect, (Rect{{511, -1}, {999, 19}}));
    // The first tile's apron reaches one pixel into the second tile.
    EXPECT_EQ(installed[quads[0].tile], (ImageSize{513, 20}));
    EXPECT_EQ(installed[quads[1].tile], (ImageSize{489, 20}));
    EXPECT_FLOAT_EQ(quads[0].uv.max.x, 512.0f / 513.0f);
    EXPECT_FLOAT_EQ(quads[1].uv.min.x, 1.0f / 489.0f);
    // Drawn again: no new rasterising.
    quads.clear();
    tiles.draw({{0, 0}, blank_galley(), Color32::kWhite, std::nullopt}, {0, 0, 2000, 100}, 1.0f, 2, quads);
    EXPECT_EQ(tiles.next_tile(), 2u);
}

TEST_F(Tiles, OnlyVisibleTilesAreProduced) {
    std::vector<TextTileQuad> quads;
    tiles.draw({{-600, 0}, blank_galley(), Color32::kWhite, std::nullopt}, {0, 0, 400, 100}, 1.0f, 1, quads);
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_EQ(quads[0].rect.min.x, -600.0f + 511.0f);
    quads.clear();
    tiles.draw({{0, 0}, blank_galley(), Color32::kWhite, std::nullopt}, {3000, 0, 10, 10}, 1.0f, 1, quads);
    EXPECT_TRUE(quads.empty());
    tiles.draw({{0, 0}, blank_galley(), Color32::kWhite, std::nullopt}, {0, 0, 10, 10}, 0.0f, 1, quads);
    EXPECT_TRUE(quads.empty());
}

TEST_F(Tiles, BitmapTextSnapsToDevicePixels) {
    const auto bitmap = blank_galley(FontFamily::named("kx-frontend-bitmap/0/0"));
    EXPECT_EQ(snapped_text_position(*bitmap, {10.3f, 4.7f}, 1.0f), (Pos2{10.0f, 4.0f}));
    EXPECT_EQ(snapped_text_position(*bitmap, {10.3f, 4.7f}, 2.0f), (Pos2{10.0f, 4.5f}));
    EXPECT_EQ(snapped_text_position(*blank_galley(), {10.3f, 4.7f}, 1.0f), (Pos2{10.3f, 4.7f}));
}

TEST_F(Tiles, ATileThatYieldsNothingEvictsNothing) {
    // 256 tiles of frame 1 fill the cache to its entry bound.
    std::vector<TextTileQuad> quads;
    for (std::uint8_t i = 0; i < 255; ++i)
        tiles.draw({{0, 0}, blank_galley(), Color32::from_rgb(i, 0, 0), std::nullopt}, {0, 0, 10, 10}, 1.0f, 1, quads);
    tiles.draw({{0, 0}, blank_galley(), Color32::from_rgb(0, 1, 0), std::nullopt}, {0, 0, 10, 10}, 1.0f, 1, quads);
    ASSERT_EQ(tiles.cache().size(), 256u);

    // A glyph whose face cannot be found abandons its tile: nothing is
    // recorded, so nothing may be pushed out for it.
    auto lost = std::make_shared<Galley>(*blank_galley());
    PlacedGlyph glyph;
    glyph.section = 0;
    glyph.font_id = FontId{16.0f, FontFamily::named("no such face")};
    glyph.ch = U'a';
    glyph.advance = 8.0f;
    glyph.row_height = 18.0f;
    glyph.baseline = 14.0f;
    lost->glyphs.push_back(glyph);
    lost->rows[0].glyph_end = 1;
    quads.clear();
    tiles.draw({{0, 0}, lost, Color32::kWhite, std::nullopt}, {0, 0, 10, 10}, 1.0f, 2, quads);
    EXPECT_TRUE(quads.empty());
    EXPECT_TRUE(removed.empty());
    EXPECT_EQ(tiles.cache().size(), 256u);

    // A tile that is recorded makes room for itself: the first tile goes.
    tiles.draw({{0, 0}, blank_galley(), Color32::from_rgb(0, 2, 0), std::nullopt}, {0, 0, 10, 10}, 1.0f, 2, quads);
    EXPECT_EQ(removed, std::vector<std::uint64_t>{0});
    EXPECT_EQ(tiles.cache().size(), 256u);
}

TEST_F(Tiles, UnusedTilesAgeOutWithTheirTextures) {
    std::vector<TextTileQuad> quads;
    tiles.draw({{0, 0}, blank_galley(), Color32::kWhite, std::nullopt}, {0, 0, 100, 100}, 1.0f, 1, quads);
    ASSERT_EQ(quads.size(), 1u);
    tiles.evict(601);  // last used 600 frames before: kept
    EXPECT_TRUE(removed.empty());
    tiles.evict(602);
    EXPECT_EQ(removed, std::vector<std::uint64_t>{quads[0].tile});
    EXPECT_TRUE(installed.empty());
    EXPECT_EQ(tiles.cache().size(), 0u);
}

}  // namespace
}  // namespace kx::ui
