// The trackbar: value from pointer, keys and screen-reader actions, then the
// classic groove and thumb and its label beside the track.
#include "kx/ui/widgets/trackbar.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "kx/base/check.hpp"
#include "kx/ui/accessibility.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/painter.hpp"
#include "kx/ui/style.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widget_info.hpp"
#include "kx/ui/widgets/button.hpp"
#include "kx/ui/widgets/numeric.hpp"

#include "widgets/round_to_integer.hpp"

namespace kx::ui {
namespace {

bool log_mapping(const Trackbar& b) { return b.logarithmic && b.min >= 1 && b.max >= 1; }

bool blank(std::string_view text) { return text.find_first_not_of(" \t\n\r\f\v") == std::string_view::npos; }

std::string caption_of(const Trackbar& b, std::int32_t value) {
    return b.show_value ? fmt::format("{} {}", b.label, value) : b.label;
}

// The caption's column right of the track: as wide as the caption at either
// end of the range, so that trackbars of one kind line up and the next widget
// does not move while the value changes.
float caption_width(const Ui& ui, const Trackbar& b, const FontId& font) {
    float w = 0.0f;
    for (const std::int32_t v : {b.min, b.max, b.value}) {
        const std::string text = caption_of(b, v);
        if (!blank(text)) w = std::max(w, ui.fonts().layout_no_wrap(text, font, Color32::kBlack)->rect.width());
    }
    return std::ceil(w);
}

std::uint32_t take_key(const Context& ctx, Key key) {
    std::uint32_t n = 0;
    ctx.with_input([&](InputState& in) { n = in.count_and_consume_key(Modifiers::none(), key); });
    return n;
}

float fraction_of(const Trackbar& b) {
    if (b.max == b.min) return 0.0f;
    double f;
    if (log_mapping(b)) {
        if (b.value < 1) return 0.0f;
        const double lo = std::log(static_cast<double>(b.min));
        f = (std::log(static_cast<double>(b.value)) - lo) / (std::log(static_cast<double>(b.max)) - lo);
    } else {
        f = (static_cast<double>(b.value) - b.min) / (static_cast<double>(b.max) - b.min);
    }
    return static_cast<float>(std::clamp(f, 0.0, 1.0));
}

}  // namespace

Response trackbar(Ui& ui, Trackbar bar) {
    KX_CHECK(!bar.clamp || bar.min <= bar.max, "a clamping trackbar has its minimum first");
    const Style& style = ui.style();
    const Context& ctx = ui.ctx();
    const FontId font = FontId::proportional(12.0f);
    const float column = caption_width(ui, bar, font);
    const float gap = column > 0.0f ? style.item_spacing.x : 0.0f;
    const float width =
        std::max(std::min(style.slider_width, std::max(ui.available_width() - gap - column, 0.0f)), 20.0f);
    const Id id = ui.take_auto_id();
    const Rect whole = ui.reserve({width + gap + column, style.interact_size.y});
    const Rect rect{whole.min, {whole.min.x + width, whole.max.y}};
    Response response = ui.interact(rect, id, Sense::click_and_drag());

    double v = static_cast<double>(bar.value);
    const std::int32_t entry = bar.value;
    bool acted = false;
    if (response.interactive) {
        acted = widgets::numeric::consume_numeric_actions(ui, id, v, 1.0);
        if ((response.clicked || response.dragged || response.pointer_down) && response.pointer_pos) {
            const double t = std::clamp(
                static_cast<double>((response.pointer_pos->x - rect.min.x) / (rect.max.x - rect.min.x)), 0.0, 1.0);
            const double lo = bar.min;
            const double hi = bar.max;
            v = log_mapping(bar) ? std::exp(std::log(lo) + t * (std::log(hi) - std::log(lo))) : lo + t * (hi - lo);
            response.request_focus();
            acted = true;
        }
    }
    if (response.has_focus() && response.interactive) {
        if (take_key(ctx, Key::ArrowLeft) > 0 || take_key(ctx, Key::ArrowDown) > 0) {
            v -= 1.0;
            acted = true;
        }
        if (take_key(ctx, Key::ArrowRight) > 0 || take_key(ctx, Key::ArrowUp) > 0) {
            v += 1.0;
            acted = true;
        }
        if (take_key(ctx, Key::Home) > 0) {
            v = bar.min;
            acted = true;
        }
        if (take_key(ctx, Key::End) > 0) {
            v = bar.max;
            acted = true;
        }
    }
    if (acted) {
        if (bar.clamp) v = std::clamp(v, static_cast<double>(bar.min), static_cast<double>(bar.max));
        bar.value = widgets_detail::round_to_integer<std::int32_t>(v);
    }
    response.changed = bar.value != entry;

    widgets::paint_trackbar(ui, response, rect, fraction_of(bar));
    // Beside the track, never over the groove or under the thumb.
    if (const std::string text = caption_of(bar, bar.value); !blank(text)) {
        ui.painter().text({rect.max.x + gap, rect.center().y}, kTextAlignLeftCenter, text, font,
                          style.text_color());
    }

    WidgetInfo info = WidgetInfo::labelled(WidgetType::Trackbar, response.interactive, bar.label);
    info.value = static_cast<double>(bar.value);
    ctx.register_widget(id, whole, std::move(info));
    ctx.edit_accessible_node(id, [&](AccessNode& n) {
        n.numeric_range = NumericRange{static_cast<double>(bar.min), static_cast<double>(bar.max), 1.0};
    });
    return response;
}

namespace widgets {

void paint_trackbar(const Ui& ui, const Response& response, Rect rect, float fraction) {
    const Painter& painter = ui.painter();
    const float w = rect.width();
    const float h = rect.height();
    const float travel = std::max(w - 11.0f, 0.0f);
    const float x0 = rect.min.x + w / 2.0f - (travel + 4.0f) / 2.0f;
    const float cy = rect.min.y + h / 2.0f;
    painter.rect_filled({{x0, cy - 2.0f}, {x0 + travel + 4.0f, cy + 2.0f}}, CornerRadius{},
                        Color32::from_rgb(174, 174, 174));
    paint_widget_bevel(painter, {{x0 - 1.0f, cy - 3.0f}, {x0 + travel + 5.0f, cy + 3.0f}}, true);
    const float x = rect.min.x + fraction * travel;
    const float th = std::min(h, 21.0f);
    const float top = cy - th / 2.0f;
    const Rect thumb{{x, top}, {x + 11.0f, top + th}};
    painter.rect_filled(thumb, CornerRadius{},
                        response.interactive ? Color32::from_rgb(255, 255, 255) : Color32::from_rgb(227, 227, 227));
    paint_widget_bevel(painter, thumb, false);
    if (response.has_focus()) {
        painter.add(Shape{
            Shape::Rect{rect, CornerRadius{}, Color32::kTransparent, ui.style().selection_stroke, StrokeKind::Middle}});
    }
}

}  // namespace widgets
}  // namespace kx::ui
