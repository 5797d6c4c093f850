// The menu kit through whole headless frames: the focus rules every widget
// shares, the switch, stepper and tab-bar rows, scroll panels, the modal
// card and drop-down lists. Sizes follow from u = 10 and the fixed-metric
// fonts (0.6 × size per character, 1 × size high).
#include "kx/client/menu_kit/menu_scroll.hpp"
#include "kx/client/menu_kit/menu_value_rows.hpp"

#include <gtest/gtest.h>

#include "kx/client/menu_kit/menu_dialog_widgets.hpp"
#include "kx/client/menu_kit/menu_rows.hpp"
#include "kx/client/menu_kit/menu_state.hpp"
#include "kx/client/menu_kit/option_row.hpp"
#include "kx/ui/accessibility.hpp"
#include "kx/ui/context/typed_values.hpp"
#include "kx/ui/frame_output.hpp"

#include "menu_rig.hpp"

namespace kx::client::menu {
namespace {

using testing::click_at;
using testing::MenuRig;
using ui::testing::move_to;
using ui::testing::press;
using ui::testing::release;

constexpr std::uint8_t kMove = static_cast<std::uint8_t>(Cue::Move);
constexpr std::uint8_t kRefuse = static_cast<std::uint8_t>(Cue::Refuse);

const ui::Id kA = ui::Id::from_text("a");
const ui::Id kB = ui::Id::from_text("b");
const ui::Rect kRectA{{0, 0}, {100, 30}};
const ui::Rect kRectB{{0, 50}, {100, 80}};

ui::Event wheel(float dy) {
    ui::Event::MouseWheel w;
    w.delta = {0.0f, dy};
    return ui::Event{w};
}

TEST(MenuFocusRules, InertBelowTheActiveLayerAndPointerFocusNeedsMotion) {
    MenuRig rig;
    MenuInteraction in;
    // A card above the page last frame: the page's items are inert.
    rig.focus.modal_next = 1;
    rig.run([&](MenuFrame& f) { in = menu_interact_focus(f, kA, kRectA, kFocusButton, true); }, click_at({50, 15}));
    EXPECT_FALSE(in.focused || in.hovered || in.activated);
    EXPECT_FALSE(rig.focus.current);

    // Motion over A takes the focus there, with the move cue where the
    // frame follows the menu's navigation (which holds the focus request).
    MenuFocusState navigation;
    rig.run([&](MenuFrame& f) {
        f.focus.follow(navigation, navigation.focus);
        f.focus.pointer_moved = true;
        in = menu_interact_focus(f, kA, kRectA, kFocusButton, true);
    }, {move_to({50, 15})});
    EXPECT_TRUE(in.focused && in.focus_arrived);
    EXPECT_EQ(navigation.focus_changed, kA);
    EXPECT_EQ(rig.cues, std::vector<std::uint8_t>{kMove});
    // Without the focus step's request (a bare rig) a click focuses quietly.
    MenuRig quiet;
    quiet.run([&](MenuFrame& f) { in = menu_interact_focus(f, kA, kRectA, kFocusButton, true); }, click_at({50, 15}));
    EXPECT_TRUE(in.focused && quiet.cues.empty());
    // The keys move the focus to B; the pointer resting on A does not take it back.
    rig.focus.current = kB;
    rig.run([&](MenuFrame& f) {
        in = menu_interact_focus(f, kA, kRectA, kFocusButton, true);
        (void)menu_interact_focus(f, kB, kRectB, kFocusButton, true);
    });
    EXPECT_TRUE(in.hovered);
    EXPECT_FALSE(in.focused);
    EXPECT_EQ(rig.focus.current, kB);
}

TEST(MenuFocusRules, ActivationStepsAndTheRefusal) {
    struct Case {
        std::uint8_t kind;
        bool enabled;
        bool activate;
        std::int8_t direction;
        bool activated;
        std::int32_t step;
        std::vector<std::uint8_t> cues;
    };
    const std::vector<Case> cases{
        {kFocusButton, true, true, 0, true, 0, {}},
        {kFocusTextField, true, true, 0, false, 0, {}},  // activate leaves a text field alone
        {kFocusButton, true, false, 1, false, 0, {}},    // steps are only for steppers
        {kFocusStepper, true, false, -1, false, -1, {}},
        {kFocusStepper, false, false, 1, false, 0, {}},
        {kFocusButton, false, true, 0, false, 0, {kRefuse}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << int(c.kind) << c.enabled << c.activate << int(c.direction));
        MenuRig rig;
        rig.focus.current = kA;
        rig.focus.previous = kA;
        rig.activate = c.activate;
        rig.direction = c.direction;
        MenuInteraction in;
        rig.run([&](MenuFrame& f) {
            f.focus.previous = kA;
            in = menu_interact_focus(f, kA, kRectA, c.kind, c.enabled);
        });
        EXPECT_EQ(in.activated, c.activated);
        EXPECT_EQ(in.step, c.step);
        EXPECT_EQ(rig.cues, c.cues);
    }
    // A click activates and reports where it landed.
    MenuRig rig;
    MenuInteraction in;
    rig.run([&](MenuFrame& f) { in = menu_interact_focus(f, kA, kRectA, kFocusButton, true); }, click_at({25, 15}));
    EXPECT_TRUE(in.activated && in.pointer == 1);
    EXPECT_FLOAT_EQ(in.pointer_x, 0.25f);
    EXPECT_FLOAT_EQ(in.pointer_y, 0.5f);
}

TEST(MenuFocusRules, AnimatedValuesStartAtTheirTargetAndJumpWithReducedMotion) {
    MenuAnimations a;
    a.frame_time = 0.1f;
    EXPECT_EQ(animate_menu_value(a, kA, 1.0f, 2.0f), 1.0f);  // first seen: at the target
    EXPECT_FLOAT_EQ(animate_menu_value(a, kA, 0.0f, 2.0f), 0.8f);
    EXPECT_FLOAT_EQ(animate_menu_value(a, kA, 0.7f, 2.0f), 0.7f);  // within one step: lands exactly
    a.reduced_motion = true;
    EXPECT_EQ(animate_menu_value(a, kA, 0.0f, 2.0f), 0.0f);
}

TEST(MenuRowsKit, ADisabledSwitchRowHighlightsButNeverChanges) {
    MenuRig rig;
    bool value = false;
    bool clicked = true;
    const ui::Rect row{{0, 100}, {400, 127}};
    rig.run([&](MenuFrame& f) { clicked = menu_checkbox_row(f, kA, row, "Rumble", value, false); },
            click_at({200, 110}));
    EXPECT_FALSE(clicked);
    EXPECT_FALSE(value);
    EXPECT_EQ(rig.focus.current, kA);  // still takes the focus
    rig.activate = true;
    rig.run([&](MenuFrame& f) { clicked = menu_checkbox_row(f, kA, row, "Rumble", value, false); });
    EXPECT_FALSE(clicked || value);
    EXPECT_EQ(rig.cues, std::vector<std::uint8_t>{kRefuse});
}

TEST(MenuRowsKit, TheStepperBoxIsFixedAndItsPointerZones) {
    ui::Context ctx;
    const ui::Rect rect{{0, 0}, {400, 27}};
    // "1" at 1.25u is 7.5 wide: the box keeps 3.1u, so the arrows stay put.
    const StepperLayout narrow = menu_stepper_layout(ctx, "1", 10, rect);
    const StepperLayout wider = menu_stepper_layout(ctx, "22", 10, rect);
    EXPECT_EQ(narrow.value, (ui::Rect{{349, 0}, {380, 27}}));
    EXPECT_EQ(narrow.left, (ui::Pos2{337, 13.5f}));
    EXPECT_EQ(narrow.right, (ui::Pos2{392, 13.5f}));
    EXPECT_EQ(wider.left, narrow.left);
    const StepperLayout long_text = menu_stepper_layout(ctx, "22222222", 10, rect);
    EXPECT_EQ(long_text.value, (ui::Rect{{320, 0}, {380, 27}}));

    // The focused row is drawn 2 % larger: [−4, 404], its inner rectangle
    // [5, 395], so the left arrow's centre is at x = 395 − 20 − 31 − 12 = 332.
    const ui::Rect row{{0, 100}, {400, 127}};
    struct Case {
        std::vector<ui::Event> events;
        bool activate;
        std::int32_t step;
    };
    const std::vector<Case> cases{
        {click_at({343.5f, 110}), false, -1},  // 11.5 right of the left arrow
        {click_at({320.5f, 110}), false, -1},
        {click_at({345.0f, 110}), false, 1},   // 13 away: the right half of the row
        {click_at({50.0f, 110}), false, 1},
        {{}, true, 1},                         // a keyboard activation steps up
    };
    for (const Case& c : cases) {
        MenuRig rig;
        rig.focus.current = kA;
        rig.activate = c.activate;
        std::int32_t step = 0;
        rig.run([&](MenuFrame& f) { step = menu_labelled_value_row(f, kA, row, "Volume", "5", true); }, c.events);
        EXPECT_EQ(step, c.step);
        EXPECT_NE(std::find(rig.cues.begin(), rig.cues.end(), static_cast<std::uint8_t>(Cue::Step)), rig.cues.end());
    }
}

TEST(MenuRowsKit, TabBarWrapsBothInputsAndIgnoresThemUnderAModal) {
    const std::array<std::string_view, 3> labels{"Audio", "Video", "Controls"};
    struct Case {
        std::size_t from;
        bool previous;
        bool next;
        std::size_t to;
    };
    const std::vector<Case> cases{{0, true, false, 2}, {0, true, true, 1}, {2, false, true, 0}, {1, false, false, 1}};
    for (const Case& c : cases) {
        MenuRig rig;
        std::size_t selected = c.from;
        bool changed = false;
        rig.run([&](MenuFrame& f) {
            f.focus.previous_tab = c.previous;
            f.focus.next_tab = c.next;
            changed = menu_tab_bar(f, kA, labels, selected, 320, 10);
        });
        EXPECT_EQ(selected, c.to);
        EXPECT_EQ(changed, c.from != c.to);
        EXPECT_EQ(rig.cues.size(), changed ? 1u : 0u);
    }
    MenuRig modal;
    modal.focus.modal_next = 1;
    std::size_t selected = 0;
    modal.run([&](MenuFrame& f) {
        f.focus.next_tab = true;
        EXPECT_FALSE(menu_tab_bar(f, kA, labels, selected, 320, 10));
    });
    EXPECT_EQ(selected, 0u);

    // A click on the third segment picks it. Segments start 2.8u inside the
    // bar: widths 5 × 6.9 + 22 = 56.5, 56.5 and 8 × 6.9 + 22 = 77.2.
    MenuRig rig;
    const float bar_left = 320 - (56.5f + 56.5f + 77.2f + 56) / 2;
    const float third = bar_left + 28 + 56.5f + 56.5f + 30;
    rig.run([&](MenuFrame& f) { (void)menu_tab_bar(f, kA, labels, selected, 320, 10); }, click_at({third, 20}));
    EXPECT_EQ(selected, 2u);
}

TEST(MenuRowsKit, ImportedRowRefusesAndExplainsItself) {
    MenuRig rig;
    rig.focus.current = kA;
    rig.activate = true;
    rig.run([&](MenuFrame& f) { menu_imported_value_row(f, kA, {{0, 0}, {300, 27}}, "Fuse", "9 s"); });
    ASSERT_TRUE(rig.notice);
    EXPECT_EQ(rig.notice->title, "Kept as imported");
    EXPECT_EQ(rig.notice->detail, "This value is outside what the editor can set");
    EXPECT_EQ(rig.cues, std::vector<std::uint8_t>{kRefuse});
}

TEST(MenuRowsKit, ColumnHelpAndTheFirstRow) {
    MenuRig rig;
    MenuColumn column;
    column.right = 300;
    column.y = 40;
    column.register_first = true;
    column.focus_first = true;
    rig.run([&](MenuFrame& f) {
        const ui::Rect r1 = column.next_row(f.u);
        menu_row_help(column, f, kA, r1, "first");
        const ui::Rect r2 = column.next_row(f.u);
        menu_row_help(column, f, kB, r2, "second");
        EXPECT_FLOAT_EQ(r2.min.y, 70.2f);
    });
    EXPECT_EQ(rig.focus.current, kA);
    EXPECT_EQ(rig.focus.first_focus.at(0), kA);
    EXPECT_EQ(column.help, "first");
    EXPECT_FALSE(column.register_first || column.focus_first);
}

// One frame of a panel: offset, then the content, then the bar.
float panel(MenuFrame& f, MenuScroll& s, ui::Rect viewport, float content) {
    const float offset = menu_scroll_offset(s, f, viewport);
    menu_scroll_bar(s, f.ui.painter(), viewport, f.u, content);
    return offset;
}

TEST(MenuScrollKit, OnePointTallerShowsNoBarButStillScrolls) {
    MenuRig rig;
    MenuScroll s;
    const ui::Rect viewport{{0, 0}, {300, 200}};
    rig.run([&](MenuFrame& f) { panel(f, s, viewport, 201); });
    EXPECT_EQ(s.bar_shown, 0u);
    float offset = 0;
    rig.run([&](MenuFrame& f) { offset = panel(f, s, viewport, 201); }, {move_to({100, 100}), wheel(-30)});
    EXPECT_EQ(offset, 1.0f);
    EXPECT_EQ(s.bar_shown, 0u);
}

TEST(MenuScrollKit, ATrackPressCentresTheThumbOnThePointer) {
    MenuRig rig;
    MenuScroll s;
    const ui::Rect viewport{{0, 0}, {300, 200}};
    rig.run([&](MenuFrame& f) { panel(f, s, viewport, 800); });
    ASSERT_EQ(s.bar_shown, 1u);
    EXPECT_EQ(s.track, (ui::Rect{{302.5f, 0}, {305.5f, 200}}));
    EXPECT_EQ(s.thumb_height, 50.0f);  // 200 × 200 / 800
    // Pressed 150 down the track, below the thumb: its middle follows.
    float offset = 0;
    std::uint64_t frame_nr = 0;
    const ui::FrameOutput out = rig.run(
        [&](MenuFrame& f) {
            frame_nr = f.ui.ctx().cumulative_frame_nr();
            offset = panel(f, s, viewport, 800);
        },
        {move_to({304, 150}), press({304, 150})});
    EXPECT_FLOAT_EQ(offset, 500.0f);  // 600 × (150 − 25) / 150
    EXPECT_EQ(s.dragging, 1u);
    EXPECT_EQ(s.grab_offset, 25.0f);
    (void)out;
    std::optional<std::uint64_t> held;
    rig.h.ctx.with_typed_values(
        [&](ui::TypedValues& v) { held = v.get_value<std::uint64_t>(ui::Id::from_text(kScrollHeldKey)); });
    EXPECT_EQ(held, frame_nr);
    // Let go: the drag ends.
    rig.run([&](MenuFrame& f) { panel(f, s, viewport, 800); }, {release({304, 150})});
    EXPECT_EQ(s.dragging, 0u);
}

TEST(MenuScrollKit, TheInnerPanelTakesTheWheel) {
    MenuRig rig;
    MenuScroll outer, inner;
    const ui::Rect outer_view{{0, 0}, {400, 400}};
    const ui::Rect inner_view{{50, 50}, {350, 200}};
    const auto frame = [&](MenuFrame& f) {
        menu_scroll_offset(outer, f, outer_view);
        menu_scroll_offset(inner, f, inner_view);
        menu_scroll_bar(inner, f.ui.painter(), inner_view, f.u, 500);
        menu_scroll_bar(outer, f.ui.painter(), outer_view, f.u, 1000);
    };
    rig.run(frame);
    rig.run(frame, {move_to({100, 100}), wheel(-40)});
    EXPECT_EQ(inner.offset, 40.0f);
    EXPECT_EQ(outer.offset, 0.0f);
    // Outside the inner panel the outer one scrolls.
    rig.run(frame, {move_to({100, 300}), wheel(-40)});
    EXPECT_EQ(outer.offset, 40.0f);
    EXPECT_EQ(inner.offset, 40.0f);
}

// Rows drawn in a panel's scrolled region are read by what the panel shows
// of them: one half under the panel's foot gives only its part in view, and
// one scrolled wholly below it is not showing (it would read as lying over
// the text under the panel).
TEST(MenuScrollKit, AScrolledRegionReportsWhatItsViewShows) {
    MenuRig rig;
    rig.h.ctx.set_accessibility_active(true);
    const ui::Rect viewport{{0, 100}, {300, 200}};
    const ui::FrameOutput out = rig.run([&](MenuFrame& f) {
        ui::Ui inner = menu_scrolled_ui(f.ui, ui::Id::from_text("rows"), viewport, 40.0f);
        MenuFrame rows{inner, f.focus, f.animations, f.cues, f.notice, f.u, f.device, f.time, {}, {}, false, {}};
        for (const auto& [name, top] : {std::pair{"in view", 120.0f}, {"half under", 185.0f}, {"below", 230.0f}})
            (void)menu_option_row(rows, ui::Id::from_text(name), {{0, top}, {200, top + 30}}, name, 0, true);
        menu_option_row(f, ui::Id::from_text("under the panel"), {{0, 205}, {200, 235}}, "under the panel", 0, true);
    });
    ASSERT_TRUE(out.accessibility_update);
    const auto node = [&](std::string_view name) -> const ui::AccessNode* {
        for (const auto& [id, n] : out.accessibility_update->nodes)
            if (n.label == std::optional<std::string>(name)) return &n;
        return nullptr;
    };
    struct Case {
        std::string_view name;
        float top, bottom;
        bool offscreen;
    };
    for (const Case c : {Case{"in view", 120, 150, false}, Case{"half under", 185, 200, false},
                         Case{"below", 230, 260, true}, Case{"under the panel", 205, 235, false}}) {
        const ui::AccessNode* n = node(c.name);
        ASSERT_TRUE(n && n->bounds) << c.name;
        EXPECT_EQ(n->offscreen, c.offscreen) << c.name;
        if (c.offscreen) continue;
        EXPECT_DOUBLE_EQ(n->bounds->top, c.top) << c.name;
        EXPECT_DOUBLE_EQ(n->bounds->bottom, c.bottom) << c.name;
    }
}

std::vector<const MenuFocusEntry*> entries_of(const MenuFocus& focus) {
    std::vector<const MenuFocusEntry*> v;
    for (const auto& e : focus.list) v.push_back(&e);
    return v;
}

TEST(MenuModalKit, ButtonsSitCentredAndCappedThreeUnitsAboveTheCardBottom) {
    MenuRig rig;
    rig.animations.reduced_motion = true;  // the card at its final size
    const std::array<ModalButton, 2> buttons{{{"Reset", 0}, {"Keep", 2}}};
    rig.run([&](MenuFrame& f) { menu_modal_card(f, kA, "Reset audio?", "All levels go back.", buttons, 1); });
    // A 34u × 15u card (u = 10) on the page's centre; two buttons of at most
    // 11u with a 0.8u gap, their tops 3u above the card's bottom, 2.8u high.
    const ui::Pos2 c = ui::testing::kScreen.center();
    const float top = c.y + 75.0f - 30.0f;
    std::vector<ui::Rect> rects;
    for (const auto& e : rig.focus.list) rects.push_back(e.rect);
    ASSERT_EQ(rects.size(), 2u);
    EXPECT_EQ(rects[0], (ui::Rect{{c.x - 114.0f, top}, {c.x - 4.0f, top + 28.0f}}));
    EXPECT_EQ(rects[1], (ui::Rect{{c.x + 4.0f, top}, {c.x + 114.0f, top + 28.0f}}));
}

TEST(MenuModalKit, BackReturnsTheDefault) {
    MenuRig rig;
    const std::array<ModalButton, 2> buttons{{{"Reset", 0}, {"Keep", 2}}};
    ModalDecision d;
    rig.run([&](MenuFrame& f) {
        f.focus.back = true;
        d = menu_modal_card(f, kA, "Reset audio?", "All levels go back.", buttons, 1);
    });
    EXPECT_TRUE(d.decided);
    EXPECT_EQ(d.index, 1u);
    EXPECT_NE(std::find(rig.cues.begin(), rig.cues.end(), static_cast<std::uint8_t>(Cue::Back)), rig.cues.end());
}


TEST(MenuDropdownKit, OpensAboveNearTheBottomAndAnEmptyListStillOpens) {
    MenuRig rig;
    MenuScroll s;
    const std::vector<MenuListEntry> three{{"One", true, false}, {"Two", true, true}, {"Three", false, false}};
    const ui::Rect low{{100, 440}, {300, 460}};
    ListOutcome o;
    rig.run([&](MenuFrame& f) { o = menu_dropdown_list(f, kA, low, three, s, std::nullopt); });
    EXPECT_EQ(o.kind, ListOutcome::Kind::Open);
    // 66 high (3 × 20 + 6), only 10 below: it opens above, from 372.
    const auto rows = entries_of(rig.focus);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0]->rect, (ui::Rect{{103, 375}, {289, 393.5f}}));
    EXPECT_EQ(rows[0]->order, 1u);  // above the page's layer
    EXPECT_EQ(rig.focus.current, ui::Id::with_number_text_number(kA, "entry", 1));  // the marked one
    EXPECT_EQ(rig.focus.order, 0u);

