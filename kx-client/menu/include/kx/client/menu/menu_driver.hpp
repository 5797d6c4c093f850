// The modern menu's frame: which screen shows (the welcome page until a
// usable data folder is open, the title, the menu's own stack or the
// shell's screen mirrored), the loaders, the backdrop, the header with its
// breadcrumb and player chip, the sliding page, the overlay, the prompt
// bar, the quit fade, and at the end the requests, sounds and rumble.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

#include "kx/client/menu_kit/menu_state.hpp"
#include "kx/ui/paint/geometry.hpp"

namespace kx::ui {
class Ui;
}
namespace kx::client::menu {

struct MenuShell;

class MenuPages;

inline constexpr double kTransitionSeconds = 0.55;
inline constexpr double kQuitFadeSeconds = 1.2;

// True when the modern menu drew the frame; false leaves it to the
// original-look pages.
bool draw_frontend_pages(MenuShell& shell, ui::Ui& root, MenuPages& pages);

// The menu unit of a content rectangle, in points.
float menu_unit(float scale, ui::Rect content);
// The page's horizontal shift at `elapsed` seconds after a screen change.
float page_transition_shift(double elapsed, bool back, bool reduced_motion, float width);
// The quit fade's black at `elapsed` seconds, and whether the window closes.
std::pair<std::uint8_t, bool> quit_fade(double elapsed);
// The breadcrumb label of a screen.
std::string_view screen_label(Screen screen);

// The strongest rumble of this frame's cues and focus ticks: strength and
// milliseconds, or none.
std::optional<std::pair<float, std::uint32_t>> menu_rumble(std::span<const std::uint8_t> cues,
                                                           std::span<const float> ticks);

}  // namespace kx::client::menu
