#include "kx/sim/cpu_aim.hpp"

#include <gtest/gtest.h>

#include "kx/sim/random.hpp"

namespace kx::sim {
namespace {

// A state whose next advance gives the noise n = ((s >> 8) & 0xFFFF) − 32768.
std::uint32_t state_before_noise(std::int32_t n) {
    const std::uint32_t wanted = static_cast<std::uint32_t>(n + 32768) << 8;
    // Invert the generator: the multiplier is odd, so it has an inverse mod 2^32.
    std::uint32_t inverse = 1;
    for (int i = 0; i < 5; ++i) inverse *= 2 - kLcgMultiplier * inverse;
    return (wanted - kLcgIncrement) * inverse;
}

TEST(CpuAim, SkillWeights) {
    EXPECT_EQ(cpu_skill_weight_1(100), -10);
    EXPECT_EQ(cpu_skill_weight_2(100), -10);
    EXPECT_EQ(cpu_skill_weight_1(50), -17);
    EXPECT_EQ(cpu_skill_weight_2(50), -25);
    EXPECT_EQ(cpu_skill_weight_1(0), -25);
    EXPECT_EQ(cpu_skill_weight_2(0), -40);
}

TEST(CpuAim, FullSkillOnlyRounds) {
    const CpuAim aim = CpuAim::prepare(0x1234 + 0x3FF, 0x8000, 100, 99);
    EXPECT_EQ(aim.angle, (0x1234 + 0x3FF) & ~0x1FF);
    EXPECT_EQ(aim.power, 0x8000 - 0x8000 % 873);
    EXPECT_EQ(aim.random_state, lcg_advance(lcg_advance(99)));
    EXPECT_EQ(CpuAim::prepare(0, 0, 100, 1).power, 0x1999 - 0x1999 % 873);
    EXPECT_EQ(CpuAim::prepare(70000, 70000, 100, 1).angle, 65536);
    EXPECT_EQ(CpuAim::prepare(70000, 70000, 100, 1).power, 75 * 873);
}

TEST(CpuAim, NoiseBoundsAtSkillZero) {
    // Noise −32768 at k = 100 moves the angle by −4096.
    const std::uint32_t low = state_before_noise(-32768);
    ASSERT_EQ(draw::centred_middle(lcg_advance(low)), -32768);
    EXPECT_EQ(CpuAim::prepare(10000, 0x8000, 0, low).angle, (10000 - 4096) & ~0x1FF);
    EXPECT_EQ(CpuAim::prepare(100, 0x8000, 0, low).angle, 0);
    const std::uint32_t high = state_before_noise(32767);
    EXPECT_EQ(CpuAim::prepare(65000, 0x8000, 0, high).angle, 65536);
    // A wrap to 25 bits: a huge angle reads as negative and becomes 0.
    EXPECT_EQ(CpuAim::prepare(0x01000000, 0x8000, 100, 1).angle, 0);
}

CpuBallisticChoice shot(std::int32_t hostile, std::int32_t own) {
    CpuBallisticChoice c;
    c.hostile = hostile;
    c.own = own;
    return c;
}

TEST(CpuBallisticChoice, Orders) {
    EXPECT_FALSE(CpuBallisticChoice::preferred_to(shot(10, 5), shot(10, 5), 50));
    EXPECT_TRUE(CpuBallisticChoice::preferred_to(shot(0, 0), shot(100, 1), 50));
    EXPECT_FALSE(CpuBallisticChoice::preferred_to(shot(100, 1), shot(0, 0), 50));
    EXPECT_TRUE(CpuBallisticChoice::preferred_to(shot(1, 5), shot(0, 5), 50));
    EXPECT_TRUE(CpuBallisticChoice::preferred_to(shot(30, 5), shot(20, 5), 50));
    // Fewer steps and a nearer impact score higher.
    auto near = shot(30, 5);
    auto far = shot(30, 5);
    far.impact = {960 * 65536, 0};
    EXPECT_TRUE(CpuBallisticChoice::preferred_to(near, far, 50));
    far = near;
    far.steps = 100;
    EXPECT_TRUE(CpuBallisticChoice::preferred_to(near, far, 50));
    // Score of a plain case: 230 × (25 × 65536 / 100) − 1000 × (2 × 0.5).
    auto s = shot(30, 5);
    s.impact = {960 * 65536, 0};
    EXPECT_EQ(s.score(100), 230 * (25 * 65536 / 100) - 1000 * 65536);
}

CpuPlan plan(std::uint8_t kind, std::int32_t hostile, std::int32_t own) {
    CpuPlan p;
    p.kind = kind;
    p.words[0] = hostile;
    p.words[1] = own;
    p.words[3] = 1;
    return p;
}

TEST(CpuPlan, ValuesByKind) {
    auto p0 = plan(0, 40, 20);
    p0.words[10] = 1920 * 65536;  // a full width apart
    p0.words[5] = 960 * 65536;
    EXPECT_EQ(plan_value(p0, 50), 5 * (20 * 65536 / 20) - 20 * (65536 + 32768));
    auto p1 = plan(1, 40, 20);
    p1.words[3] = 0;
    EXPECT_EQ(plan_value(p1, 50), std::nullopt);
    p1.words[3] = 4;
    p1.words[7] = 2 * 65536;  // 2 pixels ÷ 4
    EXPECT_EQ(plan_value(p1, 50), 65536 + 10 * 32768);
    EXPECT_EQ(plan_value(plan(5, 40, 20), 50), 20);
    EXPECT_EQ(plan_value(plan(9, -3, 4), 50), -7);
    auto p3 = plan(3, 30, 5);
    p3.words[11] = 960 * 65536;
    EXPECT_EQ(plan_value(p3, 100), 230 * (25 * 65536 / 100) - 1000 * 65536);
}

TEST(CpuPlan, Orders) {
    // No own damage beats any own damage, whatever the values.
    EXPECT_TRUE(CpuPlan::preferred_to(plan(5, 0, 0), plan(5, 1000, 1), 50));
    EXPECT_TRUE(CpuPlan::preferred_to(plan(5, 3, 7), plan(5, 0, 7), 50));
    EXPECT_TRUE(CpuPlan::preferred_to(plan(5, 30, 7), plan(5, 20, 7), 50));
    EXPECT_FALSE(CpuPlan::preferred_to(plan(5, 30, 7), plan(5, 30, 7), 50));
    // Same kind without a value: never better.
    auto unvalued = plan(1, 90, 7);
    unvalued.words[3] = 0;
    EXPECT_FALSE(CpuPlan::preferred_to(unvalued, plan(1, 10, 7), 50));
    // Different kinds with equal scores and full reach: 5/6 of equal ratios loses.
    EXPECT_FALSE(CpuPlan::preferred_to(plan(5, 30, 7), plan(1, 30, 7), 50));
    // A fifth better wins: (60 + 25) / 8 against (40 + 25) / 8.
    EXPECT_TRUE(CpuPlan::preferred_to(plan(5, 60, 7), plan(1, 40, 7), 50));
    EXPECT_FALSE(CpuPlan::preferred_to(plan(5, 50, 7), plan(1, 40, 7), 50));
    // Own damage −25 divides by zero: never preferred, never loses by ratio.
    EXPECT_FALSE(CpuPlan::preferred_to(plan(5, 99, -25), plan(1, 1, 7), 50));
    EXPECT_FALSE(CpuPlan::preferred_to(plan(1, 99, 7), plan(5, 1, -25), 50));
}

TEST(CpuPlan, ReachFactors) {
    auto p4 = plan(4, 1, 1);
    p4.words[9] = 960 * 65536;
    EXPECT_EQ(plan_reach(p4), 32768);
    auto p2 = plan(2, 1, 1);
    p2.words[10] = 3840 * 65536;
    EXPECT_EQ(plan_reach(p2), 0);
    auto p3 = plan(3, 1, 1);
    p3.words[6] = 25;  // steps: −0.1
    EXPECT_EQ(plan_reach(p3), 65536 - 25 * 65536 / 250);
    p3.words[6] = 1000;
    EXPECT_EQ(plan_reach(p3), 65536 - 0xE667);
    p3.words[6] = -1000;
    EXPECT_EQ(plan_reach(p3), 65536);
    EXPECT_EQ(plan_reach(plan(1, 1, 1)), 65536);
}

}  // namespace
}  // namespace kx::sim
