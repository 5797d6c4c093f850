/*
 * Checks the arithmetic of the weapons rule by rule, from aim and contact packets through launched
 * objects and a speed limit to a blast on a flame and the crater of a cluster. Positions and
 * speeds are 16.16 fixed point with y growing downward, and in an angle 0x10000 is a full turn.
 * The aim functions write to the latches passed in, and a mortar child advances the caller's
 * random state, so tests check these beside the result. Expected values are mainly exact, because
 * a different rounding order would already be a change of behaviour.
 */
#include "kx/sim/weapon_rules.hpp"

#include <gtest/gtest.h>

#include "kx/sim/cluster_crater.hpp"
#include "kx/sim/flame_state.hpp"
#include "kx/sim/random.hpp"
#include "kx/sim/vectors.hpp"

namespace kx::sim {
namespace {

constexpr std::int32_t kOne = 65536;

TEST(PacketDirection, RefusesFacingAndAimThenFollowsTheKind) {
    const MeleeProfile bat{4, {}};
    for (std::int32_t facing : {0, 2, -2})
        EXPECT_EQ(packet_direction(bat, 0x8000, facing).error(),
                  (MeleeRuleError{MeleeRuleError::Kind::BadFacing, facing}));
    EXPECT_EQ(packet_direction(bat, 0x10001, 1).error(), (MeleeRuleError{MeleeRuleError::Kind::BadAim, 0x10001}));
    EXPECT_EQ(to_string(packet_direction(bat, 0x10001, 1).error()), "close-combat aim 65537 exceeds 0x10000");

    // Kinds 0 and 3 have no direction of their own. Kind 1 goes level to the side it faces,
    // whatever the aim of 0x3000 says.
    EXPECT_EQ(*packet_direction(MeleeProfile{0, {}}, 0x8000, 1), (std::pair{0, 0}));
    EXPECT_EQ(*packet_direction(MeleeProfile{3, {}}, 0x8000, -1), (std::pair{0, 0}));
    EXPECT_EQ(*packet_direction(MeleeProfile{1, {}}, 0x3000, -1), (std::pair{-kOne, 0}));
    // Level aim: half of 0x8000 is a quarter turn, to the right or (negated) to the left.
    EXPECT_EQ(*packet_direction(bat, 0x8000, 1), (std::pair{kOne, 0}));
    EXPECT_EQ(*packet_direction(bat, 0x8000, -1), (std::pair{-kOne, 0}));
    // Straight up: phase 0x8000 points down, and y is negated.
    EXPECT_EQ(*packet_direction(bat, 0x10000, 1), (std::pair{0, -kOne}));
}

TEST(ContactPackets, PlaceBoxesAndLaunchAlongTheAngle) {
    // Field 2 is the angle: 90 degrees is a quarter turn, (sin, -cos) = (1, 0).
    const FirePunchProfile punch{MeleeProfile{0, {30, 90, 60, 0, 0, 0, 0}}};
    // Facing left puts the box 8 pixels to the left, 100 - 8 = 92. Field 1 is the strength, and
    // field 3 gives the speed, 60 / 10 = 6, made negative by the facing.
    const auto left = punch.contact(100 * kOne, 50 * kOne, -1);
    ASSERT_TRUE(left);
    EXPECT_EQ(*left,
              (ContactPacket{92 * kOne, 50 * kOne, 16 * kOne, 30 * kOne, 30, -6 * kOne, 0, {8, 68, 504, 0x802600}}));
    // A facing of 0 gives no packet, as there is no side on which to place the box.
    EXPECT_FALSE(punch.contact(0, 0, 0));

    const KamikazeProfile kamikaze{MeleeProfile{2, {500, 50, 63, 40, 20, 0, 0}}};
    // Unlike the punch, this box is centred on the given point. Its strength is field 4 and its
    // speed comes from field 5.
    const auto up = kamikaze.contact(kOne, 2 * kOne, 1);
    ASSERT_TRUE(up);
    // Angle 0: (sin, -cos) = (0, -1.0), so vy = (1.0 x 20) / 10 = 2.0.
    EXPECT_EQ(*up, (ContactPacket{kOne, 2 * kOne, 24 * kOne, 24 * kOne, 40, 0, 2 * kOne, {4, 68, 504, 0x802600}}));

    const DigProfile dig{MeleeProfile{3, {7, 90, 90, 0, 0, 0, 0}}};
    // The speed is 90 / 10 = 9, and bit 8 of the last argument turns it to the left.
    EXPECT_EQ(dig.drill_contact(3, 4, 0x100).vx, -9 * kOne);
    EXPECT_EQ(dig.drill_contact(3, 4, 0).vx, 9 * kOne);
    EXPECT_EQ(dig.drill_contact(3, 4, 0).fixed, (std::array<std::uint32_t, 4>{2, 53, 0, 0x806600}));
}

TEST(MeleeAim, FineStepsClampAndOneStepPressesLatch) {
    struct Case {
        std::int32_t id;
        std::uint32_t aim;
        bool up, down;
        AimLatches latches;
        std::uint32_t want;
        AimLatches want_latches;
    };
    // Id 20 moves by 512 and id 3 by 0x4000, while ids 16 and 13 keep their aim. For id 20, 55500
    // + 512 = 56012 is clamped to 55705 and cut to 108 × 512 = 55296. Id 3 rounds to the nearest
    // multiple of 0x4000 with halves going up: 0x12000 is 4.5 steps and becomes 5, -0x2000 is -0.5
    // and becomes 0.
    const Case cases[] = {
        {20, 0x8000, false, true, {}, 0x8000, {}},  // the lower clamp
        {20, 0x8000, true, false, {}, 0x8200, {}},
        {20, 55500, true, false, {}, 55296, {}},   // clamped to 55705, then down to a multiple of 512
        {20, 0x9000, true, true, {}, 0x9000, {}},  // both pressed: unchanged
        {16, 0x8000, true, false, {}, 0x8000, {}},
        {13, 0x1234, false, true, {}, 0x1234, {}},
        {3, 0x5000, false, true, {0, 5}, 0x4000, {0, 5}},    // latch running: no step, but a snap
        {3, 0x5000, false, true, {0, 0}, 0x0000, {0, 16}},   // 0x1000 rounds to 0
        {3, 0xC000, true, false, {0, 0}, 0x10000, {16, 0}},  // 0x10000 stays itself
        {3, 0x2000, false, true, {}, 0, {0, 16}},            // -0x2000 rounds up to 0
        {3, 0xE000, true, false, {}, 0x10000, {16, 0}},      // 0x12000 rounds to 0x14000, clamped
    };
    for (const Case& c : cases) {
        // A copy, since the call writes to it. A press that steps sets its latch to 16. A latch
        // that is not 0 blocks the step but is not counted down here, so 5 stays 5.
        AimLatches latches = c.latches;
        const auto aim = adjust_melee_aim(c.id, c.aim, c.up, c.down, latches);
        ASSERT_TRUE(aim) << c.id << " " << c.aim;
        EXPECT_EQ(*aim, c.want) << c.id << " " << c.aim;
        EXPECT_EQ(latches.up, c.want_latches.up) << c.id << " " << c.aim;
        EXPECT_EQ(latches.down, c.want_latches.down) << c.id << " " << c.aim;
    }
    AimLatches latches;
    EXPECT_FALSE(adjust_melee_aim(20, 0x10001, true, false, latches));
}

TEST(TerrainToolAim, OnlyTheRuzeVovirStepsAndSnapsToItsThreeSteps) {
    struct Case {
        std::int32_t tool;
        std::uint32_t aim;
        bool up, down;
        AimLatches latches;
        std::uint32_t want;
        AimLatches want_latches;
    };
    // The three steps are 2/6, 3/6 and 4/6 of 0x10000, cut down to multiples of 512: 21845 becomes
    // 21504, 32768 stays and 43690 becomes 43520. Tool 25 snaps even without a press, so an aim of
    // 0 gives 21504. Tools 26 and 27 return the aim as it is, and 0x8123 is not even cut.
    const Case cases[] = {
        {25, 0x8000, false, false, {}, 32768, {}},
        {25, 0x8000, false, true, {}, 21504, {0, 16}},     // 21846 is nearest 2/6, 21845 cut to 512s
        {25, 0x8000, true, false, {}, 43520, {16, 0}},     // 45875 is nearest 4/6
        {25, 0x8000, true, false, {3, 0}, 32768, {3, 0}},  // latch running: only the snap
        {25, 0x8000, true, true, {0, 5}, 43520, {16, 5}},  // down latched, so up steps
        {25, 0, false, false, {}, 21504, {}},              // the lowest step
        {25, 0x10000, false, false, {}, 43520, {}},        // the highest step
        {25, 0x1000, false, true, {}, 21504, {0, 16}},     // below 0 after the step
        {26, 0x8123, true, false, {}, 0x8123, {}},
        {27, 0x10000, false, true, {}, 0x10000, {}},
    };
    for (const Case& c : cases) {
        AimLatches latches = c.latches;
        const auto aim = adjust_terrain_tool_aim(c.tool, c.aim, c.up, c.down, latches);
        ASSERT_TRUE(aim) << c.tool << " " << c.aim;
        EXPECT_EQ(*aim, c.want) << c.tool << " " << c.aim;
        EXPECT_EQ(latches.up, c.want_latches.up) << c.tool << " " << c.aim;
        EXPECT_EQ(latches.down, c.want_latches.down) << c.tool << " " << c.aim;
    }
    // Tool 26 leaves a valid aim alone but still refuses one out of range. The up latch is still 0
    // although up was pressed, so a refusal does not start it.
    for (const std::int32_t tool : {25, 26}) {
        AimLatches latches;
        const auto refused = adjust_terrain_tool_aim(tool, 0x10001, true, false, latches);
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error().kind, MeleeRuleError::Kind::BadAim);
        EXPECT_EQ(latches.up, 0);
    }
}

TEST(Deployment, SpeedByModeBounceAndFuse) {
    // Mode 2 gives no packet; modes 0 and 1 below do.
    EXPECT_FALSE(deployment_packet(PlacedSettings{2, 100, 1, 0, 0}));
    const auto slow = deployment_packet(PlacedSettings{1, 100, 1, 0, 4});
    ASSERT_TRUE(slow);
    const auto [s, c] = phase_vector(26214);
    // The shift comes before the factor 24, so the fraction is cut first and the loss is
    // multiplied too. Swapping the two would change the low bits.
    EXPECT_EQ(slow->vx, static_cast<std::int32_t>((static_cast<std::int64_t>(3276) * s) >> 16) * 24);
    EXPECT_EQ(slow->vy, static_cast<std::int32_t>((static_cast<std::int64_t>(3276) * -c) >> 16) * 24);
    EXPECT_EQ(slow->bounce, 30u);
    // A fuse setting of 4 gives 5000 ms, but 5 gives 0 below. The bounce settings 0, 1 and 2 give
    // 30, 60 and 0.
    EXPECT_EQ(slow->fuse_ms, 5000u);
    const auto left = deployment_packet(PlacedSettings{0, 50, -1, 1, 5});
    ASSERT_TRUE(left);
    EXPECT_LT(left->vx, 0);
    EXPECT_EQ(left->bounce, 60u);
    EXPECT_EQ(left->fuse_ms, 0u);
    EXPECT_EQ(deployment_packet(PlacedSettings{0, 50, 1, 2, 0})->bounce, 0u);
}

TEST(MortarChildren, CountQuadrantAndTwoDraws) {
    const MortarChildren children{3, -1, 50, 0, 0};
    std::uint32_t random = 7;
    // With three children the valid numbers are 1 to 3. Both 0 and 4 are refused before a draw is
    // made, so the random state is still 7 afterwards.
    EXPECT_FALSE(children.packet(0, 0, 0, 0, 0, random));
    EXPECT_FALSE(children.packet(4, 0, 0, 0, 0, random));
    EXPECT_EQ(random, 7u);
    // Rising parent: |vx| < |vy| and vy < 0 give 180 degrees, straight down.
    const auto down = children.packet(2, 10 * kOne, 20 * kOne, kOne, -5 * kOne, random);
    ASSERT_TRUE(down);
    // Exactly two draws per child; one more or fewer would shift the results of whoever draws next
    // from this state.
    EXPECT_EQ(random, lcg_advance(lcg_advance(7)));
    // The child starts 20 pixels below its parent, and 24 × 32768 is a speed of 12.0 downward.
    EXPECT_EQ(*down, (MortarChildren::Packet{10 * kOne, 40 * kOne, 0, 24 * 32768, 2}));
    // A level parent moving left: 90 degrees, to the right.
    const auto right = children.packet(1, 0, 0, -5 * kOne, 0, random);
    ASSERT_TRUE(right);
    // Sideways the child starts only 8 pixels away. The parent's own speed of 5.0 does not show in
    // the child's 12.0.
    EXPECT_EQ(right->x, 8 * kOne);
    EXPECT_EQ(right->vx, 24 * 32768);
}

TEST(LimitProportional, ScalesAlongTheDirection) {
    // The limit is 16.0 for each part: (32, 16) is halved to (16, 8), which keeps the direction.
    EXPECT_EQ(*limit_proportional(0x200000, 0x100000), (std::pair{0x100000, 0x80000}));
    // Here y is over the limit and x is not, so both are scaled by 16 / 48 and x goes from 8.0 to
    // 2.67, which is 0x2AAAA with the rest cut.
    EXPECT_EQ(*limit_proportional(0x80000, 0x300000), (std::pair{0x2AAAA, 0x100000}));
    // Parts exactly at the limit pass unchanged.
    EXPECT_EQ(*limit_proportional(-0x100000, 0x100000), (std::pair{-0x100000, 0x100000}));
    // Only x is clamped on the first path; the scaled y is not checked again.
    EXPECT_EQ(*limit_proportional(0x200000, 0x800000), (std::pair{0x100000, 0x400000}));
}

TEST(FlameBlast, HeatsAndPushesWithinReachOnly) {
    FlameState flame;
    flame.words[FlameState::kX] = 100 * kOne;
    flame.words[FlameState::kY] = 50 * kOne;
    flame.words[FlameState::kHeat] = 1000;
    // The three blasts that follow must leave the flame as it is and still return success.
    const FlameState before = flame;
    ASSERT_TRUE(flame.receive_blast(10, 100 * kOne, 50 * kOne));  // at the centre
    // At distance 0 there is no direction to push in, and the heat is not raised either.
    EXPECT_EQ(flame, before);
    // The reach is ten pixels for each unit of power, so power 2 ends at 20 pixels.
    ASSERT_TRUE(flame.receive_blast(2, 79 * kOne, 50 * kOne));  // 21 pixels, beyond 20
    EXPECT_EQ(flame, before);
    // Power 0 has a reach of 0, so even one pixel is too far and no share of the reach is needed.
    ASSERT_TRUE(flame.receive_blast(0, 99 * kOne, 50 * kOne));
    EXPECT_EQ(flame, before);
    // 50 pixels to the left with power 10: f = 0.5, g = 5.
    ASSERT_TRUE(flame.receive_blast(10, 50 * kOne, 50 * kOne));
    // 5 × 65536 / 100 = 3276, so the heat becomes 4276.
    EXPECT_EQ(flame.words[FlameState::kHeat], 1000 + 5 * 65536 / 100);
    // The blast lies to the left, so the push of 2.5 is to the right.
    EXPECT_EQ(flame.words[FlameState::kVx], 5 * kOne / 2);
    EXPECT_EQ(flame.words[FlameState::kVy], 0);
    flame.words[FlameState::kHeat] = 65000;
    ASSERT_TRUE(flame.receive_blast(10, 50 * kOne, 50 * kOne));
    // 65000 + 3276 = 68276 is held at 65535, the largest 16-bit value.
    EXPECT_EQ(flame.words[FlameState::kHeat], 65535);
    EXPECT_EQ(flame.canonical_words()[FlameState::kHeat], 65535u);
}

TEST(ClusterCrater, GeometryAndCoreThreshold) {
    const auto full = ClusterCraterSurface::for_strength(150);
    EXPECT_EQ(full.crater, (ClusterCraterSurface::Disc{100, 211, 105, 15}));
    // One below the strength from which a crater has a core.
    const auto weak = ClusterCraterSurface::for_strength(74);
    EXPECT_FALSE(weak.has_core);
    const auto strong = ClusterCraterSurface::for_strength(75);
    ASSERT_TRUE(strong.has_core);
    EXPECT_EQ(strong.core.radius, 56);
    EXPECT_EQ(strong.crater.radius, 74);
    // A negative strength still leaves a small crater of radius 6.
    EXPECT_EQ(ClusterCraterSurface::for_strength(-5).crater.radius, 6);
}

TEST(ClusterCrater, CoreThenTextureThenRim) {
    constexpr std::uint16_t kSide = 64;
    const MaskLayout layout = MaskLayout::packed(kSide, kSide);
    // Each pixel starts solid and, until the loop below, untextured.
    std::vector<std::uint8_t> collision(layout.storage_length, 0xFF);
    std::vector<std::uint8_t> material(layout.storage_length, 0);
    std::vector<std::uint8_t> image(kSide * kSide, 9);
    std::vector<std::uint8_t> texture(65536, 0);
    // Row 33, column 40 of a texture 256 wide. It is the only texel that is not 0, so finding 44
    // in the image proves which texel was read.
    texture[33 * 256 + 40] = 44;
    // The right half of the ground is textured.
    MonoMaskMut material_mask{material, layout};
    for (std::int32_t y = 0; y < kSide; ++y)
        for (std::int32_t x = 32; x < kSide; ++x) material_mask.put(x, y, true);
    // The planes are views of the vectors above, so refilling `collision` directly later on is
    // also seen through `planes`.
    CraterPlanes planes{image, kSide, MonoMaskMut{collision, layout}, material_mask, texture, 200};
    const auto surface = ClusterCraterSurface::for_strength(20);  // t = 3, v = 18: radius 24
    ASSERT_EQ(surface.crater.radius, 24);
    surface.apply(planes, 32, 32);
    const MonoMask solid = planes.collision.view();
    EXPECT_FALSE(solid.get(32, 32));
    EXPECT_EQ(image[32 * kSide + 20], 0);             // untextured inside: index 0
    EXPECT_EQ(image[33 * kSide + 40], 44);            // textured inside: the soil texture
    // 26 pixels from the centre is outside the radius of 24 but still within the rim.
    EXPECT_TRUE(solid.get(32 - 26, 32));              // the rim stays solid
    EXPECT_EQ(image[32 * kSide + (32 - 26)], 200);    // and takes the rim colour
    EXPECT_EQ(image[0], 9);                           // beyond the rim nothing changes
    EXPECT_TRUE(planes.material.view().get(40, 33));  // no core: the material stays

    // Only the collision is restored; image and material stay as the first crater left them. The
    // new crater's radius of 74 is larger than the 64-pixel planes, so apply has to clip at their
    // edges.
    std::ranges::fill(collision, 0xFF);
    ClusterCraterSurface::for_strength(75).apply(planes, 32, 32);
    EXPECT_FALSE(planes.material.view().get(40, 33));  // the core clears the material first
    // The texel here is 44, so a 0 shows that the pixel was taken as untextured: the material is
    // read after the core has cleared it.
    EXPECT_EQ(image[33 * kSide + 40], 0);
}

}  // namespace
}  // namespace kx::sim
