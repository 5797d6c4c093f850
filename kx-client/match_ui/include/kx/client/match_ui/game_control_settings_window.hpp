// The "Game control settings" window of the match page: a small floating
// window over the page that holds the game-control settings panel, with a
// remembered rectangle, a title row that drags it, a close box, a scrolling
// body and a resize grip.
#pragma once

#include <string_view>

#include "kx/ui/paint/geometry.hpp"

namespace kx::ui {
class Ui;
}
namespace kx::client::match_ui {
struct MatchPageView;
}

namespace kx::client::match_ui {

inline constexpr std::string_view kControlsWindowTitle = "Game control settings";

// The window's rectangle on its first opening in a content area.
ui::Rect controls_window_first_rect(ui::Rect content);
// The rectangle after the title row was dragged by `delta`: only the left
// and top edges are held inside the content area.
ui::Rect drag_controls_window(ui::Rect rect, ui::Vec2 delta, ui::Rect content);
// The rectangle after the grip moved its bottom-right corner by `delta`:
// at least 120 by 100, the corner inside the content area.
ui::Rect resize_controls_window(ui::Rect rect, ui::Vec2 delta, ui::Rect content);

// Draws the window while the shell's `controls_window_open` is set; its
// close box clears that flag and both binding captures, and makes the
// applied controls the baseline the panel edits from.
void game_control_settings_window(MatchPageView& view, ui::Ui& ui);

}  // namespace kx::client::match_ui
