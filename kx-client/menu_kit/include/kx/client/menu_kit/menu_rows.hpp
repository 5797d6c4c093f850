// The modern menu's row pieces: the animated row highlight with its caption,
// the on/off switch, the switch row, and the easing of a row's focus.
#pragma once

#include <string_view>

#include "kx/client/menu_kit/menu_frame.hpp"
#include "kx/ui/paint/geometry.hpp"

namespace kx::ui {
class Painter;
}

namespace kx::client::menu {

// The cue a switch row's change queues.
inline constexpr std::uint8_t kCueSelect = 5;

// The highlight h of a row from its animated focus progress x: an overshooting
// ease while the row is highlighted, a quartic ease-out otherwise.
float row_highlight_value(float x, bool highlighted);
// The kit's overshooting ease: 1 + 2.5314221·(x − 1)³ + 1.531422·(x − 1)².
float menu_ease_out_back(float x);

// Paints the row background and its label at highlight h; returns the inner
// rectangle the caller paints the row's value into.
ui::Rect menu_row_highlight(const ui::Painter& painter, ui::Rect row, std::string_view label, float u, float h);
// The switch at the rectangle's right edge; compact is the workshop's size.
void menu_toggle_switch(MenuFrame& frame, ui::Id id, ui::Rect rect, bool on, bool enabled, bool compact = false);
// A switch row: a click flips `value` and queues the select cue; true when clicked.
bool menu_checkbox_row(MenuFrame& frame, ui::Id id, ui::Rect rect, std::string_view label, bool& value, bool enabled);

}  // namespace kx::client::menu
