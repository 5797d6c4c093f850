// How the modern menus ask for their next frame while something moves: no
// sooner than one frame of a 60 Hz display, and for a motion that changes
// its picture slowly, only when the picture has changed.
#pragma once

#include "kx/ui/display_frame.hpp"

namespace kx::client::menu {

// The wait, in seconds, from `time` until an edge at amplitude × sin(omega ×
// t) pixels (omega in radians a second) lies a whole pixel from where it is
// now: short where the swing is fast, long at its turns. Infinite for an
// edge that never moves a pixel.
[[nodiscard]] double seconds_to_next_sine_pixel(double amplitude, double omega, double time);

// Asks for the next frame after `seconds`, never sooner than one display
// frame and never later than an hour; a wait of 0 (or less) asks for the
// next display frame.
void request_animation_frame(const ui::Context& ctx, double seconds);

}  // namespace kx::client::menu
