// What the setup page asks of the editors and the terrain controller that are
// built elsewhere: the team editor opened on a pool team, a setup editor
// opened, and the selected terrain regenerated from the game data. Until
// their owners land these open the editor screen and answer that the
// terrain cannot be regenerated.
#pragma once

#include <cstdint>
#include <expected>
#include <string>

#include "kx/client/shell/shell.hpp"

namespace kx::client::desktop {
class DesktopShell;
}

namespace kx::client::frontend {

// Opens the team editor on pool team `index` (kind 1 an existing pool team).
[[nodiscard]] std::expected<void, std::string> edit_setup_team(desktop::DesktopShell& shell, std::uint32_t kind,
                                                               std::uint32_t index);
// Opens a setup editor from the Setup screen.
[[nodiscard]] std::expected<void, std::string> open_setup_editor(desktop::DesktopShell& shell,
                                                                 shell::EditorKind kind);
// Whether the selected terrain can be regenerated from the game data.
bool check_data_folder_terrain(const desktop::DesktopShell& shell);
// Starts regenerating the selected terrain with the frontend clock's word.
[[nodiscard]] std::expected<void, std::string> regenerate_menu_terrain(desktop::DesktopShell& shell,
                                                                       std::uint32_t word);

}  // namespace kx::client::frontend
