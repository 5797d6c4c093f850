// The stepper, tab bar, compact and imported rows, and the settings column.
#include "kx/client/menu_kit/menu_value_rows.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "kx/client/frontend_kit/classic_controls.hpp"
#include "kx/client/menu_kit/menu_rows.hpp"
#include "kx/client/menu_kit/menu_shapes.hpp"
#include "kx/client/menu_kit/menu_state.hpp"
#include "kx/client/menu_kit/menu_text.hpp"
#include "kx/client/menu_kit/menu_widgets.hpp"
#include "kx/ui/painter.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widget_info.hpp"

namespace kx::client::menu {

namespace {

constexpr float kValueFocusRate = 3.5714285f;
constexpr float kPulseRate = 6.0f;
// Stands in for kPulseRate while a step is being shown, so a press jumps to its full value at once
// and then fades at the slower rate.
constexpr float kInstant = 1'000'000.0f;
constexpr float kRowHeight = 2.7f;
constexpr float kRowGap = 0.32f;

// Rounds and caps at 255 but has no lower bound, so t must not drive the sum below zero:
// converting a negative float to an unsigned byte is undefined. The compact row passes a value
// clamped to 0..1.
std::uint8_t value_channel(float base, float span, float t) {
    return static_cast<std::uint8_t>(std::min(255.0f, std::round(base + span * t)));
}

// Replaces the colour's own alpha instead of multiplying it, so 0.6 gives 153 whatever c.a was.
// Values outside 0..1 are clamped before the conversion.
ui::Color32 alpha(ui::Color32 c, float a) {
    return {c.r, c.g, c.b, static_cast<std::uint8_t>(std::round(std::clamp(a, 0.0f, 1.0f) * 255.0f))};
}

// The row's shaped focus value.
float focus_value(MenuFrame& frame, ui::Id id, bool highlighted) {
    // The "focus" child id keeps this animation apart from the "left", "right" and "value"
    // animations that menu_stepper stores under the same row id.
    const float x = animate_menu_value(frame.animations, ui::Id::child_str(id, "focus"), highlighted ? 1.0f : 0.0f,
                                       kValueFocusRate);
    return row_highlight_value(x, highlighted);
}

ui::Rect value_scaled_about_centre(ui::Rect r, float factor) {
    // The half extent scales while the centre stays put, so a factor of 1.015 on a 200 wide row
    // adds 1.5 on either side.
    const ui::Vec2 half = r.size() * (0.5f * factor);
    const ui::Pos2 c = r.center();
    return {{c.x - half.x, c.y - half.y}, {c.x + half.x, c.y + half.y}};
}

void value_text_centred(const ui::Painter& painter, std::string_view text, MenuTextStyle style, ui::Pos2 c, float size) {
    const ui::Vec2 s = measure_menu_text(painter.ctx(), text, style, size);
    paint_menu_text(painter, text, style, c.x - s.x / 2.0f, c.y - s.y / 2.0f, size);
}

// A radius of half the height turns both ends into half circles. The tab bar's ground, the chosen
// tab and its shadow share this shape.
void pill(const ui::Painter& painter, ui::Rect r, ui::Color32 colour) {
    paint_filled_polygon(painter, rounded_rect_points(r, r.height() / 2.0f), MenuFill::solid(colour));
}

}  // namespace

// Hands out a full-width row and moves y past it and its gap. With u = 10 and y = 100 the row
// covers 100 to 127 and the next one starts at 130.2.
ui::Rect MenuColumn::next_row(float u) {
    const ui::Rect r{{left, y}, {right, y + kRowHeight * u}};
    y += (kRowHeight + kRowGap) * u;
    return r;
}

void menu_row_help(MenuColumn& column, MenuFrame& frame, ui::Id row, ui::Rect rect, std::string_view help) {
    // One-shot: the exchange clears the flag, so the first row to arrive here is remembered for
    // the column and later rows skip the block. focus_first is looked at only inside it, and so
    // can send focus to that first row alone.
    if (std::exchange(column.register_first, false)) {
        remember_focus_order(frame, row);
        if (std::exchange(column.focus_first, false)) {
            move_menu_focus(frame.focus, row);
        }
    }
    // Checked after the possible focus move above, so the comparison sees whatever focus that move
    // left. The text is copied into the column because the view may not outlive the row's caller.
    // With no focused row, help_set keeps its earlier value.
    if (frame.focus.current == row) {
        column.help = std::string(help);
        column.help_rect = rect;
        column.help_set = true;
    }
}

void menu_column_paragraph(MenuColumn& column, const ui::Painter& painter, std::string_view text, ui::Color32 colour,
                           float u, float factor) {
    const float height =
        paint_menu_paragraph(painter, text, colour, column.left, column.y, column.right - column.left, u * factor);
    // Leaves the same 0.32u gap below the text as next_row leaves below a row, so paragraphs and
    // rows can be mixed in one column.
    column.y += height + kRowGap * u;
}

// Works from the right edge inwards: right arrow, value slot, left arrow. With u = 10, a right
// edge at 500 and a value 20 wide, the slot takes its minimum of 31 and spans 449 to 480, and the
// arrows are centred at 437 and 492. A longer value pushes the left arrow further left and leaves
// the right one in place.
StepperLayout menu_stepper_layout(const ui::Context& ctx, std::string_view value, float u, ui::Rect rect) {
    const float text = measure_menu_text(ctx, value, MenuTextStyle::display(kDeepRed), 1.25f * u).x;
    const float w = std::max(text, 3.1f * u);
    const float cy = (rect.min.y + rect.max.y) / 2.0f;
    const float value_right = rect.max.x - 2.0f * u;
    const float value_left = value_right - w;
    return {{value_left - 1.2f * u, cy}, {rect.max.x - 0.8f * u, cy}, {{value_left, rect.min.y}, {value_right, rect.max.y}}};
}

// Draws and animates without reading input or changing the value. The sign of pulse tells which
// arrow was just used, and zero lets the earlier pulses die away, so this has to run on idle
// frames too.
void menu_stepper(MenuFrame& frame, ui::Id id, ui::Rect rect, std::string_view value, bool highlighted, bool enabled,
                  std::int32_t pulse) {
    const float u = frame.u;
    const ui::Painter& painter = frame.ui.painter();
    const StepperLayout layout = menu_stepper_layout(painter.ctx(), value, u, rect);
    const auto press = [&](std::string_view child, bool pressed) {
        return animate_menu_value(frame.animations, ui::Id::child_str(id, child), pressed ? 1.0f : 0.0f,
                                  pressed ? kInstant : kPulseRate);
    };
    const float left = press("left", pulse < 0);
    const float right = press("right", pulse > 0);
    // Disabled is tested first, so a focused but disabled row still gets the faintest discs. The
    // arrow marks never drop below 0.6 and stay readable on a disc at 0.25.
    const float circle = !enabled ? 0.25f : highlighted ? 1.0f : 0.35f;
    const MenuTextStyle glyph = MenuTextStyle::display(alpha(kArrowWhite, std::max(circle, 0.6f)));
    for (const auto& [centre, pulse_value, mark] :
         {std::tuple{layout.left, left, "‹"}, std::tuple{layout.right, right, "›"}}) {
        // A full pulse swells the disc by 35 percent: at u = 10 its radius goes from 8 to 10.8.
        painter.circle_filled(centre, 0.8f * u * (1.0f + 0.35f * pulse_value), alpha(kTitleRed, circle));
        value_text_centred(painter, mark, glyph, {centre.x, centre.y - 0.08f * u}, 1.2f * u);
    }
    const float pop = std::clamp(
        animate_menu_value(frame.animations, ui::Id::child_str(id, "value"), pulse != 0 ? 0.0f : 1.0f, kPulseRate),
        0.0f, 1.0f);
    // The value's size runs through the easing curve from 0.6 of 1.25u upwards, so the number
    // springs back into place once the step is over.
    const float size = 1.25f * u * (0.6f + 0.4f * menu_ease_out_back(pop));
    const MenuTextStyle style = MenuTextStyle::display(enabled ? kDeepRed : ui::Color32{58, 26, 8, 102});
    value_text_centred(painter, value, style, layout.value.center(), size);
}

std::int32_t menu_labelled_value_row(MenuFrame& frame, ui::Id id, ui::Rect rect, std::string_view label,
                                     std::string_view value, bool enabled) {
    // Input is read before painting, so the highlight and the arrow pulse react in the same frame.
    // The returned step is for the caller to apply; the value drawn in this frame is still the one
    // passed in.
    const MenuInteraction in = menu_interact_focus(frame, id, rect, kFocusStepper, enabled);
    register_menu_widget(frame.ui, id, rect, ui::WidgetType::Trackbar,
                         std::string(label) + ": " + std::string(value), enabled);
    const ui::Rect inner =
        menu_row_highlight(frame.ui.painter(), rect, label, frame.u, focus_value(frame, id, in.focused));
    std::int32_t step = in.step;
    // A plain activation carries no direction and counts as a step forward. It turns into a step
    // back only when a pointer made it and its position falls near the left arrow.
    if (in.activated && step == 0) {
        step = 1;
        if (in.pointer != 0 && in.pointer_known) {
            // pointer_x is a fraction of the full row: for a row from 100 to 500, 0.75 means x =
            // 400. The arrow position comes from the highlighted inner rect, because that is where
            // menu_stepper draws it.
            const float x = rect.min.x + in.pointer_x * rect.width();
            const StepperLayout layout = menu_stepper_layout(frame.ui.ctx(), value, frame.u, inner);
            // The reach of 1.2u is wider than the 0.8u disc, which makes the arrow easier to hit.
            // Height is not compared.
            if (std::abs(x - layout.left.x) <= 1.2f * frame.u) step = -1;
        }
    }
    menu_stepper(frame, id, inner, value, in.focused, enabled, step);
    if (step != 0) queue_cue(frame.cues, Cue::Step);
    return step;
}

bool menu_tab_bar(MenuFrame& frame, ui::Id id, std::span<const std::string_view> labels, std::size_t& selected,
                  float cx, float ty) {
    const std::size_t n = labels.size();
    // An empty bar paints nothing and leaves selected untouched. The return also guards the n - 1
    // and the modulo further down, which would wrap or divide by zero.
    if (n == 0) return false;
    const float u = frame.u;
    const ui::Painter& painter = frame.ui.painter();
    const float label_size = 1.15f * u;
    const float seg_h = 1.3f * label_size + 2.0f * 0.55f * u;
    std::vector<float> widths;
    float total = 0.0f;
    for (std::string_view l : labels) {
        widths.push_back(measure_menu_text(painter.ctx(), l, MenuTextStyle::display(kTabYellow), label_size).x + 2.2f * u);
        total += widths.back();
    }
    // The extra 5.6u is 2.8u at either end, room for the two input glyphs outside the segments.
    const float bar_w = total + 5.6f * u;
    const float bar_h = 0.6f * u + seg_h;
    const ui::Rect bar{{cx - bar_w / 2.0f, ty}, {cx + bar_w / 2.0f, ty + bar_h}};
    pill(painter, bar, kTabGround);

    const std::size_t before = selected;
    // An index past the end falls back to the last tab. The raw value is kept in before, so such a
    // correction is reported as a change: 5 with three tabs becomes 2 and returns true.
    std::size_t index = std::min(selected, n - 1);
    // The tab shortcuts count only once the focus order has reached the modal threshold.
    if (frame.focus.order >= frame.focus.modal_threshold) {
        if (frame.focus.next_tab) {
            index = (index + 1) % n;
        } else if (frame.focus.previous_tab) {
            // Adding n - 1 steps back without going below zero in unsigned arithmetic: from tab 0
            // of 3, (0 + 2) % 3 gives tab 2.
            index = (index + n - 1) % n;
        }
    }

    const float glyph_y = bar.center().y;
    paint_input_glyph(frame.ui, 4, frame.device, u, bar.min.x + 1.5f * u, glyph_y);
    float x = bar.min.x + 2.8f * u;
    const float top = bar.min.y + 0.3f * u;
    // Segments are collected first and painted in a second pass, because a click on a later tab
    // can still change index. Painting in the first loop could show two tabs as chosen.
    std::vector<std::pair<ui::Rect, bool>> segments;
    for (std::size_t i = 0; i < n; ++i) {
        const ui::Rect seg{{x, top}, {x + widths[i], top + seg_h}};
        x = seg.max.x;
        const ui::Id sid = ui::Id::with(id, i);
        const MenuInteraction in = menu_interact_focus(frame, sid, seg, kFocusButton, true);
        register_menu_toggle(frame.ui, sid, seg, ui::WidgetType::RadioButton, labels[i], true, i == index);
        // Comes after the shortcut handling, so a tab activated directly wins over a shortcut in
        // the same frame.
        if (in.activated) index = i;
        segments.emplace_back(seg, in.focused);
    }
    paint_input_glyph(frame.ui, 5, frame.device, u, x + 1.3f * u, glyph_y);
    for (std::size_t i = 0; i < n; ++i) {
        const auto& [seg, highlighted] = segments[i];
        const bool chosen = i == index;
        if (chosen) {
            pill(painter, seg.translate({0.0f, 0.2f * u}), kTabShadow);
            pill(painter, seg, kTabYellow);
        }
        value_text_centred(painter, labels[i], MenuTextStyle::display(chosen ? kTitleRed : kTabYellow), seg.center(),
                     label_size);
        // Focus and choice are separate: a focused tab that is not chosen gets the ring without
        // the yellow pill. The ring's offset and width are fixed numbers, not multiples of u.
        if (highlighted) {
            const ui::Rect ring = seg.expand(2.0f);
            paint_menu_outline(painter, rounded_rect_points(ring, ring.height() / 2.0f), kFocusRingYellow, 2.0f);
        }
    }
    selected = index;
    const bool changed = index != before;
    if (changed) queue_cue(frame.cues, Cue::Tab);
    return changed;
}

ui::Rect menu_compact_row_highlight(const ui::Painter& painter, ui::Rect row, std::string_view label, bool enabled,
                                    float u, float h) {
    // The colours use the clamped value, as a channel must stay within a byte, while the scale
    // uses h as given and may go slightly past its end size.
    const float hc = std::clamp(h, 0.0f, 1.0f);
    const ui::Rect scaled = value_scaled_about_centre(row, 1.0f + 0.015f * h);
    const std::vector<ui::Pos2> outline = rounded_rect_points(scaled, 0.5f * u);
    // Fades from a faint brown to a translucent white: at hc = 1 the channels reach 58 + 197, 26 +
    // 229 and 8 + 247, each 255, and the alpha reaches 18 + 122 = 140.
    const ui::Color32 fill{value_channel(58, 197, hc), value_channel(26, 229, hc), value_channel(8, 247, hc),
                           value_channel(18, 122, hc)};
    paint_filled_polygon(painter, outline, MenuFill::solid(fill));
    if (h > 0.5f) paint_menu_outline(painter, outline, alpha(kTitleRed, std::min(h, 1.0f)), 2.0f);
    const float inner_left = scaled.min.x + 0.7f * u;
    const float inner_right = scaled.max.x - 0.7f * u;
    const float share = 0.46f * (inner_right - inner_left);
    const MenuTextStyle style = MenuTextStyle::body(ui::Color32{58, 26, 8, enabled ? std::uint8_t{255} : std::uint8_t{115}});
    float size = 0.82f * u;
    ui::Vec2 text = measure_menu_text(painter.ctx(), label, style, size);
    // Shrinks in steps of one until the label fits 46 percent of the inner width or the size is 8
    // or less, so a very long label can still overrun its share.
    while (size > 8.0f && text.x > share) {
        size -= 1.0f;
        text = measure_menu_text(painter.ctx(), label, style, size);
    }
    paint_menu_text(painter, label, style, inner_left, scaled.center().y - text.y / 2.0f, size);
    // The value area starts after the label's share, not after the label itself, so rows of equal
    // width line up their values whatever their labels are.
    return {{inner_left + share + 0.5f * u, scaled.min.y}, {inner_right, scaled.max.y}};
}

void menu_imported_value_row(MenuFrame& frame, ui::Id id, ui::Rect rect, std::string_view label,
                             std::string_view value) {
    // Registered as disabled for input and for the screen reader, yet painted below with the
    // enabled label colour so that it stays easy to read.
    const MenuInteraction in = menu_interact_focus(frame, id, rect, kFocusButton, false);
    register_menu_widget(frame.ui, id, rect, ui::WidgetType::Label, std::string(label) + ": " + std::string(value),
                         false);
    const ui::Painter& painter = frame.ui.painter();
    const ui::Rect value_rect =
        menu_compact_row_highlight(painter, rect, label, true, frame.u, focus_value(frame, id, in.focused));
    const MenuTextStyle style = MenuTextStyle::body(kMutedValue);
    const ui::Vec2 s = measure_menu_text(painter.ctx(), value, style, 0.85f * frame.u);
    paint_menu_text(painter, value, style, value_rect.max.x - s.x, value_rect.center().y - s.y / 2.0f, 0.85f * frame.u);
    // The row has no value to change. Pressing activate on it explains why through a notice, and
    // the press is taken from the frame's focus state instead of from the interaction result.
    if (in.focused && frame.focus.activate)
        show_menu_notice(frame, std::string(kImportedTitle), std::string(kImportedDetail));
}

}  // namespace kx::client::menu
