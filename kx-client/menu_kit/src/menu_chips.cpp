// The value chip and the two-way toggle.
#include "kx/client/menu_kit/menu_chips.hpp"

#include <algorithm>
#include <string>

#include "kx/client/frontend_kit/classic_controls.hpp"
#include "kx/client/menu_kit/menu_rows.hpp"
#include "kx/client/menu_kit/menu_shapes.hpp"
#include "kx/client/menu_kit/menu_state.hpp"
#include "kx/client/menu_kit/menu_text.hpp"
#include "kx/ui/painter.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widget_info.hpp"

namespace kx::client::menu {

namespace {

// Draws a value row with an arrow at each end and a pair of side-by-side segments, and reads the
// input for both. Each control takes its interaction first, registers itself as a widget, and then
// paints from that result. What lasts between frames belongs to the caller: the animation values
// and cue queue in MenuFrame, and the toggle's selected index. The row only reports a step and
// leaves changing the value to its caller, while the toggle writes the new index itself.
constexpr float kFocusRate = 3.5714285f;

// Scales both sides about a fixed centre: 200x40 at 1.05 becomes 210x42.
ui::Rect scaled_about_centre(ui::Rect r, float factor) {
    const ui::Vec2 half = r.size() * (0.5f * factor);
    const ui::Pos2 c = r.center();
    return {{c.x - half.x, c.y - half.y}, {c.x + half.x, c.y + half.y}};
}

void fill_rounded(const ui::Painter& painter, ui::Rect r, float radius, ui::Color32 colour) {
    paint_filled_polygon(painter, rounded_rect_points(r, radius), MenuFill::solid(colour));
}

// Text whose vertical centre is at cy, starting at x.
void text_from(const ui::Painter& painter, std::string_view text, MenuTextStyle style, float x, float cy, float size) {
    // Painting starts from the top of the text, so half its measured height comes off cy.
    const ui::Vec2 s = measure_menu_text(painter.ctx(), text, style, size);
    paint_menu_text(painter, text, style, x, cy - s.y / 2.0f, size);
}

void text_centred(const ui::Painter& painter, std::string_view text, MenuTextStyle style, ui::Pos2 c, float size) {
    const ui::Vec2 s = measure_menu_text(painter.ctx(), text, style, size);
    paint_menu_text(painter, text, style, c.x - s.x / 2.0f, c.y - s.y / 2.0f, size);
}

}  // namespace

// Shrinks the text one unit at a time until it fits `room`. The floor ends the search, so a long
// value can still be wider than `room`, and a start size already at or under the floor is returned
// as it is.
float menu_chip_value_size(const ui::Context& ctx, std::string_view value, float u, float room) {
    const MenuTextStyle style = MenuTextStyle::display(kPaper);
    float size = 1.3f * u;
    while (size > kChipValueFloor && measure_menu_text(ctx, value, style, size).x > room) size -= 1.0f;
    return size;
}

std::int32_t menu_labelled_option_row(MenuFrame& frame, ui::Id id, ui::Rect rect, std::string_view label,
                                      std::string_view value) {
    const float u = frame.u;
    // Input uses the unscaled rectangle, so the growth on focus below does not change the area
    // that reacts.
    const MenuInteraction in = menu_interact_focus(frame, id, rect, kFocusStepper, true);
    register_menu_widget(frame.ui, id, rect, ui::WidgetType::ChoiceDropdown,
                         std::string(label) + ": " + std::string(value), true);
    const float x = animate_menu_value(frame.animations, ui::Id::child_str(id, "focus"), in.focused ? 1.0f : 0.0f,
                                       kFocusRate);
    const float focus = row_highlight_value(x, in.focused);

    std::int32_t step = in.step;
    // A step already reported by the interaction wins over the pointer. Otherwise the left quarter
    // steps back and the rest forward: a pointer_x of 0.2 gives -1 and 0.6 gives 1. An unknown
    // position also steps forward.
    if (step == 0 && in.pointer != 0) step = in.pointer_known && in.pointer_x < 0.25f ? -1 : 1;

    const ui::Painter& painter = frame.ui.painter();
    const ui::Rect chip = scaled_about_centre(rect, 1.0f + 0.05f * focus);
    const float radius = chip.height() / 2.0f;
    fill_rounded(painter, chip, radius, kChipBacking);
    if (in.focused) {
        paint_menu_outline(painter, rounded_rect_points(chip, radius), kChipGold, 3.0f);
        // The radius grows by the same 4 as the rectangle, so the two outlines keep an even gap
        // round the ends.
        paint_menu_outline(painter, rounded_rect_points(chip.expand(4.0f), radius + 4.0f), kTitleRed, 2.0f);
    }
    const MenuTextStyle arrows = MenuTextStyle::display(kChipGold);
    const float cy = chip.center().y;
    text_from(painter, "‹", arrows, chip.min.x + u, cy, 1.4f * u);
    const float right_width = measure_menu_text(painter.ctx(), "›", arrows, 1.4f * u).x;
    text_from(painter, "›", arrows, chip.max.x - u - right_width, cy, 1.4f * u);
    // The value gets the chip's width less 2u at each end, where the arrows stand: a chip 300 wide
    // with u = 20 leaves 220.
    const float size = menu_chip_value_size(painter.ctx(), value, u, chip.width() - 4.0f * u);
    text_centred(painter, value, MenuTextStyle::display(kPaper), chip.center(), size);

    if (step != 0) queue_cue(frame.cues, Cue::Step);
    return step;
}

bool menu_two_way_toggle(MenuFrame& frame, ui::Id base, ui::Rect rect, const std::array<std::string_view, 2>& labels,
                         std::size_t& selected) {
    const float u = frame.u;
    const ui::Painter& painter = frame.ui.painter();
    fill_rounded(painter, rect, 0.9f * u, kToggleBacking);

    // Any index other than 1 counts as the first segment.
    const std::size_t before = selected == 1 ? 1 : 0;
    std::size_t chosen = before;
    const ui::Rect inner = rect.shrink(0.3f * u);
    const float half = inner.width() / 2.0f;
    std::array<ui::Rect, 2> segments{
        ui::Rect{inner.min, {inner.min.x + half, inner.max.y}},
        ui::Rect{{inner.min.x + half, inner.min.y}, inner.max},
    };
    // Input for both segments is read before either is painted; otherwise choosing the second
    // would leave the first painted as chosen for this frame.
    std::array<bool, 2> focused{};
    for (std::size_t i = 0; i < 2; ++i) {
        const ui::Id sid = ui::Id::with(base, i);
        const MenuInteraction in = menu_interact_focus(frame, sid, segments[i], kFocusButton, true);
        // Registered with the selection as it stood when the frame began; a new choice is
        // announced from the next call.
        register_menu_toggle(frame.ui, sid, segments[i], ui::WidgetType::RadioButton, labels[i], true, i == before);
        focused[i] = in.focused;
        if (in.activated && i != before) chosen = i;
    }

    const float radius = 0.7f * u;
    for (std::size_t i = 0; i < 2; ++i) {
        const ui::Rect seg = segments[i];
        ui::Color32 ink = kInk;
        if (i == chosen) {
            // The same shape 0.2u taller goes underneath first, leaving a darker lip below the
            // segment.
            fill_rounded(painter, ui::Rect{seg.min, {seg.max.x, seg.max.y + 0.2f * u}}, radius, kDeepRed);
            fill_rounded(painter, seg, radius, kTitleRed);
            ink = kPaper;
        } else if (focused[i]) {
            fill_rounded(painter, seg, radius, kToggleFocusWash);
            ink = kTitleRed;
        }
        if (focused[i]) {
            // A chosen segment is already filled with kTitleRed, so its focus outline needs the
            // other colour to show.
            paint_menu_outline(painter, rounded_rect_points(seg.expand(2.0f), radius + 2.0f),
                               i == chosen ? kChipGold : kTitleRed, 2.0f);
        }
        text_centred(painter, labels[i], MenuTextStyle::display(ink), seg.center(), u);
    }

    // Pressing the segment already selected changes nothing: `selected` is not written, no cue
    // plays and the result is false.
    if (chosen == before) return false;
    selected = chosen;
    queue_cue(frame.cues, Cue::Select);
    return true;
}

}  // namespace kx::client::menu
