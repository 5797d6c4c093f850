// The transport bar: its columns, rows and cells from the controls'
// widths, its captions by status, and drawn in frames: nothing while
// closed, the status line and progress strip as the screen reader gets
// them, a disabled row, save while preparing, the click order that lets
// Return win, and Return taking the focus so that Enter leaves.
#include "kx/client/action_replay/replay_controls.hpp"

#include <gtest/gtest.h>

#include "kx/client/match_runtime/hotseat_runtime.hpp"
#include "kx/ui/accessibility.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/frame_output.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/ui.hpp"

namespace kx::client::action_replay {
namespace {

using desktop::ActionReplayStatus;
using Request = ActionReplayControlRequest;

TEST(ReplayTransportLayout, ColumnsFollowTheFirstRuleThatFits) {
    const ui::Rect page{{0, 0}, {1000, 600}};  // W = min(1000, 760 + 64) = 824, I = 808
    struct Case {
        std::array<float, 5> widths;
        std::uint32_t columns;
        std::uint32_t rows;
    };
    // The cases sit on both sides of a limit. Raising the last width from 284 to 285 takes the
    // five-column need from 808 to 809, and the layout drops to three columns, which need 200 +
    // 285 + 100 + 12 = 597.
    const Case cases[] = {
        {{100, 100, 100, 100, 100}, 5, 1},
        {{200, 100, 100, 100, 284}, 5, 1},  // exactly 784 + 24
        {{200, 100, 100, 100, 285}, 3, 2},
        {{300, 200, 280, 300, 10}, 3, 2},    // 300 + 200 + 280 + 12 = 792
        {{300, 200, 300, 300, 300}, 2, 3},   // 3 columns need 912; 2 need 606
        {{401, 401, 10, 10, 10}, 2, 3},      // 3 columns need 824; 2 exactly 808
        {{402, 401, 10, 10, 10}, 1, 5},
    };
    for (const Case& c : cases) {
        const TransportLayout l = transport_layout(page, 16.0f, c.widths);
        EXPECT_EQ(l.columns, c.columns) << c.widths[0] << "," << c.widths[4];
        EXPECT_EQ(l.rows, c.rows);
        // H = h + 31 + r·R + (r − 1)·6 with R = 30.
        EXPECT_FLOAT_EQ(l.bar.height(), 16.0f + 31.0f + 30.0f * c.rows + 6.0f * (c.rows - 1));
        // The bar hangs from the page's bottom edge, so further rows move its top upwards. With
        // three columns it is 16 + 31 + 60 + 6 = 113 high and starts at 487.
        EXPECT_FLOAT_EQ(l.bar.max.y, 600.0f);
    }
    // A 3 + 2 grid: Save under Pause, Return under the speed control.
    const TransportLayout grid = transport_layout(page, 16.0f, {300, 200, 280, 300, 10});
    // The cells share the inner width evenly whatever their captions need: 796 / 3, about 265.3
    // points. The caption widths choose the number of columns and not the size of a cell.
    const float cell = (808.0f - 12.0f) / 3.0f;
    EXPECT_FLOAT_EQ(grid.cells[0].width(), cell);
    EXPECT_FLOAT_EQ(grid.cells[3].min.x, grid.cells[0].min.x);
    EXPECT_FLOAT_EQ(grid.cells[4].min.x, grid.cells[1].min.x);
    EXPECT_FLOAT_EQ(grid.cells[1].min.x, grid.cells[0].min.x + cell + 6.0f);
    // One row down is the row height plus the gap, 30 + 6.
    EXPECT_FLOAT_EQ(grid.cells[3].min.y, grid.cells[0].min.y + 36.0f);
    // Above the cells come 8 points of margin, the status line of height h, a gap of 6, the
    // 3-point strip and another 6, which makes h + 23. The 8 points below the last row bring the
    // fixed part to 31.
    EXPECT_FLOAT_EQ(grid.cells[0].min.y, grid.bar.min.y + 23.0f + 16.0f);
}

TEST(ReplayTransportLayout, WidthCapCentringAndANarrowPage) {
    // h = 20: cap 840, R = max(34, 30).
    const TransportLayout wide = transport_layout({{100, 50}, {2100, 950}}, 20.0f, {10, 10, 10, 10, 10});
    EXPECT_FLOAT_EQ(wide.bar.width(), 840.0f);
    // The page starts at x = 100, so its middle is 1100 and not half its width. The bar runs from
    // 680 to 1520.
    EXPECT_FLOAT_EQ(wide.bar.center().x, 1100.0f);
    EXPECT_FLOAT_EQ(wide.row_height, 34.0f);
    EXPECT_FLOAT_EQ(wide.bar.height(), 20.0f + 31.0f + 34.0f);
    // The status line is as tall as the text, 20 points, after a margin of 8. The strip below it
    // starts 6 points further down, at 34, and ends at 37.
    EXPECT_EQ(wide.status_line, (ui::Rect{{wide.bar.min.x + 8, wide.bar.min.y + 8}, {wide.bar.max.x - 8, wide.bar.min.y + 28}}));
    EXPECT_EQ(wide.progress_strip,
              (ui::Rect{{wide.bar.min.x + 8, wide.bar.min.y + 34}, {wide.bar.max.x - 8, wide.bar.min.y + 37}}));
    // Narrower than 17 points: an inner width of 1, one column of five rows,
    // not clamped to the page's top.
    const TransportLayout narrow = transport_layout({{0, 0}, {10, 100}}, 16.0f, {1, 1, 1, 1, 1});
    // An inner width of 10 - 16 = -6 is raised to 1. Two columns would need 1 + 1 + 6 = 8, so even
    // these tiny captions go one to a row.
    EXPECT_EQ(narrow.columns, 1u);
    EXPECT_EQ(narrow.rows, 5u);
    EXPECT_FLOAT_EQ(narrow.cells[0].width(), 1.0f);
    // Five rows make the bar 16 + 31 + 150 + 24 = 221 high, so on a page of 100 its top lies at
    // -121.
    EXPECT_LT(narrow.bar.min.y, 0.0f);
}

TEST(ReplayTransportCaptions, FirstMatchingStateWins) {
    // Several flags may be set at once, and the caption names one of them. The calls below clear
    // the winning flag each time, which lets the next in rank show: preparing, fast-forwarding,
    // paused, quarter speed.
    const auto s = [](bool preparing, bool fast, bool paused, bool quarter) {
        ActionReplayStatus st;
        st.shown = true;
        st.preparing = preparing;
        st.fast_forwarding = fast;
        st.paused = paused;
        st.quarter_speed = quarter;
        return st;
    };
    EXPECT_EQ(transport_caption(s(true, true, true, true)), "Preparing replay…");
    EXPECT_EQ(transport_caption(s(false, true, true, true)), "Replay fast-forwarding");
    EXPECT_EQ(transport_caption(s(false, false, true, true)), "Replay paused");
    EXPECT_EQ(transport_caption(s(false, false, false, true)), "Replay · 1/4 speed");
    EXPECT_EQ(transport_caption(s(false, false, false, false)), "Replay · 1x speed");
    EXPECT_EQ(control_captions(s(false, false, false, false)),
              (std::array<std::string_view, 5>{"Pause", "1/4 speed", "To end", "Save replay", "Return"}));
    // The status line says what the replay is doing, but these two captions say what a click will
    // do. A paused replay offers Play, and one at quarter speed offers 1x speed.
    EXPECT_EQ(control_captions(s(false, false, true, true))[0], "Play");
    EXPECT_EQ(control_captions(s(false, false, true, true))[1], "1x speed");
}

// Keeps one context across frames, so focus and control identities last from one frame to the
// next. A test must draw a frame before it calls control() or click(), because the real transport
// id is learnt while drawing.
struct BarRig {
    ui::Context ctx;
    ui::FrameOutput last;
    Request request;
    ui::Id transport = ui::Id::from_value(1);
    BarRig() { ctx.set_accessibility_active(true); }
    void frame(const ActionReplayStatus& status, std::string notice = {}, std::vector<ui::Event> events = {}) {
        ui::RawInput raw;
        raw.screen_rect = ui::Rect{{0, 0}, {1280, 800}};
        raw.events = std::move(events);
        last = ctx.run_ui(std::move(raw), [&](ui::Ui& root) {
            // The name has to match the one the controls use for their own id, or the lookups
            // through control() and node() would find nothing.
            transport = ui::Id::child_str(root.id(), "action-replay-modern-transport");
            // The answer is overwritten whenever the closure runs. A frame without a click
            // therefore clears the request of the frame before, and the checks for an empty
            // request rely on that.
            request = action_replay_controls(root, root.max_rect(), status, notice);
        });
    }
    // The index is the place in the caption order: 0 pause, 1 speed, 2 to end, 3 save, 4 return.
    ui::Id control(std::uint64_t i) const { return ui::Id::with(transport, i); }
    // The pointer leads into the last frame's output, which the next frame replaces, so nodes must
    // be looked up again after drawing.
    const ui::AccessNode* node(ui::Id id) const {
        return last.accessibility_update ? last.accessibility_update->find(id) : nullptr;
    }
    // Clicks through the screen reader, all in one frame.
    void click(const ActionReplayStatus& status, std::initializer_list<std::uint64_t> controls) {
        std::vector<ui::Event> events;
        for (const std::uint64_t i : controls) events.push_back(ui::Event::accessibility(control(i), ui::action::kClick));
        frame(status, {}, std::move(events));
    }
};

ActionReplayStatus playing(std::uint64_t played = 30, std::uint64_t total = 120) {
    ActionReplayStatus s;
    s.shown = true;
    s.text = "Action replay · live match frozen";
    s.played_ticks = played;
    s.total_ticks = total;
    return s;
}

TEST(ReplayTransportBar, NothingWhileClosedOrOnAnEmptyPage) {
    BarRig rig;
    rig.frame(ActionReplayStatus{});
    EXPECT_TRUE(rig.last.shapes.empty());
    EXPECT_EQ(rig.request, Request{});
    EXPECT_EQ(rig.node(rig.control(4)), nullptr);
    ui::Context ctx;
    (void)ctx.run_ui(ui::RawInput{}, [&](ui::Ui& root) {
        // The status is that of an open replay, but the page runs from x = 10 to x = 10 and has no
        // width, so the answer is an empty request.
        EXPECT_EQ(action_replay_controls(root, ui::Rect{{10, 10}, {10, 500}}, playing(), ""), Request{});
    });
}

TEST(ReplayTransportBar, StatusLineAndProgressAsTheScreenReaderHearsThem) {
    BarRig rig;
    // 130 played of 120 is past the end on purpose: the label keeps the raw count while the
    // numeric value stops at 120.
    rig.frame(playing(130, 120), "Saved replay: a.kxreplay");
    const ui::AccessNode* state = rig.node(ui::Id::child_str(rig.transport, "state"));
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->label, "Replay · 1x speed · Saved replay: a.kxreplay");
    // A notice is added to the caption in the label and takes the place of the status text in the
    // description. Without a notice the status text returns, as the second frame shows.
    EXPECT_EQ(state->description, "Saved replay: a.kxreplay");
    EXPECT_EQ(state->live, ui::Live::Polite);
    EXPECT_TRUE(state->live_atomic);
    const ui::AccessNode* progress = rig.node(ui::Id::child_str(rig.transport, "progress"));
    ASSERT_NE(progress, nullptr);
    EXPECT_EQ(progress->role, ui::Role::ProgressIndicator);
    EXPECT_EQ(progress->label, "Recorded ticks: 130 / 120");  // the raw count
    EXPECT_EQ(progress->numeric_value, 120.0);
    ASSERT_TRUE(progress->numeric_range);
    EXPECT_EQ(progress->numeric_range->max, 120.0);
    // The fill runs the strip's whole width: a white 3-point rectangle.
    bool full = false;
    // The bar may be at least 760 points wide on this page, so its strip is at least 744 and a
    // full fill passes 700 at any text height. A quarter fill would stay far below that.
    for (const ui::ClippedShape& c : rig.last.shapes)
        if (const auto* r = c.shape.get_if<ui::Shape::Rect>())
            if (r->fill == ui::Color32::from_rgb(255, 255, 255) && r->rect.height() == 3.0f) full = r->rect.width() > 700;
    EXPECT_TRUE(full);

