// The rectangles of the local setup dialog (template 149) and the context
// request of its rows and pictures. With the template a control comes from
// it (a fallback in dialog units where it lacks the control); without one the
// whole dialog is drawn from a fixed table in points, measured from the
// dialog frame's top-left point, so that it keeps the original arrangement.
#pragma once

#include <cstdint>

#include "kx/client/frontend_kit/dialog_geometry.hpp"

namespace kx::ui {
class Context;
struct Response;
}  // namespace kx::ui

namespace kx::client::frontend {

inline constexpr std::uint16_t kSetupDialog = 149;
// Without the template the dialog measures 419 × 199 dialog units.
inline constexpr std::int32_t kSetupDialogWidth = 419;
inline constexpr std::int32_t kSetupDialogHeight = 199;
// The dialog's client area lies this far inside the frame's top-left point,
// below the host's row of editor tabs; a template's rectangles count from it.
inline constexpr ui::Vec2 kSetupDialogInset{3, 25};

// The setup dialog's layout as its host builds it: the dialog frame's
// top-left point and whether the template was found.
struct SetupLayout {
    Layout layout;
    ui::Pos2 frame_origin;
    bool template_found = false;
};

// The layout the host builds for one frame: the template's rectangles count
// from the client area, the fixed table from the frame's corner.
SetupLayout setup_dialog_layout(std::optional<frontend_menu::DialogTemplate> dialog, ui::Pos2 frame_origin);

// Defined for the sixteen controls of the dialog's table; any other id gives
// an empty rectangle at the frame's corner.
ui::Rect setup_list_rect(const SetupLayout& layout, std::int32_t control);

// Whether the user asked for the widget's context action this frame: the
// screen reader's show-context-menu request, F2 (or else Shift+F10) while it
// has the focus, or a secondary click. Consumes what it finds; a disabled
// widget answers false and leaves everything for others.
bool context_menu_requested(const ui::Context& ctx, const ui::Response& response);

}  // namespace kx::client::frontend
