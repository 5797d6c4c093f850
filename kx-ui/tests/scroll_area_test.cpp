// Scroll areas and their bars through whole frames: thumb and offset
// arithmetic, the wheel, short content, the classic arrows, requests.
#include "kx/ui/containers/scroll_area.hpp"

#include <functional>

#include <gtest/gtest.h>

#include "kx/ui/context/typed_values.hpp"
#include "kx/ui/scroll.hpp"
#include "kx/ui/style.hpp"
#include "kx/ui/ui.hpp"

#include "frame_harness.hpp"

namespace kx::ui {
namespace {

using testing::FrameHarness;
using testing::shapes_of;

// The root region for these tests, 300 by 200 points unless told otherwise. Its id, "page", is the
// one kArea is built from.
Ui scroll_region(const Context& ctx, Rect max = {{0, 0}, {300, 200}}) {
    UiOptions o;
    o.max_rect = max;
    return Ui::create(ctx, Id::make("page"), o);
}

// Rebuilds the id that the scroll area gets as the first child of the "page" region. It must match
// what ScrollArea derives itself, or state would read defaults and set_offset would write to a key
// that nobody uses.
const Id kArea = Id::child_str(Id::with(Id::make("page"), std::uint64_t{0}), "scroll");

struct ScrollAreaFixture {
    FrameHarness h;
    Vec2 content{100, 1000};
    ScrollAreaOptions options;
    Rect used;
    FrameOutput frame(std::vector<Event> events = {}) {
        return h.run(std::move(events), [&](const Context& ctx, int) {
            Ui ui = scroll_region(ctx);
            ScrollArea(options).show(ui, [&](Ui& inner) { inner.reserve(content); });
            // Read after show, so it covers the space the scroll area took from its parent, not
            // the size of the content.
            used = ui.min_rect();
        });
    }
    ScrollState state() const {
        std::optional<ScrollState> s;
        h.ctx.with_typed_values([&](TypedValues& v) { s = v.get_value<ScrollState>(scroll_state_key(kArea)); });
        // Before the area has stored anything this gives a default state instead of failing.
        return s.value_or(ScrollState{});
    }
    void set_offset(Vec2 offset) {
        h.ctx.with_typed_values([&](TypedValues& v) {
            // Replaces the whole state, content size included, as if an earlier frame had measured
            // the present content. Set content before calling this.
            v.insert_value(scroll_state_key(kArea), ScrollState{offset, content});
        });
    }
};

TEST(ScrollArea, ThumbFollowsTheOffset) {
    ScrollAreaFixture f;
    // The first frame stores the content size, which the next line checks before an offset is
    // planted.
    f.frame();
    EXPECT_EQ(f.state().content_size, (Vec2{100, 1000}));
    f.set_offset({0, 400});
    const FrameOutput out = f.frame();
    const auto rects = shapes_of<Shape::Rect>(out);
    ASSERT_EQ(rects.size(), 2u);  // track and thumb of the thin bar
    EXPECT_EQ(rects[0]->rect, (Rect{{292, 0}, {300, 200}}));
    EXPECT_EQ(rects[0]->fill, Style().scroll_track_fill);
    // The view shows 200 of 1000 points, so the thumb is 200 · 200 / 1000 = 40 long, and offset
    // 400 puts it 400 · 200 / 1000 = 80 down.
    EXPECT_EQ(rects[1]->rect, (Rect{{292, 80}, {300, 120}}));  // 40 long, 80 below the start
    EXPECT_EQ(f.state().offset, (Vec2{0, 400}));

    ScrollAreaFixture g;
    g.content = {100, 2000};
    g.options.max_height = 20;
    g.frame();
    const FrameOutput second = g.frame();
    const auto thin = shapes_of<Shape::Rect>(second);
    // In proportion the thumb would be 20 · 20 / 2000 = 0.2 points long; the minimum of 16 takes
    // over.
    EXPECT_EQ(thin.at(1)->rect.height(), 16.0f);
}

TEST(ScrollArea, WheelScrollsOnlyScrollingAxesWithinBounds) {
    ScrollAreaFixture f;
    // Wider than the 300-point view as well, so the x offset staying at 0 shows that the axis is
    // not scrolled, not that it had no room to move.
    f.content = {600, 1000};
    f.frame({testing::move_to({50, 50})});
    auto wheel = [](float x, float y) { return Event{Event::MouseWheel{{x, y}, WheelUnit::Point, 0, {}}}; };
    f.frame({wheel(-30, -50)});
    EXPECT_EQ(f.state().offset, (Vec2{0, 50}));
    f.frame({wheel(0, -5000)});
    // The largest offset is the content less the view, 1000 − 200 = 800.
    EXPECT_EQ(f.state().offset, (Vec2{0, 800}));
    f.frame({wheel(0, 5000)});
    EXPECT_EQ(f.state().offset, (Vec2{0, 0}));
    // Scrolls down from 0 on purpose: a wheel taken by mistake would give 50, while an upward one
    // would be clamped to 0 and show nothing.
    f.frame({testing::move_to({50, 500}), wheel(0, -50)});  // outside the view
    EXPECT_EQ(f.state().offset, (Vec2{0, 0}));
}

TEST(ScrollArea, ShortContentHasNoBarAndAShorterArea) {
    ScrollAreaFixture f;
    f.content = {100, 50};
    // Plants an offset that 50 points of content in a 200-point view cannot have, so the frame has
    // to bring it back to 0.
    f.set_offset({0, 30});
    const FrameOutput out = f.frame();
    EXPECT_TRUE(shapes_of<Shape::Rect>(out).empty());
    EXPECT_EQ(f.state().offset, (Vec2{0, 0}));
    EXPECT_EQ(f.used.height(), 50.0f);
}

TEST(ScrollArea, RequestHonouredInItsFrameAndTheNext) {
    ScrollAreaFixture f;
    f.frame();
    // The request names the frame it is made for, which is what lets it run out without being
    // removed.
    auto ask = [&](float y, std::uint64_t frame) {
        f.h.ctx.with_typed_values([&](TypedValues& v) {
            v.insert_value(scroll_request_key(kArea), ScrollRequest{{{0, y}, {10, y + 20}}, frame, kAlignNone});
        });
    };
    const std::uint64_t next = f.h.ctx.cumulative_frame_nr() + 1;
    ask(500, next);
    f.frame();
    // The rectangle ends at 520, and 520 − 200 = 320.
    EXPECT_EQ(f.state().offset.y, 320.0f);  // the rectangle's bottom at the view's bottom
    // Back to 0 before each further frame; otherwise an offset merely kept from the last one would
    // look like a request honoured again.
    f.set_offset({0, 0});
    f.frame();
    EXPECT_EQ(f.state().offset.y, 320.0f);  // the frame after
    f.set_offset({0, 0});
    f.frame();
    EXPECT_EQ(f.state().offset.y, 0.0f);  // and no longer
}

TEST(ScrollArea, ContentSizedToTheVisibleHeightUsesTheView) {
    FrameHarness h;
    float inside = 0;
    float nested_view = 0;
    h.run({}, [&](const Context& ctx, int) {
        Ui ui = scroll_region(ctx);
        ScrollArea().show(ui, [&](Ui& content) {
            content.reserve({100, 150});
            inside = content.available_height();
            Ui page = content.new_child();
            nested_view = page.available_height();
        });
    });
    EXPECT_EQ(inside, 200.0f);  // not the 50 left of the view below the first item
    EXPECT_EQ(nested_view, 200.0f);
    // Outside a scroll area a bounded region is limited by what is left.
    const Context ctx;
    Ui ui = scroll_region(ctx);
    ui.reserve({10, 150});
    EXPECT_EQ(ui.available_height(), 46.0f);  // 200 − 150 − the item spacing
}

// The classic 16-point bar 100 points long: arrows of 16, a track of 68.
struct BarFixture {
    FrameHarness h;
    // Set by the test and never updated from result, so every frame starts from the same offset
    // and steps do not add up.
    float offset = 0;
    float result = 0;
    FrameOutput frame(std::vector<Event> events) {
        return h.run(std::move(events), [&](const Context& ctx, int) {
            Ui ui = scroll_region(ctx);
            const Rect bar{{0, 0}, {16, 100}};
            const Response r = ui.interact(bar, Id::make("bar"), Sense::click_and_drag());
            // The last numbers are a view of 100, content of 900 and so a largest offset of 800,
            // then the current offset.
            result = containers::scroll::classic_scrollbar(ui, r, bar, true, 16, 100, 900, 800, offset);
        });
    }
};

TEST(ClassicScrollbar, ArrowsStepOnceOnRelease) {
    BarFixture b;
    // Only 5 short of the end, so the step is cut off at 800; the later start at 10 checks the
    // same at 0.
    b.offset = 795;
    b.frame({testing::move_to({8, 92})});
    b.frame({testing::press({8, 92})});
    EXPECT_EQ(b.result, 795.0f);  // nothing while held
    // A frame with the button still down and no new events: holding an arrow does not repeat the
    // step.
    b.frame({});
    EXPECT_EQ(b.result, 795.0f);
    b.frame({testing::release({8, 92})});
    EXPECT_EQ(b.result, 800.0f);
    b.offset = 10;
    // Press and release within one frame still count as a full click.
    b.frame({testing::press({8, 8}), testing::release({8, 8})});
    EXPECT_EQ(b.result, 0.0f);
    b.offset = 300;
    b.frame({testing::press({8, 8})});
    b.frame({testing::release({200, 150})});  // released outside the bar
    EXPECT_EQ(b.result, 300.0f);
}

TEST(ClassicScrollbar, ArrowsTrackAndPressedLook) {
    BarFixture b;
    b.offset = 0;
    b.frame({testing::move_to({8, 8})});
    const FrameOutput out = b.frame({testing::press({8, 8})});
    const auto rects = shapes_of<Shape::Rect>(out);
    ASSERT_EQ(rects.size(), 4u);  // background, two buttons, thumb
    EXPECT_EQ(rects[0]->fill, Color32::from_rgb(238, 238, 238));
    EXPECT_EQ(rects[1]->rect, (Rect{{0, 0}, {16, 16}}));
    EXPECT_EQ(rects[2]->rect, (Rect{{0, 84}, {16, 100}}));
    // Thumb: 100 · 68 / 900 = 7.6, raised to 16, at the track's start.
    EXPECT_EQ(rects[3]->rect, (Rect{{0, 16}, {16, 32}}));
    const auto arrows = shapes_of<Shape::Path>(out);
    ASSERT_EQ(arrows.size(), 2u);
    EXPECT_EQ(arrows[0]->points[0], (Pos2{9, 7}));  // pressed: moved by (1, 1)
    // The arrow that is not pressed stays in place: its tip is 6 points from the bar's end, as the
    // first one's would be from the start without the shift.
    EXPECT_EQ(arrows[1]->points[0], (Pos2{8, 94}));
    // A click on the track moves the thumb's centre there.
    b.frame({testing::release({8, 8})});
    b.frame({testing::press({8, 50}), testing::release({8, 50})});
    // The click at 50 less the track's start at 16 and half the thumb, 8, leaves 26 of the 52
    // points the thumb can travel (68 − 16), so the offset is half of 800, or 400.
    EXPECT_FLOAT_EQ(b.result, 800.0f * (50 - 16 - 8) / 52.0f);
}

}  // namespace
}  // namespace kx::ui
