// The file picker's parent for an SDL window.
#pragma once

#include <string>

struct SDL_Window;

namespace kx::ui::native {

// Empty when the window system has no name for it that the portal takes.
std::string portal_parent_window(SDL_Window* window);

}  // namespace kx::ui::native
