// What the modern menu's state keeps of its sounds; the sounds themselves
// play through menu_sound.hpp.
#pragma once

#include <chrono>
#include <optional>

namespace kx::client::menu {

// The menu's side of its sounds: silenced, and when the last line played.
struct MenuSoundState {
    bool silenced = false;
    std::optional<std::chrono::steady_clock::time_point> last_line;
};

}  // namespace kx::client::menu
