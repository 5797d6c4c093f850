// The update checker's published status, kept by the shell and read by the
// modern menu's hub, its update dialog and the settings page.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "kx/base/version.hpp"

namespace kx::client::desktop {

inline constexpr std::string_view kProgramVersion = base::kProgramVersion;

// The update checker's published status, as the status line reads it.
struct UpdateStatus {
    enum class Kind : std::uint8_t {
        Idle,
        Checking,
        UpToDate,
        Available,
        Downloading,
        Installing,
        Installed,
        InstallerReady,
        Failed,   // carries its own text
        Message,  // carries its own text
    };
    Kind kind = Kind::Idle;
    std::string text;                         // the version, or the case's own text
    std::uint64_t received = 0;               // Downloading: bytes so far
    std::optional<std::uint64_t> total = {};  // Downloading: the declared length
    std::string blocked = {};                 // Available: why this copy cannot update itself
};
std::string update_status_line(const UpdateStatus& status);

}  // namespace kx::client::desktop
