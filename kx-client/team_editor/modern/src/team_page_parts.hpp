// What the Teams screen's page, form and overlays share: the colours, the
// focus ease of its buttons, the child frame a clipped list draws in, and
// the tests of the team panel's state the controls follow.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "kx/client/menu_kit/menu_frame.hpp"
#include "kx/ui/id.hpp"
#include "kx/ui/paint/color.hpp"
#include "kx/ui/paint/geometry.hpp"

namespace kx::client::team_library {
struct TeamPanel;
}

namespace kx::client::team_editor::modern {

struct ModernTeamView;

namespace parts {

inline constexpr ui::Color32 kRed{208, 33, 60, 255};
inline constexpr ui::Color32 kInk{58, 26, 8, 255};
inline constexpr ui::Color32 kBrown{107, 58, 18, 255};
inline constexpr ui::Color32 kDeep{138, 13, 34, 255};
inline constexpr ui::Color32 kCream{255, 250, 240, 255};
inline constexpr ui::Color32 kGoldText{247, 231, 161, 255};
inline constexpr ui::Color32 kGold{255, 207, 63, 255};
inline constexpr ui::Color32 kRule{183, 141, 72, 255};
inline constexpr float kFocusRate = 3.5714286f;  // 0.28 s

// The focus value's ease: an overshoot towards focus, a quartic away from it.
float focus_ease_of(float value, bool focused);
// The value of the widget's "focus" child moved one frame, eased.
float focus_ease(menu::MenuFrame& frame, ui::Id id, bool focused);

// The rectangle scaled about its centre.
ui::Rect scaled(ui::Rect rect, float factor);

// Runs `body` with a frame whose region is clipped to `clip`.
void with_clipped_frame(menu::MenuFrame& frame, ui::Rect clip, const std::function<void(menu::MenuFrame&)>& body);

bool save_pending(const team_library::TeamPanel& panel);
// No source job in flight and no library save pending.
bool controls_enabled(const ModernTeamView& view);
// The team was created since the last save, so its controller is still open.
bool is_new_team(const team_library::TeamPanel& panel, std::uint64_t team);
// The widgets of an overlay sit one input layer above the page.
void raise_overlay_layer(menu::MenuFrame& frame);

}  // namespace parts
}  // namespace kx::client::team_editor::modern
