// The drop-down choice and the pop-up it opens, through whole frames with the
// default style: a 200 × 22 field, rows 22 high and 4 apart.
#include "kx/ui/widgets/choice_dropdown.hpp"

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "kx/ui/accessibility.hpp"
#include "kx/ui/containers/popup.hpp"
#include "kx/ui/context/memory.hpp"
#include "kx/ui/style.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widgets/button.hpp"

#include "frame_harness.hpp"

namespace kx::ui {
namespace {

using testing::FrameHarness;
using testing::shapes_of;

// Draws one drop-down per frame on a page and keeps what the tests look at afterwards. A frame may
// run the callback in more than one pass, so r and row_ids describe the last pass, while changed
// gathers over the passes.
struct DropdownFixture {
    FrameHarness h;
    int current = 2;
    int rows = 5;
    Rect page{{0, 0}, {640, 480}};
    // When empty, the field takes its default width of 200.
    std::optional<float> width;
    DropdownResponse r;
    bool changed = false;  // in any pass of the last frame
    std::vector<Id> row_ids;
    // Runs after the drop-down in each pass, so it sees the input events the drop-down left behind
    // and can place widgets beneath the list.
    std::function<void(Ui&)> after;

    FrameOutput frame(std::vector<Event> events = {}) {
        changed = false;
        return h.run(std::move(events), [&](const Context& ctx, int) {
            UiOptions o;
            o.max_rect = page;
            Ui ui = Ui::create(ctx, Id::make("page"), o);
            // Cleared per pass; otherwise a second pass would append the same rows again and the
            // indexes would no longer match the row numbers. It stays empty while the list is
            // closed.
            row_ids.clear();
            r = choice_dropdown(
                ui, Id::make("choice"), WidgetText("r" + std::to_string(current)),
                [&](Ui& list) {
                    for (int i = 0; i < rows; ++i) {
                        const Response row =
                            choice_dropdown_row(list, current == i, WidgetText("r" + std::to_string(i)));
                        row_ids.push_back(row.id);
                        // The row only reports the click; storing the choice is up to the caller.
                        // Clicking the selected row leaves current as it is.
                        if (row.clicked && current != i) current = i;
                    }
                },
                width);
            // A later pass overwrites r, so a change reported in an earlier pass would be lost
            // without this.
            changed = changed || r.field.changed;
            if (after) after(ui);
        });
    }
    Id field() { return r.field.id; }
    // The first frame lays the field out, the second clicks it. The point (10, 10) hits the field
    // only when the page starts at or near the origin, so tests with other pages call Popup::open
    // instead.
    void open() {
        frame();
        frame({testing::press({10, 10}), testing::release({10, 10})});
    }
    std::optional<Id> focus() const { return h.ctx.focused(); }
    // Finds the list's frame by its fill colour and returns the first match, or an empty Rect when
    // nothing with that fill was drawn.
    Rect list_rect(const FrameOutput& out) const {
        for (const auto* rect : shapes_of<Shape::Rect>(out)) {
            if (rect->fill == Style().popup_fill) return rect->rect;
        }
        return {};
    }
};

TEST(Popup, CloseAllWithNothingOpenChangesNothing) {
    FrameHarness h;
    h.ctx.set_focus(Id::make("somewhere"));
    const FrameOutput out = h.run({}, [&](const Context& ctx, int) { Popup::close_all(ctx); });
    // A needless close must not ask for a second pass, nor for an immediate repaint, which a zero
    // delay would mean; a caller closing on each frame would otherwise never come to rest.
    EXPECT_EQ(h.passes_last_frame, 1);
    EXPECT_FALSE(Popup::is_any_open(h.ctx));
    EXPECT_NE(out.viewport_outputs.at(0).repaint_delay, Duration::zero());
}

TEST(ChoiceDropdown, OpensOnClickAndFocusesTheSelectedRow) {
    DropdownFixture f;
    // Turned on before the frames run, because the checks below read the accessibility update of
    // the opening frame.
    f.h.ctx.set_accessibility_active(true);
    f.frame();
    EXPECT_FALSE(f.r.list_drawn);
    const FrameOutput out = f.frame({testing::press({10, 10}), testing::release({10, 10})});
    EXPECT_TRUE(f.r.list_drawn);  // in the pass of the opening click; its release does not close it
    EXPECT_EQ(Popup::anchor(f.h.ctx), f.field());
    ASSERT_EQ(f.row_ids.size(), 5u);
    // Row 2 is the selected one, since current starts at 2.
    EXPECT_EQ(f.focus(), f.row_ids[2]);
    EXPECT_EQ(out.accessibility_update->find(f.field())->expanded, true);
    const AccessNode* row = out.accessibility_update->find(f.row_ids[2]);
    EXPECT_EQ(row->role, Role::ListOption);
    EXPECT_EQ(row->selected, true);
    // With no selected row, the first takes the focus.
    DropdownFixture g;
    // No row has the number 9, as the rows run from 0 to 4.
    g.current = 9;
    g.open();
    EXPECT_EQ(g.focus(), g.row_ids[0]);
}

TEST(ChoiceDropdown, KeyboardWalksTheRowsAndTheEndsHold) {
    DropdownFixture f;
    f.open();
    std::vector<Event> left;
    // Copies the events still queued once the drop-down has run, which tells the keys it consumed
    // from those it left.
    f.after = [&](Ui& ui) { ui.ctx().with_input([&](InputState& in) { left = in.events; }); };
    // From row 2 the focus moves to row 3. Both ArrowDown events are consumed although they make a
    // single step, and the ArrowUp stays in the queue.
    f.frame({Event::key(Key::ArrowDown, true), Event::key(Key::ArrowDown, true), Event::key(Key::ArrowUp, true)});
    EXPECT_EQ(f.focus(), f.row_ids[3]);  // one step: only the first key counts
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].get_if<Event::KeyEvent>()->key, Key::ArrowUp);
    f.frame({Event::key(Key::End, true)});
    EXPECT_EQ(f.focus(), f.row_ids[4]);
    f.frame({Event::key(Key::ArrowDown, true)});
    // Already on the last of five rows, the focus stays there instead of wrapping to the first.
    EXPECT_EQ(f.focus(), f.row_ids[4]);
    f.frame({Event::key(Key::Home, true)});
    EXPECT_EQ(f.focus(), f.row_ids[0]);
    f.frame({Event::key(Key::ArrowUp, true)});
    EXPECT_EQ(f.focus(), f.row_ids[0]);
    // The focus is on row 0 at this point, so Enter sets current to 0 and closes the list.
    f.frame({Event::key(Key::Enter, true)});  // the focused row chooses itself
    EXPECT_EQ(f.current, 0);
    EXPECT_FALSE(Popup::is_any_open(f.h.ctx));
}