    rig.frame(playing(0, 0));
    progress = rig.node(ui::Id::child_str(rig.transport, "progress"));
    state = rig.node(ui::Id::child_str(rig.transport, "state"));
    EXPECT_EQ(state->label, "Replay · 1x speed");
    EXPECT_EQ(state->description, "Action replay · live match frozen");
    EXPECT_EQ(progress->label, "Recorded ticks: 0 / 0");
    // With a total of 0 there is no fraction to report, so value and range are both left out.
    EXPECT_FALSE(progress->numeric_value);
    EXPECT_FALSE(progress->numeric_range);

    ActionReplayStatus preparing = playing();
    preparing.preparing = true;
    rig.frame(preparing);
    progress = rig.node(ui::Id::child_str(rig.transport, "progress"));
    EXPECT_EQ(progress->label, "Preparing the recorded action…");
    EXPECT_EQ(progress->description, "Preparing the recorded action. Return or Escape cancels immediately.");
    // The status still carries 30 of 120 ticks, but while preparing they are not reported as
    // progress.
    EXPECT_FALSE(progress->numeric_value);
}

TEST(ReplayTransportBar, ControlsAndTheirRequests) {
    BarRig rig;
    ActionReplayStatus s = playing();
    rig.frame(s);
    const ui::AccessNode* pause = rig.node(rig.control(0));
    ASSERT_NE(pause, nullptr);
    EXPECT_EQ(pause->role, ui::Role::Button);
    EXPECT_EQ(pause->label, "Pause replay");
    EXPECT_EQ(pause->description,
              "Change replay playback. The live match remains frozen. Hold Space to fast-forward.");
    EXPECT_EQ(rig.node(rig.control(4))->label, "Return to live match (Escape)");

    struct Case {
        bool paused, quarter;
        std::uint64_t control;
        Request expected;
    };
    // For codes 3 and 4 the flag is the state wanted, the opposite of the present one: a running
    // replay sends 3 with true, a paused one 3 with false. Codes 5 and 2 send false, and saving is
    // a kind of its own with code 0.
    const Case cases[] = {
        {false, false, 0, {Request::Kind::Command, 3, true}},
        {true, false, 0, {Request::Kind::Command, 3, false}},
        {false, false, 1, {Request::Kind::Command, 4, true}},
        {false, true, 1, {Request::Kind::Command, 4, false}},
        {false, false, 2, {Request::Kind::Command, 5, false}},
        {false, false, 3, {Request::Kind::Save, 0, false}},
        {false, false, 4, {Request::Kind::Command, 2, false}},
    };
    for (const Case& c : cases) {
        s.paused = c.paused;
        s.quarter_speed = c.quarter;
        rig.frame(s);
        rig.click(s, {c.control});
        EXPECT_EQ(rig.request, c.expected) << c.control;
    }
    // Of two clicks in one pass the first row in table order stands,
    // unless the later one is Return.
    s = playing();
    // The clicks are listed against table order, so the result shows that the row decides and not
    // the order of the events.
    rig.click(s, {2, 0});
    EXPECT_EQ(rig.request, (Request{Request::Kind::Command, 3, true}));
    rig.click(s, {3, 1});
    EXPECT_EQ(rig.request, (Request{Request::Kind::Command, 4, true}));
    // Table order alone would let Save, row 3, stand before Return, row 4. Return overrides it.
    rig.click(s, {4, 3});
    EXPECT_EQ(rig.request, (Request{Request::Kind::Command, 2, false}));
}

TEST(ReplayTransportBar, WhilePreparingOnlySaveAndReturnWork) {
    BarRig rig;
    ActionReplayStatus s = playing();
    s.preparing = true;
    rig.frame(s);
    EXPECT_TRUE(rig.node(rig.control(0))->disabled);
    EXPECT_FALSE(rig.node(rig.control(3))->disabled);
    // These clicks go straight to the control's id, so the disabled state must also stop the
    // request and not merely be announced.
    for (const std::uint64_t i : {0u, 1u, 2u}) {
        rig.click(s, {i});
        EXPECT_EQ(rig.request, Request{}) << i;
    }
    rig.click(s, {3});
    EXPECT_EQ(rig.request, (Request{Request::Kind::Save, 0, false}));
}

TEST(ReplayTransportBar, ReturnTakesTheFreeFocusAndEnterLeaves) {
    BarRig rig;
    const ActionReplayStatus s = playing();
    rig.frame(s);
    rig.frame(s);
    // Nothing else on the page asked for the focus. The Enter sent next names no control and
    // reaches Return through this focus, giving the same request as a click on control 4.
    EXPECT_EQ(rig.ctx.focused(), rig.control(4));
    rig.frame(s, {}, {ui::Event::key(ui::Key::Enter, true)});
    EXPECT_EQ(rig.request, (Request{Request::Kind::Command, 2, false}));
}

}  // namespace
}  // namespace kx::client::action_replay
