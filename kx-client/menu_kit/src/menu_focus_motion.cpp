// The shared focus motion of cards and buttons.
#include "kx/client/menu_kit/menu_focus_motion.hpp"

#include <algorithm>
#include <cmath>

#include "kx/client/menu_kit/menu_frame.hpp"

namespace kx::client::menu {

// Eases focus into a growth amount and scales rectangles about their centre. Focus gained runs
// through the overshoot curve, passing 1 before it settles there.
float menu_overshoot(float t) { return 1.0f + 2.5314221f * t * t * t + 1.531422f * t * t; }

float menu_focus_value(MenuFrame& frame, ui::Id id, bool focused) {
    const float t = std::clamp(
        animate_menu_value(frame.animations, ui::Id::child_str(id, "focus"), focused ? 1.0f : 0.0f, kMenuFocusRate),
        0.0f, 1.0f);
    // Both curves meet at 0 and 1. Halfway, gaining focus gives about 1.07 and losing it 0.9375.
    return focused ? menu_overshoot(t - 1.0f) : 1.0f - std::pow(1.0f - t, 4.0f);
}

ui::Rect menu_grown_rect(ui::Rect r, float factor) {
    const ui::Pos2 c = r.center();
    return {{c.x - 0.5f * r.width() * factor, c.y - 0.5f * r.height() * factor},
            {c.x + 0.5f * r.width() * factor, c.y + 0.5f * r.height() * factor}};
}

}  // namespace kx::client::menu
