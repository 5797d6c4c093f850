// The error dialog over SDL's message box, which needs no initialised video.
#include "kx/client/native/error_dialog.hpp"

#include <SDL.h>

#include <cstdio>
#include <string>

namespace kx::client::native {

void show_error_dialog(std::string_view title, std::string_view text) {
    const std::string t(title);
    const std::string body(text);
    // SDL shows a message box without being initialised; it fails when there is
    // no display to show it on.
    if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, t.c_str(), body.c_str(), nullptr) == 0) return;
    std::fprintf(stderr, "%s\n%s\n", t.c_str(), body.c_str());
    std::fflush(stderr);
}

}  // namespace kx::client::native
