#include "kx/terrain/paint.hpp"

#include <atomic>

#include <gtest/gtest.h>

#include "test_theme.hpp"

namespace kx::terrain {
namespace {

using test::filled;

TEST(Compact, RenumbersUsedSlotsInAscendingOrder) {
    PaletteTable table{};
    table[27] = 1, table[28] = 2, table[29] = 3;     // slot 9
    table[600] = 4, table[601] = 5, table[602] = 6;  // slot 200
    IndexedPlane plane{{200, 0, 9, 200}, 2, 2};
    EXPECT_EQ(paint::compact(plane, table), (std::vector<Rgb>{{1, 2, 3}, {4, 5, 6}}));
    EXPECT_EQ(plane.pixels, (std::vector<std::uint8_t>{2, 0, 1, 2}));
    IndexedPlane air = IndexedPlane::zeros(3, 3);
    EXPECT_TRUE(paint::compact(air, table).empty());
    EXPECT_EQ(air.pixels, std::vector<std::uint8_t>(9, 0));
}

TEST(Blit, ZeroSkipMirrorAndInvalidViews) {
    IndexedPlane target = filled(4, 2, 9);
    const IndexedPlane source{{1, 0, 2}, 3, 1};
    ASSERT_TRUE(paint::blit(target, source, 0, 0, false));
    EXPECT_EQ(target.pixels, (std::vector<std::uint8_t>{1, 9, 2, 9, 9, 9, 9, 9}));
    ASSERT_TRUE(paint::blit(target, source, 2, 1, true));  // clipped at the right edge
    EXPECT_EQ(target.pixels, (std::vector<std::uint8_t>{1, 9, 2, 9, 9, 9, 2, 9}));

    const IndexedPlane wide = IndexedPlane::zeros(4097, 1);
    const IndexedPlane before = target;
    EXPECT_EQ(paint::blit(target, wide, 0, 0, false).error(), TerrainError::InvalidImage);
    const IndexedPlane short_source{{1, 2}, 3, 1};
    EXPECT_EQ(paint::blit(target, short_source, 0, 0, false).error(), TerrainError::InvalidImage);
    EXPECT_EQ(target, before);
}

TEST(Blit, IntoEmptyAndMono) {
    IndexedPlane ground{{0, 5, 5, 0}, 4, 1};
    paint::blit_into_empty(ground, IndexedPlane{{7, 7, 0, 7}, 4, 1}, 0, 0);
    EXPECT_EQ(ground.pixels, (std::vector<std::uint8_t>{7, 5, 5, 7}));

    MonoImage mask = MonoImage::from_indexed(IndexedPlane::zeros(8, 8));
    paint::blit_mono(mask, filled(7, 7, 1), -5, -5);
    for (std::int32_t y = 0; y < 8; ++y)
        for (std::int32_t x = 0; x < 8; ++x) EXPECT_EQ(mask.pixel(x, y), x < 2 && y < 2) << x << "," << y;
}

// A landscape with one column of solid rows [top, bottom], textured with the small theme.
IndexedPlane column_scene(std::uint32_t top, std::uint32_t bottom, const Theme& theme) {
    IndexedPlane land = IndexedPlane::zeros(1920, 696);
    for (std::uint32_t y = top; y <= bottom; ++y) land.at(70, y) = 1;
    JobContext job;
    EXPECT_TRUE(apply_land_texture(land, theme, job));
    return land;
}

TEST(LandTexture, FringesOnTopAndUnderneath) {
    Theme theme = test::small_theme();
    // Grass rows 2..7 of every column: first 2, last 7 (row 7 itself never copied).
    const GrassProfile profile = grass_profile(theme.grass);
    EXPECT_EQ(profile.first[6], 2);
    EXPECT_EQ(profile.last[6], 7);

    // Rows 300..695: top fringe only (rows 300, 301 cut, 302..306 grass, then texture).
    IndexedPlane land = column_scene(300, 695, theme);
    EXPECT_EQ(land.at(70, 300), 0);
    EXPECT_EQ(land.at(70, 301), 0);
    for (std::uint32_t y = 302; y <= 306; ++y) EXPECT_EQ(land.at(70, y), 8) << y;
    EXPECT_EQ(land.at(70, 307), 5);
    EXPECT_EQ(land.at(70, 695), 5);

    // A run of one pixel keeps its texture.
    EXPECT_EQ(column_scene(200, 200, theme).at(70, 200), 5);

    // An overhang from row 0 to 99: no top fringe; underside over N = 99 / 2 rows,
    // grass rows read upward from the bottom (l = 11 - D): l ≥ 7 cut, 2 ≤ l < 7 grass.
    IndexedPlane hanging = column_scene(0, 99, theme);
    EXPECT_EQ(hanging.at(70, 0), 5);
    for (std::uint32_t d = 0; d < 5; ++d) EXPECT_EQ(hanging.at(70, 99 - d), 0) << d;
    for (std::uint32_t d = 5; d < 10; ++d) EXPECT_EQ(hanging.at(70, 99 - d), 8) << d;
    EXPECT_EQ(hanging.at(70, 89), 5);
}

TEST(LandTexture, TextureRepeatsAndItsZeroSlotsBecomeAir) {
    Theme theme = test::small_theme();
    theme.land_texture.at(3, 4) = 0;
    IndexedPlane land = filled(1920, 696, 1);
    JobContext job;
    ASSERT_TRUE(apply_land_texture(land, theme, job));
    EXPECT_EQ(land.at(3, 4), 0);
    EXPECT_EQ(land.at(259, 260), 0);
    EXPECT_EQ(land.at(4, 4), 5);

    std::atomic<bool> flag{true};
    JobContext cancelled(&flag);
    EXPECT_EQ(apply_land_texture(land, theme, cancelled).error(), TerrainError::Cancelled);
}

}  // namespace
}  // namespace kx::terrain