TEST(ChoiceDropdown, ClickingTheSelectedRowClosesAndReportsChanged) {
    DropdownFixture f;
    f.h.ctx.set_accessibility_active(true);
    f.open();
    // The middle of row 2: the field's 22 plus an inset of 3 gives 25, each row with its gap takes
    // 26, and 11 is half a row, so 25 + 52 + 11 = 88.
    const float row2 = 25 + 2 * 26 + 11;
    const FrameOutput out = f.frame({testing::press({10, row2}), testing::release({10, row2})});
    EXPECT_FALSE(Popup::is_any_open(f.h.ctx));
    EXPECT_EQ(f.current, 2);
    // The field reports a change when the list closes, even though the value stayed 2; a caller
    // that needs a real change must compare values.
    EXPECT_TRUE(f.changed);
    // The focused row disappears with the list, so the focus goes back to the field.
    EXPECT_EQ(f.focus(), f.field());
    EXPECT_EQ(out.accessibility_update->find(f.field())->expanded, false);
    // Another row sets the value.
    f.open();
    const float row4 = 25 + 4 * 26 + 11;
    f.frame({testing::press({10, row4}), testing::release({10, row4})});
    EXPECT_EQ(f.current, 4);
}

TEST(ChoiceDropdown, EscapeIsConsumedAndAReleaseOutsideCloses) {
    DropdownFixture f;
    f.open();
    std::vector<Event> left;
    f.after = [&](Ui& ui) { ui.ctx().with_input([&](InputState& in) { left = in.events; }); };
    f.frame({Event::key(Key::Escape, true)});
    EXPECT_FALSE(Popup::is_any_open(f.h.ctx));
    // The Escape key was taken by the list, so code that runs later in the frame, such as a page
    // that also reacts to Escape, does not see it.
    EXPECT_TRUE(left.empty());
    // Closing without a choice reports a change as well.
    EXPECT_TRUE(f.changed);

    f.after = nullptr;
    f.open();
    const float row1 = 25 + 26 + 11;
    // The press alone must not close the list; it is the release that decides. Row 1 is at 25 + 26
    // + 11 = 62.
    f.frame({testing::press({10, row1})});
    EXPECT_TRUE(Popup::is_any_open(f.h.ctx));
    f.frame({testing::release({500, 400})});
    EXPECT_FALSE(Popup::is_any_open(f.h.ctx));
    // The press was on row 1 but the release was not, so no row was clicked and the value stays.
    EXPECT_EQ(f.current, 2);
}

