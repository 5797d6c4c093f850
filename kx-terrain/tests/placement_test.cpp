/*
 * Checks where place_starting_positions puts players on hand-painted landscapes: ledges found in
 * existing ground, and caves carved when ledges are too few. PlacementScene holds the land, its
 * two masks, the cells and the job. A test paints the land, calls finish to derive the rest, then
 * calls run, which may edit land and masks in place. The tests read those edits back at offsets
 * from the returned centres.
 */
#include "kx/terrain/placement.hpp"

#include <atomic>

#include <gtest/gtest.h>

#include "test_theme.hpp"

namespace kx::terrain {
namespace {

// Call finish after the last change to land and before run: run dereferences both masks and relies
// on cells that match the land.
struct PlacementScene {
    IndexedPlane land = IndexedPlane::zeros(1920, 696);
    std::optional<MonoImage> collision, material;
    Cells cells;
    JobContext job;

    void finish() {
        collision = MonoImage::from_indexed(land);
        material = collision;
        // A failed ASSERT leaves only finish, not the calling test.
        ASSERT_TRUE(classify_cells(cells, land, 0, 0, kCellColumns, kCellRows, job));
    }
    std::expected<std::vector<StartingPosition>, TerrainError> run(const Theme& theme, std::uint32_t& state) {
        return place_starting_positions(land, Masks{*collision, *material}, cells, theme, state, job);
    }
};

// Centres keep 65 pixels from every edge (1920 - 65 - 1 = 1854, 696 - 65 - 1 = 630) and 130 from
// each other, as 130² = 16,900. Positions before `from` skip the edge checks but still count for
// distance.
void expect_spread(const std::vector<StartingPosition>& positions, std::size_t from) {
    for (std::size_t i = from; i < positions.size(); ++i) {
        EXPECT_GE(positions[i].x, 65u);
        EXPECT_LE(positions[i].x, 1854u);
        EXPECT_GE(positions[i].y, 65u);
        EXPECT_LE(positions[i].y, 630u);
        for (std::size_t j = 0; j < i; ++j) {
            // Widened to signed 64 bits before subtracting, so a smaller first coordinate gives a
            // negative difference instead of wrapping.
            const std::int64_t dx = std::int64_t{positions[i].x} - positions[j].x;
            const std::int64_t dy = std::int64_t{positions[i].y} - positions[j].y;
            EXPECT_GE(dx * dx + dy * dy, 16900) << i << " vs " << j;
        }
    }
}

TEST(ClearanceMasks, DiscAndRingWidths) {
    const auto [disc, ring] = placement::clearance_masks();
    EXPECT_EQ(disc.width(), 111);
    // 111 pixels need 14 bytes per row, and 14 × 111 = 1554.
    EXPECT_EQ(disc.bits().size(), 1554u);
    int across = 0, ring_across = 0;
    for (std::int32_t x = 0; x < 111; ++x) {
        across += disc.pixel(x, 55);
        ring_across += ring.pixel(x, 55);
    }
    // Around the centre at 55 the disc reaches 49 pixels each way, columns 6 to 104. The ring's 10
    // pixels lie outside it, leaving its middle hollow.
    EXPECT_EQ(across, 99);
    EXPECT_EQ(ring_across, 109 - 99);
    EXPECT_FALSE(ring.pixel(55, 55));
    EXPECT_TRUE(ring.pixel(2, 55));
    EXPECT_FALSE(disc.pixel(5, 55));
    EXPECT_TRUE(disc.pixel(6, 55));
}

TEST(StartingPositions, ManyLedgesEndAtThirtyTwoWithoutCarving) {
    PlacementScene s;
    // Thin floors at four heights.
    for (std::uint32_t top : {150u, 300u, 450u, 600u})
        for (std::uint32_t y = top; y < top + 16; ++y)
            for (std::uint32_t x = 0; x < 1920; ++x) s.land.at(x, y) = 2;
    s.finish();
    // Copied before run, which carves into s.land directly. An unchanged land proves that ledges
    // alone supplied all 32 positions.
    const IndexedPlane before = s.land;
    std::uint32_t state = 12345;
    auto positions = s.run(test::small_theme(), state);
    ASSERT_TRUE(positions);
    EXPECT_EQ(positions->size(), 32u);
    EXPECT_EQ(s.land, before);
    for (const auto& p : *positions) {
        // Each stands 27 rows above solid ground (k + 16, with ground at k + 43).
        EXPECT_TRUE(s.collision->pixel(p.x, p.y + 27)) << p.x << "," << p.y;
        EXPECT_FALSE(s.collision->pixel(p.x, p.y));
    }
}

TEST(StartingPositions, AllAirStillYieldsCavesWithBridges) {
    PlacementScene s;
    s.finish();
    std::uint32_t state = 1;
    const Theme theme = test::small_theme();
    auto positions = s.run(theme, state);
    ASSERT_TRUE(positions);
    EXPECT_EQ(positions->size(), 18u);
    expect_spread(*positions, 0);
    for (const auto& p : *positions) {
        // The bridge lies 24 rows below the centre.
        EXPECT_EQ(s.land.at(p.x, p.y + 24), 7);
        EXPECT_TRUE(s.collision->pixel(p.x, p.y + 24));
        // The bridge is added to collision but not to material, so the two masks, equal after
        // finish, differ here.
        EXPECT_FALSE(s.material->pixel(p.x, p.y + 24));
    }
}

TEST(StartingPositions, CavesCutSolidGroundAndRimItWithTheGrassColour) {
    // The rim colour is read from grass column 128, which exists only when the image is at least
    // 129 wide.
    for (std::uint16_t grass_width : {129, 128}) {
        PlacementScene s;
        s.land = test::filled(1920, 696, 5);
        s.finish();
        Theme theme = test::small_theme();
        if (grass_width == 128) {
            IndexedPlane narrow = IndexedPlane::zeros(128, 12);
            for (std::uint32_t y = 0; y < 12; ++y)
                for (std::uint32_t x = 0; x < 128; ++x) narrow.at(x, y) = theme.grass.at(x, y);
            theme.grass = narrow;
        }
        std::uint32_t state = 77;
        auto positions = s.run(theme, state);
        ASSERT_TRUE(positions);
        EXPECT_EQ(positions->size(), 18u);  // solid ground everywhere: no free box, so no ledge
        expect_spread(*positions, 0);
        const auto& p = positions->front();
        EXPECT_EQ(s.land.at(p.x, p.y), 0);
        EXPECT_FALSE(s.collision->pixel(p.x, p.y));
        // 52 pixels out lies in the ring, beyond the disc's 49, and 60 lies past both. Another
        // centre is at least 130 away, so its cave cannot reach either pixel.
        EXPECT_EQ(s.land.at(p.x + 52, p.y), grass_width == 129 ? 9 : 0) << grass_width;
        EXPECT_EQ(s.land.at(p.x + 60, p.y), 5);
    }
}

TEST(StartingPositions, BridgeFailuresAndCancellationEndTheSearch) {
    PlacementScene s;
    s.finish();
    Theme theme = test::small_theme();
    std::uint32_t state = 5;
    // A bridge the blit refuses ends the search with the blit's code.
    theme.bridge = IndexedPlane::zeros(4097, 1);
    // In an all-air scene caves need bridges, so the oversized one is reached, and its error is
    // returned instead of another spot being tried.
    auto failed = s.run(theme, state);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), TerrainError::InvalidImage);

    std::atomic<bool> flag{true};
    PlacementScene c;
    c.finish();
    // Set only after finish, because classify_cells takes the same job and would meet the raised
    // flag first.
    c.job = JobContext(&flag);
    EXPECT_EQ(c.run(test::small_theme(), state).error(), TerrainError::Cancelled);
}

}  // namespace
}  // namespace kx::terrain
