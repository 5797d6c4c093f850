// The modern menu's rows: background and caption scaled and tinted by the
// row's highlight, the switch at the row's right edge, and the switch row.
#include "kx/client/menu_kit/menu_rows.hpp"

#include <algorithm>
#include <cmath>

#include "kx/client/frontend_kit/classic_controls.hpp"
#include "kx/client/menu_kit/menu_shapes.hpp"
#include "kx/client/menu_kit/menu_text.hpp"
#include "kx/ui/painter.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widget_info.hpp"

namespace kx::client::menu {

namespace {

// Draws menu rows whose look follows an animated highlight. menu_checkbox_row shows the whole
// path: the focus service says whether the row is lit, the animated value is eased,
// menu_row_highlight paints the row and returns its inner rectangle, and menu_toggle_switch draws
// into that. The two animations live under the child ids "focus" and "on" of the row's id, so row
// ids must be unique.
constexpr float kRowFocusRate = 3.5714285f;

// Limits only the top, so callers pass t already clamped to 0 to 1; base plus span gives the full
// value, as in 58 + 197 = 255.
std::uint8_t channel(float base, float span, float t) {
    return static_cast<std::uint8_t>(std::min(255.0f, std::round(base + span * t)));
}

}  // namespace

// Runs from 0 to 1 but passes 1 on the way: x 0.5 gives about 1.066. Users of the result must bear
// values above 1.
float menu_ease_out_back(float x) {
    const float t = x - 1.0f;
    return 1.0f + 2.5314221f * t * t * t + 1.531422f * t * t;
}

// A lit row follows the overshooting curve; a row losing its highlight follows a quartic without
// overshoot, where 0.5 gives 0.9375.
float row_highlight_value(float x, bool highlighted) {
    const float c = std::clamp(x, 0.0f, 1.0f);
    if (highlighted) return menu_ease_out_back(c);
    const float r = 1.0f - c;
    return 1.0f - r * r * r * r;
}

ui::Rect menu_row_highlight(const ui::Painter& painter, ui::Rect row, std::string_view label, float u, float h) {
    // Colours use the clamped value while the size below uses raw h, so the overshoot shows as a
    // slight swell and not as a colour out of range.
    const float hc = std::clamp(h, 0.0f, 1.0f);
    // Half of the scaled size: at h 1 the factor is 0.51, a row 2% larger around the same centre.
    const ui::Vec2 half = row.size() * (0.5f * (1.0f + 0.02f * h));
    const ui::Pos2 c = row.center();
    const ui::Rect scaled{{c.x - half.x, c.y - half.y}, {c.x + half.x, c.y + half.y}};
    const std::vector<ui::Pos2> outline = rounded_rect_points(scaled, 0.7f * u);
    const ui::Color32 fill{channel(58, 197, hc), channel(26, 229, hc), channel(8, 247, hc), channel(20, 120, hc)};
    paint_filled_polygon(painter, outline, MenuFill::solid(fill));
    if (h > 0.5f) {
        const ui::Color32 accent{kTitleRed.r, kTitleRed.g, kTitleRed.b,
                                 static_cast<std::uint8_t>(std::round(std::min(h, 1.0f) * 255.0f))};
        paint_menu_outline(painter, outline, accent, 2.0f);
    }
    const float size = 0.95f * u;
    const ui::Vec2 text = measure_menu_text(painter.ctx(), label, MenuTextStyle::body(kInk), size);
    paint_menu_text(painter, label, MenuTextStyle::body(kInk), scaled.min.x + 0.9f * u, c.y - text.y / 2.0f, size);
    // Taken from the scaled rectangle, so a switch placed at its right edge moves with the row.
    return {{scaled.min.x + 0.9f * u, scaled.min.y}, {scaled.max.x - 0.9f * u, scaled.max.y}};
}

void menu_toggle_switch(MenuFrame& frame, ui::Id id, ui::Rect rect, bool on, bool enabled, bool compact) {
    const float u = frame.u;
    const float w = (compact ? 2.8f : 3.2f) * u;
    const float h = (compact ? 1.44f : 1.7f) * u;
    const float knob = (compact ? 0.55f : 0.65f) * u;
    // Travel equals track width less track height (3.2 - 1.7 and 2.8 - 1.44), which brings the
    // knob from the centre of the left cap to that of the right. Change the three together.
    const float travel = (compact ? 1.36f : 1.5f) * u;
    const float cy = rect.center().y;
    const ui::Rect track{{rect.max.x - w, cy - h / 2.0f}, {rect.max.x, cy + h / 2.0f}};
    const float p = std::clamp(
        animate_menu_value(frame.animations, ui::Id::child_str(id, "on"), on ? 1.0f : 0.0f, 6.0f), 0.0f, 1.0f);
    // Opacity climbs from 77 when off to 255 when on; disabled takes 45% of that, so a disabled
    // switch that is on gets 115.
    const float alpha = std::min(77.0f + 178.0f * p, 255.0f) * (enabled ? 1.0f : 0.45f);
    const ui::Color32 colour{channel(58, 150, p), channel(26, 7, p), channel(8, 52, p),
                             static_cast<std::uint8_t>(std::round(alpha))};
    const ui::Painter& painter = frame.ui.painter();
    paint_filled_polygon(painter, rounded_rect_points(track, h / 2.0f), MenuFill::solid(colour));
    const float knob_x = track.min.x + h / 2.0f + travel * menu_ease_out_back(p);
    painter.circle_filled({knob_x, cy}, knob, ui::Color32::from_rgb(255, 255, 255));
}

bool menu_checkbox_row(MenuFrame& frame, ui::Id id, ui::Rect rect, std::string_view label, bool& value, bool enabled) {
    const MenuInteraction in = menu_interact_focus(frame, id, rect, kFocusButton, enabled);
    const bool highlighted = in.focused || in.hovered;
    const float x =
        animate_menu_value(frame.animations, ui::Id::child_str(id, "focus"), highlighted ? 1.0f : 0.0f, kRowFocusRate);
    const ui::Rect inner =
        menu_row_highlight(frame.ui.painter(), rect, label, frame.u, row_highlight_value(x, highlighted));
    if (in.activated) {
        // Flipped before the row is registered and the switch drawn, so both already use the new
        // value in this frame.
        value = !value;
        frame.cues.push_back(kCueSelect);
    }
    register_menu_toggle(frame.ui, id, rect, ui::WidgetType::Checkbox, label, enabled, value);
    menu_toggle_switch(frame, id, inner, value, enabled);
    return in.activated;
}

}  // namespace kx::client::menu
