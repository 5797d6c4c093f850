// Whole frames of the toolkit around the viewer's widgets: the input of each
// frame, the page drawn in it and its output, with the accessibility tree on.
#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "kx/ui/accessibility.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/frame_output.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/ui.hpp"

namespace kx::client::viewer::testing {

struct ViewerFrame {
    ui::Context ctx;
    ui::FrameOutput last;

    ViewerFrame() { ctx.set_accessibility_active(true); }

    void run(std::vector<ui::Event> events, const std::function<void(ui::Ui&)>& page, ui::Modifiers modifiers = {},
             bool focused = true) {
        ui::RawInput raw;
        raw.screen_rect = ui::Rect{{0, 0}, {800, 600}};
        raw.events = std::move(events);
        raw.modifiers = modifiers;
        raw.focused = focused;
        last = ctx.run_ui(std::move(raw), page);
    }

    // The first node of a role in the last frame's tree.
    const ui::AccessNode* node(ui::Role role) const {
        if (!last.accessibility_update) return nullptr;
        for (const auto& [id, n] : last.accessibility_update->nodes)
            if (n.role == role) return &n;
        return nullptr;
    }
};

inline ui::Event wheel(float dy, ui::Modifiers m) {
    return {ui::Event::MouseWheel{{0.0f, dy}, ui::WheelUnit::Point, 0, m}};
}
inline constexpr ui::Modifiers kAlt{true, false, false, false, false};
inline constexpr ui::Modifiers kCtrl{false, true, false, false, true};
inline constexpr ui::Modifiers kShift{false, false, true, false, false};

}  // namespace kx::client::viewer::testing
