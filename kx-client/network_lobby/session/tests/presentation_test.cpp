// The end-of-match barrier.
#include "kx/client/network_lobby/session/presentation.hpp"

#include <gtest/gtest.h>

namespace kx::client::network_lobby::session {
namespace {

// Steps the barrier visit by visit and checks the exact tick of each change of state. The first
// case has one peer that reports and one that stays silent, and runs through to the end; the
// second covers a barrier with nobody to wait for and one where everybody reports. The loop counts
// follow from the wait, delay and fade constants, so changing one of those means changing the
// counts here.
TEST(FinishPresentation, DropsASilentPeerThenWaitsAndFades) {
    FinishPresentation barrier = FinishPresentation::start(1, {1, 2, 3});
    EXPECT_EQ(barrier.finished_peers, (std::vector<net::PeerId>{1}));
    EXPECT_EQ(barrier.waiting, (std::vector<FinishPresentation::Waiting>{{2, 1000}, {3, 1000}}));
    EXPECT_EQ(barrier.delay, 250);
    EXPECT_EQ(barrier.state, FinishPresentation::kWaiting);

    EXPECT_TRUE(barrier.finished(2));
    EXPECT_FALSE(barrier.finished(2));  // told once
    for (int i = 0; i < 999; ++i) ASSERT_TRUE(barrier.visit().empty()) << i;
    EXPECT_EQ(barrier.state, FinishPresentation::kWaiting);
    EXPECT_EQ(barrier.visit(), (std::vector<net::PeerId>{3}));  // the 1000th visit gives up on peer 3
    EXPECT_EQ(barrier.dropped, (std::vector<net::PeerId>{3}));
    EXPECT_EQ(barrier.state, FinishPresentation::kClosing);
    EXPECT_EQ(barrier.waiting[0].ticks_left, 1000);  // a finished peer's count stays

    // The delay uses up these 250 visits alone; the fade must not have moved yet.
    for (int i = 0; i < 250; ++i) barrier.visit();
    EXPECT_EQ(barrier.delay, 0);
    EXPECT_EQ(barrier.fade, 0u);
    // 51 steps of 1310 give 66810, the first multiple above 65535. The state changes only on the
    // next visit, which adds nothing to the fade.
    for (int i = 0; i < 51; ++i) barrier.visit();
    EXPECT_EQ(barrier.fade, 51u * 1310u);
    EXPECT_EQ(barrier.state, FinishPresentation::kClosing);
    barrier.visit();
    EXPECT_EQ(barrier.state, FinishPresentation::kDone);
    const FinishPresentation done = barrier;
    barrier.visit();
    EXPECT_EQ(barrier, done);  // nothing more happens
}

// An empty waiting list counts as settled, so the first visit closes without touching the delay.
TEST(FinishPresentation, ClosesAtOnceWithNobodyToWaitFor) {
    FinishPresentation alone = FinishPresentation::start(2, {2});
    EXPECT_TRUE(alone.waiting.empty());
    EXPECT_TRUE(alone.visit().empty());
    EXPECT_EQ(alone.state, FinishPresentation::kClosing);
    EXPECT_EQ(alone.delay, 250);

    // Everyone reporting ends the wait on the next visit.
    FinishPresentation all = FinishPresentation::start(1, {1, 2});
    // The notice alone leaves the state as it is; the visit after it does the closing.
    all.finished(2);
    all.visit();
    EXPECT_EQ(all.state, FinishPresentation::kClosing);
    EXPECT_TRUE(all.dropped.empty());
}

}  // namespace
}  // namespace kx::client::network_lobby::session
