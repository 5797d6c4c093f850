/*
 * Each test runs a UI callback through FrameHarness, or calls a Context directly, and checks what
 * the context keeps or what the finished frame hands out. The callback gets the context and the
 * index of the pass, and a frame may run it more than once. Requests, commands and shapes made
 * inside it come back in the FrameOutput, while memory and typed values stay in the context and
 * are read through callbacks that hold a lock. The WidgetLock and LockOrder tests at the end cover
 * holding those locks across several calls and the order in which they may be taken.
 */
#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "kx/ui/context/lock.hpp"
#include "kx/ui/context/memory.hpp"
#include "kx/ui/context/typed_values.hpp"
#include "kx/ui/painter.hpp"
#include "kx/ui/style.hpp"

#include "frame_harness.hpp"

namespace kx::ui {
namespace {

using testing::FrameHarness;
using testing::widget;

const LayerId kRoot = LayerId::base(Id::make("root"));

TEST(Context, FreshState) {
    const Context ctx;
    EXPECT_EQ(ctx.cumulative_frame_nr(), 0u);
    EXPECT_EQ(ctx.max_passes(), 2u);
    EXPECT_EQ(ctx.native_pixels_per_point(), 0.0f);
    EXPECT_EQ(ctx.pixels_per_point(), 1.0f);
    EXPECT_FALSE(ctx.accessibility_active());
    EXPECT_EQ(ctx.content_rect(), (Rect{{0, 0}, {10000, 10000}}));
    EXPECT_EQ(ctx.max_texture_side(), 16384u);
    EXPECT_EQ(ctx.style()->interact_size, (Vec2{40, 18}));
    ASSERT_NE(ctx.fonts(), nullptr);
    // A negative and an infinite scale are both refused, so the native scale keeps the 0 it had at
    // the start. The effective scale reads 1 in that state.
    ctx.set_native_pixels_per_point(-1.0f);
    ctx.set_native_pixels_per_point(std::numeric_limits<float>::infinity());
    EXPECT_EQ(ctx.native_pixels_per_point(), 0.0f);
    // A valid native scale shows in pixels_per_point at once, with no frame in between.
    ctx.set_native_pixels_per_point(2.0f);
    EXPECT_EQ(ctx.pixels_per_point(), 2.0f);
    const Context clone = ctx;
    EXPECT_EQ(clone, ctx);
    EXPECT_EQ(clone.pixels_per_point(), 2.0f);
}

TEST(Context, RepaintDelayKeepsTheShortest) {
    FrameHarness h;
    FrameOutput out = h.run({}, [](const Context&, int) {});
    // With no request made, a frame reports 60 seconds.
    EXPECT_EQ(out.viewport_outputs.at(0).repaint_delay, Duration::seconds(60));
    out = h.run({}, [](const Context& ctx, int) {
        // The shortest request stands in the middle, so neither "first wins" nor "last wins" would
        // pass. {1, 500} and {1, 900} agree in the first field, which leaves the second to decide.
        ctx.request_repaint_after(Duration::seconds(2));
        ctx.request_repaint_after({1, 500});
        ctx.request_repaint_after({1, 900});
    });
    EXPECT_EQ(out.viewport_outputs.at(0).repaint_delay, (Duration{1, 500}));
    // A request counts for its own frame only: the next one is back at 60 seconds.
    out = h.run({}, [](const Context&, int) {});
    EXPECT_EQ(out.viewport_outputs.at(0).repaint_delay, Duration::seconds(60));
}

TEST(Context, CursorChoice) {
    const Id a = Id::make("a");
    const LayerId popup = LayerId::floating(Id::make("popup"));
    struct Case {
        const char* name;
        bool modal_above;
        bool wait;
        CursorIcon want;
    };
    const Case cases[] = {
        {"hover cursor of an interactive widget", false, false, CursorIcon::Text},
        {"blocked by a modal layer", true, false, CursorIcon::Default},
        {"wait wins", false, true, CursorIcon::Wait},
    };
    for (const Case& c : cases) {
        // A new harness for each case keeps a modal layer or a wait cursor from reaching the next
        // one.
        FrameHarness h;
        auto draw = [&](const Context& ctx, int) {
            widget(ctx, a, {{0, 0}, {10, 10}});
            ctx.set_hover_cursor(a, CursorIcon::Move);
            ctx.set_hover_cursor(a, CursorIcon::Text);  // the last call wins
            // The modal layer is set after the hover cursor and must still block it, so the cursor
            // can't be settled at the moment set_hover_cursor is called.
            if (c.modal_above) ctx.set_modal_layer(popup);
            if (c.wait) ctx.set_cursor_wait();
        };
        EXPECT_EQ(h.run({}, draw).cursor, c.want) << c.name;
    }
}

TEST(Context, CopiedTextAndViewportCommands) {
    FrameHarness h;
    FrameOutput out = h.run({}, [](const Context& ctx, int) {
        ctx.copy_text("first");
        ctx.copy_text("second");
        ctx.send_viewport_cmd({ViewportCommand::Title{"Tarvold"}});
        ctx.send_viewport_cmd({ViewportCommand::Close{}});
    });
    // A later copy replaces the earlier one, but viewport commands queue up in the order sent,
    // which puts Close at index 1.
    EXPECT_EQ(out.copied_text, "second");
    ASSERT_EQ(out.viewport_outputs.at(0).commands.size(), 2u);
    EXPECT_TRUE(std::holds_alternative<ViewportCommand::Close>(out.viewport_outputs.at(0).commands[1].value));
    // Text and commands are handed out once; a frame that sends none must not repeat them.
    out = h.run({}, [](const Context&, int) {});
    EXPECT_TRUE(out.copied_text.empty());
    EXPECT_TRUE(out.viewport_outputs.at(0).commands.empty());
}

TEST(Context, ShapesPaintByOrderClassThenInsertion) {
    FrameHarness h;
    const LayerId other_base = LayerId::base(Id::make("other"));
    const LayerId floating = LayerId::floating(Id::make("f"));
    const FrameOutput out = h.run({}, [&](const Context& ctx, int) {
        // The floating shape goes in first and must still come out last.
        ctx.add_shape(floating, testing::kScreen, Shape::circle_filled({1, 0}, 1, Color32::kWhite));
        ctx.add_shape(kRoot, testing::kScreen, Shape::circle_filled({2, 0}, 1, Color32::kWhite));
        // An empty shape keeps a place in the paint order, and the returned index lets set_shape
        // fill it later.
        const std::size_t slot = ctx.add_shape(other_base, testing::kScreen, Shape{});
        ctx.set_shape(slot, Shape::circle_filled({3, 0}, 1, Color32::kWhite));
        ctx.set_shape(99, Shape::circle_filled({9, 0}, 1, Color32::kWhite));  // ignored
    });
    ASSERT_EQ(out.shapes.size(), 3u);
    // The centres name the shapes: 2 on the root layer, 3 on the other base layer, 1 on the
    // floating one. The two base layers keep the order in which they were added, and the write to
    // index 99 adds no fourth shape.
    const float xs[] = {2, 3, 1};
    for (std::size_t i = 0; i < 3; ++i) {
        const auto* c = out.shapes[i].shape.get_if<Shape::Circle>();
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->center.x, xs[i]);
    }
}

TEST(Context, AnotherPassRunsUiTwiceAtMost) {
    FrameHarness h;
    int calls = 0;
    h.run({}, [&](const Context& ctx, int) {
        // The callback asks again on every pass, so only the limit of 2 passes, the default seen
        // in FreshState, ends the frame. That makes two passes but one frame.
        ++calls;
        ctx.request_another_pass();
    });
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(h.ctx.cumulative_pass_nr(), 2u);
    EXPECT_EQ(h.ctx.cumulative_frame_nr(), 1u);
}

TEST(Context, ShapesOfAnEarlierPassAreDropped) {
    FrameHarness h;
    const FrameOutput out = h.run({}, [&](const Context& ctx, int pass) {
        // Only pass 0 adds a shape. Pass 1 draws nothing, and the output is to hold what the last
        // pass drew.
        if (pass == 0) {
            ctx.request_another_pass();
            ctx.add_shape(kRoot, testing::kScreen, Shape{});
        }
    });
    EXPECT_TRUE(out.shapes.empty());
}

TEST(Painter, ImageIsOneMeshWithFourVertices) {
    FrameHarness h;
    const FrameOutput out = h.run({}, [&](const Context& ctx, int) {
        Painter p = ctx.layer_painter(kRoot);
        EXPECT_EQ(p.clip_rect(), testing::kScreen);
        p.image(TextureId{3, 42}, {{0, 0}, {8, 8}}, {{0, 0}, {1, 1}}, Color32::kWhite);
    });
    ASSERT_EQ(out.shapes.size(), 1u);
    const auto* m = out.shapes[0].shape.get_if<Shape::Mesh>();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->mesh->texture_id, (TextureId{3, 42}));
    EXPECT_EQ(m->mesh->vertices.size(), 4u);
    // Two triangles, 0-1-2 and 0-2-3, share the diagonal from 0 to 2, so four vertices are enough
    // for six indices.
    EXPECT_EQ(m->mesh->indices, (std::vector<std::uint32_t>{0, 1, 2, 0, 2, 3}));
    EXPECT_EQ(out.shapes[0].clip_rect, testing::kScreen);
}

