// The classic look: the dotted focus rectangle, its absence on a disabled
// control, the selection colours in both contrast modes, the dialog face in
// a style without an override font, and the label of the original pages.
#include "kx/client/frontend_kit/classic_look.hpp"

#include <algorithm>
#include <set>
#include <utility>

#include <gtest/gtest.h>

#include "kx/client/frontend_kit/comfort.hpp"
#include "kx/client/frontend_kit/dialog_faces.hpp"
#include "kx/ui/accessibility.hpp"
#include "kx/ui/containers/popup.hpp"
#include "kx/ui/context/typed_values.hpp"
#include "kx/ui/style.hpp"

#include "menu_rig.hpp"

namespace kx::client::frontend {
namespace {

using menu::testing::page_region;
using menu::testing::shapes_of;

// Paints focus frames, applies the classic style and draws a label, each inside a harness frame,
// then checks the shapes and style values that result. The focus tests share one control id, which
// is how focus set on the context finds the control in the next frame. The style tests change the
// region's style and compare it with the context's, which stays as it was. What a style depends
// on, the comfort choice or an override font, has to be in place before the style is applied.
const ui::Id kControl = ui::Id::make("control");

// Collects the top left corner of each painted rectangle in a set, so drawing order and repeats
// don't matter. Any rectangle that is not 1 × 1 fails, so it suits only frames that paint nothing
// but dots.
std::set<std::pair<int, int>> dots_of(const ui::FrameOutput& out) {
    std::set<std::pair<int, int>> dots;
    for (const auto* r : shapes_of<ui::Shape::Rect>(out)) {
        EXPECT_EQ(r->rect.width(), 1.0f);
        EXPECT_EQ(r->rect.height(), 1.0f);
        dots.insert({static_cast<int>(r->rect.min.x), static_cast<int>(r->rect.min.y)});
    }
    return dots;
}

ui::FrameOutput focus_frame(ui::testing::FrameHarness& h, bool enabled, bool dotted = true) {
    return h.run({}, [&](const ui::Context& ctx, int) {
        ui::Ui ui = page_region(ctx);
        // The region is disabled before the interaction, so that the response already carries the
        // disabled state when the frame is painted.
        if (!enabled) ui.set_enabled(false);
        const ui::Response r = ui.interact({{0, 0}, {20, 10}}, kControl, ui::Sense::clickable());
        paint_original_focus_frame(ui, r, ui::Color32::kBlack, dotted);
    });
}

TEST(ClassicLook, DottedFocusRectangleOfASmallControl) {
    ui::testing::FrameHarness h;
    focus_frame(h, true);
    EXPECT_TRUE(dots_of(focus_frame(h, true)).empty());  // not focused: nothing
    h.ctx.set_focus(kControl);
    // The frame lies 2 points inside the 20 × 10 control, so its dots fall between 2 and 17 across
    // and between 2 and 7 down. Every second place is set: eight along the top and bottom and two
    // on either side, 20 in all.
    std::set<std::pair<int, int>> expected;
    for (int x = 2; x <= 16; x += 2) expected.insert({{x, 2}, {x, 7}});
    for (int y : {4, 6}) expected.insert({{2, y}, {17, y}});
    EXPECT_EQ(dots_of(focus_frame(h, true)), expected);

    // Without dots the same frame is a single rectangle, unfilled so that the control shows
    // through. Its far corner (18, 8) is one past the last dots at 17 and 7.
    const ui::FrameOutput outline = focus_frame(h, true, false);
    const auto solid = shapes_of<ui::Shape::Rect>(outline);
    ASSERT_EQ(solid.size(), 1u);
    EXPECT_EQ(solid[0]->rect, (ui::Rect{{2, 2}, {18, 8}}));
    EXPECT_EQ(solid[0]->fill, ui::Color32::kTransparent);
}

TEST(ClassicLook, ADisabledControlGetsNoFrameEvenWithFocus) {
    ui::testing::FrameHarness h;
    // The focus is really on the control here, so the missing dots can only come from its being
    // disabled.
    h.ctx.set_focus(kControl);
    EXPECT_TRUE(dots_of(focus_frame(h, false)).empty());
}

TEST(ClassicLook, TheOpenPopupsAnchorIsRecorded) {
    ui::testing::FrameHarness h;
    std::optional<ui::Id> anchor;
    h.run({}, [&](const ui::Context& ctx, int) {
        ui::Popup::open(ctx, kControl);
        ui::Ui ui = page_region(ctx);
        const ui::Response r = ui.interact({{0, 0}, {20, 10}}, kControl, ui::Sense::clickable());
        paint_original_focus_frame(ui, r, ui::Color32::kBlack, true);
        // Read in the same frame, after the popup was opened for this control and its focus frame
        // was painted.
        ctx.with_typed_values([&](ui::TypedValues& v) { anchor = v.get_value<ui::Id>(popup_anchor_key()); });
    });
    EXPECT_EQ(anchor, kControl);
}

TEST(ClassicLook, SelectionColoursFollowTheContrastChoice) {
    for (bool contrast : {false, true}) {
        ui::testing::FrameHarness h;
        std::shared_ptr<const ui::Style> style;
        h.run({}, [&](const ui::Context& ctx, int) {
            ComfortChoice choice;
            choice.high_contrast = contrast;
            // The choice goes in under the key that apply_classic_style reads, and before that
            // call; stored later, it would leave the normal colours in place.
            ctx.with_typed_values(
                [&](ui::TypedValues& v) { v.insert_value(ui::Id::from_text("normal-ui-comfort-choice"), choice); });
            ui::Ui ui = page_region(ctx);
            frontend_ui::apply_classic_style(ui);
            // Holding the shared pointer keeps the style alive for the checks after the frame.
            style = ui.shared_style();
            EXPECT_NE(ctx.style().get(), style.get());  // the context's own style is untouched
        });
        if (contrast) {
            EXPECT_EQ(style->selection_fill, (ui::Color32{0, 64, 160, 255}));
            EXPECT_EQ(style->selection_stroke.color, (ui::Color32{255, 221, 0, 255}));
            EXPECT_EQ(style->selection_stroke.width, 3.0f);
        } else {
            EXPECT_EQ(style->selection_fill, (ui::Color32{48, 150, 250, 255}));
            EXPECT_EQ(style->selection_stroke.color, ui::Color32::from_rgb(255, 255, 255));
        }
        // From here on the expected values are the same for both contrast choices.
        EXPECT_EQ(style->inactive.bg_fill, (ui::Color32{245, 245, 245, 255}));
        EXPECT_EQ(style->hovered.bg_fill, (ui::Color32{212, 212, 212, 255}));
        EXPECT_EQ(style->noninteractive.bg_stroke.color, (ui::Color32{110, 110, 110, 255}));
        EXPECT_EQ(style->scroll_track_fill, ui::Color32::from_rgb(40, 40, 40));
        EXPECT_EQ(style->text_colour_override, ui::Color32::kBlack);
        EXPECT_FALSE(style->animate);
        EXPECT_EQ(style->item_spacing, (ui::Vec2{3, 2}));
        EXPECT_EQ(style->button_padding, (ui::Vec2{4, 2}));
    }
}

TEST(ClassicLook, TheDialogFaceFillsTheTwoTextStyles) {
    ui::testing::FrameHarness h;
    h.run({}, [&](const ui::Context& ctx, int) {
        ui::Ui ui = page_region(ctx);
        frontend_ui::apply_classic_style(ui);
        const ui::FontId face = frontend_ui::system_font().font;
        EXPECT_EQ(ui.style().text_styles.at(ui::TextStyle::Kind::Body), face);
        EXPECT_EQ(ui.style().text_styles.at(ui::TextStyle::Kind::Button), face);
        // Only body and button text take the dialog face; the small style stays at 11.
        EXPECT_EQ(ui.style().text_styles.at(ui::TextStyle::Kind::Small), ui::FontId::proportional(11));

        // Puts the region's text styles back to those of the context, undoing the dialog face.
        frontend_ui::apply_style_font(ui);
        EXPECT_EQ(ui.style().text_styles, ctx.style()->text_styles);

        // An override font wins over the dialog face.
        auto own = std::make_shared<ui::Style>(ui.style());
        own->override_font = ui::FontId::proportional(9);
        ui.set_style(own);
        frontend_ui::apply_classic_style(ui);
        EXPECT_EQ(ui.style().text_styles.at(ui::TextStyle::Kind::Body), ui::FontId::proportional(9));
    });
}

TEST(ClassicLook, StyledLabelIsBlackInItsFontAndRestoresTheOverride) {
    ui::testing::FrameHarness h;
    h.ctx.set_accessibility_active(true);
    ui::Response r;
    std::optional<ui::FontId> after;
    const auto out = h.run({}, [&](const ui::Context& ctx, int) {
        ui::Ui ui = page_region(ctx);
        r = frontend_ui::styled_label(ui, {{10, 10}, {100, 30}}, "Teams", ui::FontId::proportional(10));
        // Read after the label has been drawn: an empty value shows that its font did not stay
        // behind as an override for later widgets.
        after = ui.style().override_font;
    });
    EXPECT_FALSE(after);
    const auto texts = menu::testing::texts_of(out);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].color, ui::Color32::kBlack);
    EXPECT_EQ(texts[0].size, 10.0f);
    const ui::AccessNode* node = out.accessibility_update->find(r.id);
    ASSERT_NE(node, nullptr);
    // A label's text is found in the node's value, not in its label.
    EXPECT_EQ(node->value, "Teams");
}

}  // namespace
}  // namespace kx::client::frontend
