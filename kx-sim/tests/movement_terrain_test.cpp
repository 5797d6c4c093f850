#include "kx/sim/movement_terrain.hpp"

#include <gtest/gtest.h>

#include "kx/testkit/kelbo.hpp"

#include "pixels.hpp"

namespace kx::sim {
namespace {

struct TerrainFixture : ::testing::Test {
    TerrainFixture() : land(64, 48) {
        land.solid(0, 30, 64, 48);  // floor: rows 30..47
        view.terrain = land.view();
        view.footprint = foot.mask();
        view.class_mask = ~0u;
    }
    testkit::TestLandscape land;
    testkit::KelboFootprint foot;
    MovementTerrain view;
};

TEST_F(TerrainFixture, ContactAndGroundOnAFloorWithAStep) {
    // The footprint spans rows y − 6 .. y + 5; standing means row 29 is its last.
    EXPECT_FALSE(*view.contact(px(20), px(24)));
    EXPECT_TRUE(*view.contact(px(20), px(25)));
    EXPECT_EQ(*view.ground(px(20), px(24), px(1), 8), (GroundStep{1, px(21), px(24)}));
    land.solid(30, 27, 64, 30);  // a 3-pixel step up at x = 30 (reached from x = 27)
    view.terrain = land.view();
    EXPECT_EQ(*view.ground(px(26), px(24), px(1), 8), (GroundStep{1, px(27), px(21)}));
    EXPECT_EQ(*view.ground(px(26), px(24), px(1), 2), (GroundStep{0, px(26), px(24)}));
    EXPECT_EQ(*view.ground(px(26), px(24), px(1), 0), (GroundStep{0, px(26), px(24)}));
    // Stepping down off the step finds the floor, or reports no ground within the limit.
    EXPECT_EQ(*view.ground(px(27), px(21), px(-1), 8), (GroundStep{1, px(26), px(24)}));
    EXPECT_EQ(*view.ground(px(27), px(21), px(-1), 2), (GroundStep{-1, px(26), px(21)}));
}

TEST_F(TerrainFixture, LimitsOfTheQueries) {
    EXPECT_TRUE(view.ground(px(20), px(24), px(1), 64).has_value());
    auto over = view.ground(px(20), px(24), px(1), 65);
    ASSERT_FALSE(over);
    EXPECT_EQ(to_string(MovementPreparedError{MovementPreparedError::Terrain{over.error()}}),
              "movement terrain search: Ground search limit 65 exceeds the supported maximum 64");
    std::vector<std::uint8_t> big(1024 * 128, 0);
    view.footprint = FootprintMask{MonoMask{big, MaskLayout::packed(1024, 1024)}, 1024, 1024, 0, 0};
    EXPECT_TRUE(view.contact(0, 0).has_value());
    view.footprint.width = 1025;
    auto refused = view.contact(0, 0);
    ASSERT_FALSE(refused);
    EXPECT_EQ(to_string(MovementPreparedError{MovementPreparedError::Terrain{refused.error()}}),
              "movement terrain footprint: stamp extent exceeds the pixel-query limit");
    view.footprint = foot.mask();
    view.terrain.reset();
    EXPECT_FALSE(view.contact(0, 0).has_value());
}

TEST_F(TerrainFixture, AKelboInsideACrateCanLeaveButNotEnter) {
    testkit::TestLandscape crate_mask(10, 10);
    crate_mask.solid(0, 0, 10, 10);
    RegistryBody crate{1, 3, crate_mask.view(), 10, 10, 0, px(40), 0, px(10)};  // pixels 40..49 × 10..19
    view.bodies = std::span(&crate, 1);
    // Reference outside the crate: moving into it is blocked.
    view.reference_x = 30;
    view.reference_y = 14;
    EXPECT_FALSE(*view.contact(px(34), px(14)));
    EXPECT_TRUE(*view.contact(px(37), px(14)));
    EXPECT_EQ(view.obstacle_at(px(37), px(14)), std::optional<std::size_t>(0));
    // Reference half inside: the crate is ignored.
    view.reference_x = 38;
    EXPECT_FALSE(*view.contact(px(37), px(14)));
    // Class filters and the class mask.
    view.reference_x = 30;
    EXPECT_EQ(view.obstacle_at(view.footprint, px(37), px(14), true, 4, [](std::size_t) { return true; }),
              std::nullopt);
    EXPECT_EQ(view.obstacle_at(view.footprint, px(37), px(14), true, 3, [](std::size_t) { return true; }), 0u);
    view.class_mask = ~(1u << 3);
    EXPECT_FALSE(*view.contact(px(37), px(14)));
}

TEST_F(TerrainFixture, GroundAngleOnFlatGroundAndAgainstAWall) {
    EXPECT_EQ(*ground_angle(view, px(20), px(24), 8), std::optional<std::int32_t>(0));
    EXPECT_EQ(*ground_angle(view, px(20), px(20), 8), std::nullopt);  // not standing
    // A wall from x = 24 blocks the first right step.
    land.solid(24, 0, 64, 30);
    view.terrain = land.view();
    EXPECT_EQ(*ground_angle(view, px(20), px(24), 8), std::optional<std::int32_t>(0));  // left steps only
    land.solid(0, 29, 17, 30);  // the left ground rises by one pixel at x = 16
    view.terrain = land.view();
    // Three left steps: 19, 18 flat, 17 climbs one pixel; slope = 1 pixel over 3.
    EXPECT_EQ(*ground_angle(view, px(20), px(24), 8), std::optional<std::int32_t>(px(1) / 3));
}

}  // namespace
}  // namespace kx::sim
