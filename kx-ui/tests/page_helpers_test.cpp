// What pages add around widgets: accessibility edits after a widget call,
// labels in exact rectangles and aligned one-line text.
#include <gtest/gtest.h>

#include "kx/ui/accessibility.hpp"
#include "kx/ui/paint/fixed_fonts.hpp"
#include "kx/ui/painter.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widgets/button.hpp"
#include "kx/ui/widgets/label.hpp"

#include "frame_harness.hpp"

namespace kx::ui {
namespace {

using testing::FrameHarness;

// Draws small pages and checks both the accessibility tree they publish and the exact rectangles
// their text lands in. Each test body builds a Ui over a fixed 640 by 480 region and places
// widgets or text in it. The accessibility tests switch accessibility on before the run, keep the
// widget's Response outside the draw callback, and then use its id to find the node in the frame's
// accessibility update. The geometry tests compare returned rectangles with values worked out by
// hand.
Ui page_region(const Context& ctx, bool disabled = false) {
    UiOptions o;
    o.max_rect = Rect{{0, 0}, {640, 480}};
    o.disabled = disabled;
    return Ui::create(ctx, Id::make("page"), o);
}

// The first button of the region starts at its top left corner, so (5, 5) hovers it and (300, 300)
// does not. Both runs share one callback, which leaves the pointer as the sole difference between
// them.
TEST(AccessibleEdits, HoverDescriptionLastsForThePassesItIsSetIn) {
    FrameHarness h;
    h.ctx.set_accessibility_active(true);
    Response r;
    auto draw = [&](const Context& ctx, int) {
        Ui ui = page_region(ctx);
        r = Button(WidgetText("Go")).ui(ui).set_accessible_text("Starts the match");
    };
    FrameOutput out = h.run({testing::move_to({5, 5})}, draw);
    EXPECT_EQ(out.accessibility_update->find(r.id)->description, "Starts the match");
    EXPECT_EQ(out.accessibility_update->find(r.id)->label, "Go");
    out = h.run({testing::move_to({300, 300})}, draw);
    // The description from the first run must not linger on the node once the pointer has left.
    EXPECT_FALSE(out.accessibility_update->find(r.id)->description);
}

// Both buttons are given a text, but only the one in the disabled region may show it. The integer
// property follows the same path and arrives as the string "3".
TEST(AccessibleEdits, InactiveDescriptionsOnlyOnControlsThatCannotAct) {
    FrameHarness h;
    h.ctx.set_accessibility_active(true);
    Response on, off;
    const FrameOutput out = h.run({}, [&](const Context& ctx, int) {
        Ui live = page_region(ctx);
        on = Button(WidgetText("A")).ui(live).set_accessible_text_inactive("Needs a team");
        UiOptions o;
        // Starting at y = 100 keeps this region's button away from the one at the top of the live
        // region.
        o.max_rect = Rect{{0, 100}, {640, 480}};
        o.disabled = true;
        Ui dead = Ui::create(ctx, Id::make("disabled page"), o);
        off = set_accessible_property(Button(WidgetText("B")).ui(dead), std::int64_t{3});
    });
    EXPECT_FALSE(out.accessibility_update->find(on.id)->description);
    EXPECT_EQ(out.accessibility_update->find(off.id)->description, "3");
}

// Both checkboxes are drawn checked, so the option's expected selected state of false can only
// come from the call, not from the box. The arguments true, true give a selected Tab; false, false
// give an unselected ListOption.
TEST(AccessibleEdits, SelectedTabsAndListOptionsDropTheToggledState) {
    FrameHarness h;
    h.ctx.set_accessibility_active(true);
    Response tab, option;
    const FrameOutput out = h.run({}, [&](const Context& ctx, int) {
        Ui ui = page_region(ctx);
        bool checked = true;
        tab = Checkbox(checked, WidgetText("Teams")).ui(ui);
        set_accessible_selected(ui, tab, true, true);
        option = Checkbox(checked, WidgetText("Rules")).ui(ui);
        set_accessible_selected(ui, option, false, false);
    });
    const AccessNode* t = out.accessibility_update->find(tab.id);
    EXPECT_EQ(t->role, Role::Tab);
    EXPECT_EQ(t->selected, true);
    EXPECT_FALSE(t->toggled);
    const AccessNode* o = out.accessibility_update->find(option.id);
    EXPECT_EQ(o->role, Role::ListOption);
    EXPECT_EQ(o->selected, false);
}

// The text is expected in the node's value rather than its label, next to the polite live setting.
TEST(AccessibleEdits, LiveStatusLabelIsPolite) {
    FrameHarness h;
    h.ctx.set_accessibility_active(true);
    Response r;
    const FrameOutput out = h.run({}, [&](const Context& ctx, int) {
        Ui ui = page_region(ctx);
        r = add_live_status_label(ui, "Saved");
    });
    const AccessNode* n = out.accessibility_update->find(r.id);
    EXPECT_EQ(n->value, "Saved");
    EXPECT_EQ(n->live, Live::Polite);
    EXPECT_EQ(n->role, Role::StaticText);
}

// The rectangle is 30 wide and 6 high, far too small for the text, yet the response must report it
// unchanged. The label counts as a widget but must leave the layout cursor at the origin.
TEST(PageHelpers, LabelInRectTakesExactlyTheRectangle) {
    const Context ctx;
    Ui ui = page_region(ctx);
    const Rect rect{{20, 30}, {50, 36}};
    const Response r = label_in_rect(ui, rect, WidgetText("a label much wider than its rectangle"));
    EXPECT_EQ(r.rect, rect);
    EXPECT_EQ(ui.cursor(), (Pos2{0, 0}));
    EXPECT_EQ(ui.widget_count(), 1u);
}

// Each box follows from the 40 by 12 galley. Left centre at (10, 50) spans x 10 to 50 and y 50 - 6
// = 44 to 56; centring moves x to 10 - 20 = -10. Right top at (100, 0) starts at 100 - 40 = 60.
TEST(PageHelpers, AnchoredAndAlignedText) {
    FrameHarness h;
    // 16-point text at 0.625 and 0.75: four characters make a 40 × 12 galley.
    h.ctx.set_fonts(std::make_shared<const FixedFonts>(FixedFonts::Metrics{0.625f, 0.5f, 0.75f}));
    std::vector<Rect> got;
    const FrameOutput out = h.run({}, [&](const Context& ctx, int) {
        const Ui ui = page_region(ctx);
        const FontId font = FontId::proportional(16);
        got.push_back(ui.painter().text({10, 50}, kTextAlignLeftCenter, "abcd", font, Color32::kWhite));
        got.push_back(ui.painter().text({10, 50}, kTextAlignCenter, "abcd", font, Color32::kWhite));
        got.push_back(paint_aligned_text(ui.painter(), {100, 0}, kTextAlignRightTop, "abcd", font, Color32::kWhite));
        got.push_back(paint_aligned_text(ui.painter(), {100, 0}, 0x0301, "abcd", font, Color32::kWhite));
    });
    EXPECT_EQ(got[0], (Rect{{10, 44}, {50, 56}}));
    EXPECT_EQ(got[1], (Rect{{-10, 44}, {30, 56}}));
    EXPECT_EQ(got[2], (Rect{{60, 0}, {100, 12}}));
    // Centred on (100, 0) along both axes: 100 - 20 = 80 and 0 - 6 = -6.
    EXPECT_EQ(got[3], (Rect{{80, -6}, {120, 6}}));
    ASSERT_EQ(out.shapes.size(), 4u);
    // The stored position is the galley's top left corner, not the anchor (10, 50) that was passed
    // in.
    EXPECT_EQ(out.shapes[0].shape.get_if<Shape::Text>()->pos, (Pos2{10, 44}));
}

}  // namespace
}  // namespace kx::ui
