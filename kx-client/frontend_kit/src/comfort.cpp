// The comfort step of the frontend frame. The base copies of the text styles
// and of the visuals are taken once, so that every later change starts from
// the look before the first one and turning high contrast off gives back
// exactly what was there, values the contrast set does not touch included.
#include "kx/client/frontend_kit/comfort.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "kx/client/preferences/preferences.hpp"
#include "kx/client/hotseat_match/presentation/match_frame.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/context/typed_values.hpp"
#include "kx/ui/style.hpp"

namespace kx::client::frontend {

namespace {

// Keeps the comfort choice in the context and turns its text size and contrast into changes of the
// context's style. apply_comfort_choice stores the choice on each call but edits the style only
// when the percent or the contrast differs from the one last applied. What was applied and the two
// base copies live in the context's typed values under the keys here, so this state belongs to the
// context. Other code, such as the classic look, reads the choice back through
// normal_ui_comfort_choice.
ui::Id choice_key() { return ui::Id::from_text("normal-ui-comfort-choice"); }
ui::Id applied_percent_key() { return ui::Id::from_text("comfort-applied-text-percent"); }
ui::Id base_styles_key() { return ui::Id::from_text("comfort-base-text-styles"); }
ui::Id applied_contrast_key() { return ui::Id::from_text("comfort-applied-contrast"); }
ui::Id base_visuals_key() { return ui::Id::from_text("comfort-base-visuals"); }

using BaseTextStyles = std::vector<std::pair<ui::TextStyle, ui::FontId>>;

// The style's visual values: everything high contrast may change.
struct BaseVisuals {
    // A field that high_contrast() writes must be here and in both visuals_of() and put_visuals().
    // One left out would keep its contrast value after high contrast is turned off.
    ui::WidgetVisuals noninteractive, inactive, hovered, active, open;
    ui::Stroke selection_stroke;
    ui::Color32 selection_fill, warn_fg_color, panel_fill, popup_fill, scroll_track_fill, extreme_bg_color;
    std::optional<ui::Color32> text_colour_override;
};

// The list is positional and must follow the order of the fields in BaseVisuals. Neighbours often
// share a type, so two swapped entries would still compile.
BaseVisuals visuals_of(const ui::Style& s) {
    return {s.noninteractive,   s.inactive,       s.hovered,       s.active,     s.open,
            s.selection_stroke, s.selection_fill, s.warn_fg_color, s.panel_fill, s.popup_fill,
            s.scroll_track_fill, s.extreme_bg_color, s.text_colour_override};
}

// Leaves fields outside BaseVisuals alone, text_styles among them, so a text size set earlier in
// the same pass survives.
void put_visuals(ui::Style& s, const BaseVisuals& v) {
    s.noninteractive = v.noninteractive;
    s.inactive = v.inactive;
    s.hovered = v.hovered;
    s.active = v.active;
    s.open = v.open;
    s.selection_stroke = v.selection_stroke;
    s.selection_fill = v.selection_fill;
    s.warn_fg_color = v.warn_fg_color;
    s.panel_fill = v.panel_fill;
    s.popup_fill = v.popup_fill;
    s.scroll_track_fill = v.scroll_track_fill;
    s.extreme_bg_color = v.extreme_bg_color;
    s.text_colour_override = v.text_colour_override;
}

constexpr float kMinimumStroke = 1.5f;

// Edits the style in place and keeps stroke widths that are already large enough, so the result
// depends on the widths it is given.
void high_contrast(ui::Style& s) {
    const ui::Color32 white = ui::Color32::from_rgb(255, 255, 255);
    const ui::Color32 black = ui::Color32::from_rgb(0, 0, 0);
    const ui::Color32 grey = ui::Color32::from_rgb(24, 24, 24);
    const ui::Color32 yellow = ui::Color32::from_rgb(255, 221, 0);
    const ui::Color32 blue = ui::Color32::from_rgb(0, 64, 160);
    // Only widens: a stroke of 1.0 becomes 1.5, while one of 2.0 stays 2.0.
    const auto raise = [](ui::Stroke& stroke) { stroke.width = std::max(stroke.width, kMinimumStroke); };
    for (ui::WidgetVisuals* w : {&s.noninteractive, &s.inactive, &s.hovered, &s.active, &s.open}) {
        raise(w->bg_stroke);
        raise(w->fg_stroke);
        w->fg_stroke.color = white;
        w->bg_stroke.color = white;
    }
    s.noninteractive.bg_fill = black;
    s.noninteractive.weak_bg_fill = black;
    s.inactive.bg_fill = grey;
    s.inactive.weak_bg_fill = grey;
    for (ui::WidgetVisuals* w : {&s.hovered, &s.active, &s.open}) {
        w->bg_fill = blue;
        w->weak_bg_fill = blue;
    }
    // The focus and press outlines are the ones a low-vision user must find.
    s.hovered.bg_stroke = {2.0f, yellow};
    // Replaces the white outline the first loop gave this state, so it has to come after that
    // loop.
    s.active.bg_stroke = {3.0f, yellow};
    s.selection_stroke = {std::max(s.selection_stroke.width, kMinimumStroke), yellow};
    s.selection_fill = blue;
    s.panel_fill = black;
    s.popup_fill = black;
    s.extreme_bg_color = black;
    s.scroll_track_fill = grey;
    s.warn_fg_color = yellow;
    s.text_colour_override = white;
}

}  // namespace

std::uint16_t comfort_text_percent(float text_scale) {
    const double scaled = std::round(static_cast<double>(text_scale) * 100.0);
    if (std::isnan(scaled)) return 100;
    const double capped = std::min(scaled, 65535.0);
    return static_cast<std::uint16_t>(std::clamp(capped, 100.0, 200.0));
}

void apply_comfort_choice(const ui::Context& ctx, const desktop::ComfortPreferences& comfort, float text_scale) {
    const ComfortChoice choice{comfort.motion, comfort.flashing, comfort.captions, comfort.smooth,
                               comfort.follow, comfort_text_percent(text_scale), comfort.contrast};
    std::optional<std::uint16_t> applied_percent;
    std::optional<bool> applied_contrast;
    ctx.with_typed_values([&](ui::TypedValues& values) {
        // Stored before the early return below, because motion, flashing and captions can change
        // without any change to the style. The second record uses the same key, and a reader picks
        // one of them by the type it asks for.
        values.insert_value(choice_key(), choice);
        // The match frame's share of it, with the record's revision as its generation.
        values.insert_value(
            choice_key(), hotseat_match::presentation::MatchComfort{comfort.revision, comfort.motion, comfort.flashing,
                                                                    comfort.smooth, comfort.follow});
        applied_percent = values.get_value<std::uint16_t>(applied_percent_key());
        applied_contrast = values.get_value<bool>(applied_contrast_key());
    });
    // An empty optional is unequal to any value, so the first call goes on even for 100 percent
    // and normal contrast, and saves both bases then.
    if (applied_percent == choice.text_percent && applied_contrast == choice.high_contrast) return;

    // Both changes go into one copy, which replaces the context's style once at the end. The
    // pointer is dereferenced, so the context must have a style by now.
    auto style = std::make_shared<ui::Style>(*ctx.style());
    if (applied_percent != choice.text_percent) {
        std::optional<BaseTextStyles> base;
        ctx.with_typed_values([&](ui::TypedValues& values) {
            base = values.get_value<BaseTextStyles>(base_styles_key());
            if (!base) {
                // On the first pass the table has not been scaled yet, which makes it fit to be
                // the base.
                base.emplace(style->text_styles.begin(), style->text_styles.end());
                values.insert_value(base_styles_key(), *base);
            }
            values.insert_value(applied_percent_key(), choice.text_percent);
        });
        // Scales the base size, not the current one: a base of 12 is 18 at 150 percent and then 24
        // at 200 percent, where scaling the 18 would give 36. Text styles that are not in the base
        // copy are left as they are.
        for (const auto& [text_style, font] : *base)
            style->text_styles[text_style] =
                ui::FontId{font.size * static_cast<float>(choice.text_percent) / 100.0f, font.family};
    }
    if (applied_contrast != choice.high_contrast) {
        std::optional<BaseVisuals> base;
        ctx.with_typed_values([&](ui::TypedValues& values) {
            base = values.get_value<BaseVisuals>(base_visuals_key());
            if (!base) {
                // Has to be read before put_visuals() and high_contrast() touch the copy. The text
                // step above changes none of these fields.
                base = visuals_of(*style);
                values.insert_value(base_visuals_key(), *base);
            }
            values.insert_value(applied_contrast_key(), choice.high_contrast);
        });
        // Restoring comes first in both directions: it is all that turning contrast off needs, and
        // it gives high_contrast() the base stroke widths to start from.
        put_visuals(*style, *base);
        if (choice.high_contrast) high_contrast(*style);
    }
    ctx.set_style(std::move(style));
}

// Empty until apply_comfort_choice has run on this context, so callers need an answer for that
// case; apply_classic_style takes it as normal contrast.
std::optional<ComfortChoice> normal_ui_comfort_choice(const ui::Context& ctx) {
    std::optional<ComfortChoice> choice;
    ctx.with_typed_values([&](ui::TypedValues& values) { choice = values.get_value<ComfortChoice>(choice_key()); });
    return choice;
}

}  // namespace kx::client::frontend
