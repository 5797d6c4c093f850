// The one operation that draws the frontend each frame, and the two page
// areas the page host draws in.
#pragma once

#include <optional>

namespace kx::ui {
class Ui;
}
namespace kx::client::desktop {
class DesktopShell;
}

namespace kx::client::frontend {

// Runs the frame-wide steps, then hands the frame to exactly one page: the
// running match on Match and Results, else the modern menu, an original-look
// page chosen by the screen, or the page host. Never fails: what goes wrong
// becomes a notice or the status line.
void draw_frontend_frame(desktop::DesktopShell& shell, ui::Ui& root);

// The "central-panel" child of the root region, with no backdrop.
ui::Ui draw_plain_page_area(ui::Ui& root);
// Paints menu image 227 centred on whole pixels and returns the page area
// over it, 8 points inside; none without the image.
std::optional<ui::Ui> draw_menu_backdrop(desktop::DesktopShell& shell, ui::Ui& root);

}  // namespace kx::client::frontend