TEST(ChoiceDropdown, TheClosingClickReachesNothingBeneathInEitherPass) {
    DropdownFixture f;
    bool beneath_clicked = false;
    f.after = [&](Ui& ui) {
        // Covers the point (500, 400) on the page itself, well clear of the list, which ends at x
        // 200.
        const Response r = ui.interact({{450, 380}, {550, 420}}, Id::make("beneath"), Sense::clickable());
        // Gathered over the passes, because a click seen in one pass would be hidden by the next.
        beneath_clicked = beneath_clicked || r.clicked;
    };
    f.open();
    ASSERT_TRUE(Popup::is_any_open(f.h.ctx));
    f.frame({testing::move_to({500, 400}), testing::press({500, 400}), testing::release({500, 400})});
    EXPECT_FALSE(Popup::is_any_open(f.h.ctx));
    // Closing makes the frame run again. The list is gone in that second pass, so the click that
    // closed it must be kept from the widget there too.
    EXPECT_EQ(f.h.passes_last_frame, 2);
    EXPECT_FALSE(beneath_clicked);
    // Once closed, the same click reaches it.
    f.frame({testing::press({500, 400}), testing::release({500, 400})});
    // The flag was still false before this frame, so it is this click that sets it; that also
    // proves the widget was placed where the click lands.
    EXPECT_TRUE(beneath_clicked);
}

TEST(ChoiceDropdown, ListHeightDirectionAndRightEdge) {
    struct Case {
        Rect page;
        Rect list;
    };
    // The field is 22 high at the top of the page, and the space below it runs to y 480. The
    // expected heights follow that space less 4, held between 80 and 280: 150 gives 146, 80 gives
    // 80 and 458 gives 280. Under 80 the list goes above the field, as in the first case, where it
    // ends at 379. Five rows need far less than 280, so the height does not follow the row count.
    for (const Case& c : std::vector<Case>{
             {{{0, 379}, {640, 480}}, {{0, 299}, {200, 379}}},  // 79 below: upward, 80 high
             {{{0, 378}, {640, 480}}, {{0, 400}, {200, 480}}},  // 80 below: downward, 80 high
             {{{0, 0}, {640, 480}}, {{0, 22}, {200, 302}}},     // 458 below: 280 high
             {{{0, 308}, {640, 480}}, {{0, 330}, {200, 476}}},  // 150 below: 146 high
             {{{0, 20}, {640, 480}}, {{0, 42}, {200, 322}}},
         }) {
        DropdownFixture f;
        f.page = c.page;
        f.frame();
        // Opened directly, as the field lies at a different place in each case. The frame before
        // this is needed to learn the field's id.
        Popup::open(f.h.ctx, f.field());
        const FrameOutput out = f.frame();
        EXPECT_EQ(f.list_rect(out), c.list) << c.page.min.y;
    }
    DropdownFixture f;
    f.page = {{550, 0}, {700, 480}};
    f.width = 120.0f;
    f.frame();
    Popup::open(f.h.ctx, f.field());
    const FrameOutput out = f.frame();
    EXPECT_EQ(f.r.field.rect, (Rect{{550, 0}, {670, 22}}));
    // The field ends at x 670. The list keeps its width of 120 but shifts left to end at 640,
    // rather than lining up with the field at 550.
    EXPECT_EQ(f.list_rect(out), (Rect{{520, 22}, {640, 302}}));
    // An empty list still shows its frame.
    DropdownFixture e;
    e.rows = 0;
    e.open();
    EXPECT_TRUE(e.r.list_drawn);
}

TEST(ChoiceDropdown, OneAnchorAtMost) {
    FrameHarness h;
    // Turning this off drops the first drop-down from the page while its list is open.
    bool draw_a = true;
    DropdownResponse a, b;
    auto frame = [&](std::vector<Event> events) {
        h.run(std::move(events), [&](const Context& ctx, int) {
            UiOptions o;
            o.max_rect = Rect{{0, 0}, {640, 480}};
            Ui ui = Ui::create(ctx, Id::make("page"), o);
            if (draw_a) a = choice_dropdown(ui, Id::make("a"), WidgetText("a"), [](Ui&) {});
            // Puts the second field at x 300, clear of the first, which is 200 wide; the click at
            // (310, 10) below lands in it.
            ui.set_cursor({300, 0});
            b = choice_dropdown(ui, Id::make("b"), WidgetText("b"), [](Ui&) {});
        });
    };
    frame({});
    frame({testing::press({10, 10}), testing::release({10, 10})});
    EXPECT_EQ(Popup::anchor(h.ctx), a.field.id);
    draw_a = false;  // its page is gone without closing
    frame({});
    frame({});
    // The anchor outlives the widget that set it: nothing closes the popup when its owner is no
    // longer drawn.
    EXPECT_TRUE(Popup::is_any_open(h.ctx));
    frame({testing::press({310, 10}), testing::release({310, 10})});
    // Opening the second list replaces the stale anchor, so a leftover one cannot block other
    // drop-downs.
    EXPECT_EQ(Popup::anchor(h.ctx), b.field.id);
}

