/*
 * Checks how a text style becomes a font and how a Style picks fonts, text colour and widget
 * visuals. Resolution starts from the requested text style, may fall back to a default, and can be
 * displaced by an override on the Style. The tests change one Style step by step, so later
 * expectations build on earlier assignments.
 */
#include "kx/ui/style.hpp"

#include <gtest/gtest.h>

namespace kx::ui {
namespace {

TEST(TextStyle, ResolveAgainstMaps) {
    const Style style;
    const auto map = std::cref(style.text_styles);
    EXPECT_EQ(TextStyle(TextStyle::Kind::Heading).resolve(map), FontId::proportional(22));
    EXPECT_EQ(TextStyle(TextStyle::Kind::Monospace).resolve(map), FontId::monospace(13));
    // An unknown name takes the body font; with no body entry in the map either, as below, the
    // result is still proportional 14.
    EXPECT_EQ(TextStyle::named("missing").resolve(map), FontId::proportional(14));
    TextStyle::Map no_body{{TextStyle::Kind::Small, FontId::proportional(9)}};
    EXPECT_EQ(TextStyle::named("missing").resolve(std::cref(no_body)), FontId::proportional(14));
    // A plain font passed instead of a map wins over the style's kind.
    EXPECT_EQ(TextStyle(TextStyle::Kind::Heading).resolve(FontId::monospace(20)), FontId::monospace(20));
}

TEST(TextStyle, FixedStylesOrderBeforeNamedOnes) {
    EXPECT_LT(TextStyle(TextStyle::Kind::Heading), TextStyle::named("a"));
    EXPECT_LT(TextStyle(TextStyle::Kind::Small), TextStyle(TextStyle::Kind::Body));
    EXPECT_LT(TextStyle::named("a"), TextStyle::named("b"));
}

TEST(Style, OverrideFontAndOwnSize) {
    Style style;
    const TextStyle button(TextStyle::Kind::Button);
    EXPECT_EQ(style.widget_font(std::nullopt, std::nullopt, button), FontId::proportional(14));
    style.override_font = FontId::monospace(12);
    EXPECT_EQ(style.widget_font(TextStyle(TextStyle::Kind::Heading), std::nullopt, button), FontId::monospace(12));
    // An own size replaces only the size: the family still comes from the override, giving
    // monospace 30 rather than 12.
    EXPECT_EQ(style.widget_font(TextStyle(TextStyle::Kind::Heading), 30.0f, button), FontId::monospace(30));
}

TEST(Style, DefaultsAndTextColour) {
    Style style;
    EXPECT_EQ(style.text_color(), Color32::kWhite);
    EXPECT_EQ(style.inactive.bg_fill, Color32::from_rgb(52, 52, 52));
    EXPECT_EQ(style.interact_size, (Vec2{40, 18}));
    EXPECT_FALSE(style.wrap_mode.has_value());
    style.text_colour_override = Color32::from_rgb(255, 0, 0);
    EXPECT_EQ(style.text_color(), Color32::from_rgb(255, 0, 0));
}

TEST(Style, InteractVisualsByState) {
    Style style;
    // Distinct roundings show which set was chosen. Disabled beats everything, then active beats
    // hovered, and inactive is left when neither holds.
    style.noninteractive.rounding = 1;
    style.inactive.rounding = 2;
    style.hovered.rounding = 3;
    style.active.rounding = 4;
    EXPECT_EQ(style.interact_visuals(false, true, true).rounding, 1);
    EXPECT_EQ(style.interact_visuals(true, true, true).rounding, 4);
    EXPECT_EQ(style.interact_visuals(true, false, true).rounding, 3);
    EXPECT_EQ(style.interact_visuals(true, false, false).rounding, 2);
}

}  // namespace
}  // namespace kx::ui
