#include "kx/client/hotseat_match/engine/packed_landscape.hpp"

#include <vector>

#include <gtest/gtest.h>

#include "kx/client/hotseat_match/engine/match_core.hpp"

namespace kx::client::hotseat_match::engine {
namespace {

// A 10 x 2 landscape: two bytes a row, the second only two bits wide.
TerrainPlanes planes_10x2() {
    TerrainPlanes planes;
    planes.width = 10;
    planes.height = 2;
    planes.pixels.assign(20, 0);
    planes.pixels[0] = 1;       // (0, 0)
    planes.pixels[9] = 200;     // (9, 0): any non-zero slot is solid
    planes.pixels[10 + 3] = 7;  // (3, 1)
    return planes;
}

TEST(PackedLandscape, PacksSolidPixelsLeastSignificantBitFirst) {
    std::vector<std::uint8_t> bytes{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    const sim::MonoMask mask = pack_planes(planes_10x2(), bytes);
    EXPECT_EQ(bytes, (std::vector<std::uint8_t>{0x01, 0x02, 0x08, 0x00}));
    EXPECT_EQ(mask.layout.stride, 2u);
    EXPECT_TRUE(mask.get(9, 0));
    EXPECT_FALSE(mask.get(8, 0));
    EXPECT_TRUE(mask.get(3, 1));
}

TEST(PackedLandscape, PacksAgainOnlyWhenTheLandscapeWasReplaced) {
    MatchCore core;
    core.terrain = planes_10x2();
    core.landscape_revision = 4;
    PackedLandscape landscape;
    EXPECT_TRUE(landscape.refresh(core).get(0, 0));

    // The same revision is the same landscape: the packed mask is kept.
    core.terrain.pixels[0] = 0;
    EXPECT_TRUE(landscape.refresh(core).get(0, 0));

    core.landscape_revision = 5;
    EXPECT_FALSE(landscape.refresh(core).get(0, 0));

    // Planes of another size are packed again even at the same revision.
    core.terrain.width = 5;
    core.terrain.height = 4;
    const sim::MonoMask resized = landscape.refresh(core);
    EXPECT_EQ(resized.layout.width, 5u);
    EXPECT_EQ(resized.layout.height, 4u);
    EXPECT_TRUE(resized.get(4, 1));  // pixel 9 of the plane
    EXPECT_FALSE(resized.get(4, 0));
}

}  // namespace
}  // namespace kx::client::hotseat_match::engine
