/*
 * Checks how objects find their place on the landscape, from single 8 × 8 pixel cells up to
 * weighted placement of many objects. The tests follow the order of the work: pixels are
 * classified into cells, an image becomes a descriptor of what it demands of each cell, the
 * descriptor slides over the grid until it fits, and the object is painted and its cells updated.
 * Scene holds the landscape, masks and grid that these steps share. A new grid has no full cells,
 * so a direct try_place_object call finds ground only after classify_cells has run.
 */
#include "kx/terrain/objects.hpp"

#include <atomic>

#include <gtest/gtest.h>

#include "test_theme.hpp"

namespace kx::terrain {
namespace {

using test::filled;

Object object_of(IndexedPlane image, std::uint8_t side, std::int32_t weight = 1) {
    Object o;
    o.image = std::move(image);
    o.side = side;
    o.weight = weight;
    return o;
}

TEST(Cells, ClassificationCountsNonZeroPixelsOfEachBlock) {
    IndexedPlane plane = IndexedPlane::zeros(20, 8);
    for (std::uint32_t y = 0; y < 8; ++y)
        for (std::uint32_t x = 0; x < 8; ++x) plane.at(x, y) = 3;
    plane.at(9, 0) = 1;
    plane.at(16, 0) = 1;
    // Block 0 has all 64 pixels set and block 1 only (9, 0). Block 3 starts at column 24, past the
    // plane's width of 20.
    EXPECT_EQ(classify_block(plane, 0, 0), kCellFull);
    EXPECT_EQ(classify_block(plane, 1, 0), kCellPartial);
    EXPECT_EQ(classify_block(plane, 3, 0), kCellEmpty);
    // Pixels beyond the plane count as empty: a block half outside is at best partial.
    IndexedPlane edge = filled(12, 8, 1);
    EXPECT_EQ(classify_block(edge, 1, 0), kCellPartial);
}

TEST(Descriptor, AnchorAndSlackLayersFromTheAttachmentSide) {
    // One drawn pixel in 8 × 8: one cell; the anchor would take the whole depth.
    IndexedPlane dot = IndexedPlane::zeros(8, 8);
    dot.at(3, 3) = 1;
    const Object tiny = object_of(dot, kSideDown);
    const auto d = objects::descriptor(tiny);
    EXPECT_EQ(d.columns, 1);
    EXPECT_EQ(d.rows, 1);
    EXPECT_EQ(d.cells, std::vector<std::uint8_t>{0});

    // 64 × 64 drawn everywhere except the left column of cells; E = 16.
    IndexedPlane big = filled(64, 64, 1);
    for (std::uint32_t y = 0; y < 64; ++y)
        for (std::uint32_t x = 0; x < 8; ++x) big.at(x, y) = 0;
    const Object down = object_of(big, kSideDown);
    const auto dd = objects::descriptor(down);
    ASSERT_EQ(dd.cells.size(), 64u);
    for (std::int32_t r = 0; r < 8; ++r)
        for (std::int32_t c = 0; c < 8; ++c) {
            const std::uint8_t v = dd.cells[r * 8 + c];
            // Row 7 is the anchor: 2 where the block is drawn, 1 in the empty column 0. Rows 5 and
            // 6 are slack and hold 1 throughout. In the rows above, drawn blocks hold 0 and the
            // empty column again holds 1.
            const std::uint8_t want = r == 7 ? (c == 0 ? 1 : 2) : r >= 5 ? 1 : (c == 0 ? 1 : 0);
            EXPECT_EQ(v, want) << "row " << r << " column " << c;
        }
    const Object left = object_of(big, kSideLeft);
    const auto dl = objects::descriptor(left);
    // The same image attached on the left counts its layers from column 0, so the layers are now
    // columns and column 3 is the first to hold 0.
    for (std::int32_t r = 0; r < 8; ++r) {
        EXPECT_EQ(dl.cells[r * 8 + 0], 1);  // anchor layer, empty blocks
        EXPECT_EQ(dl.cells[r * 8 + 1], 1);  // slack
        EXPECT_EQ(dl.cells[r * 8 + 2], 1);  // slack
        EXPECT_EQ(dl.cells[r * 8 + 3], 0);
    }
}

TEST(Descriptor, FitsTestsEveryCellAgainstTheGrid) {
    IndexedPlane big = filled(16, 16, 1);
    const Object down = object_of(big, kSideDown);  // 2 × 2 cells, E = 4: anchor 1 row, slack 0
    const auto d = objects::descriptor(down);
    ASSERT_EQ(d.cells, (std::vector<std::uint8_t>{0, 0, 2, 2}));
    Cells cells;
    // Placed at (10, 10), the descriptor's second row falls on grid row 11. Its 2s need full cells
    // there, and its 0s need row 10 empty, as it is in a new grid.
    cells.set(10, 11, kCellFull);
    cells.set(11, 11, kCellFull);
    EXPECT_TRUE(descriptor_fits(cells, d, 10, 10));
    cells.set(11, 10, kCellPartial);
    EXPECT_FALSE(descriptor_fits(cells, d, 10, 10));
    // Row 10 is emptied again so that the reserved cell alone causes the next refusal: reserved
    // does not count as full.
    cells.set(11, 10, kCellEmpty);
    cells.set(11, 11, kCellReserved);
    EXPECT_FALSE(descriptor_fits(cells, d, 10, 10));
    // A cell that must be full never fits outside the grid.
    EXPECT_FALSE(descriptor_fits(cells, d, 0, kCellRows - 1));
}

TEST(PlaceObjects, SelectionRangesAndTargets) {
    std::vector<Object> objects = {object_of(filled(8, 8, 1), 0, 1), object_of(filled(8, 8, 1), 0, 3)};
    // Weights 1 and 3 share 65536 in quarters: 1 × 65536 / 4 = 16384 is the end of the first range
    // and the start of the second.
    EXPECT_EQ(*selection_ranges(objects), (std::vector<SelectionRange>{{0, 16384}, {16384, 65536}}));
    objects[0].weight = 0;
    objects[1].weight = 0;
    EXPECT_EQ(selection_ranges(objects).error(), TerrainError::CoordinateRange);
    EXPECT_EQ(placement_target(3), 0u);
    EXPECT_EQ(placement_target(4), 1u);
    EXPECT_EQ(placement_target(100), 32u);
}

struct Scene {
    IndexedPlane land = IndexedPlane::zeros(1920, 696);
    MonoImage collision = MonoImage::from_indexed(IndexedPlane::zeros(1920, 696));
    // Copies collision, so it must be declared after it. The two are separate images from then on.
    MonoImage material = collision;
    Cells cells;
    JobContext job;
    Masks masks() { return {collision, material}; }
};

TEST(PlaceObjects, AmountsBelowFourAndZeroWeights) {
    Scene s;
    std::vector<Object> objects = {object_of(filled(16, 16, 4), kSideDown, 0)};
    std::uint32_t state = 99;
    // An amount of 3 has a target of 0, so the call succeeds without drawing from the state, even
    // though the weights sum to zero. An amount of 4 needs one object and meets that sum as an
    // error.
    EXPECT_TRUE(place_objects(s.land, s.masks(), s.cells, objects, 3, state, s.job));
    EXPECT_EQ(state, 99u);
    const auto zero = place_objects(s.land, s.masks(), s.cells, objects, 4, state, s.job);
    ASSERT_FALSE(zero);
    EXPECT_EQ(zero.error(), TerrainError::CoordinateRange);
}

TEST(TryPlaceObject, SlidesTowardItsSideAndReservesOrReclassifies) {
    Scene s;
    // Ground from row 400 down.
    for (std::uint32_t y = 400; y < 696; ++y)
        for (std::uint32_t x = 0; x < 1920; ++x) s.land.at(x, y) = 2;
    ASSERT_TRUE(classify_cells(s.cells, s.land, 0, 0, kCellColumns, kCellRows, s.job));
    Object rock = object_of(filled(16, 16, 4), kSideDown);
    rock.reserve_cells = true;
    rock.collision = true;
    const auto d = objects::descriptor(rock);
    // The ground starts at pixel row 400, which is cell row 50. Sliding down from row 5, the rock
    // first fits at row 49, with its upper cells in air and its anchor in full ground. Cell (20,
    // 49) is pixel (160, 392).
    auto placed = try_place_object(s.land, s.masks(), s.cells, d, 20, 5, kSideDown, s.job);
    ASSERT_TRUE(placed);
    ASSERT_TRUE(*placed);
    // It came to rest with its anchor row in the ground: cells (20..21, 49..50).
    EXPECT_EQ(s.cells.at(20, 49), kCellReserved);
    EXPECT_EQ(s.cells.at(21, 50), kCellReserved);
    EXPECT_EQ(s.land.at(160, 392), 4);  // drawn into air
    EXPECT_EQ(s.land.at(160, 400), 2);  // ground kept: painted only into air
    EXPECT_TRUE(s.collision.pixel(160, 392));
    EXPECT_FALSE(s.material.pixel(160, 392));
    // A second rock cannot overlap the reserved one, so it stops short.
    EXPECT_FALSE(*try_place_object(s.land, s.masks(), s.cells, d, 20, 60, kSideUp, s.job));

    // Without reserve_cells the covered cells are classified afresh after painting, so the air
    // cells the bush filled become full. Without collision the mask stays untouched.
    Object bush = object_of(filled(16, 16, 6), kSideDown);
    bush.overwrite = 1;
    const auto db = objects::descriptor(bush);
    ASSERT_TRUE(*try_place_object(s.land, s.masks(), s.cells, db, 40, 5, kSideDown, s.job));
    EXPECT_EQ(s.cells.at(40, 49), kCellFull);  // re-classified from the landscape
    EXPECT_EQ(s.land.at(320, 400), 6);         // overwrites the ground
    EXPECT_FALSE(s.collision.pixel(320, 392));
}

TEST(TryPlaceObject, RunsOffTheGridWhenNothingFits) {
    Scene s;
    Object rock = object_of(filled(16, 16, 4), kSideDown);
    const auto d = objects::descriptor(rock);
    // With no ground there is no full cell for the anchor. That is an ordinary result of false,
    // not an error.
    EXPECT_FALSE(*try_place_object(s.land, s.masks(), s.cells, d, 20, 5, kSideDown, s.job));
    std::atomic<bool> flag{true};
    JobContext cancelled(&flag);
    EXPECT_EQ(try_place_object(s.land, s.masks(), s.cells, d, 20, 5, kSideDown, cancelled).error(),
              TerrainError::Cancelled);
}

TEST(PlaceObjects, PlacesByWeightAndContinuesTheObjectState) {
    Scene s;
    for (std::uint32_t y = 400; y < 696; ++y)
        for (std::uint32_t x = 0; x < 1920; ++x) s.land.at(x, y) = 2;
    Object rock = object_of(filled(16, 16, 4), kSideDown, 1);
    rock.reserve_cells = true;
    std::vector<Object> objects = {rock};
    std::uint32_t state = 7;
    // The test does not classify the cells, so place_objects has to do it itself before any anchor
    // can find ground.
    ASSERT_TRUE(place_objects(s.land, s.masks(), s.cells, objects, 100, state, s.job));
    EXPECT_NE(state, 7u);
    const auto rocks = std::count(s.land.pixels.begin(), s.land.pixels.end(), 4);
    EXPECT_GT(rocks, 0);
    // 32 is the placement target for an amount of 100, and a rock paints at most 16 × 16 pixels.
    EXPECT_LE(rocks, 32 * 16 * 16);
    // Each rock shows 128 pixels, because its lower eight rows lie in ground that is kept.
    // Reserved cells stop rocks from overlapping, so five rocks would give exactly 640.
    EXPECT_EQ(rocks % (16 * 8), 0);  // only the upper half lands in air
}

}  // namespace
}  // namespace kx::terrain
