// The geometry of one original-look dialog in one frame: control rectangles
// given in dialog units become points, and once the page is drawn the Tab
// order follows the order of the controls in the dialog template, as the
// original dialog's did. Built each frame; nothing of it survives the frame.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "kx/client/frontend_menu/dialog_templates.hpp"
#include "kx/ui/id.hpp"
#include "kx/ui/paint/geometry.hpp"

namespace kx::ui {
class Ui;
struct Response;
}  // namespace kx::ui

namespace kx::client::frontend {

// Dialog units to points, rounded half away from zero: 6/4 across, 13/8 down.
std::int32_t dialog_units_to_points_x(std::int32_t v);
std::int32_t dialog_units_to_points_y(std::int32_t v);

struct DialogUnits {
    std::int32_t x = 0, y = 0, width = 0, height = 0;
};

class Layout {
public:
    // Reserves the dialog's size (the template's own, or the fallback) in the
    // page with a hover-only interaction; the origin is the reserved corner.
    Layout(std::optional<frontend_menu::DialogTemplate> dialog, std::int32_t fallback_width,
           std::int32_t fallback_height, ui::Ui& page);
    // A dialog placed by the page itself, at a known origin; nothing is reserved.
    Layout(std::optional<frontend_menu::DialogTemplate> dialog, ui::Pos2 origin)
        : dialog_(std::move(dialog)), origin_(origin) {}

    const std::optional<frontend_menu::DialogTemplate>& dialog() const { return dialog_; }
    ui::Pos2 origin() const { return origin_; }

    // A control drawn by one widget; only an enabled, focusable one joins the order.
    void register_control(std::uint32_t control, const ui::Response& response) const;
    // A control drawn by several focusable widgets: every focusable Id declared
    // since `before` (taken with Context::declared_focus_ids before drawing it).
    void register_declared(std::uint32_t control, const std::vector<ui::Id>& before, const ui::Ui& page) const;
    // Installs the template's Tab order; without a template the declaration
    // order stays.
    void finish(ui::Ui& page) const;

    const std::vector<std::pair<std::uint32_t, ui::Id>>& pairs() const { return pairs_; }

private:
    std::optional<frontend_menu::DialogTemplate> dialog_;
    ui::Pos2 origin_;
    // Filled while the page holds the layout by shared reference.
    mutable std::vector<std::pair<std::uint32_t, ui::Id>> pairs_;
    mutable bool finishing_ = false;
};

// The control's rectangle in points: the template's, else the fallback, each
// of the four numbers converted on its own.
ui::Rect dialog_control_rect(const Layout& layout, std::uint32_t control, DialogUnits fallback);

}  // namespace kx::client::frontend
