// The status line of the update checker's published status.
#include "kx/client/menu_kit/update_status.hpp"

#include <fmt/format.h>

namespace kx::client::desktop {

// Turns the update checker's status into one line for display. The kind picks the wording; the
// idle and up-to-date lines insert the running program's version, and the lines about a release
// insert the status text.
std::string update_status_line(const UpdateStatus& status) {
    using Kind = UpdateStatus::Kind;
    switch (status.kind) {
        case Kind::Idle: return fmt::format("You have Tarvold {}.", kProgramVersion);
        case Kind::Checking: return "Looking for a newer release…";
        case Kind::UpToDate: return fmt::format("Tarvold {} is the newest release.", kProgramVersion);
        case Kind::Available: return fmt::format("Tarvold {} is out. Home has the update.", status.text);
        case Kind::Downloading: return fmt::format("Downloading Tarvold {}…", status.text);
        case Kind::Installing: return fmt::format("Installing Tarvold {}…", status.text);
        case Kind::Installed: return fmt::format("Tarvold {} is installed. Restart to use it.", status.text);
        case Kind::InstallerReady: return fmt::format("The Tarvold {} installer is ready.", status.text);
        // Both kinds carry a complete sentence already, so the text is shown unchanged.
        case Kind::Failed:
        case Kind::Message: return status.text;
    }
    // Reached only when the kind matches no case above.
    return status.text;
}

}  // namespace kx::client::desktop