TEST(Memory, PreviousFocusOrderListsLastFramesWidgets) {
    FrameHarness h;
    const Id ids[] = {Id::make("x"), Id::make("y"), Id::make("z")};
    h.run({}, [&](const Context& ctx, int) {
        // The widgets are 10 high and start at y 0, 20 and 40, so none overlaps another.
        for (std::size_t i = 0; i < 3; ++i) widget(ctx, ids[i], {{0, float(i) * 20}, {10, float(i) * 20 + 10}});
    });
    std::vector<Id> previous, current;
    h.run({}, [&](const Context& ctx, int) {
        ctx.with_memory([&](Memory& m) {
            // This frame draws no widgets, so its own order is empty while the previous one lists
            // the ids in the order they were drawn. Both are copied out and checked after the
            // callback has ended.
            previous = m.previous_focus_order;
            current = m.focus_order.ids();
        });
    });
    EXPECT_EQ(previous, (std::vector<Id>(std::begin(ids), std::end(ids))));
    EXPECT_TRUE(current.empty());
}

TEST(Context, TypedValuesSurviveFrames) {
    FrameHarness h;
    const Id id = Id::make("numeric-draft");
    h.run({}, [&](const Context& ctx, int) {
        ctx.with_typed_values([&](TypedValues& v) { v.insert_value<std::string>(id, "12"); });
    });
    // A frame that never touches the id lies between write and read, so a store that drops unused
    // entries would fail here.
    h.run({}, [](const Context&, int) {});
    std::optional<std::string> got;
    h.ctx.with_typed_values([&](TypedValues& v) { got = v.get_value<std::string>(id); });
    EXPECT_EQ(got, "12");
}

