// The follow focus the ticks move: a smoothing step a tick towards the
// camera focus, held by the player's own camera moves, resting where the
// player left it until the action moves on.
#include "kx/client/hotseat_match/runtime/prepared_presentation.hpp"

#include <gtest/gtest.h>

#include "kx/client/hotseat_match/presentation/match_presentation.hpp"

namespace kx::client::hotseat_match::runtime {
namespace {

using presentation::WorldPoint;

constexpr std::int32_t px(std::int32_t v) { return v * 65536; }

struct Follow {
    PreparedPresentation presentation{std::make_unique<presentation::MatchPresentation>()};
    PresentationState state;
    presentation::FocusRecord& focus() { return presentation.record().frame.focus; }
    void ticks(int n) {
        for (int i = 0; i < n; ++i) presentation.follow_focus(state);
    }
};

TEST(FollowFocus, GlidesTowardsTheCameraFocusAfterTheStartingHold) {
    Follow f;
    f.ticks(1);  // no camera focus yet: the start's hold of one tick runs out
    EXPECT_EQ(f.focus().current, presentation::kWorldCentre);
    EXPECT_EQ(f.focus().manual_hold, 0u);

    f.state.camera_focus = std::pair{px(300), px(200)};
    f.ticks(1);
    EXPECT_EQ(f.focus().previous, presentation::kWorldCentre);
    // A fifth of the way, as the environment base step smooths its focus.
    EXPECT_EQ(f.focus().current, (WorldPoint{smooth_focus(px(960), px(300)), smooth_focus(px(348), px(200))}));
    f.ticks(80);
    EXPECT_EQ(f.focus().current, (WorldPoint{px(300), px(200)}));
    EXPECT_EQ(f.focus().previous, f.focus().current);
}

TEST(FollowFocus, APlayersCameraMoveHoldsAndThenRestsUntilTheFocusMovesOn) {
    Follow f;
    f.state.camera_focus = std::pair{px(300), px(200)};
    f.ticks(80);
    // The frame's manual camera: the focus where the view now is, held 100 ticks.
    const WorldPoint panned{px(900), px(300)};
    f.focus().previous = f.focus().current = panned;
    f.focus().manual_hold = 100;
    f.ticks(99);
    EXPECT_EQ(f.focus().current, panned);
    EXPECT_EQ(f.focus().manual_hold, 1u);
    f.ticks(60);  // the hold is over, but the followed kelbo stands still
    EXPECT_EQ(f.focus().manual_hold, 0u);
    EXPECT_EQ(f.focus().current, panned);

    // A shot flies: the focus moves on, and the camera goes with it.
    f.state.camera_focus = std::pair{px(320), px(190)};
    f.ticks(1);
    EXPECT_EQ(f.focus().previous, panned);
    EXPECT_EQ(f.focus().current.x, smooth_focus(px(900), px(320)));
    f.ticks(80);
    EXPECT_EQ(f.focus().current, (WorldPoint{px(320), px(190)}));
}

TEST(FollowFocus, AMoveDuringTheHoldStartsTheHoldAgain) {
    Follow f;
    f.state.camera_focus = std::pair{px(300), px(200)};
    f.ticks(80);
    f.focus().current = {px(700), px(300)};
    f.focus().manual_hold = 100;
    f.ticks(50);
    f.state.camera_focus = std::pair{px(310), px(200)};  // the kelbo walks while the player looks away
    f.focus().current = {px(720), px(300)};
    f.focus().manual_hold = 100;
    f.ticks(99);
    EXPECT_EQ(f.focus().current, (WorldPoint{px(720), px(300)}));
    f.ticks(2);
    EXPECT_EQ(f.focus().current, (WorldPoint{px(720), px(300)}));  // the focus the player left has not moved
    f.state.camera_focus = std::pair{px(330), px(200)};
    f.ticks(1);
    EXPECT_LT(f.focus().current.x, px(720));
}

TEST(FollowFocus, AShotEndsTheRestEvenWhereTheFocusStays) {
    Follow f;
    f.state.camera_focus = std::pair{px(300), px(200)};
    f.state.camera_subject = 1u << 8 | 2u;  // team 1's second kelbo
    f.ticks(80);
    f.focus().current = {px(900), px(300)};
    f.focus().manual_hold = 1;
    f.ticks(5);
    EXPECT_EQ(f.focus().current, (WorldPoint{px(900), px(300)}));
    // A shot too short to move the focus out of its dead zone still brings
    // the camera back to the action, and the camera follows on from there.
    f.state.camera_subject = kMovingBoxSubject;
    f.ticks(1);
    EXPECT_EQ(f.focus().current.x, smooth_focus(px(900), px(300)));
    f.state.camera_subject = 1u << 8 | 2u;
    f.ticks(80);
    EXPECT_EQ(f.focus().current, (WorldPoint{px(300), px(200)}));
}

}  // namespace
}  // namespace kx::client::hotseat_match::runtime
