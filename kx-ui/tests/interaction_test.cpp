/*
 * Scripted pointer, keyboard and accessibility events are fed through whole frames here, and what
 * the widgets and the context report is checked afterwards. Apart from one check on a plain list,
 * a test creates a FrameHarness and hands run the frame's events with a draw callback; the
 * callback stores responses in locals that the assertions read once run returns. Focus, drags and
 * the modal layer live in the harness's context and carry over from one run to the next, so the
 * order of the runs is part of what is tested. The modal tests share one callable page that keeps
 * its own open or closed state between frames.
 */
#include <gtest/gtest.h>

#include "kx/ui/context/memory.hpp"

#include "frame_harness.hpp"

namespace kx::ui {
namespace {

using testing::FrameHarness;
using testing::move_to;
using testing::press;
using testing::release;
using testing::widget;

const Id kIdA = Id::make("a");
const Id kIdB = Id::make("b");
const Id kIdC = Id::make("c");
// The three rectangles are stacked with gaps of 10 and do not overlap, so a pointer at {20, 20}
// can only hit A.
const Rect kRectA{{10, 10}, {50, 30}};
const Rect kRectB{{10, 40}, {50, 60}};
const Rect kRectC{{10, 70}, {50, 90}};
// The pop-up lies clear of A, B and C: a press at {20, 20} is both on A and outside the pop-up,
// which the modal tests depend on.
const LayerId kPopup = LayerId::floating(Id::make("popup"));
const Rect kPopupRect{{100, 100}, {200, 200}};

// One frame's input and what widget A should report for it.
struct Outcome {
    const char* name;
    std::vector<Event> events;
    Sense sense;
    bool enabled;
    // Expected values, filled by position in this order. pointer_down is the state after the
    // frame's last event, so a press followed by a release expects false.
    bool hovered, clicked, secondary_clicked, pointer_down;
};

TEST(Interaction, SingleFrameOutcomes) {
    const Pos2 in{20, 20};
    const Pos2 out{300, 300};
    // Hover follows the pointer's final position, so releasing outside ends it. A disabled widget
    // still hovers but does not click. A secondary click needs no click sense, while an
    // accessibility click does; that one reports no hover because no pointer event came with it.
    const Outcome cases[] = {
        {"hover", {move_to(in)}, Sense::clickable(), true, true, false, false, false},
        {"pointer elsewhere", {move_to(out)}, Sense::clickable(), true, false, false, false, false},
        {"press and release", {press(in), release(in)}, Sense::clickable(), true, true, true, false, false},
        {"press only", {press(in)}, Sense::clickable(), true, true, false, false, true},
        {"release outside", {press(in), release(out)}, Sense::clickable(), true, false, false, false, false},
        {"disabled", {press(in), release(in)}, Sense::clickable(), false, true, false, false, false},
        {"hover sense only", {press(in), release(in)}, Sense::hover(), true, true, false, false, false},
        {"secondary",
         {Event::button(in, PointerButton::Secondary, false)},
         Sense::hover(),
         true,
         true,
         false,
         true,
         false},
        {"middle ignored",
         {Event::button(in, PointerButton::Middle, false)},
         Sense::clickable(),
         true,
         true,
         false,
         false,
         false},
        {"accessibility click",
         {Event::accessibility(kIdA, action::kClick)},
         Sense::clickable(),
         true,
         false,
         true,
         false,
         false},
        {"accessibility click needs click sense",
         {Event::accessibility(kIdA, action::kClick)},
         Sense::hover(),
         true,
         false,
         false,
         false,
         false},
    };
    for (const Outcome& c : cases) {
        // A new harness for each row keeps the pointer position and focus of one case out of the
        // next.
        FrameHarness h;
        Response r;
        h.run(c.events, [&](const Context& ctx, int) { r = widget(ctx, kIdA, kRectA, c.sense, c.enabled); });
        EXPECT_EQ(r.hovered, c.hovered) << c.name;
        EXPECT_EQ(r.clicked, c.clicked) << c.name;
        EXPECT_EQ(r.secondary_clicked, c.secondary_clicked) << c.name;
        EXPECT_EQ(r.pointer_down, c.pointer_down) << c.name;
        EXPECT_EQ(r.interactive, c.enabled) << c.name;
        // This holds in one direction only: the context may claim the pointer just where
        // pointer_down is expected, but a row with pointer_down is not required to make it do so.
        EXPECT_FALSE(h.ctx.is_using_pointer() && !c.pointer_down) << c.name;
    }
}

TEST(Interaction, ClippedPartIsNotClickable) {
    FrameHarness h;
    Response r;
    // The clip ends at x = 30 while A reaches x = 50, so the press at x = 40 is inside A's own
    // rectangle but outside the part that reacts.
    const Rect clip{{0, 0}, {30, 480}};
    h.run({press({40, 20}), release({40, 20})}, [&](const Context& ctx, int) {
        r = ctx.interact(kRectA, clip, kIdA, Sense::clickable(), true, LayerId::base(Id::make("root")), {});
    });
    EXPECT_EQ(r.interact_rect, (Rect{{10, 10}, {30, 30}}));
    EXPECT_FALSE(r.hovered);
    EXPECT_FALSE(r.clicked);
    // An empty intersection keeps its maximum at its minimum.
    h.run({}, [&](const Context& ctx, int) {
        r = ctx.interact(kRectA, Rect{{60, 0}, {70, 5}}, kIdA, Sense::clickable(), true, LayerId::base(kIdA), {});
    });
    // The larger minimums give {60, 10} and the smaller maximums give {50, 5}. Both maximum
    // coordinates lie below the minimum, so they are raised to it and the rectangle has no size.
    EXPECT_EQ(r.interact_rect, (Rect{{60, 10}, {60, 10}}));
}

TEST(Interaction, DragAcrossFrames) {
    FrameHarness h;
    Response r;
    auto draw = [&](const Context& ctx, int) { r = widget(ctx, kIdA, kRectA, Sense::draggable()); };
    // The pointer is brought to the press position a frame early, so the press frame has no
    // movement and must not count as a drag.
    h.run({move_to({20, 20})}, draw);
    h.run({press({20, 20})}, draw);
    EXPECT_TRUE(r.pointer_down);
    EXPECT_FALSE(r.dragged);
    h.run({move_to({23, 24})}, draw);
    EXPECT_TRUE(r.dragged);
    // The press came in an earlier frame, so this movement is a drag but not a drag start; the
    // next test covers the case where both fall in one frame.
    EXPECT_FALSE(r.drag_started);
    // The delta is this frame's movement, from {20, 20} to {23, 24}.
    EXPECT_EQ(r.drag_delta, (Vec2{3, 4}));
    h.run({move_to({400, 400})}, draw);  // still dragged outside the widget
    EXPECT_TRUE(r.dragged);
    h.run({release({400, 400})}, draw);
    EXPECT_TRUE(r.drag_released);
    // Ending the drag is not a click, and it also frees the context from using the pointer.
    EXPECT_FALSE(r.clicked);
    EXPECT_FALSE(h.ctx.is_using_pointer());
}

TEST(Interaction, DragStartedWhenPressAndMoveShareAFrame) {
    FrameHarness h;
    Response r;
    auto draw = [&](const Context& ctx, int) { r = widget(ctx, kIdA, kRectA, Sense::draggable()); };
    h.run({move_to({20, 20})}, draw);
    h.run({press({20, 20}), move_to({25, 20})}, draw);
    EXPECT_TRUE(r.dragged);
    EXPECT_TRUE(r.drag_started);
}

TEST(Interaction, PressFocusesAndGainedFocusLastsOneFrame) {
    FrameHarness h;
    Response r;
    auto draw = [&](const Context& ctx, int) { r = widget(ctx, kIdA, kRectA); };
    h.run({press({20, 20}), release({20, 20})}, draw);
    EXPECT_TRUE(r.gained_focus);
    EXPECT_EQ(h.ctx.focused(), kIdA);
    h.run({}, draw);
    EXPECT_FALSE(r.gained_focus);
    EXPECT_EQ(h.ctx.focused(), kIdA);
    // The request names B, which is drawn here for the first time. A is drawn as well, so its loss
    // of focus comes from the request and not from being absent.
    h.run({Event::accessibility(kIdB, action::kFocus)}, [&](const Context& ctx, int) {
        draw(ctx, 0);
        widget(ctx, kIdB, kRectB);
    });
    EXPECT_EQ(h.ctx.focused(), kIdB);
}

TEST(Interaction, FocusedWidgetNotDrawnLosesFocusForGood) {
    FrameHarness h;
    h.run({press({20, 20}), release({20, 20})}, [&](const Context& ctx, int) { widget(ctx, kIdA, kRectA); });
    ASSERT_EQ(h.ctx.focused(), kIdA);
    // One frame without A is enough to drop its focus at the end of that frame. Drawing A again
    // later does not bring it back, unlike the focus a modal sets aside.
    h.run({}, [](const Context&, int) {});
    EXPECT_FALSE(h.ctx.focused().has_value());
    h.run({}, [&](const Context& ctx, int) { widget(ctx, kIdA, kRectA); });
    EXPECT_FALSE(h.ctx.focused().has_value());
}

TEST(Interaction, EnterAndSpaceOnFocusedWidget) {
    struct Case {
        const char* name;
        Event key;
        // Without a value the widget is never registered with a type, so the key is judged by
        // sense alone.
        std::optional<WidgetType> type;
        Sense sense;
        bool clicked;
        // Whether the key is taken out of the frame's events, so that code drawn later no longer
        // finds it.
        bool consumed;
    };
    // Only a fresh, unmodified press clicks. Text edits, trackbars and numeric fields leave the
    // key in place, and so does a widget that senses drags; in these rows a key that does not
    // click is not consumed either.
    const Case cases[] = {
        {"enter", Event::key(Key::Enter, true), std::nullopt, Sense::clickable(), true, true},
        {"space", Event::key(Key::Space, true), WidgetType::Button, Sense::clickable(), true, true},
        {"shift enter", Event::key(Key::Enter, true, Modifiers::shift_only()), std::nullopt, Sense::clickable(), false,
         false},
        {"repeat", Event::key(Key::Enter, true, {}, true), std::nullopt, Sense::clickable(), false, false},
        {"text edit", Event::key(Key::Enter, true), WidgetType::TextEdit, Sense::clickable(), false, false},
        {"trackbar", Event::key(Key::Enter, true), WidgetType::Trackbar, Sense::clickable(), false, false},
        {"numeric", Event::key(Key::Space, true), WidgetType::NumericField, Sense::clickable(), false, false},
        {"senses drag", Event::key(Key::Enter, true), std::nullopt, Sense::click_and_drag(), false, false},
    };
    for (const Case& c : cases) {
        FrameHarness h;
        // The focus is set before A has ever been drawn. The empty frame below draws A, so the
        // focus survives until the key arrives.
        h.ctx.set_focus(kIdA);
        Response r;
        std::size_t events_left = 0;
        auto draw = [&](const Context& ctx, int) {
            r = widget(ctx, kIdA, kRectA, c.sense);
            if (c.type) ctx.register_widget(kIdA, kRectA, WidgetInfo::labelled(*c.type, true, "w"));
            // Counted after the widget has run, so the number is what remains for later code in
            // the same pass.
            ctx.with_input([&](InputState& in) { events_left = in.events.size(); });
        };
        h.run({}, draw);  // registers the widget type and keeps the focus
        h.run({c.key}, draw);
        EXPECT_EQ(r.clicked, c.clicked) << c.name;
        EXPECT_EQ(events_left, c.consumed ? 0u : 1u) << c.name;
    }
}

TEST(Interaction, FloatingAreasHitTest) {
    const LayerId low = LayerId::floating(Id::make("low"));
    const LayerId high = LayerId::floating(Id::make("high"));
    // This layer is never registered as a floating area, yet it must still receive the pointer by
    // its order alone.
    const LayerId overlay{Order::Overlay, Id::make("cursor")};
    const LayerId base = LayerId::base(Id::make("root"));
    FrameHarness h;
    std::map<std::string, bool> hovered;
    auto draw = [&](const Context& ctx, int) {
        // The two areas share the square from 50 to 100, so the pointer at {75, 75} is inside
        // both.
        ctx.register_floating_area(low, {{0, 0}, {100, 100}});
        ctx.register_floating_area(high, {{50, 50}, {150, 150}});
        // The four probes cover the same rectangle, which leaves the layer as the only thing that
        // can tell their hover results apart.
        for (auto [name, layer] : {std::pair{"low", low}, {"high", high}, {"overlay", overlay}, {"base", base}}) {
            hovered[name] = ctx.interact({{0, 0}, {200, 200}}, testing::kScreen, Id::make(name), Sense::clickable(),
                                         true, layer, {})
                                .hovered;
        }
    };
    h.run({move_to({75, 75})}, draw);
    EXPECT_TRUE(hovered["high"]);  // same order: the later registration wins
    EXPECT_FALSE(hovered["low"]);
    EXPECT_TRUE(hovered["overlay"]);  // above every floating area
    EXPECT_FALSE(hovered["base"]);
    // {180, 180} is past both areas, which end at 100 and 150, but still inside the probes'
    // rectangle.
    h.run({move_to({180, 180})}, draw);  // outside both areas
    EXPECT_TRUE(hovered["base"]);
}

TEST(Interaction, OverlayAreaWinsWhateverTheSequence) {
    const LayerId overlay{Order::Overlay, Id::make("overlay")};
    const LayerId floating = LayerId::floating(Id::make("floating"));
    FrameHarness h;
    // Starts as true so that the final check cannot pass unless the draw callback has really
    // written the result.
    bool floating_hovered = true;
    h.run({move_to({10, 10})}, [&](const Context& ctx, int) {
        // The overlay area is registered first on purpose. Between equal orders the later
        // registration would win, so this shows that order is compared before sequence.
        ctx.register_floating_area(overlay, {{0, 0}, {50, 50}});
        ctx.register_floating_area(floating, {{0, 0}, {50, 50}});
        floating_hovered =
            ctx.interact({{0, 0}, {50, 50}}, testing::kScreen, Id::make("f"), Sense::clickable(), true, floating, {})
                .hovered;
    });
    EXPECT_FALSE(floating_hovered);
}

// A page with a button A below and, while open, a modal pop-up holding button C.
struct ModalPage {
    // Changed by the page itself when a click closes the pop-up. Tests therefore pass the page
    // with std::ref; a copy would take the change with it and the test's own page would stay open.
    bool popup_open = true;
    bool close_on_click_outside = true;
    // c keeps its last value on passes that do not draw the pop-up.
    Response a, c;
    void operator()(const Context& ctx, int) {
        // A and B are drawn before the modal layer is named further down, so the tests draw one
        // frame with the pop-up open before they check that A is blocked.
        a = widget(ctx, kIdA, kRectA);
        widget(ctx, kIdB, kRectB);
        if (!popup_open) return;
        // A click outside closes the pop-up before it is drawn, as pop-ups do.
        bool clicked_outside = false;
        ctx.with_input([&](InputState& in) {
            clicked_outside =
                in.button_released(PointerButton::Primary) && in.pointer && !kPopupRect.contains(*in.pointer);
        });
        // Returning here skips both the area and the modal layer, so this pass ends without a
        // modal. That change is what the closing test observes as a second pass.
        if (close_on_click_outside && clicked_outside) {
            popup_open = false;
            return;
        }
        ctx.register_floating_area(kPopup, kPopupRect);
        c = ctx.interact({{110, 110}, {150, 130}}, testing::kScreen, kIdC, Sense::clickable(), true, kPopup, {});
        // Set again on each pass that shows the pop-up; a pass that leaves it out ends the modal.
        ctx.set_modal_layer(kPopup);
    }
};

TEST(Interaction, ModalLayerBlocksWidgetsBelow) {
    FrameHarness h;
    ModalPage page;
    // Without this the press at {20, 20} would count as a click outside and close the pop-up under
    // test.
    page.close_on_click_outside = false;
    h.run({}, std::ref(page));
    h.run({press({20, 20}), release({20, 20})}, std::ref(page));
    // Blocking removes interaction and clicks but not hover.
    EXPECT_TRUE(page.a.hovered);
    EXPECT_FALSE(page.a.clicked);
    EXPECT_FALSE(page.a.interactive);
    EXPECT_TRUE(page.c.interactive);
    std::vector<Id> order;
    h.ctx.with_memory([&](Memory& m) { order = m.focus_order.ids(); });
    // A and B were drawn too, yet only the pop-up's button may be reached by Tab.
    EXPECT_EQ(order, std::vector<Id>{kIdC});
}

TEST(Interaction, ClosingModalRunsASecondPassWithoutTheClick) {
    FrameHarness h;
    ModalPage page;
    h.run({}, std::ref(page));
    const auto passes_before = h.ctx.cumulative_pass_nr();
    // The click that closes the pop-up lands on A, which must not react.
    const FrameOutput out = h.run({press({20, 20}), release({20, 20})}, std::ref(page));
    EXPECT_FALSE(page.popup_open);
    EXPECT_EQ(h.passes_last_frame, 2);
    EXPECT_EQ(h.ctx.cumulative_pass_nr(), passes_before + 2);
    // This response comes from the second pass: with the modal gone A is interactive, but the
    // click has been withheld from it.
    EXPECT_FALSE(page.a.clicked);
    EXPECT_TRUE(page.a.interactive);
    EXPECT_EQ(out.viewport_outputs.at(0).repaint_delay, Duration::zero());
    // The next frame is ordinary again.
    h.run({press({20, 20}), release({20, 20})}, std::ref(page));
    EXPECT_TRUE(page.a.clicked);
    EXPECT_EQ(h.passes_last_frame, 1);
}

// A notice layer over the page while a modal pop-up is open: its button
// answers the pointer, the keyboard order and the screen reader as if there
// were no modal, and a click on it is its own, so the pop-up's close on a
// click outside and the page below never see it. Once the notice gives up
// its area, a press there is the page's again.
TEST(Interaction, ANoticeLayerStandsAboveAModal) {
    const LayerId notice = LayerId::notice(Id::make("notice"));
    const Rect notice_rect{{300, 10}, {400, 40}};
    const Id kIdN = Id::make("n");
    FrameHarness h;
    // Needed for the frame output to carry the accessibility update that is searched below.
    h.ctx.set_accessibility_active(true);
    ModalPage page;
    bool notice_shown = true;
    Response n;
    const auto draw = [&](const Context& ctx, int pass) {
        // The page goes first, so the pop-up has already claimed the modal layer when the notice
        // asks for interaction.
        page(ctx, pass);
        if (!notice_shown) return;
        ctx.register_floating_area(notice, notice_rect);
        n = ctx.interact(notice_rect, testing::kScreen, kIdN, Sense::clickable(), true, notice, {});
        ctx.register_widget(kIdN, notice_rect, WidgetInfo::labelled(WidgetType::Button, true, "Dismiss"));
    };
    h.run({}, draw);
    // Press and release are split over two frames. The pop-up closes on a release, so the check
    // after the release is the decisive one.
    FrameOutput out = h.run({press({350, 20})}, draw);
    EXPECT_TRUE(page.popup_open);
    EXPECT_TRUE(n.interactive);
    EXPECT_TRUE(n.pointer_down);
    ASSERT_TRUE(out.accessibility_update && out.accessibility_update->find(kIdN));
    EXPECT_FALSE(out.accessibility_update->find(kIdN)->disabled);
    std::vector<Id> order;
    h.ctx.with_memory([&](Memory& m) { order = m.focus_order.ids(); });
    // The notice joins the modal's own button in the focus order, while A and B stay out.
    EXPECT_EQ(order, (std::vector<Id>{kIdC, kIdN}));
    h.run({release({350, 20})}, draw);
    EXPECT_TRUE(n.clicked);
    EXPECT_TRUE(page.popup_open) << "the notice's click closed the pop-up below it";

    // A click elsewhere outside the pop-up still closes it.
    h.run({press({20, 20}), release({20, 20})}, draw);
    EXPECT_FALSE(page.popup_open);
    EXPECT_FALSE(page.a.clicked);

    // A notice that left an empty area behind takes no press there.
    h.run({}, [&](const Context& ctx, int pass) {
        page(ctx, pass);
        // Swapping the corners gives a minimum of {400, 40} and a maximum of {300, 10}, a
        // rectangle that contains no point.
        ctx.register_floating_area(notice, Rect{notice_rect.max, notice_rect.min});
    });
    notice_shown = false;
    Response under;
    h.run({press({350, 20}), release({350, 20})}, [&](const Context& ctx, int) {
        // Fills the notice's former rectangle, so the press at {350, 20} reaches it only if the
        // notice layer no longer takes hits there.
        under = widget(ctx, Id::make("under"), notice_rect);
    });
    EXPECT_TRUE(under.clicked);
}

TEST(Interaction, FocusSavedWhenModalOpensComesBack) {
    FrameHarness h;
    ModalPage page;
    // The pop-up starts closed so that a click can give A the focus to be saved.
    page.popup_open = false;
    h.run({press({20, 20}), release({20, 20})}, std::ref(page));
    ASSERT_EQ(h.ctx.focused(), kIdA);
    page.popup_open = true;
    h.run({}, std::ref(page));  // A is blocked now and loses the focus
    EXPECT_FALSE(h.ctx.focused().has_value());
    // {300, 300} is outside the pop-up and also off A, so the focus on A afterwards can only be
    // the restored one and not the effect of the click.
    h.run({press({300, 300}), release({300, 300})}, std::ref(page));  // closes the pop-up
    EXPECT_FALSE(page.popup_open);
    EXPECT_EQ(h.ctx.focused(), kIdA);
}

TEST(Interaction, TabOrderWrapsBothWays) {
    FrameHarness h;
    auto draw = [&](const Context& ctx, int) {
        widget(ctx, kIdA, kRectA);
        widget(ctx, kIdB, kRectB);
        widget(ctx, kIdB, kRectB);  // declared once
        widget(ctx, kIdC, kRectC);
        // Left out of the order because of its sense, as the expected A, B, C shows.
        widget(ctx, Id::make("not focusable"), kRectC, Sense{true, false, false});
    };
    h.run({}, draw);
    std::vector<Id> previous;
    h.run({Event::key(Key::Tab, true, Modifiers::shift_only())}, [&](const Context& ctx, int) {
        // Read before anything is drawn: during a frame this list holds the order collected in the
        // frame before.
        ctx.with_memory([&](Memory& m) { previous = m.previous_focus_order; });
        draw(ctx, 0);
    });
    EXPECT_EQ(previous, (std::vector<Id>{kIdA, kIdB, kIdC}));
    // With nothing focused, Shift+Tab enters the order from its end.
    EXPECT_EQ(h.ctx.focused(), kIdC);
    // Two presses in one frame still move one step, wrapping past the last.
    h.run({Event::key(Key::Tab, true), Event::key(Key::Tab, true)}, draw);
    EXPECT_EQ(h.ctx.focused(), kIdA);
    h.run({Event::key(Key::Tab, true, Modifiers::shift_only())}, draw);
    EXPECT_EQ(h.ctx.focused(), kIdC);
    h.run({Event::key(Key::Tab, true, {false, true, false, false, false})}, draw);  // ctrl+Tab is not navigation
    EXPECT_EQ(h.ctx.focused(), kIdC);
}

TEST(Interaction, FocusGroupReordersTheTabOrder) {
    FrameHarness h;
    auto draw = [&](const Context& ctx, int) {
        widget(ctx, kIdA, kRectA);
        widget(ctx, kIdB, kRectB);
        widget(ctx, kIdC, kRectC);
        const Id group[] = {kIdC, kIdA};
        // Called after the three widgets, when their ids are already in the declared order. C and
        // A trade the first and third places, and B, outside the group, keeps the second.
        ctx.order_focus_group(group);
    };
    h.run({}, draw);
    EXPECT_EQ(h.ctx.declared_focus_ids(), (std::vector<Id>{kIdC, kIdB, kIdA}));
    h.run({Event::key(Key::Tab, true)}, draw);
    EXPECT_EQ(h.ctx.focused(), kIdC);
    h.run({Event::key(Key::Tab, true)}, draw);
    EXPECT_EQ(h.ctx.focused(), kIdB);
}

TEST(OrderFocusGroup, Reorder) {
    const Id d = Id::make("d");
    std::vector<Id> list{kIdA, kIdB, kIdC};
    const Id group[] = {kIdC, kIdA};
    order_focus_group::reorder(list, group);
    EXPECT_EQ(list, (std::vector<Id>{kIdC, kIdB, kIdA}));
    list = {d, kIdA, kIdB, kIdC};
    const Id group2[] = {kIdB, d, kIdC};
    order_focus_group::reorder(list, group2);
    // The group's members hold places 0, 2 and 3 of the list. Those places are refilled in group
    // order with B, d and C, while A stays at place 1.
    EXPECT_EQ(list, (std::vector<Id>{kIdB, kIdA, d, kIdC}));
}

TEST(Interaction, FocusGainedEventCarriesTheWidgetInfo) {
    FrameHarness h;
    const WidgetInfo info = WidgetInfo::labelled(WidgetType::Button, true, "Play");
    auto draw = [&](const Context& ctx, int) {
        widget(ctx, kIdA, kRectA);
        ctx.register_widget(kIdA, kRectA, info);
    };
    // Draws A once so that Tab has an order to move through in the next frame.
    h.run({}, draw);
    const FrameOutput out = h.run({Event::key(Key::Tab, true)}, draw);
    ASSERT_EQ(out.events.size(), 1u);
    EXPECT_EQ(out.events[0].kind, OutputEvent::Kind::FocusGained);
    EXPECT_EQ(out.events[0].info, info);
    // The event marks the change of focus; A stays focused in this frame and nothing is sent
    // again.
    EXPECT_TRUE(h.run({}, draw).events.empty());
}

TEST(Interaction, ClearTransientInputHidesTheClickFromLaterWidgets) {
    FrameHarness h;
    Response first, second;
    h.run({press({20, 20}), release({20, 20})}, [&](const Context& ctx, int) {
        first = widget(ctx, kIdA, kRectA);
        ctx.clear_transient_input();
        // B uses A's rectangle, so the same click would fall on it too; only the clearing in
        // between keeps it away.
        second = widget(ctx, kIdB, kRectA);
    });
    EXPECT_TRUE(first.clicked);
    EXPECT_FALSE(second.clicked);
}

TEST(Interaction, ReadResponseFallsBackToThePreviousFrame) {
    FrameHarness h;
    h.run({move_to({20, 20})}, [&](const Context& ctx, int) { widget(ctx, kIdA, kRectA); });
    std::optional<Response> read;
    // A is not drawn in this frame, so the answer comes from the frame before.
    h.run({}, [&](const Context& ctx, int) { read = ctx.read_response(kIdA); });
    ASSERT_TRUE(read.has_value());
    EXPECT_TRUE(read->hovered);
    EXPECT_EQ(read->ctx, h.ctx);
    // The fallback reaches back a single frame. The frame before this one did not draw A, so there
    // is nothing left to return.
    h.run({}, [&](const Context& ctx, int) { read = ctx.read_response(kIdA); });
    EXPECT_FALSE(read.has_value());
}

TEST(Interaction, TextEditFocused) {
    FrameHarness h;
    h.ctx.set_focus(kIdA);
    bool focused = false;
    h.run({}, [&](const Context& ctx, int) {
        widget(ctx, kIdA, kRectA);
        ctx.register_text_edit(kIdA);
        focused = ctx.text_edit_focused();
    });
    EXPECT_TRUE(focused);
    // A is still drawn and focused, but the text edit registration was not repeated, and it counts
    // only for the frame that makes it.
    h.run({}, [&](const Context& ctx, int) {
        widget(ctx, kIdA, kRectA);
        focused = ctx.text_edit_focused();
    });
    EXPECT_FALSE(focused);
}

}  // namespace
}  // namespace kx::ui
