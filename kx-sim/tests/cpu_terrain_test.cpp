#include "kx/sim/cpu_terrain.hpp"

#include <vector>

#include <gtest/gtest.h>

namespace kx::sim {
namespace {

struct Terrain {
    Terrain(std::uint16_t w, std::uint16_t h, std::uint16_t limit) : layout(MaskLayout::packed(w, h)) {
        bytes.resize(layout.storage_length);
        view.mask = MonoMask{bytes, layout};
        view.limit_row = limit;
    }
    void fill(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) {
        MonoMaskMut m{bytes, layout};
        for (std::int32_t y = y0; y < y1; ++y)
            for (std::int32_t x = x0; x < x1; ++x) m.put(x, y, true);
    }
    MaskLayout layout;
    std::vector<std::uint8_t> bytes;
    CpuTerrain view;
};

TEST(CpuTerrain, RingTestAtTheMaskEdges) {
    Terrain t(32, 32, 30);
    t.fill(0, 0, 1, 1);
    EXPECT_FALSE(cpu_terrain_neighbourhood(t.view, 0, 0));  // the centre is not on the ring
    EXPECT_TRUE(cpu_terrain_neighbourhood(t.view, 2, 2));
    EXPECT_TRUE(cpu_terrain_neighbourhood(t.view, 1, 2));
    EXPECT_FALSE(cpu_terrain_neighbourhood(t.view, 1, 1));  // (0, 0) is an inner neighbour
    EXPECT_FALSE(cpu_terrain_neighbourhood(t.view, 3, 3));
    EXPECT_FALSE(cpu_terrain_neighbourhood(t.view, -5, 40));
}

TEST(CpuTerrain, PointClearSteps) {
    Terrain t(64, 64, 50);
    t.fill(0, 40, 64, 64);
    // Standing on flat ground (ring clear at y = 37): one step along.
    EXPECT_EQ(cpu_terrain_point_clear(t.view, 10, 37, 1, 5), (CpuGroundStep{11, 37, 1}));
    // Limit 0 on a solid point gives status 0.
    EXPECT_EQ(cpu_terrain_point_clear(t.view, 10, 39, 1, 0), (CpuGroundStep{10, 39, 0}));
    // Climbing out of the ground up to the limit.
    EXPECT_EQ(cpu_terrain_point_clear(t.view, 10, 40, 1, 5), (CpuGroundStep{11, 37, 1}));
    EXPECT_EQ(cpu_terrain_point_clear(t.view, 10, 44, 1, 5), (CpuGroundStep{10, 44, 0}));
    // A free fall over rows 23..37 to the ground ring at 38.
    EXPECT_EQ(cpu_terrain_point_clear(t.view, 10, 22, 1, 5), (CpuGroundStep{11, 22, -(15 + 1)}));
    Terrain empty(64, 64, 50);
    EXPECT_EQ(cpu_terrain_point_clear(empty.view, 10, 40, 1, 5).status, -(11 + 1));
    EXPECT_EQ(cpu_terrain_point_clear(empty.view, 10, 52, 1, 5).status, -1);
}

TEST(CpuTerrain, SafetyOverWaterWallsAndCliffs) {
    Terrain water(300, 100, 90);
    EXPECT_EQ(water.view.safety(10, 20, 1), 0x13333);

    Terrain wall(300, 100, 90);
    wall.fill(0, 60, 300, 100);
    wall.fill(12, 0, 20, 60);
    EXPECT_EQ(wall.view.safety(10, 57, 1), 0);

    // Ground in columns 0..21: the ring keeps the walk on it up to column 23,
    // so 13 safe steps come before the drop at column 24; to the left, 12
    // steps reach column -2 before the drop off the mask.
    Terrain cliff(300, 100, 90);
    cliff.fill(0, 60, 22, 100);
    EXPECT_EQ(cliff.view.safety(10, 40, 1), 0x13333 - 256 * 13);
    EXPECT_EQ(cliff.view.safety(10, 40, -1), 0x13333 - 256 * 12);

    Terrain plain(300, 100, 90);
    plain.fill(0, 60, 300, 100);
    EXPECT_EQ(plain.view.safety(10, 40, 1), 0x3333);
}

}  // namespace
}  // namespace kx::sim
