// The focus motion the menu's cards and buttons share: the child value
// "focus" of a widget moves at 3.5714285 per second, rising along an
// overshooting curve and falling along 1 − (1 − x)⁴, and the widget grows
// about its centre by a share of it.
#pragma once

#include "kx/ui/id.hpp"
#include "kx/ui/paint/geometry.hpp"

namespace kx::client::menu {

struct MenuFrame;

inline constexpr float kMenuFocusRate = 3.5714285f;

// The overshooting ease of the entrances.
float menu_overshoot(float t);

// The widget's shaped focus value this frame, animated towards `focused`:
// rising along the entrances' overshooting ease (`menu_overshoot`).
float menu_focus_value(MenuFrame& frame, ui::Id id, bool focused);
// The rectangle scaled about its centre.
ui::Rect menu_grown_rect(ui::Rect r, float factor);

}  // namespace kx::client::menu
