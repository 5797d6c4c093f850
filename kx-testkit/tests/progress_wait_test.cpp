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

TEST(ProgressWait, ACapBelowTheQuietLimitLeavesTheQuietLimitWhole) {
    const Clock::time_point start{};
    ProgressWait wait(2000ms, 500ms, start);
    EXPECT_TRUE(wait.moving(1, start));
    EXPECT_TRUE(wait.moving(1, start + scaled(2000ms) - 1ms));
    EXPECT_FALSE(wait.moving(1, start + scaled(2000ms)));
}

}  // namespace
}  // namespace kx::testkit
