// The control strip. The trackbar is the viewer's own: its value is the
// camera's physical scale (a double), moved logarithmically by the pointer
// and linearly by keys and the screen reader, and it reaches the camera only
// when it differs from where it started, so a fitted camera stays fitted
// until the user moves the thumb.
#include "kx/client/viewer/controls.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include <fmt/format.h>

#include "kx/ui/accessibility.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/painter.hpp"
#include "kx/ui/style.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widget_info.hpp"
#include "kx/ui/widgets/button.hpp"
#include "kx/ui/widgets/choice_dropdown.hpp"
#include "kx/ui/widgets/label.hpp"
#include "kx/ui/widgets/numeric.hpp"
#include "kx/ui/widgets/trackbar.hpp"

#include "keep_in_view.hpp"

namespace kx::client::viewer::presentation {
namespace {

bool take_key(const ui::Context& ctx, ui::Key key) {
    std::uint32_t n = 0;
    // Consuming the presses keeps widgets that run later in the frame from acting on them too. The
    // count is reduced to yes or no, so repeats within a frame give one step.
    ctx.with_input([&](ui::InputState& in) { n = in.count_and_consume_key(ui::Modifiers::none(), key); });
    return n > 0;
}

bool button(ui::Ui& ui, std::string_view text) {
    const ui::Response r = ui::Button(ui::WidgetText(std::string(text))).ui(ui);
    keep_focused_in_view(ui, r);
    return r.clicked;
}

void mode_choice(ui::Ui& ui, ViewerCamera& camera, std::array<std::string_view, 2> labels) {
    // The choice is held back until both rows are drawn, so they agree on which mode is selected
    // during this frame. Clicking the row that is already selected changes nothing, and set_mode
    // runs every frame, even with the same mode.
    ViewerMode chosen = camera.mode;
    const ui::Response classic =
        ui::choice_dropdown_row(ui, camera.mode == ViewerMode::Classic, ui::WidgetText(std::string(labels[0])));
    keep_focused_in_view(ui, classic);
    if (classic.clicked && camera.mode == ViewerMode::Adaptive) chosen = ViewerMode::Classic;
    const ui::Response adaptive =
        ui::choice_dropdown_row(ui, camera.mode == ViewerMode::Adaptive, ui::WidgetText(std::string(labels[1])));
    keep_focused_in_view(ui, adaptive);
    if (adaptive.clicked && camera.mode == ViewerMode::Classic) chosen = ViewerMode::Adaptive;
    camera.set_mode(chosen);
}

// Keys without modifiers, each rule at most once a frame, in this order.
bool step_keys(const ui::Context& ctx, double& value, double step, double cap) {
    bool acted = false;
    // Both keys are taken before the test: writing the calls inside the || would skip the second
    // when the first succeeds and leave Down unconsumed. Left and Down together still make one
    // step.
    const bool left = take_key(ctx, ui::Key::ArrowLeft);
    const bool down = take_key(ctx, ui::Key::ArrowDown);
    if (left || down) {
        value -= step;
        acted = true;
    }
    const bool right = take_key(ctx, ui::Key::ArrowRight);
    const bool up = take_key(ctx, ui::Key::ArrowUp);
    if (right || up) {
        value += step;
        acted = true;
    }
    // Home and End assign rather than add, so they override the arrows, and End wins when both
    // arrive in one frame. The arrow steps may leave the range; the caller clamps afterwards.
    if (take_key(ctx, ui::Key::Home)) {
        value = kMinPixelScale;
        acted = true;
    }
    if (take_key(ctx, ui::Key::End)) {
        value = cap;
        acted = true;
    }
    return acted;
}

void scale_trackbar(ui::Ui& ui, ViewerCamera& camera) {
    const ui::Context& ctx = ui.ctx();
    const double cap = camera.scale_cap();
    const double step = pixel_scale_step(cap);
    const ui::Response label = ui::Label(ui::WidgetText("Pixel scale")).ui(ui);

    // Leaves 60 points of the row free within limits: 150 available points give a width of 90, 300
    // give 160 and 70 give 20.
    const float width = std::clamp(ui.available_width() - 60.0f, 20.0f, 160.0f);
    const ui::Id id = ui.take_auto_id();
    const ui::Rect rect = ui.reserve({width, ui.style().interact_size.y});
    const ui::Response response = ui.interact(rect, id, ui::Sense::click_and_drag());

    // A fitted camera can draw below 0.25, where the trackbar has no position, so its start is
    // clamped. Comparing with this clamped start, not the raw scale, keeps mere drawing from
    // counting as a change.
    const double start = std::clamp(camera.effective_scale(), kMinPixelScale, cap);
    double value = start;
    // The sources apply in order: accessibility actions, then the pointer, which replaces the
    // value with the one at its position, then keys, which step from whatever that left.
    if (response.interactive) {
        ui::widgets::numeric::consume_numeric_actions(ui, id, value, step);
        if ((response.pointer_down || response.dragged || response.clicked) && response.pointer_pos) {
            // A drag may run past either end of the bar; clamping the fraction pins the value to
            // that end.
            const double t = std::clamp(
                static_cast<double>((response.pointer_pos->x - rect.min.x) / (rect.max.x - rect.min.x)), 0.0, 1.0);
            value = pixel_scale_at(t, cap);
            response.request_focus();
        }
        if (response.has_focus()) step_keys(ctx, value, step, cap);
    }
    // Pressing Left at the minimum goes below 0.25 and comes back to the start here, so the camera
    // is left untouched.
    value = std::clamp(value, kMinPixelScale, cap);

    // Thumb and number show the new value in the frame it changes, before the camera has applied
    // its own rounding to it.
    ui::widgets::paint_trackbar(ui, response, rect, static_cast<float>(pixel_scale_fraction(value, cap)));
    ui.painter().text(rect.center(), ui::kTextAlignCenter, fmt::format("{}", value), ui::FontId::proportional(12.0f),
                      ui.style().text_color());

    ui::WidgetInfo info;
    info.widget_type = ui::WidgetType::Trackbar;
    info.enabled = response.interactive;
    info.value = value;
    ctx.register_widget(id, rect, std::move(info));
    response.labelled_by(label.id);
    ctx.edit_accessible_node(id, [&](ui::AccessNode& node) {
        node.description = std::string(kPixelScaleDescription);
        node.numeric_range = ui::NumericRange{kMinPixelScale, cap, step};
    });
    keep_focused_in_view(ui, response);

    // The exact comparison is intended: an untouched value is still the same double as the start.
    // Setting it regardless would give a fitted camera an explicit scale on the first frame.
    if (value != start) camera.set_pixel_scale(value);
}

void status_line(ui::Ui& ui, const ViewerCamera& camera) {
    const float native = ui.ctx().native_pixels_per_point();
    // A native density of 1.5 shows as 150%; a density that is zero, negative or not a number
    // shows as 100%.
    const double display = native > 0.0f ? static_cast<double>(native) * 100.0 : 100.0;
    ui::Label(
        ui::WidgetText(fmt::format("Display scale: {:.0f}% · Pixel scale: {:.2f}×", display, camera.effective_scale())))
        .ui(ui);
}

}  // namespace

double pixel_scale_fraction(double scale, double cap) {
    const double lo = std::log(kMinPixelScale);
    // Equal ratios take equal travel: with cap 16, scale 2 is three doublings above 0.25 out of
    // six, so the thumb sits at 0.5. A negative scale, or a cap equal to the minimum, yields NaN
    // and becomes 0.
    const double f = (std::log(scale) - lo) / (std::log(cap) - lo);
    return std::isnan(f) ? 0.0 : std::clamp(f, 0.0, 1.0);
}

double pixel_scale_at(double fraction, double cap) {
    const double lo = std::log(kMinPixelScale);
    // The inverse of pixel_scale_fraction: 0.5 gives 2 with cap 16 and about 7.98 with cap 255.
    // The fraction is not clamped here, so callers keep it within 0 to 1.
    return std::exp(lo + fraction * (std::log(cap) - lo));
}

void controls(ui::Ui& ui, ViewerCamera& camera, std::string_view fit_label,
              std::array<std::string_view, 2> mode_labels) {
    ui::UiOptions options;
    options.layout = ui::UiLayout{false, true};
    ui::Ui strip = ui.new_child(options);
    // The buttons and the mode act on the camera before the trackbar and status line read it, so a
    // click shows in both within the same frame. The status line comes last to include the
    // trackbar's own change.
    if (button(strip, fit_label)) camera.fit();
    if (button(strip, "1× pixels")) camera.set_pixel_scale(1.0);
    mode_choice(strip, camera, mode_labels);
    scale_trackbar(strip, camera);
    status_line(strip, camera);
    // The strip was laid out in a child, so its final size, wrapped rows included, is claimed from
    // the parent once everything has been added.
    ui.reserve(strip.min_rect().size());
}

}  // namespace kx::client::viewer::presentation
