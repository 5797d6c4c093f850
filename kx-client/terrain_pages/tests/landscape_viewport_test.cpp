// The Preview tab's landscape viewport over the 1920 × 696 drawing: keys,
// drag and wheel on the view, the overview's click, drag and activation,
// the vertical bar's keys and requests, and a running job.
#include "kx/client/terrain_pages/landscape/landscape_viewport.hpp"

#include <gtest/gtest.h>

#include "terrain_window_rig.hpp"

namespace kx::client::terrain_pages {
namespace {

using namespace window_testing;

// The lower area of the landscape page at its fallback place: 593 × 195
// points, so a view of 578 × 180 and 1342 × 516 beyond it.
constexpr ViewPoint kMax{1920 - 578, 696 - 180};

// Starts each test with an installed 1920 × 696 appearance and one frame already drawn, so that
// nodes and bounds can be looked up at once.
struct ViewportRig : WindowRig {
    ViewportRig() {
        // A complete landscape's appearance, as a generation installs it.
        panel().preview.texture =
            ctx.add_named_texture("terrain-editor-appearance", ui::ColorImage({1920, 696}, {}), {});
        panel().preview.installed = true;
        frame();
    }
    // Returns a reference, so tests use it both to read the position and to put the view somewhere
    // before an input.
    ViewPoint& offset() { return panel().view_offset; }
    ui::Rect bounds(std::string_view label) {
        const auto n = node(label);
        EXPECT_TRUE(n && n->second.bounds) << label;
        if (!n || !n->second.bounds) return {};
        const ui::AccessBounds& b = *n->second.bounds;
        return {{static_cast<float>(b.left), static_cast<float>(b.top)},
                {static_cast<float>(b.right), static_cast<float>(b.bottom)}};
    }
    // Sends all the presses in a single frame and no releases, which is what lets a test combine
    // repeated or opposing keys.
    void keys(std::vector<ui::Key> pressed) {
        std::vector<ui::Event> events;
        for (const ui::Key k : pressed) events.push_back(ui::Event::key(k, true));
        frame(std::move(events));
    }
    // The extra frame lets the focus take effect before any key is sent.
    void focus_on(std::string_view label) {
        focus(label);
        frame();
    }
};

TEST(LandscapeViewport, TheOutlineIsTheViewAtOverviewScale) {
    // Sizes are scaled and cut to whole points: 600 × 273 / 1920 = 85.3 gives 85, and 180 × 99 /
    // 696 = 25.6 gives 25.
    EXPECT_EQ(overview_view_rect({10, 20}, {273, 99}, {1920, 696}, {600, 180}, {0, 0}),
              ui::Rect::from_min_size({10, 20}, {85, 25}));
    // The view at its far corner: 1320 × 273 / 1920 = 187.7 gives 187, and 516 × 99 / 696 = 73.4
    // gives 73.
    EXPECT_EQ(overview_view_rect({0, 0}, {273, 99}, {1920, 696}, {600, 180}, {1320, 516}),
              ui::Rect::from_min_size({187, 73}, {85, 25}));
    // A 10 × 10 view would shrink to nothing in a 2 × 2 overview, so each side is raised to at
    // least 1.
    EXPECT_EQ(overview_view_rect({0, 0}, {2, 2}, {1920, 696}, {10, 10}, {0, 0}).size(), (ui::Vec2{1, 1}));
}

TEST(LandscapeViewport, KeysPanOnceAFrameAndClamp) {
    ViewportRig r;
    r.focus_on(kViewportLabel);
    // Two presses in one frame still move a single step of 10.
    r.keys({ui::Key::ArrowRight, ui::Key::ArrowRight});
    EXPECT_EQ(r.offset().x, 10);
    r.keys({ui::Key::ArrowLeft, ui::Key::ArrowRight, ui::Key::PageDown});
    EXPECT_EQ(r.offset().x, 10) << "opposite keys cancel";
    EXPECT_EQ(r.offset().y, 180) << "a page is the view's height";
    // Vertically 180 - 10 - 180 would be -10, which clamps to 0. Horizontally the doubled key
    // counts once, taking 10 to 0.
    r.keys({ui::Key::ArrowUp, ui::Key::PageUp, ui::Key::ArrowLeft, ui::Key::ArrowLeft});
    EXPECT_EQ(r.offset().x, 0);
    EXPECT_EQ(r.offset().y, 0);
    // End is sent first here, yet it wins: the outcome follows the order in which the view handles
    // the keys, not the order of the events.
    r.keys({ui::Key::End, ui::Key::Home});
    EXPECT_EQ(r.offset().x, kMax.x) << "End comes after Home";
    EXPECT_EQ(r.offset().y, kMax.y);
    r.keys({ui::Key::ArrowRight, ui::Key::PageDown});
    EXPECT_EQ(r.offset().x, kMax.x);
    EXPECT_EQ(r.offset().y, kMax.y);
}

TEST(LandscapeViewport, TheLandscapeFollowsADragAndTheWheelStopsThere) {
    ViewportRig r;
    r.offset() = {100, 100};
    const ui::Pos2 c = r.bounds(kViewportLabel).center();
    r.frame({ui::Event::pointer_moved(c), ui::Event::button(c, ui::PointerButton::Primary, true)});
    // The landscape moves with the pointer, so the offset goes the other way: 100 - 30 = 70.
    r.frame({ui::Event::pointer_moved(c + ui::Vec2{30, 0})});
    EXPECT_EQ(r.offset().x, 70);
    // Measured from the press, 100 - 200 clamps to 0 and 100 + 40 gives 140.
    r.frame({ui::Event::pointer_moved(c + ui::Vec2{200, -40})});
    EXPECT_EQ(r.offset().x, 0) << "never below 0";
    EXPECT_EQ(r.offset().y, 140);
    r.frame({ui::Event::button(c + ui::Vec2{200, -40}, ui::PointerButton::Primary, false)});
    EXPECT_FALSE(r.panel().view_drag);

    // The fraction is dropped, so 12.7 moves x from 0 to 12, while y goes from 140 to 180.
    r.frame({ui::Event{ui::Event::MouseWheel{{-12.7f, -40.0f}, ui::WheelUnit::Point, 0, {}}}});
    EXPECT_EQ(r.offset().x, 12);
    EXPECT_EQ(r.offset().y, 180);
    // Starts at a value other than 0, so the check depends on the input really being read. The
    // view must use up the wheel movement so that no scroll area around it moves too.
    float left = 1.0f;
    r.ctx.with_input([&](ui::InputState& in) { left = in.scroll_delta.y; });
    EXPECT_EQ(left, 0.0f) << "nothing else scrolls";
}

TEST(LandscapeViewport, TheOverviewCentresOutsideTheOutlineAndDragsInside) {
    ViewportRig r;
    const ui::Rect picture = r.bounds(kOverviewLabel);
    // Outside the outline at the picture's middle: the view centres there.
    const ui::Pos2 middle = picture.center();
    // At offset 0 the outline covers about 30% of the picture's width and 26% of its height, so
    // the middle lies outside it.
    r.frame({ui::Event::pointer_moved(middle), ui::Event::button(middle, ui::PointerButton::Primary, true)});
    const ViewPoint centred = r.offset();
    EXPECT_GT(centred.x, 0);
    EXPECT_GT(centred.y, 0);
    const float scale = picture.width() / 1920.0f;
    r.frame({ui::Event::pointer_moved(middle + ui::Vec2{-10, 0})});
    EXPECT_LT(r.offset().x, centred.x) << "the frame follows the pointer at overview scale";
    // Ten points on the overview stand for 10 / scale landscape pixels, about 70 on a picture 273
    // wide. The tolerance allows one overview point plus one pixel for rounding.
    EXPECT_NEAR(r.offset().x, centred.x - 10.0f / scale, 1.0f / scale + 1.0f);
    r.frame({ui::Event::button(middle, ui::PointerButton::Primary, false)});

    // Inside the outline: pressing does not move the view.
    r.offset() = {0, 0};
    // Draws the outline at its new place before the press, so that the corner point really falls
    // inside it.
    r.frame();
    const ui::Pos2 corner = picture.min + ui::Vec2{2, 2};
    r.frame({ui::Event::pointer_moved(corner), ui::Event::button(corner, ui::PointerButton::Primary, true)});
    EXPECT_EQ(r.offset().x, 0);
    EXPECT_EQ(r.offset().y, 0);
    r.frame({ui::Event::button(corner, ui::PointerButton::Primary, false)});

    // Enter on the focused overview centres the whole image.
    r.focus_on(kOverviewLabel);
    r.keys({ui::Key::Enter});
    // Half of the furthest offset puts the middle of the view on the middle of the image: 671
    // across and 258 down.
    EXPECT_EQ(r.offset().x, kMax.x / 2);
    EXPECT_EQ(r.offset().y, kMax.y / 2);
}

TEST(LandscapeViewport, TheVerticalBarTakesKeysAndRequests) {
    ViewportRig r;
    r.focus_on(kVerticalBarLabel);
    r.keys({ui::Key::ArrowDown});
    EXPECT_EQ(r.offset().y, 10);
    r.keys({ui::Key::End});
    EXPECT_EQ(r.offset().y, kMax.y);
    const auto bar = r.node(kVerticalBarLabel);
    ASSERT_TRUE(bar);
    r.frame({ui::Event{ui::Event::AccessibilityAction{{bar->first, ui::action::kSetValue, 100.5}}}});
    EXPECT_EQ(r.offset().y, 101) << "halves away from zero";
    // A decrement request moves by the same step of 10 as an arrow key, from 101 to 91.
    r.frame({ui::Event{ui::Event::AccessibilityAction{{bar->first, ui::action::kDecrement, {}}}}});
    EXPECT_EQ(r.offset().y, 91);
    // The node's value was built while the request was being handled, so another frame is drawn
    // before reading it back.
    r.frame();
    EXPECT_EQ(r.node(kVerticalBarLabel)->second.numeric_value, 91.0);
    r.focus_on(kHorizontalBarLabel);
    r.keys({ui::Key::End});
    EXPECT_EQ(r.offset().x, kMax.x);
}

TEST(LandscapeViewport, ARunningJobLeavesTheViewWhereItIs) {
    ViewportRig r;
    r.focus_on(kViewportLabel);
    r.busy();
    // Starting from 0, the keys, the leftward drag and the wheel would each raise an offset.
    // Staying at 0 therefore means they were ignored, not clamped.
    r.keys({ui::Key::ArrowRight, ui::Key::PageDown});
    const ui::Pos2 c = r.bounds(kViewportLabel).center();
    r.frame({ui::Event::pointer_moved(c), ui::Event::button(c, ui::PointerButton::Primary, true)});
    r.frame({ui::Event::pointer_moved(c + ui::Vec2{-30, 0})});
    r.frame({ui::Event{ui::Event::MouseWheel{{0, -40.0f}, ui::WheelUnit::Point, 0, {}}}});
    EXPECT_EQ(r.offset().x, 0);
    EXPECT_EQ(r.offset().y, 0);
    EXPECT_TRUE(r.node(kViewportLabel)) << "still drawn";
}

}  // namespace
}  // namespace kx::client::terrain_pages
