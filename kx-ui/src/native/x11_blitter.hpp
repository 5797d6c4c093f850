// The window blitter of an SDL window on X11: XPutImage of the rectangles a
// frame changed. Kept apart from the SDL platform so that Xlib's macros
// reach no other file.
#pragma once

#include <memory>

#include "kx/ui/native/window.hpp"

struct SDL_Window;

namespace kx::ui::native {

// None unless the window is an X11 window whose visual takes 32-bit pixels
// of blue, green and red bytes in this order (depth 24, least significant
// byte first).
std::unique_ptr<WindowBlitter> make_x11_blitter(SDL_Window* window);

}  // namespace kx::ui::native
