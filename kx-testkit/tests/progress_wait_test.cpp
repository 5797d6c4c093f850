#include "kx/testkit/progress_wait.hpp"

#include <gtest/gtest.h>

namespace kx::testkit {
namespace {

using namespace std::chrono_literals;
using Clock = ProgressWait::Clock;

TEST(ProgressWait, EndsOnlyOnceTheFigureHasStoodStillForItsQuietLimit) {
    const Clock::time_point start{};
    const auto quiet = scaled(1000ms);
    ProgressWait wait(1000ms, std::nullopt, start);
    EXPECT_TRUE(wait.moving(1, start));
    // Standing still, then moving again just before the limit: the limit
    // counts from the last move, not from the start.
    EXPECT_TRUE(wait.moving(1, start + quiet - 1ms));
    EXPECT_TRUE(wait.moving(2, start + quiet - 1ms));
    EXPECT_TRUE(wait.moving(2, start + 2 * quiet - 2ms));
    EXPECT_FALSE(wait.moving(2, start + 2 * quiet));
    EXPECT_NE(wait.why(start + 2 * quiet).find("nothing moved for"), std::string::npos) << wait.why();
}

TEST(ProgressWait, AFigureThatNeverStopsMovingEndsAtTheCap) {
    const Clock::time_point start{};
    ProgressWait wait(1000ms, 5000ms, start);
    const auto cap = scaled(5000ms);
    int figure = 0;
    for (auto at = start; at < start + cap; at += 100ms) EXPECT_TRUE(wait.moving(++figure, at));
    EXPECT_FALSE(wait.moving(++figure, start + cap));
    EXPECT_NE(wait.why().find("still moving at the wait's cap"), std::string::npos) << wait.why();
}

// However loaded the machine, a capped wait ends within the longest cap,
// under the suite's time for a test; on a machine loaded less it ends at its
// scaled cap as before.
TEST(ProgressWait, AScaledCapEndsWithinTheLongestCap) {
    const Clock::time_point start{};
    ProgressWait wait(1000ms, 15min, start);
    const auto ends = std::min<std::chrono::milliseconds>(scaled(15min), ProgressWait::kLongestCap);
    int figure = 0;
    EXPECT_TRUE(wait.moving(++figure, start + ends - 1ms));
    EXPECT_FALSE(wait.moving(++figure, start + ProgressWait::kLongestCap));
    // A cap asked for above the longest is kept as asked.
    ProgressWait longer(1000ms, 40min, start);
    EXPECT_TRUE(longer.moving(++figure, start + 40min - 1ms));
}

TEST(ProgressWait, ACapBelowTheQuietLimitLeavesTheQuietLimitWhole) {
    const Clock::time_point start{};
    ProgressWait wait(2000ms, 500ms, start);
    EXPECT_TRUE(wait.moving(1, start));
    EXPECT_TRUE(wait.moving(1, start + scaled(2000ms) - 1ms));
    EXPECT_FALSE(wait.moving(1, start + scaled(2000ms)));
}

}  // namespace
}  // namespace kx::testkit
