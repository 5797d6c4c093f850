// Two small pieces of the menu's row kit: the value chip, a pill that shows a
// value between ‹ and › and steps a setting left or right, and the two-way
// toggle, two segments of which one is selected (the play page's "Open" /
// "Cavern"). Pages keep the values; the widgets keep only their animation
// values under child identities of their own.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "kx/client/menu_kit/menu_frame.hpp"
#include "kx/ui/paint/color.hpp"
#include "kx/ui/paint/geometry.hpp"

namespace kx::ui {
class Context;
}

namespace kx::client::menu {

inline constexpr ui::Color32 kChipBacking{20, 8, 2, 179};
inline constexpr ui::Color32 kChipGold{255, 207, 63, 255};
inline constexpr ui::Color32 kToggleBacking{58, 26, 8, 38};
inline constexpr ui::Color32 kToggleFocusWash{255, 255, 255, 140};

// The smallest size a shrinking value is painted at, in points.
inline constexpr float kChipValueFloor = 8.0f;

// The size the chip paints `value` at: 1.3u, less one point at a time while
// the text is wider than `room` and the size is above the floor.
float menu_chip_value_size(const ui::Context& ctx, std::string_view value, float u, float room);

// A value chip over `rect`: −1, 0 or +1 this frame from left and right or a
// click (the chip's left quarter steps back, the rest forward); a step queues
// the step cue. The caller changes its value.
std::int32_t menu_labelled_option_row(MenuFrame& frame, ui::Id id, ui::Rect rect, std::string_view label,
                                      std::string_view value);

// Two segments over `rect`, each under `Id::with(base, index)`; activating
// the segment that is not selected selects it, queues the select cue and
// answers true. `selected` is 0 or 1 (anything else counts as 0 and is left
// as it is until a segment is chosen).
bool menu_two_way_toggle(MenuFrame& frame, ui::Id base, ui::Rect rect, const std::array<std::string_view, 2>& labels,
                         std::size_t& selected);

}  // namespace kx::client::menu
