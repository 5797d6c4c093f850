// The classic trackbar.
#include "kx/client/frontend_kit/classic_trackbar.hpp"

#include <algorithm>
#include <cmath>

#include "kx/base/check.hpp"
#include "kx/client/frontend_kit/classic_look.hpp"
#include "kx/client/frontend_kit/template_fonts.hpp"
#include "kx/ui/accessibility.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/response.hpp"
#include "kx/ui/style.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widget_info.hpp"
#include "kx/ui/widgets/numeric.hpp"
#include "kx/ui/widgets/trackbar.hpp"

namespace kx::client::frontend {

namespace {

// Runs one frame of a trackbar over a byte value. original_number_control gathers numeric actions,
// then the pointer, then the keys into one double, so later input replaces or adds to earlier
// input. That number is clamped if the spec asks for it, rounded into a byte and written back
// through spec.value. Painting and the widget info use the stored byte, not the double.
bool take(ui::InputState& input, ui::Key key) { return input.count_and_consume_key(ui::Modifiers::none(), key) > 0; }

// Halves away from zero, then into a byte.
std::uint8_t store(double v) {
    // A NaN would pass through clamp, and casting it to a byte is undefined, so values that are
    // not finite become 0 first. 127.5 is stored as 128, -3 as 0 and 300 as 255.
    const double rounded = std::round(v);
    return static_cast<std::uint8_t>(std::clamp(std::isfinite(rounded) ? rounded : 0.0, 0.0, 255.0));
}

}  // namespace

// The space goes in even when the caption is empty. The text is empty only without both caption
// and value, and the control then paints none.
std::string trackbar_text(std::string_view caption, std::uint8_t value, bool show_value) {
    std::string text(caption);
    if (show_value) text += " " + std::to_string(value);
    return text;
}

// Turns a share t of the width into a value. The logarithmic form interpolates between logarithms:
// from 1 to 100, t = 0.5 gives 10, where the linear form gives 50.5. A bound of 0 has no finite
// logarithm, so it falls back to the linear form.
double trackbar_pointer_value(const TrackbarSpec& spec, double t) {
    const double lo = spec.minimum;
    const double hi = spec.maximum;
    if (spec.logarithmic && spec.minimum != 0 && spec.maximum != 0)
        return std::exp(std::log(lo) + t * (std::log(hi) - std::log(lo)));
    return lo + t * (hi - lo);
}

ui::Response original_number_control(ui::Ui& ui, const TrackbarSpec& spec) {
    // std::clamp is undefined when its low bound is above its high one, so bounds in reverse order
    // are allowed only with clamping off.
    KX_CHECK(!spec.clamp || spec.minimum <= spec.maximum, "a clamping trackbar has its minimum first");
    const ui::Style& style = ui.style();
    const float width = std::max(20.0f, std::min(style.slider_width, ui.available_width()));
    const ui::Rect rect = ui.reserve({width, style.interact_size.y});
    const ui::Id id = ui.take_auto_id();
    ui::Response r = ui.interact(rect, id, ui::Sense::click_and_drag());

    const std::uint8_t entry = spec.value;
    double v = entry;
    bool acted = false;
    if (r.interactive) {
        acted = ui::widgets::numeric::consume_numeric_actions(ui, id, v, 1.0);
        if ((r.clicked || r.drag_started || r.pointer_down) && r.pointer_pos) {
            // A pointer dragged past either end counts as being at that end: on a rect from 100 to
            // 200, a pointer at 250 gives t = 1.
            const double t = std::clamp(static_cast<double>((r.pointer_pos->x - rect.min.x) / rect.width()), 0.0, 1.0);
            v = trackbar_pointer_value(spec, t);
            r.request_focus();
            acted = true;
        }
    }
    if (r.interactive && r.has_focus()) {
        ui.ctx().with_input([&](ui::InputState& input) {
            // take() only tells whether the key was pressed, so several presses within one frame
            // move the value by one step. When the left arrow was taken, the down arrow is not
            // looked at in this frame.
            if (take(input, ui::Key::ArrowLeft) || take(input, ui::Key::ArrowDown)) v -= 1.0, acted = true;
            if (take(input, ui::Key::ArrowRight) || take(input, ui::Key::ArrowUp)) v += 1.0, acted = true;
            if (take(input, ui::Key::Home)) v = spec.minimum, acted = true;
            if (take(input, ui::Key::End)) v = spec.maximum, acted = true;
        });
    }
    // Without input the value is left alone, so showing a value outside the bounds does not change
    // it.
    if (acted) {
        if (spec.clamp) v = std::clamp(v, static_cast<double>(spec.minimum), static_cast<double>(spec.maximum));
        spec.value = store(v);
    }
    // Compares the stored bytes, so input that is clamped or rounded back to the old value does
    // not count as a change, such as a right arrow at the maximum of a clamping trackbar.
    r.changed = spec.value != entry;

    // Equal bounds would divide by zero. The clamp covers a value outside the bounds.
    const float fraction =
        spec.minimum == spec.maximum
            ? 0.0f
            : std::clamp(static_cast<float>(spec.value - spec.minimum) / static_cast<float>(spec.maximum - spec.minimum),
                         0.0f, 1.0f);
    ui::widgets::paint_trackbar(ui, r, rect, fraction);
    if (const std::string text = trackbar_text(spec.caption, spec.value, spec.show_value); !text.empty())
        paint_text_no_wrap(ui.painter().with_clip_rect(ui.clip_rect()), rect.center(), TextAnchor{1, true}, text,
                           ui::FontId::proportional(12.0f),
                           style.text_colour_override.value_or(style.noninteractive.fg_stroke.color));

    ui::WidgetInfo info = ui::WidgetInfo::labelled(ui::WidgetType::Trackbar, r.interactive, std::string(spec.caption));
    info.value = spec.value;
    ui.ctx().register_widget(id, rect, std::move(info));
    ui.ctx().edit_accessible_node(id, [&](ui::AccessNode& n) {
        n.numeric_range = ui::NumericRange{static_cast<double>(spec.minimum), static_cast<double>(spec.maximum), 1.0};
    });
    // Painted last, so the dots lie on top of the trackbar and its text.
    paint_original_focus_frame(ui, r, ui::Color32::kBlack, true);
    return r;
}

}  // namespace kx::client::frontend
