/*
 * Runs single simulation ticks of a kelbo over a small test landscape and checks walking, falling,
 * leaning and jumping, then the booking of match damage. Each tick hands step_inner the control,
 * the terrain and a list of input codes; the control carries words such as position, velocity and
 * mode from one tick to the next. Tests therefore either repeat ticks or set words first to start
 * close to a threshold. The damage tests need no terrain and call apply_match_damage directly.
 */
#include "kx/sim/movement_step.hpp"

#include <gtest/gtest.h>

#include "kx/sim/movement_modes.hpp"
#include "kx/testkit/kelbo.hpp"

#include "pixels.hpp"

namespace kx::sim {
namespace {

using W = KelboMovementWords;

// The floor fills rows 30..47. A kelbo at y = 24 has its last footprint row at 29 and so starts
// out standing. The landscape and footprint are declared before the terrain that views them, so
// they also outlive it.
struct StepFixture : ::testing::Test {
    StepFixture() : land(96, 48) {
        land.solid(0, 30, 96, 48);
        terrain.terrain = land.view();
        terrain.footprint = foot.mask();
        terrain.class_mask = ~0u;
    }
    // The inputs are copied into a vector to give step_inner a contiguous list. The random state
    // is shared by the ticks of one test.
    std::expected<void, PreparedControlError> tick(std::initializer_list<std::uint32_t> inputs = {}) {
        const std::vector<std::uint32_t> list(inputs);
        return step_inner(kelbo, terrain, list, &random, true, true);
    }
    // Words are stored unsigned; the cast brings back the sign, without which an upward velocity
    // would not compare below zero.
    std::int32_t word(std::size_t i) const { return static_cast<std::int32_t>(kelbo.movement.words[i]); }
    testkit::TestLandscape land;
    testkit::KelboFootprint foot;
    MovementTerrain terrain;
    PreparedControl kelbo = testkit::spawned_kelbo(20, 24);
    std::uint32_t random = 1;
};

TEST_F(StepFixture, InputLimitsAndUnknownCodes) {
    // Thirty-three inputs are too many. Facing stays 1, so the list is refused before its first
    // code takes effect.
    std::vector<std::uint32_t> many(33, input_code::kFaceLeft);
    auto full = step_inner(kelbo, terrain, many, nullptr, true, true);
    ASSERT_FALSE(full);
    EXPECT_EQ(to_string(full.error()), "prepared control input capacity exceeded");
    EXPECT_EQ(word(W::kFacing), 1);
    // The valid turn ahead of the unknown code 1022 must not take effect either: a list is applied
    // whole or not at all.
    auto unknown = tick({input_code::kFaceLeft, 1022});
    ASSERT_FALSE(unknown);
    EXPECT_TRUE(std::holds_alternative<PreparedControlError::UnsupportedEvent>(unknown.error().value));
    EXPECT_EQ(to_string(unknown.error()), "unavailable prepared control input 0x3fe");
    EXPECT_EQ(word(W::kFacing), 1);
}

TEST_F(StepFixture, OppositeWalkInputsCancel) {
    // The two directions cancel within one tick, leaving position and mode unchanged and both
    // input words at 0.
    ASSERT_TRUE(tick({input_code::kWalkLeft, input_code::kWalkRight}));
    EXPECT_EQ(word(W::kX), px(20));
    EXPECT_EQ(word(W::kMode), 101);
    EXPECT_EQ(word(W::kInput1023), 0);
    EXPECT_EQ(kelbo.input_1024, 0u);
    auto vertical = tick({input_code::kVerticalA});
    ASSERT_FALSE(vertical);
    EXPECT_EQ(to_string(vertical.error()), "common-control vertical mode 0x65 requires original424460");
}

TEST_F(StepFixture, OneWalkCycleCoversNinePixels) {
    std::vector<std::int32_t> xs;
    for (int t = 0; t < 17; ++t) {
        ASSERT_TRUE(tick({input_code::kWalkRight}));
        xs.push_back(word(W::kX) - px(20));
        // The low 16 bits of the phase scale to a table index. The largest value gives 65535 * 15
        // >> 16 = 14, so the index cannot pass 14.
        const std::size_t index = ((kelbo.movement.words[W::kWalkCyclePhase] & 0xFFFFu) * 15u) >> 16;
        EXPECT_LE(index, 14u);
    }
    EXPECT_EQ(xs.front(), kWalkTable[0]);
    // After the seventeenth tick the cycle is complete: the start position moves on by the same
    // nine pixels, from 20 to 29, and the frame is 1.
    EXPECT_EQ(xs.back(), px(9));
    EXPECT_EQ(word(W::kWalkFrame), 1);
    EXPECT_EQ(word(W::kWalkStartX), px(29));
    EXPECT_EQ(word(W::kMode), mode::kWalking);
    // Letting go stops the walk.
    ASSERT_TRUE(tick());
    EXPECT_EQ(word(W::kMode), mode::kStanding);
}

TEST_F(StepFixture, WalkingOffAnEdgeLeavesTheKelboUnsupported) {
    land.solid(0, 0, 96, 48);
    std::fill(land.bytes.begin(), land.bytes.end(), 0);
    // The footprint reaches four columns to the left. At x = 27 it still touches column 23, the
    // last one of the floor; at x = 28 it starts at column 24, over nothing.
    land.solid(0, 30, 24, 48);  // floor ends at x = 24 (the footprint leaves it at x = 28)
    terrain.terrain = land.view();
    kelbo.movement.words[W::kX] = static_cast<std::uint32_t>(px(27));
    ASSERT_TRUE(tick({input_code::kWalkRight}));
    EXPECT_EQ(word(W::kX), px(27) + 0x8000);
    ASSERT_TRUE(tick({input_code::kWalkRight}));
    ASSERT_TRUE(tick({input_code::kWalkRight}));
    ASSERT_TRUE(tick({input_code::kWalkRight}));
    EXPECT_EQ(word(W::kMode), mode::kStanding);  // entered 123 and then 101
    EXPECT_GE(word(W::kX), px(28));
    // The kelbo is in standing mode with no floor below it. This checks that the follow-up call
    // accepts that state, not which mode comes out.
    auto fell = complete_mobility_prefix(kelbo, terrain, false);
    ASSERT_TRUE(fell);
}

TEST_F(StepFixture, FastFallStartsAtEightPixelsPerTick) {
    // In 16.16 fixed point 0x80000 is exactly 8 pixels per tick, and 0x7FFFF is the largest speed
    // below it. Starting at y = 10 leaves enough air that the floor is not reached in this tick.
    for (auto [vy, expected] : {std::pair{0x7FFFF, mode::kAirborne}, std::pair{0x80000, mode::kFastFall}}) {
        PreparedControl c = testkit::spawned_kelbo(20, 10);
        c.movement.words[W::kMode] = mode::kAirborne;
        c.movement.words[W::kNotAirborne] = 0;
        c.movement.words[W::kVy] = static_cast<std::uint32_t>(vy);
        ASSERT_TRUE(step_inner(c, terrain, {}, nullptr, true, false));
        EXPECT_EQ(c.movement.words[W::kMode], expected) << vy;
        EXPECT_EQ(c.movement.words[W::kAirFallDamage], 1u);
    }
    PreparedControl unbound = testkit::spawned_kelbo(20, 10);
    // At the same speed a control without a binding cannot enter the fast fall and gets an error
    // instead.
    unbound.binding_present = 0;
    unbound.movement.words[W::kMode] = mode::kAirborne;
    unbound.movement.words[W::kVy] = 0x80000;
    EXPECT_EQ(to_string(step_inner(unbound, terrain, {}, nullptr, true, false).error()),
              "fast fall requires the recovered 7d continuation");
}

// A lean starts at a slope of about 0.33 (21627 / 65536) and, once begun, holds while the slope
// keeps its sign: slope 1 keeps a lean of 1, slope 0 ends it. Facing left flips the sign, so
// -21627 gives 1.
TEST_F(StepFixture, LeanThresholds) {
    struct Case {
        std::int32_t slope, facing;
        std::uint32_t lean_before, lean_after;
    };
    for (const auto& k :
         {Case{21626, 1, 0, 0}, Case{21627, 1, 0, 1}, Case{-21626, 1, 0, 0},
          Case{-21627, 1, 0, static_cast<std::uint32_t>(-1)}, Case{1, 1, 1, 1}, Case{0, 1, 1, 0},
          Case{-21627, -1, 0, 1}, Case{-1, 1, static_cast<std::uint32_t>(-1), static_cast<std::uint32_t>(-1)}}) {
        PreparedControl c = testkit::spawned_kelbo(20, 24);
        // Without a pending measurement the step uses the slope set here; otherwise the flat floor
        // would replace it with 0.
        c.movement.words[W::kGroundAnglePending] = 0;
        c.movement.words[W::kFacing] = static_cast<std::uint32_t>(k.facing);
        c.ground_slope = static_cast<std::uint32_t>(k.slope);
        c.lean = k.lean_before;
        ASSERT_TRUE(step_inner(c, terrain, {}, nullptr, true, true));
        EXPECT_EQ(c.lean, k.lean_after) << k.slope;
    }
    // A pending measurement on flat ground stores slope 0 and clears the flag.
    kelbo.ground_slope = 77;
    ASSERT_TRUE(tick());
    EXPECT_EQ(kelbo.ground_slope, 0u);
    EXPECT_EQ(word(W::kGroundAnglePending), 0);
}

TEST_F(StepFixture, JumpInputsWindUpAndLaunch) {
    ASSERT_TRUE(tick({input_code::kJumpB}));
    EXPECT_EQ(word(W::kMode), mode::kWindUp);
    ASSERT_TRUE(tick({input_code::kJumpB}));
    EXPECT_EQ(word(W::kJumpBoost), 1);
    // The limit of 20 ticks makes a wind-up that never ends fail the next check and not hang the
    // test.
    for (int t = 0; t < 20 && word(W::kMode) == mode::kWindUp; ++t) ASSERT_TRUE(tick());
    EXPECT_EQ(word(W::kMode), mode::kAirborne);
    EXPECT_LT(word(W::kVy), 0);
    kelbo.movement.words[W::kRopeAttached] = 3;
    EXPECT_EQ(to_string(apply_input(kelbo, input_code::kJumpA).error()), "unsupported movement word +0x104: 0x3");
    kelbo.movement.words[W::kRopeAttached] = 0;
    kelbo.movement.words[W::kMode] = 120;
    EXPECT_EQ(to_string(apply_input(kelbo, input_code::kJumpA).error()), "unsupported movement mode 0x78");
}

TEST(MatchDamage, DealsAtMostTheHealth) {
    PreparedControl c = testkit::spawned_kelbo(1, 1, 2, 3, 100);
    // The hit is cut to the 100 health left, and the receipt and the message both carry the dealt
    // 100, not the requested 150.
    EXPECT_EQ(apply_match_damage(c, 150, false), 100u);
    EXPECT_EQ(c.binding.health, 0u);
    EXPECT_EQ(c.binding.damage_total, 100u);
    EXPECT_EQ(c.receipt_a, (std::array<std::uint32_t, 7>{1, 0, 2, 3, 100, 1, 0}));
    EXPECT_EQ(c.messages[0].kind, 1059u);
    EXPECT_EQ(c.messages[0].values, (std::array<std::uint32_t, 3>{2, 3, 100}));
    // With no health left the result is 0, neither an error nor another receipt.
    EXPECT_EQ(apply_match_damage(c, 5, true), 0u);

    PreparedControl d = testkit::spawned_kelbo(1, 1, 2, 3, 100);
    EXPECT_EQ(apply_match_damage(d, 10, false), 10u);
    EXPECT_EQ(apply_match_damage(d, 10, false), 0u);  // second receipt not allowed
    EXPECT_EQ(apply_match_damage(d, 10, true), 10u);
    EXPECT_EQ(d.receipt_b[receipt_word::kMessageIndex], 1u);
    // Both receipts are taken by now. The third hit is refused before any health is lost, so 80
    // remains from two hits of 10.
    EXPECT_EQ(to_string(apply_match_damage(d, 10, true).error()), "movement request capacity exceeded");
    EXPECT_EQ(d.binding.health, 80u);
    d.binding_present = 0;
    // The missing binding is reported even though both receipts are still full, so it is checked
    // first.
    EXPECT_EQ(to_string(apply_match_damage(d, 1, true).error()),
              "unavailable prepared movement profile: match health binding");
}

}  // namespace
}  // namespace kx::sim
