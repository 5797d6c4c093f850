// The portal's name for an SDL window ("x11:<hex id>"), kept apart from the
// window layer because SDL's window-manager header brings in Xlib's macros.
#include "native/sdl_parent_window.hpp"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <fmt/format.h>

namespace kx::ui::native {

std::string portal_parent_window(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window == nullptr || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE) return {};
#if defined(SDL_VIDEO_DRIVER_X11)
    if (info.subsystem == SDL_SYSWM_X11)
        return fmt::format("x11:{:x}", static_cast<unsigned long>(info.info.x11.window));
#endif
    // A Wayland parent needs an exported surface handle; the dialog then opens unparented.
    return {};
}

}  // namespace kx::ui::native
