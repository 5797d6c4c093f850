/*
 * Runs whole frames through Context::run_ui and checks what comes out: counters, shapes, texture
 * changes, scale and repaint delay. A frame consists of one or more passes. The logic callback
 * runs once per frame and the ui callback once per pass, so the tests count both to see when a
 * second pass took place. State such as the modal layer and live textures carries over between
 * frames in the same Context, which is why some tests run a first frame just to set up the second.
 */
#include <gtest/gtest.h>

#include "kx/ui/accessibility.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/context/textures.hpp"
#include "kx/ui/context/ui_scale.hpp"
#include "kx/ui/frame_output.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/painter.hpp"
#include "kx/ui/ui.hpp"

namespace kx::ui {
namespace {

// The 640 by 480 rectangle is also what the root is expected to fill.
RawInput screen(std::vector<Event> events = {}) {
    RawInput raw;
    raw.screen_rect = Rect{{0, 0}, {640, 480}};
    raw.events = std::move(events);
    return raw;
}

TEST(FramePass, OnePassCountersRootAndRepaint) {
    const Context ctx;
    int logic_calls = 0;
    std::vector<Rect> roots;
    const FrameOutput out = ctx.run_ui(
        screen(), [&](const Context&) { ++logic_calls; },
        [&](Ui& root) {
            roots.push_back(root.max_rect());
            EXPECT_EQ(root.id(), Id::make("root"));
        });
    EXPECT_EQ(logic_calls, 1);
    EXPECT_EQ(roots, (std::vector<Rect>{{{0, 0}, {640, 480}}}));
    EXPECT_EQ(ctx.cumulative_frame_nr(), 1u);
    EXPECT_EQ(ctx.cumulative_pass_nr(), 1u);
    ASSERT_EQ(out.viewport_outputs.size(), 1u);
    // With no input and nothing asking for a repaint, the delay is 60 seconds.
    EXPECT_EQ(out.viewport_outputs.at(0).repaint_delay, Duration::seconds(60));
    EXPECT_FALSE(out.accessibility_update);
    EXPECT_EQ(out.cursor, CursorIcon::Default);
}

TEST(FramePass, ShapesSortedStablyByOrderClass) {
    const Context ctx;
    const FrameOutput out = ctx.run_ui(screen(), [&](Ui& root) {
        const Painter floating = ctx.layer_painter(LayerId::floating(Id::make("pop")));
        const Painter base_a = ctx.layer_painter(LayerId::base(Id::make("a")));
        const Painter base_b = ctx.layer_painter(LayerId::base(Id::make("b")));
        floating.circle_filled({1, 1}, 1, Color32::kWhite);
        base_b.circle_filled({2, 2}, 1, Color32::kWhite);
        base_a.circle_filled({3, 3}, 1, Color32::kWhite);
        root.painter().circle_filled({4, 4}, 1, Color32::kWhite);
    });
    std::vector<float> xs;
    for (const auto& s : out.shapes) xs.push_back(s.shape.get_if<Shape::Circle>()->center.x);
    // The x of each centre serves as a label. Drawn as 1, 2, 3, 4 with 1 on the floating layer,
    // they come out as 2, 3, 4, 1: base layers keep their drawing order even across different
    // layers, and the floating one moves to the end, on top.
    EXPECT_EQ(xs, (std::vector<float>{2, 3, 4, 1}));
}

// The first frame records the pop-up as modal with the pointer resting on the widget below. In the
// second, the click is still judged against that recorded layer, so the widget doesn't get it. As
// the pop-up isn't drawn again, another pass runs, and the click must not be replayed there, or
// closing a pop-up would also press what lies under it.
TEST(FramePass, ClosedModalLayerRunsSecondPassWithoutTheClick) {
    const Context ctx;
    const LayerId popup = LayerId::floating(Id::make("popup"));
    bool open = true;
    int ui_calls = 0;
    int logic_calls = 0;
    std::vector<bool> below_clicked;
    auto run = [&](std::vector<Event> events) {
        return ctx.run_ui(
            screen(std::move(events)), [&](const Context&) { ++logic_calls; },
            [&](Ui& root) {
                ++ui_calls;
                const Response below = root.allocate_exact_size({100, 100}, Sense::clickable()).second;
                below_clicked.push_back(below.clicked);
                if (open) {
                    UiOptions o;
                    o.layer = popup;
                    o.max_rect = Rect{{300, 300}, {400, 400}};
                    Ui pop = Ui::create(ctx, Id::make("popup"), o);
                    ctx.set_modal_layer(popup);
                    pop.allocate_exact_size({50, 50}, Sense::clickable());
                }
            });
    };
    run({Event::pointer_moved({10, 10})});
    // The first widget placed in the root has the root's id combined with index 0. This confirms
    // that it was registered, so the false results later aren't due to a missing widget.
    EXPECT_TRUE(ctx.read_response(Id::with(Id::make("root"), std::uint64_t{0})));
    const std::uint64_t passes = ctx.cumulative_pass_nr();
    const std::uint64_t frames = ctx.cumulative_frame_nr();
    ui_calls = logic_calls = 0;
    below_clicked.clear();
    // The page stops drawing the pop-up in the frame of the click below it.
    open = false;
    const FrameOutput out = run({Event::button({10, 10}, PointerButton::Primary, true),
                                 Event::button({10, 10}, PointerButton::Primary, false)});
    EXPECT_EQ(ui_calls, 2);
    EXPECT_EQ(logic_calls, 1);
    EXPECT_EQ(ctx.cumulative_pass_nr(), passes + 2);
    EXPECT_EQ(ctx.cumulative_frame_nr(), frames + 1);
    EXPECT_EQ(below_clicked, (std::vector<bool>{false, false}));
    // Zero asks for the next frame at once, in contrast to the 60 seconds of an idle one.
    EXPECT_EQ(out.viewport_outputs.at(0).repaint_delay, Duration::zero());
}

TEST(FramePass, TextureChangesReachTheOutputOnce) {
    const Context ctx;
    // The handle lives outside the callbacks because it keeps the texture alive. Resetting it in
    // the second frame is what puts the id in that frame's free list, while the upload from the
    // first isn't sent again.
    std::optional<TextureHandle> h;
    const FrameOutput first = ctx.run_ui(screen(), [&](Ui&) {
        h = ctx.add_named_texture("pic", ImageData(ColorImage({2, 2}, Color32::kWhite)), {});
    });
    ASSERT_EQ(first.textures_delta.set.size(), 1u);
    EXPECT_TRUE(first.textures_delta.free.empty());
    const FrameOutput second = ctx.run_ui(screen(), [&](Ui&) { h.reset(); });
    EXPECT_TRUE(second.textures_delta.set.empty());
    EXPECT_EQ(second.textures_delta.free, (std::vector<TextureId>{TextureId::managed(1)}));
}

TEST(FramePass, ScaleReportedAndAccessibilityWhenActive) {
    const Context ctx;
    ctx.set_ui_scale_policy(UiScalePolicy{});
    // Under the default policy a 1280 by 960 surface gives the scale of 2.0 expected below.
    ctx.begin_ui_scale_surface(1280, 960);
    ctx.set_accessibility_active(true);
    const FrameOutput out = ctx.run_ui(screen(), [&](Ui&) {});
    EXPECT_EQ(out.pixels_per_point, 2.0f);
    ASSERT_TRUE(out.accessibility_update);
    // No widget has taken the focus, so the update names the window itself.
    EXPECT_EQ(out.accessibility_update->focus, accessible_window_id());
}

}  // namespace
}  // namespace kx::ui