TEST(ChoiceDropdown, InsideAModalDialog) {
    FrameHarness h;
    int current = 0;
    Response behind, inside;
    const LayerId dialog = LayerId::floating(Id::make("dialog"));
    DropdownResponse d;
    auto frame = [&](std::vector<Event> events) {
        h.run(std::move(events), [&](const Context& ctx, int) {
            UiOptions o;
            o.max_rect = Rect{{0, 0}, {640, 480}};
            Ui page = Ui::create(ctx, Id::make("page"), o);
            behind = Button(WidgetText("behind")).ui(page);
            // Set in each pass before the drop-down is drawn, so that an open list can take over
            // from the dialog as the modal layer.
            ctx.set_modal_layer(dialog);
            UiOptions od;
            od.max_rect = Rect{{100, 100}, {500, 400}};
            od.layer = dialog;
            Ui box = Ui::create(ctx, Id::make("dialog"), od);
            d = choice_dropdown(box, Id::make("pick"), WidgetText("x"), [&](Ui& list) {
                for (int i = 0; i < 3; ++i) {
                    if (choice_dropdown_row(list, current == i, WidgetText("r" + std::to_string(i))).clicked)
                        current = i;
                }
            });
            inside = Button(WidgetText("inside")).ui(box);
        });
    };
    frame({});
    // The dialog starts at (100, 100), so its field covers y 100 to 122.
    frame({testing::press({110, 110}), testing::release({110, 110})});
    ASSERT_EQ(Popup::anchor(h.ctx), d.field.id);
    EXPECT_FALSE(inside.interactive);  // the list is modal over the dialog
    // The middle of row 1: the field ends at 122, then 3 of inset, one row with its gap and half a
    // row, which makes 162.
    const float row1 = 122 + 3 + 26 + 11;
    frame({testing::press({110, row1}), testing::release({110, row1})});
    EXPECT_EQ(current, 1);
    EXPECT_FALSE(Popup::is_any_open(h.ctx));
    // An extra frame without input, so that the responses checked next come from drawing with the
    // list closed.
    frame({});
    EXPECT_TRUE(inside.interactive);
    EXPECT_FALSE(behind.interactive);
    std::optional<LayerId> modal;
    h.ctx.with_memory([&](Memory& m) { modal = m.modal_layer; });
    // Closing the list has to give the modal layer back to the dialog. Were it cleared, the page
    // behind would take clicks; were it left on the list, the dialog would stay dead.
    EXPECT_EQ(modal, dialog);
}

TEST(ChoiceDropdown, ComboSelectString) {
    FrameHarness h;
    std::string current = "b";
    Response picked;
    std::optional<Id> field;
    auto frame = [&](std::vector<Event> events) {
        h.run(std::move(events), [&](const Context& ctx, int) {
            UiOptions o;
            o.max_rect = Rect{{0, 0}, {640, 480}};
            Ui ui = Ui::create(ctx, Id::make("page"), o);
            const DropdownResponse r = choice_dropdown(ui, Id::make("s"), WidgetText(current), [&](Ui& list) {
                for (const char* c : {"a", "b"}) {
                    // Takes current by reference and writes the chosen value into it, unlike
                    // choice_dropdown_row, where the caller does the storing.
                    Response row = combo_select_string(list, current, c, WidgetText(c));
                    // Keeps just the response that reports a change; the other row, or a further
                    // pass, would otherwise overwrite it.
                    if (row.changed) picked = row;
                }
            });
            field = r.field.id;
        });
    };
    frame({});
    Popup::open(h.ctx, *field);
    frame({});
    // The middle of the first row, 25 + 11 = 36, which is "a" while "b" is selected.
    frame({testing::press({10, 36}), testing::release({10, 36})});
    EXPECT_EQ(current, "a");
    EXPECT_TRUE(picked.changed);
}

}  // namespace
}  // namespace kx::ui