    // With no entries the list is 2.6u high and opens below the field.
    MenuRig empty;
    MenuScroll es;
    const ui::FrameOutput out = empty.run([&](MenuFrame& f) {
        o = menu_dropdown_list(f, kA, {{100, 100}, {300, 120}}, std::span<const MenuListEntry>{}, es, std::nullopt);
    });
    EXPECT_EQ(o.kind, ListOutcome::Kind::Open);
    float top = 1e9f, bottom = -1e9f;
    for (const auto* m : testing::shapes_of<ui::Shape::Mesh>(out))
        for (const ui::Vertex& v : m->mesh->vertices)
            if (v.color == ui::Color32{255, 250, 240, 255}) {
                top = std::min(top, v.pos.y);
                bottom = std::max(bottom, v.pos.y);
            }
    EXPECT_NEAR(top, 122.0f, 1.0f);
    EXPECT_NEAR(bottom, 148.0f, 1.0f);
}

TEST(MenuDropdownKit, ClicksOnTheAnchorAnEntryOutsideAndBack) {
    const std::vector<MenuListEntry> entries{{"One", true, false}, {"Two", true, false}};
    const ui::Rect anchor{{100, 100}, {300, 120}};
    struct Case {
        std::vector<ui::Event> events;
        bool back;
        ListOutcome::Kind kind;
        std::size_t index;
    };
    // Below the anchor: list from 122, entries from 125 in steps of 20.
    const std::vector<Case> cases{
        {click_at({200, 110}), false, ListOutcome::Kind::Open, 0},
        {click_at({150, 150}), false, ListOutcome::Kind::Chosen, 1},
        {click_at({500, 400}), false, ListOutcome::Kind::Dismissed, 0},
        {{}, true, ListOutcome::Kind::Dismissed, 0},
    };
    for (const Case& c : cases) {
        MenuRig rig;
        MenuScroll s;
        ListOutcome o;
        rig.run([&](MenuFrame& f) { o = menu_dropdown_list(f, kA, anchor, entries, s, std::nullopt); });
        rig.run(
            [&](MenuFrame& f) {
                f.focus.back = c.back;
                o = menu_dropdown_list(f, kA, anchor, entries, s, std::nullopt);
            },
            c.events);
        EXPECT_EQ(o.kind, c.kind);
        if (c.kind == ListOutcome::Kind::Chosen) {
            EXPECT_EQ(o.index, c.index);
        }
        EXPECT_FALSE(rig.focus.back);
    }
}

}  // namespace
}  // namespace kx::client::menu
