// The hover hint: the context help, the half-second rest and the tooltip.
#include "kx/client/multiplayer_pages/hover_hint.hpp"

#include <optional>
#include <string>

#include "kx/client/frontend_kit/classic_look.hpp"
#include "kx/client/frontend_kit/hint_footer.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/context/typed_values.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/layer.hpp"
#include "kx/ui/paint/shape.hpp"
#include "kx/ui/paint/text.hpp"
#include "kx/ui/painter.hpp"
#include "kx/ui/response.hpp"
#include "kx/ui/ui.hpp"

namespace kx::client::multiplayer_pages {

namespace hint_parts {

// Shows help for a rectangle in two ways: it passes the text to the context help at once, and
// paints a tooltip under the pointer after the pointer has stayed inside for the delay. The time
// of entry is kept in the context's typed values under an id made from the key, so the wait
// carries over from frame to frame. It has to be called every frame while the area is on show.
constexpr float kBelowPointer = 20.0f;
constexpr ui::Vec2 kPadding{4.0f, 2.0f};
constexpr ui::Color32 kTooltipFill{255, 255, 225, 255};

// The result is a view into the caller's text, shortened from both ends; text of blanks alone
// gives an empty view.
std::string_view trim_white(std::string_view s) {
    const auto white = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
    while (!s.empty() && white(s.front())) s.remove_prefix(1);
    while (!s.empty() && white(s.back())) s.remove_suffix(1);
    return s;
}

// Sizes the box from the laid-out text, so layout comes before painting. With the pointer at (50,
// 60) and text of 100 by 14, the box starts at (50, 80), measures 108 by 18, and the text starts
// at (54, 82).
void paint_tooltip(const ui::Ui& ui, ui::Id id, ui::Pos2 pointer, std::string_view help) {
    const ui::Context& ctx = ui.ctx();
    const ui::FontId font = frontend::frontend_ui::frontend_font(ui);
    const std::shared_ptr<const ui::Galley> galley =
        ctx.fonts()->layout_no_wrap(std::string(trim_white(help)), font, ui::Color32::kBlack);
    const ui::Rect box = ui::Rect::from_min_size({pointer.x, pointer.y + kBelowPointer},
                                                 galley->size() + ui::Vec2{2 * kPadding.x, 2 * kPadding.y});
    // The overlay layer puts the tooltip above the page instead of among the widgets that follow
    // it.
    const ui::Painter painter = ctx.layer_painter(ui::LayerId{ui::Order::Overlay, id});
    painter.rect_filled(box, ui::CornerRadius{}, kTooltipFill);
    painter.rect_stroke(box, ui::CornerRadius{}, ui::Stroke{1.0f, ui::Color32::kBlack}, ui::StrokeKind::Inside);
    painter.galley(box.min + kPadding, galley, ui::Color32::kBlack);
}

}  // namespace hint_parts

// Keys must differ between areas shown together: an area without the pointer removes the entry
// under its id, which would restart the wait of another area with the same key.
ui::Id hover_hint_id(std::string_view key) { return ui::Id::from_pair("multiplayer-hint", key); }

void hover_hint(ui::Ui& ui, ui::Rect area, std::string_view key, std::string_view help) {
    const ui::Id id = hover_hint_id(key);
    const ui::Response r = ui.interact(area, id, ui::Sense::hover());
    frontend::set_context_help(ui, r, help);
    std::optional<ui::Pos2> pointer;
    double now = 0.0;
    ui.ctx().with_input([&](ui::InputState& in) {
        pointer = in.pointer;
        now = in.time;
    });
    if (!pointer || !area.contains(*pointer)) {
        // Leaving the area forgets the entry time, so coming back starts a full new wait.
        ui.ctx().with_typed_values([&](ui::TypedValues& v) { v.take_value<double>(id); });
        return;
    }
    // On the first frame inside there is no kept time, so the elapsed time is zero and the tooltip
    // waits.
    double start = now;
    ui.ctx().with_typed_values([&](ui::TypedValues& v) {
        if (const std::optional<double> kept = v.get_value<double>(id)) {
            start = *kept;
        } else {
            v.insert_value<double>(id, now);
        }
    });
    if (now - start < kHintDelaySeconds) {
        // A resting pointer sends no input, so a later frame is requested; otherwise the tooltip
        // could stay away until something else caused a repaint.
        ui.ctx().request_repaint_after(ui::Duration{0, 500'000'000});
        return;
    }
    hint_parts::paint_tooltip(ui, id, *pointer, help);
}

}  // namespace kx::client::multiplayer_pages
