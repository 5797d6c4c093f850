// The setup page's way into the editors: the team editor on a pool team
// through the shell's operation, a setup editor through the state machine,
// after which the shell gives it what it starts from.
#include "kx/client/setup/setup_services.hpp"

#include "kx/client/setup/setup_roster.hpp"
#include "kx/client/shell/shell.hpp"

namespace kx::client::frontend {

std::expected<void, std::string> edit_setup_team(setup::SetupView& shell, std::uint32_t kind, std::uint32_t index) {
    if (!shell.edit_setup_team) return open_setup_editor(shell, shell::EditorKind::Teams);
    return shell.edit_setup_team(kind == kExistingPoolTeam ? std::optional<std::uint32_t>(index) : std::nullopt);
}

std::expected<void, std::string> open_setup_editor(setup::SetupView& shell, shell::EditorKind kind) {
    if (auto opened = shell.shell.open_editor(kind); !opened)
        return std::unexpected(shell::shell_error_string(opened.error()));
    if (shell.editor_opened) shell.editor_opened(kind);
    return {};
}

}  // namespace kx::client::frontend
