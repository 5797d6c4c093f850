// The movement fixtures are built from the simulation's own types, so this
// executable links the simulation through the testkit alone.
#include "kx/testkit/kelbo.hpp"

#include <gtest/gtest.h>

namespace kx::testkit {
namespace {

using W = sim::KelboMovementWords;

TEST(Kelbo, SpawnedRecordAndMasks) {
    const sim::PreparedControl c = spawned_kelbo(30, 40, 2, 3, 55);
    EXPECT_FALSE(c.empty());
    EXPECT_EQ(c.movement.words[W::kX], 30u << 16);
    EXPECT_EQ(c.movement.words[W::kY], 40u << 16);
    EXPECT_EQ(c.movement.words[W::kMode], 101u);
    EXPECT_EQ(c.movement.words[W::kIdentity1], 2u);
    EXPECT_EQ(c.movement.words[W::kIdentity2], 3u);
    EXPECT_EQ(c.binding.health, 55u);

    const KelboFootprint foot;
    const sim::FootprintMask mask = foot.mask();
    EXPECT_TRUE(mask.mask.get(0, 0));
    EXPECT_TRUE(mask.mask.get(kKelboFootprintWidth - 1, kKelboFootprintHeight - 1));

    TestLandscape land(16, 8);
    land.solid(2, 3, 4, 5);
    EXPECT_TRUE(land.view().get(3, 4));
    EXPECT_FALSE(land.view().get(4, 4));
}

}  // namespace
}  // namespace kx::testkit
