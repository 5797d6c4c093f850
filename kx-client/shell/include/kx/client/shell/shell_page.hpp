// The setup and session state machine's own page, finer than the
// application state's screen; its number is the stored byte.
#pragma once

#include <cstdint>

namespace kx::client::shell {

enum class ShellPage : std::uint8_t {
    Home = 0,
    LocalPlay = 1,
    Setup = 2,
    SetupRecord = 3,
    Match = 4,
    Results = 5,
    Multiplayer = 6,
    Resources = 7,
    ResourceViewer = 8,
    HomeChoice = 9,
    SetupEditor = 10,
    ResourceEditor = 11,
};

}  // namespace kx::client::shell
