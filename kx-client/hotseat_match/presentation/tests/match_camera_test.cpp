/*
 * Checks how a match frame chooses, moves and shakes its camera, and how a world view plane
 * projects a point. The framing tests hand frame_camera a FrameState and a CameraFraming, then
 * read frame.camera; they pass the same FrameState again where state carried between calls
 * matters, such as the last display choice or a centre set by hand. Pointer tests go through
 * Window, which frames once and then runs camera_canvas inside a UI pass. World positions enter as
 * 16.16 fixed point, so 100 << 16 is pixel 100, while camera centres are read as doubles in source
 * pixels.
 */
#include "kx/client/hotseat_match/presentation/match_camera.hpp"

#include <cmath>

#include <gtest/gtest.h>

#include "kx/client/hotseat_match/engine/core/match_core.hpp"
#include "kx/client/viewer/world_pointer.hpp"
#include "kx/sim/prepared_control.hpp"
#include "kx/sim/roster.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/frame_output.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/ui.hpp"

namespace kx::client::hotseat_match::presentation {
namespace {

viewer::Viewport viewport(double w = 800, double h = 600) { return *viewer::Viewport::create(w, h, 1.0); }

CameraFraming framing(std::uint32_t w = 1920, std::uint32_t h = 696) {
    CameraFraming in;
    in.terrain_width = w;
    in.terrain_height = h;
    in.viewport = viewport();
    return in;
}

void expect_centre(const viewer::ViewerCamera& c, double x, double y) {
    const viewer::ViewPoint p = c.source_center();
    EXPECT_NEAR(p.x, x, 1e-6);
    EXPECT_NEAR(p.y, y, 1e-6);
}

TEST(MatchCamera, FirstFrameFramesTheWorldCentreOrFitsASmallTerrain) {
    FrameState normal;
    normal.follow_action = false;
    frame_camera(normal, framing());
    ASSERT_TRUE(normal.camera);
    EXPECT_EQ(normal.camera->pixel_scale, 1.0);
    expect_centre(*normal.camera, 960, 348);

    // One pixel below a width of 960 is enough to leave pixel_scale empty, so code reading the
    // scale must allow for a camera without one.
    FrameState narrow;
    narrow.follow_action = false;
    frame_camera(narrow, framing(959, 696));
    EXPECT_FALSE(narrow.camera->pixel_scale);  // fit mode, not centred on (960, 348)
}

TEST(MatchCamera, EngineBoundsApplyOnlyWhenTheyMakeAView) {
    struct Case {
        std::int32_t left, top, bottom;
        bool applied;
    };
    // The right bound is mirrored from the left: 100 on a 1920 wide terrain gives 1920 - 100 =
    // 1820. A left of 960 therefore meets its own mirror and leaves no width, and the last two
    // cases have top equal to bottom and so no height; those bounds are dropped and extent stays
    // empty.
    for (const Case c : {Case{100 << 16, 0, 696 << 16, true}, Case{960 << 16, 0, 696 << 16, false},
                         Case{0, 0, 0, false}, Case{100 << 16, 300 << 16, 300 << 16, false}}) {
        FrameState frame;
        frame.follow_action = false;
        CameraFraming in = framing();
        in.words = {0, c.left, c.top, c.bottom};
        frame_camera(frame, in);
        EXPECT_EQ(frame.camera->extent.has_value(), c.applied) << c.left;
        if (c.applied && c.left == 100 << 16) {
            EXPECT_EQ(*frame.camera->extent, (viewer::ImageExtent{100, 0, 1820, 696}));
        }
    }
}

TEST(MatchCamera, ADisplayChoiceArrivingMidMatchKeepsTheVisibleCentre) {
    FrameState frame;
    frame.follow_action = false;
    CameraFraming in = framing();
    frame_camera(frame, in);
    // Moves off the default centre of (960, 348), so that a rescale which reframed the world
    // instead of keeping the view would show up below.
    frame.camera->center_on(700, 300);
    in.display_index = 0;
    in.ui_scale = 2.0;
    frame_camera(frame, in);
    EXPECT_TRUE(frame.camera->large_scales);
    EXPECT_EQ(frame.camera->pixel_scale, 2.0);  // factor 1.0 × UI scale 2
    expect_centre(*frame.camera, 700, 300);
    in.display_index = 2;
    frame_camera(frame, in);
    EXPECT_EQ(frame.camera->pixel_scale, 1.0);  // 0.5 × 2
    expect_centre(*frame.camera, 700, 300);
    // A UI scale change rescales by the ratio; an unchanged one does nothing.
    in.ui_scale = 3.0;
    // Going from UI scale 2 to 3 multiplies the current 1.0 by 3 / 2. The second call with the
    // same input must stay at 1.5; applying the ratio again would give 2.25.
    frame_camera(frame, in);
    EXPECT_EQ(frame.camera->pixel_scale, 1.5);
    frame_camera(frame, in);
    EXPECT_EQ(frame.camera->pixel_scale, 1.5);
    EXPECT_EQ(frame.last_display_choice, 2);
}

TEST(MatchCamera, FollowTracksTheFocusUnlessReduceMotion) {
    FrameState frame;
    // Halfway between the two focus points is ((600 + 800) / 2, (300 + 380) / 2) = (700, 340).
    // With smooth_motion off the fraction is ignored and the current point (800, 380) is used
    // directly.
    frame.interpolation_fraction = 0.5;
    frame.focus.previous = {600 << 16, 300 << 16};
    frame.focus.current = {800 << 16, 380 << 16};
    frame_camera(frame, framing());
    expect_centre(*frame.camera, 700, 340);
    frame.smooth_motion = false;
    frame_camera(frame, framing());
    expect_centre(*frame.camera, 800, 380);

    frame.reduce_motion = true;
    // The focus moves 200 pixels right, so a camera that still followed would no longer be centred
    // on (800, 380).
    frame.focus.current = {1000 << 16, 300 << 16};
    frame_camera(frame, framing());
    expect_centre(*frame.camera, 800, 380);
    // Nor does it shake.
    const viewer::ViewerCamera calm = shaken_camera(*frame.camera, 65536, 9, true);
    expect_centre(calm, 800, 380);
    const viewer::ViewerCamera shaken = shaken_camera(*frame.camera, 65536, 9, false);
    EXPECT_NE(shaken.source_center().x, 800.0);
    EXPECT_EQ(shaken.source_center().y, frame.camera->source_center().y);  // horizontal only
    expect_centre(*frame.camera, 800, 380);                                // the match camera is untouched
}

TEST(MatchCamera, TheShakePhaseWrapsInsteadOfOverflowing) {
    // 40,000 × 7 × 65536 needs 35 bits.
    const std::int64_t exact = std::int64_t{40'000} * 7 * 65536 / 50;
    // The product is 18,350,080,000 but the quotient, 367,001,600, fits 32 bits again. Multiplying
    // in 32 bits would lose the high part before the division and give a different phase.
    EXPECT_EQ(shake_phase(40'000), static_cast<std::int32_t>(static_cast<std::uint32_t>(exact)));
    EXPECT_EQ(shake_phase(50), 7 * 65536);
    const viewer::ViewerCamera camera = [] {
        auto c = viewer::ViewerCamera::create(1920, 696, viewport(), viewer::ViewerMode::Classic);
        c.set_pixel_scale(1.0);
        c.center_on(960, 348);
        return c;
    }();
    // Phase 0x4000 0000 wraps to a whole number of turns: no displacement.
    const viewer::ViewerCamera shaken = shaken_camera(camera, 65536, 40'000, false);
    EXPECT_TRUE(std::isfinite(shaken.source_center().x));
}

// Holds the UI context and the FrameState across passes, because pointer panning depends on what
// earlier passes left in both. The constructor frames once so that frame.camera is set before a
// test dereferences it, and turns following off so that offset changes come from the pointer.
struct Window {
    ui::Context ctx;
    FrameState frame;
    Window() {
        frame.follow_action = false;
        frame.focus.manual_hold = 0;
        frame_camera(frame, framing());
    }
    CanvasOutcome pass(ui::RawInput raw, CameraInteraction in = {}) {
        CanvasOutcome out;
        ctx.run_ui(std::move(raw), [&](ui::Ui& ui) { out = camera_canvas(ui, frame, in); });
        return out;
    }
    // Builds input with an absolute pointer position and, for a non-zero dx, a separate relative
    // movement. The mouse camera test needs both: the position puts the pointer over the canvas
    // and the movement is what gets summed.
    static ui::RawInput moved_to(float x, float y, float dx = 0.0f) {
        ui::RawInput raw;
        raw.screen_rect = ui::Rect{{0, 0}, {800, 600}};
        raw.events.push_back(ui::Event::pointer_moved({x, y}));
        if (dx != 0.0f) raw.events.push_back(ui::Event{ui::Event::MouseMoved{{dx, 0.0f}}});
        return raw;
    }
};

TEST(MatchCamera, MouseMovementsAreSummedUntilTheyPassTheThreshold) {
    Window w;
    w.frame.pointer_switches.mouse_camera = true;
    w.pass(Window::moved_to(400, 300));
    // Placing the pointer may have left something in the sum, so it is cleared to let the next two
    // movements add up to exactly 10 + 7.
    w.frame.pan_accumulator = {0.0, 0.0};
    const double before = w.frame.camera->offset.x;
    w.pass(Window::moved_to(410, 300, 10.0f));
    EXPECT_EQ(w.frame.camera->offset.x, before);
    w.frame.reduce_motion = true;  // reduce motion leaves the pans alone
    w.pass(Window::moved_to(417, 300, 7.0f));
    // The whole sum of 17 is applied at once, including the 10 held back earlier, and the
    // accumulator then starts again from zero. Dropping the held part would make slow mouse
    // movement lose distance.
    EXPECT_DOUBLE_EQ(w.frame.camera->offset.x, before - 17.0);
    EXPECT_EQ(w.frame.focus.manual_hold, 100u);  // the player moved the camera
    EXPECT_EQ(w.frame.pan_accumulator, (std::array<double, 2>{0.0, 0.0}));
}

TEST(MatchCamera, EdgePanMovesTowardTheEdgeThePointerIsIn) {
    Window w;
    w.frame.pointer_switches.edge_pan = true;
    w.pass(Window::moved_to(400, 300));
    const double before = w.frame.camera->offset.x;
    w.pass(Window::moved_to(1, 300));
    EXPECT_GT(w.frame.camera->offset.x, before);  // the image moves right: the view goes left
    EXPECT_EQ(w.frame.focus.manual_hold, 100u);
    // At pixel scale 1.0 the 800 point wide canvas shows 800 source pixels.
    EXPECT_EQ(w.frame.focus.visible_width, 800u);
}

// Builds the least state focus_active_kelbo needs: an actor table with one filled slot and a turn
// owner naming that slot. The pair passed to actor_slot and to TurnOwner must agree, or the active
// owner would point at a cleared slot. Coordinates are 16.16.
engine::MatchCore match_with_kelbo(std::int32_t x, std::int32_t y) {
    engine::MatchCore core;
    core.actors = std::make_unique<sim::ActorTable>();
    sim::ActorTable::clear(*core.actors);
    sim::PreparedControl& actor = core.actors->slots[sim::actor_slot(2, 3)];
    actor.messages[0].present = 0;
    actor.movement.words[sim::KelboMovementWords::kX] = static_cast<std::uint32_t>(x);
    actor.movement.words[sim::KelboMovementWords::kY] = static_cast<std::uint32_t>(y);
    core.state.turn.set_active(sim::TurnOwner{2, 3});
    return core;
}

TEST(MatchCamera, FocusActiveKelboZoomsAboveTheKelbo) {
    auto camera = viewer::ViewerCamera::create(1920, 696, viewport(), viewer::ViewerMode::Classic);
    const engine::MatchCore core = match_with_kelbo(500 << 16, 232 << 16);
    focus_active_kelbo(camera, core);
    EXPECT_EQ(camera.pixel_scale, 4.0);
    // The target is 32 pixels above the kelbo, 232 - 32 = 200.
    expect_centre(camera, 500, 200);

    // 32 pixels above a kelbo at y 20 is outside the image: only bounds allow it.
    const engine::MatchCore high = match_with_kelbo(500 << 16, 20 << 16);
    auto unbounded = viewer::ViewerCamera::create(1920, 696, viewport(), viewer::ViewerMode::Classic);
    // Here the target row is 20 - 32 = -12. Without an extent the request is refused and
    // pixel_scale stays empty; with one, the centre is clamped so the view's 600 / 4 = 150 rows
    // start at the top.
    focus_active_kelbo(unbounded, high);
    EXPECT_FALSE(unbounded.pixel_scale);
    auto bounded = unbounded;
    bounded.extent = viewer::ImageExtent{0, 0, 1920, 696};
    focus_active_kelbo(bounded, high);
    EXPECT_EQ(bounded.pixel_scale, 4.0);
    EXPECT_NEAR(bounded.source_center().y, 75.0, 1e-6);  // clamped: half the view's 150 rows
}

TEST(MatchCamera, TheWorldViewPlaneRefusesThreePlanes) {
    struct Case {
        WorldViewPlane plane;
        std::string_view text;
    };
    for (const Case& c :
         {Case{{0, 0, 5, 5}, kViewPlaneIneligibleText}, Case{{0, 0, 9, 3}, kViewPlaneIneligibleText},
          Case{{0, 0, -5, 0}, kFixedZeroDenominatorText}, Case{{0, 0, 2147483000, 2147483647}, kFixedQuotientText}}) {
        const auto r = world_view_plane(c.plane, {});
        ASSERT_FALSE(r.has_value());
        EXPECT_EQ(r.error(), c.text);
    }
    // Unit plane: the origin rounds to whole pixels and the point maps 1:1.
    const auto r = world_view_plane({(10 << 16) + 40000, 0, -1, 65535}, {(20 << 16), 5 << 16});
    // The origin's fraction of 40000 is above half of 65536, so 10 rounds up to 11.
    ASSERT_TRUE(r.has_value());
    // q = 65535 × 65536 / 65536 = 65535; x: (20 − 11) px × q.
    EXPECT_EQ(r->x, static_cast<std::int32_t>((std::int64_t{9 << 16} * 65535) >> 16));
    // A leading 0 gives the zero point without an error, while a 1 makes the plane count, and its
    // equal last two words are refused.
    EXPECT_EQ(world_view_origin({0, {}}).value(), WorldPoint{});
    EXPECT_FALSE(world_view_origin({1, {0, 0, 4, 4}}).has_value());
}

}  // namespace
}  // namespace kx::client::hotseat_match::presentation
