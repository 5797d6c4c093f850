// How the modern menus ask for their next frame while something moves: no
// sooner than one frame of a 60 Hz display, and for a motion that changes
// its picture slowly, only when the picture has changed.
#pragma once

#include "kx/ui/display_frame.hpp"

namespace kx::client::menu {

// The wait, in seconds, until a drawn edge moving at up to `pixels_per_second`
// has moved one pixel; 0 for an edge that does not move.
[[nodiscard]] double seconds_per_pixel(double pixels_per_second);

// Asks for the next frame after `seconds`, never sooner than one display
// frame; a wait of 0 (or less) asks for the next display frame.
void request_animation_frame(const ui::Context& ctx, double seconds);

}  // namespace kx::client::menu
