/*
 * Checks the distance covered under a constant force until a threshold is reached, and the forces
 * for which no distance can be given.
 */
#include "kx/sim/constraint_reach.hpp"

#include <gtest/gtest.h>

namespace kx::sim {
namespace {

TEST(ConstraintReach, ReachOfForce) {
    // The tick count n is 0x80000 divided by the force, here 8, and the distance is the force
    // times (n - 1) * (n - 2) / 2, so 7 * 6 / 2 = 21.
    EXPECT_EQ(triangular_constraint_reach(0x10000).value(), 21);
    EXPECT_EQ(triangular_constraint_reach(0x80000).value(), 0);
    EXPECT_EQ(triangular_constraint_reach(INT32_MAX).value(), 0);
    EXPECT_EQ(triangular_constraint_reach(0x8000).value(), (0x8000 * 15 * 14 / 2) >> 16);
    // A tiny force needs so many ticks that the distance wraps its word.
    const std::uint64_t n = 0x80000;
    EXPECT_EQ(triangular_constraint_reach(1).value(),
              static_cast<std::int32_t>(static_cast<std::uint32_t>((n - 1) * (n - 2) / 2)) >> 16);
}

// A refused force gives an error value, not a wrapped distance, and the text names the force.
TEST(ConstraintReach, RefusedForces) {
    EXPECT_EQ(to_string(triangular_constraint_reach(0).error()),
              "constructor198 cannot terminate with zero registry force");
    EXPECT_EQ(to_string(triangular_constraint_reach(INT32_MIN).error()),
              "constructor198 forceMIN alternates velocityMIN/0 and cannot reach its signed threshold");
    EXPECT_EQ(to_string(triangular_constraint_reach(-7).error()),
              "constructor198 force-7 requires signed velocity/lookahead overflow before its threshold; that "
              "wrapped control domain is unavailable");
}

}  // namespace
}  // namespace kx::sim
