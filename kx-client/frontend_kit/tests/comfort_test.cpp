// The comfort and display choices pushed into the toolkit: the percentage's
// rounding and clamping, rescaling from the base copy, an exact contrast
// restore, and frames that change nothing leaving the style and policy alone.
#include "kx/client/frontend_kit/comfort.hpp"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "kx/client/preferences/preferences.hpp"
#include "kx/client/settings/settings_pages.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/context/ui_scale.hpp"
#include "kx/ui/frame_output.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/style.hpp"
#include "kx/ui/ui.hpp"

namespace kx::client::frontend {
namespace {

TEST(Comfort, TheTextPercentageRoundsAndClamps) {
    const std::vector<std::pair<float, std::uint16_t>> cases{
        {0.5f, 100}, {1.0f, 100}, {1.25f, 125}, {1.994f, 199}, {1.996f, 200}, {3.0f, 200}, {-2.0f, 100},
        {1e9f, 200}, {std::numeric_limits<float>::infinity(), 200}, {std::nanf(""), 100}};
    for (auto [scale, percent] : cases) EXPECT_EQ(comfort_text_percent(scale), percent) << scale;
}

float body_size(const ui::Context& ctx) { return ctx.style()->text_styles.at(ui::TextStyle::Kind::Body).size; }

TEST(Comfort, TextSizeRescalesFromTheBaseStylesEachTime) {
    ui::Context ctx;
    const float base = body_size(ctx);
    desktop::ComfortPreferences comfort;
    apply_comfort_choice(ctx, comfort, 1.5f);
    EXPECT_FLOAT_EQ(body_size(ctx), base * 1.5f);
    apply_comfort_choice(ctx, comfort, 2.0f);
    EXPECT_FLOAT_EQ(body_size(ctx), base * 2.0f);
    apply_comfort_choice(ctx, comfort, 1.0f);
    EXPECT_FLOAT_EQ(body_size(ctx), base);
    const auto published = normal_ui_comfort_choice(ctx);
    ASSERT_TRUE(published);
    EXPECT_EQ(published->text_percent, 100);
}

TEST(Comfort, HighContrastOffRestoresTheVisualsExactly) {
    ui::Context ctx;
    // A look of the page's own that the contrast set overrides.
    auto own = std::make_shared<ui::Style>(*ctx.style());
    own->panel_fill = ui::Color32::from_rgb(1, 2, 3);
    own->inactive.rounding = 5.0f;
    own->noninteractive.bg_stroke.width = 0.5f;
    ctx.set_style(own);
    desktop::ComfortPreferences comfort;
    comfort.contrast = true;
    apply_comfort_choice(ctx, comfort, 1.0f);
    const auto contrast = ctx.style();
    EXPECT_EQ(contrast->panel_fill, ui::Color32::from_rgb(0, 0, 0));
    EXPECT_EQ(contrast->inactive.rounding, 5.0f);  // not part of the set
    EXPECT_GE(contrast->noninteractive.bg_stroke.width, 1.5f);
    EXPECT_EQ(contrast->active.bg_stroke.width, 3.0f);
    EXPECT_EQ(contrast->hovered.bg_stroke.width, 2.0f);
    EXPECT_EQ(contrast->selection_fill, ui::Color32::from_rgb(0, 64, 160));
    EXPECT_TRUE(normal_ui_comfort_choice(ctx)->high_contrast);

    comfort.contrast = false;
    apply_comfort_choice(ctx, comfort, 1.0f);
    const auto back = ctx.style();
    EXPECT_EQ(back->panel_fill, own->panel_fill);
    EXPECT_EQ(back->noninteractive, own->noninteractive);
    EXPECT_EQ(back->inactive, own->inactive);
    EXPECT_EQ(back->hovered, own->hovered);
    EXPECT_EQ(back->active, own->active);
    EXPECT_EQ(back->selection_stroke, own->selection_stroke);
    EXPECT_EQ(back->text_colour_override, own->text_colour_override);
}

TEST(Comfort, AnUnchangedFrameLeavesTheStyleAlone) {
    ui::Context ctx;
    desktop::ComfortPreferences comfort;
    comfort.captions = true;
    apply_comfort_choice(ctx, comfort, 1.25f);
    const auto applied = ctx.style();
    apply_comfort_choice(ctx, comfort, 1.25f);
    EXPECT_EQ(ctx.style(), applied);  // the same style object, not a copy
    // A switch that is not text size or contrast is published but touches no style.
    comfort.motion = true;
    apply_comfort_choice(ctx, comfort, 1.25f);
    EXPECT_EQ(ctx.style(), applied);
    EXPECT_TRUE(normal_ui_comfort_choice(ctx)->reduced_motion);
}

TEST(DisplayChoice, AnAutomaticPolicyIsLeftUntouched) {
    ui::Context ctx;
    desktop::DisplayPreferences display;
    const auto frame = [&] {
        return ctx.run_ui({}, [&](ui::Ui& u) { desktop::apply_ui_display_choice(display, u.ctx()); })
            .viewport_outputs.at(0)
            .repaint_delay;
    };
    EXPECT_EQ(frame(), ui::Duration::zero());  // unset to automatic: the toolkit repaints
    EXPECT_GT(frame(), ui::Duration::zero());  // already automatic: nothing asked
    EXPECT_EQ(ctx.ui_scale_policy(), ui::UiScalePolicy::automatic());
    display.ui = {true, 2};
    frame();
    EXPECT_EQ(ctx.ui_scale_policy(), ui::UiScalePolicy::integer(2));
    EXPECT_GT(frame(), ui::Duration::zero());
}

}  // namespace
}  // namespace kx::client::frontend
