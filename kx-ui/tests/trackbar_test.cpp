// The trackbar through whole frames with the default style: 160 points wide
// and 18 high, so the travel is 149 points.
#include "kx/ui/widgets/trackbar.hpp"

#include <functional>

#include <gtest/gtest.h>

#include "kx/ui/accessibility.hpp"
#include "kx/ui/style.hpp"
#include "kx/ui/ui.hpp"

#include "frame_harness.hpp"

namespace kx::ui {
namespace {

using testing::FrameHarness;
using testing::shapes_of;

Ui trackbar_region(const Context& ctx) {
    UiOptions o;
    o.max_rect = Rect{{0, 0}, {640, 480}};
    return Ui::create(ctx, Id::make("page"), o);
}

const Id kBar = Id::with(Id::make("page"), std::uint64_t{0});

struct TrackbarFixture {
    FrameHarness h;
    std::int32_t value = 0;
    std::int32_t min = 0;
    std::int32_t max = 100;
    std::function<void(Trackbar&)> configure;
    std::function<void(Ui&)> after;
    Response r;

    FrameOutput frame(std::vector<Event> events = {}) {
        return h.run(std::move(events), [&](const Context& ctx, int) {
            Ui ui = trackbar_region(ctx);
            Trackbar bar(value, min, max);
            if (configure) configure(bar);
            r = trackbar(ui, bar);
            if (after) after(ui);
        });
    }
    float thumb_x(const FrameOutput& out) { return shapes_of<Shape::Rect>(out).at(1)->rect.min.x; }
};

TEST(Trackbar, ClicksAtTheEndsAndTheMiddle) {
    for (const auto& [x, expected] : std::vector<std::pair<float, std::int32_t>>{{0, 0}, {160, 100}, {80, 50}}) {
        TrackbarFixture f;
        f.value = 33;
        f.frame({testing::press({x, 9})});
        EXPECT_EQ(f.value, expected) << x;
        EXPECT_TRUE(f.r.changed);
        EXPECT_TRUE(f.h.ctx.has_focus(kBar));
    }
    TrackbarFixture same;
    same.min = same.max = 5;
    same.value = 9;
    const FrameOutput out = same.frame({testing::press({120, 9})});
    EXPECT_EQ(same.value, 5);
    EXPECT_EQ(same.thumb_x(out), 0.0f);
}

TEST(Trackbar, KeysStepOnceAndHomeThenEndEndsAtMax) {
    TrackbarFixture f;
    f.value = 50;
    f.h.ctx.set_focus(kBar);
    std::vector<Event> left;
    f.after = [&](Ui& ui) { ui.ctx().with_input([&](InputState& in) { left = in.events; }); };
    f.frame({Event::key(Key::ArrowLeft, true), Event::key(Key::ArrowLeft, true), Event::key(Key::ArrowDown, true)});
    EXPECT_EQ(f.value, 49);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].get_if<Event::KeyEvent>()->key, Key::ArrowDown);
    f.frame({Event::key(Key::ArrowUp, true)});
    EXPECT_EQ(f.value, 50);
    f.frame({Event::key(Key::Home, true), Event::key(Key::End, true)});
    EXPECT_EQ(f.value, 100);
    f.frame({Event::key(Key::ArrowRight, true)});  // no clamp: keys may leave the range
    EXPECT_EQ(f.value, 101);
    f.configure = [](Trackbar& b) { b.clamp = true; };
    f.value = 100;
    f.frame({Event::key(Key::ArrowRight, true)});
    EXPECT_EQ(f.value, 100);
    EXPECT_FALSE(f.r.changed);
}

TEST(Trackbar, LogarithmicMapping) {
    TrackbarFixture f;
    f.min = 1;
    f.configure = [](Trackbar& b) { b.logarithmic = true; };
    const FrameOutput out = f.frame({testing::press({80, 9})});
    EXPECT_EQ(f.value, 10);
    EXPECT_FLOAT_EQ(f.thumb_x(out), 149.0f / 2.0f);
    // Below 1 the logarithmic mapping is not in force.
    TrackbarFixture g;
    g.configure = [](Trackbar& b) { b.logarithmic = true; };
    g.frame({testing::press({80, 9})});
    EXPECT_EQ(g.value, 50);
}

TEST(Trackbar, TravelOfZeroKeepsTheThumbLeft) {
    FrameHarness h;
    const FrameOutput out = h.run({}, [&](const Context& ctx, int) {
        Ui ui = trackbar_region(ctx);
        const Response r = ui.interact({{10, 0}, {20, 18}}, Id::make("t"), Sense::hover());
        widgets::paint_trackbar(ui, r, {{10, 0}, {20, 18}}, 1.0f);
    });
    const auto rects = shapes_of<Shape::Rect>(out);
    ASSERT_EQ(rects.size(), 2u);
    EXPECT_EQ(rects[1]->rect, (Rect{{10, 0}, {21, 18}}));
    EXPECT_EQ(rects[0]->rect, (Rect{{13, 7}, {17, 11}}));  // the groove: 4 wide, centred
    EXPECT_EQ(rects[0]->fill, Color32::from_rgb(174, 174, 174));
}

TEST(Trackbar, LabelTextAndAccessibility) {
    TrackbarFixture f;
    f.value = 7;
    f.h.ctx.set_accessibility_active(true);
    std::string label = "Speed";
    f.configure = [&](Trackbar& b) {
        b.label = label;
        b.show_value = true;
    };
    FrameOutput out = f.frame();
    auto texts = shapes_of<Shape::Text>(out);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0]->galley->text(), "Speed 7");
    // Beside the track, clear of the groove and the thumb: a value at the far
    // end puts the thumb at the track's end and the caption still after it.
    const auto rects = shapes_of<Shape::Rect>(out);
    EXPECT_GT(texts[0]->pos.x, rects.at(0)->rect.max.x);
    const float caption_x = texts[0]->pos.x;
    f.value = 100;
    out = f.frame();
    EXPECT_GT(shapes_of<Shape::Text>(out).at(0)->pos.x, shapes_of<Shape::Rect>(out).at(1)->rect.max.x);
    EXPECT_FLOAT_EQ(shapes_of<Shape::Text>(out).at(0)->pos.x, caption_x);  // the column does not move
    f.value = 7;
    out = f.frame();
    const AccessNode* node = out.accessibility_update->find(kBar);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->role, Role::Slider);
    EXPECT_EQ(node->label, "Speed");
    EXPECT_EQ(node->numeric_value, 7.0);
    EXPECT_EQ(node->numeric_range, (NumericRange{0.0, 100.0, 1.0}));
    label = "";
    out = f.frame();
    EXPECT_EQ(shapes_of<Shape::Text>(out).at(0)->galley->text(), " 7");
    f.configure = [](Trackbar& b) { b.label = "  "; };
    out = f.frame();
    EXPECT_TRUE(shapes_of<Shape::Text>(out).empty());
}

TEST(Trackbar, ScreenReaderStepsAndTheClampPrecondition) {
    TrackbarFixture f;
    f.value = 3;
    f.frame({{Event::AccessibilityAction{{kBar, action::kIncrement, {}}}}});
    EXPECT_EQ(f.value, 4);
    f.min = 10;
    f.max = 0;
    f.configure = [](Trackbar& b) { b.clamp = true; };
    EXPECT_DEATH(f.frame(), "check failed: .*clamping trackbar has its minimum first");
}

}  // namespace
}  // namespace kx::ui
