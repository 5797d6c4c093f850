// The automatic demonstration: after two minutes without input on the home
// screen the frontend plays a computer-versus-computer match, loops to the
// next one when a match ends, and puts the user's frontend back as it was on
// any input. The frontend clock's word also seeds terrain regeneration.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "kx/client/frontend_kit/frontend_state.hpp"
#include "kx/client/hotseat_match/configuration/match_options.hpp"
#include "kx/client/shell/shell.hpp"
#include "kx/client/terrain_work/terrain_work.hpp"

namespace kx::ui {
class Ui;
}

namespace kx::client::desktop {
class DesktopShell;
}

namespace kx::client::frontend {

inline constexpr double kDemoIdleSeconds = 120.0;
inline constexpr std::string_view kDemoTerrainFile = "UserTerrain/Selected.lnd";

// What the demonstration replaces: the setup, the kelbo counts and setup
// flags, the terrain choice and its preview, and the data folder it was made for.
struct DemoSnapshot {
    shell::Shell setup;
    hotseat_match::configuration::SupportedMatchOptions options;
    SetupFlags flags;
    std::string terrain_file;
    desktop::InstalledTerrainPreview preview;
    std::optional<std::filesystem::path> folder;
    DataIdentity data;
};

// Whole seconds since the Unix epoch as a 32-bit word.
[[nodiscard]] std::expected<std::uint32_t, std::string> frontend_clock_word(std::int64_t seconds);
// The same from the shell's wall clock (the system's unless one is set).
[[nodiscard]] std::expected<std::uint32_t, std::string> frontend_clock_word(const desktop::DesktopShell& shell);

// Copies the frontend the demonstration is about to replace.
void save_demo_snapshot(desktop::DesktopShell& shell);
// The demonstration builder a test put in the shell, or the program's.
[[nodiscard]] std::expected<void, std::string> build_demo_match_setup(desktop::DesktopShell& shell, std::uint32_t seed);

// The frame step: starts the demonstration once the home screen has been
// idle long enough and drives a running one. True when it ended the frame.
bool automatic_demonstration(desktop::DesktopShell& shell, ui::Ui& root);
// Ends a running demonstration and restores the user's frontend.
void stop_frontend_demo(desktop::DesktopShell& shell);

}  // namespace kx::client::frontend
