// Dialog units and the template's Tab order.
#include "kx/client/frontend_kit/dialog_geometry.hpp"

#include <algorithm>
#include <limits>

#include "kx/base/check.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/response.hpp"
#include "kx/ui/ui.hpp"

namespace kx::client::frontend {

namespace {

// In 64 bits so that no 32-bit input overflows on the way.
std::int32_t scaled(std::int32_t v, std::int64_t numerator, std::int64_t denominator) {
    // Working on the magnitude rounds halves away from zero for both signs: with 6 / 4, 3 gives
    // (18 + 2) / 4 = 5 and -3 gives -5. The cast comes before the minus sign because the lowest
    // 32-bit number cannot be negated in 32 bits.
    const std::int64_t magnitude = v < 0 ? -static_cast<std::int64_t>(v) : v;
    const std::int64_t rounded = (numerator * magnitude + denominator / 2) / denominator;
    return static_cast<std::int32_t>(v < 0 ? -rounded : rounded);
}

}  // namespace

// A horizontal dialog unit is a quarter of the character width and a vertical one an eighth of the
// height, here for a cell of 6 by 13. So 100 across becomes 150, and 8 down becomes 13.
std::int32_t dialog_units_to_points_x(std::int32_t v) { return scaled(v, 6, 4); }
std::int32_t dialog_units_to_points_y(std::int32_t v) { return scaled(v, 13, 8); }

// A template's size takes the place of both fallback sizes. The space is reserved in the page at
// once, and its top left corner is the origin that control rectangles are measured from.
Layout::Layout(std::optional<frontend_menu::DialogTemplate> dialog, std::int32_t fallback_width,
               std::int32_t fallback_height, ui::Ui& page)
    : dialog_(std::move(dialog)) {
    std::int32_t width = fallback_width;
    std::int32_t height = fallback_height;
    if (dialog_) {
        width = static_cast<std::int16_t>(dialog_->rect.width);
        height = static_cast<std::int16_t>(dialog_->rect.height);
    }
    const ui::Vec2 size{static_cast<float>(dialog_units_to_points_x(width)),
                        static_cast<float>(dialog_units_to_points_y(height))};
    const ui::Rect rect = page.reserve(size);
    (void)page.interact(rect, page.take_auto_id(), ui::Sense::hover());
    origin_ = rect.min;
}

// Collects focus ids for finish(), so it must run before that. Controls that are not interactive
// or cannot take the focus stay out of the Tab order.
void Layout::register_control(std::uint32_t control, const ui::Response& response) const {
    KX_CHECK(!finishing_, "a dialog control registered while its layout was finishing");
    if (!response.interactive || !response.sense.focusable) return;
    pairs_.emplace_back(control, response.id);
}

// Serves a control that declares focus ids of its own. The caller passes the ids declared before
// the control ran, and those that are new since then are filed under it.
void Layout::register_declared(std::uint32_t control, const std::vector<ui::Id>& before, const ui::Ui& page) const {
    KX_CHECK(!finishing_, "a dialog control registered while its layout was finishing");
    for (const ui::Id id : page.ctx().declared_focus_ids())
        if (std::find(before.begin(), before.end(), id) == before.end()) pairs_.emplace_back(control, id);
}

// Call once the controls are registered. Without a template there is no order to impose, so the
// page's focus order is left alone. The flag makes a registration during the sort trip the checks
// above.
void Layout::finish(ui::Ui& page) const {
    if (!dialog_) return;
    finishing_ = true;
    std::vector<std::pair<std::uint32_t, ui::Id>> sorted = pairs_;
    const auto& controls = dialog_->controls;
    // The place in the template's control list; a control the template does not list gets the
    // largest rank and goes last.
    const auto rank = [&](std::uint32_t control) {
        const auto it = std::find_if(controls.begin(), controls.end(),
                                     [&](const frontend_menu::DialogControl& c) { return c.id == control; });
        return it == controls.end() ? std::numeric_limits<std::size_t>::max()
                                    : static_cast<std::size_t>(it - controls.begin());
    };
    // Must be stable, so that ids of equal rank keep the order they were registered in. With
    // template controls 1, 5 and registrations 5a, 9, 1, 5b, the order becomes 1, 5a, 5b, 9.
    std::stable_sort(sorted.begin(), sorted.end(), [&](const auto& a, const auto& b) { return rank(a.first) < rank(b.first); });
    std::vector<ui::Id> order;
    order.reserve(sorted.size());
    for (const auto& pair : sorted) order.push_back(pair.second);
    page.ctx().order_focus_group(order);
    finishing_ = false;
}

// The fallback units apply when there is no template or when it does not list the control.
ui::Rect dialog_control_rect(const Layout& layout, std::uint32_t control, DialogUnits fallback) {
    DialogUnits units = fallback;
    if (layout.dialog()) {
        const auto& rects = layout.dialog()->control_rects;
        if (const auto it = rects.find(control); it != rects.end()) {
            // Template sizes are 16-bit signed numbers.
            units = {it->second.x, it->second.y, static_cast<std::int16_t>(it->second.width),
                     static_cast<std::int16_t>(it->second.height)};
        }
    }
    // Position and size are rounded separately, so the right edge can differ from a converted x +
    // width: x = 1 and width = 1 become 2 each and end at 4, while 2 units convert to 3.
    const ui::Pos2 min = layout.origin() + ui::Vec2{static_cast<float>(dialog_units_to_points_x(units.x)),
                                                    static_cast<float>(dialog_units_to_points_y(units.y))};
    return ui::Rect::from_min_size(min, {static_cast<float>(dialog_units_to_points_x(units.width)),
                                         static_cast<float>(dialog_units_to_points_y(units.height))});
}

}  // namespace kx::client::frontend