TEST(WidgetLock, OneHoldServesAWidgetsCallsAndKeepsOtherThreadsOut) {
    FrameHarness h;
    const Id a = Id::make("a");
    std::atomic<bool> other_done{false};
    // Press and release both fall at (5, 5), inside the widget's 10 x 10 rectangle, so one frame
    // gives a whole click, and the click also moves the focus to the widget.
    FrameOutput out = h.run({testing::press({5, 5}), testing::release({5, 5})}, [&](const Context& ctx, int pass) {
        if (pass > 0) return;
        WidgetLock hold(ctx);
        { WidgetLock inner(ctx); }  // the outer hold serves, and stays
        // These calls run on the thread that has the hold and are served by it. Without a
        // WidgetLock, a call to focused() inside with_memory throws, as
        // ReentryThrowsInsteadOfDeadlocking shows.
        const Response r = widget(ctx, a, {{0, 0}, {10, 10}});
        EXPECT_TRUE(r.clicked);
        EXPECT_TRUE(r.has_focus());
        ctx.add_shape(kRoot, testing::kScreen, Shape::circle_filled({1, 0}, 1, Color32::kWhite));
        ctx.register_widget(a, r.rect, WidgetInfo::labelled(WidgetType::Button, true, "A"));
        ctx.with_memory([&](Memory& m) { EXPECT_EQ(m.focus, a); });
        std::thread other([&] {
            (void)ctx.focused();
            other_done = true;
        });
        // The pause gives the other thread time to reach focused(), where it has to wait. The flag
        // stays false however late that thread starts.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_FALSE(other_done);
        // The release must come before the join: the other thread can't finish while the hold
        // lasts, so joining first would wait forever.
        hold.release();
        other.join();
        EXPECT_TRUE(other_done);
        hold.release();  // a second time does nothing
        EXPECT_EQ(ctx.focused(), a);
    });
    EXPECT_EQ(out.shapes.size(), 1u);
    ASSERT_FALSE(out.events.empty());
    // The click reaches the frame's events with the label that register_widget gave under the same
    // hold.
    EXPECT_EQ(out.events[0].kind, OutputEvent::Kind::Clicked);
    EXPECT_EQ(out.events[0].info.label, "A");
}

#ifndef NDEBUG
// Like the LockOrder tests below, this one is built only when NDEBUG is not defined.
TEST(WidgetLock, ALowerRankUnderTheHoldThrowsAndTheHoldStillEnds) {
    const Context ctx;
    {
        WidgetLock hold(ctx);
        // The typed values rank below the locks of the hold, so taking them now breaks the
        // ascending order. The throw must not end the hold, which the next line checks; the end of
        // the block does that.
        EXPECT_THROW(ctx.with_typed_values([](TypedValues&) {}), LockOrderError);
        EXPECT_TRUE(lock_check::held(LockRank::FrameState));
    }
    EXPECT_FALSE(lock_check::held(LockRank::Memory));
    EXPECT_FALSE(lock_check::held(LockRank::FrameState));
    EXPECT_NO_THROW(ctx.with_typed_values([](TypedValues&) {}));
}

TEST(LockOrder, ReentryThrowsInsteadOfDeadlocking) {
    const Context ctx;
    // focused() needs the memory lock that with_memory already holds on this thread.
    EXPECT_THROW(ctx.with_memory([&](Memory&) { (void)ctx.focused(); }), LockOrderError);
    // The failed attempt leaves nothing held behind.
    EXPECT_NO_THROW((void)ctx.focused());
    EXPECT_FALSE(lock_check::held(LockRank::Memory));
}

TEST(LockOrder, TakingALowerRankWhileHoldingAHigherOneThrows) {
    const Context ctx;
    // The error is caught by hand because its text matters too: it names the lock being taken
    // first and the one already held second.
    try {
        ctx.with_input([&](InputState&) { (void)ctx.focused(); });
        FAIL() << "no error";
    } catch (const LockOrderError& e) {
        EXPECT_STREQ(e.what(), "the memory lock is taken while the input lock is held");
    }
    // Ascending order is fine.
    EXPECT_NO_THROW(ctx.with_memory([&](Memory&) { (void)ctx.content_rect(); }));
}
#endif

}  // namespace
}  // namespace kx::ui
