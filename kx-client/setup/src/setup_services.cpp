// The setup page's neighbours: an editor opens as a screen of its own, and
// the shell then gives it what it starts from.
#include "kx/client/setup/setup_services.hpp"

#include "kx/client/shell/shell.hpp"

namespace kx::client::frontend {

std::expected<void, std::string> edit_setup_team(setup::SetupView& shell, std::uint32_t, std::uint32_t) {
    return open_setup_editor(shell, shell::EditorKind::Teams);
}

std::expected<void, std::string> open_setup_editor(setup::SetupView& shell, shell::EditorKind kind) {
    if (auto opened = shell.shell.open_editor(kind); !opened)
        return std::unexpected(shell::shell_error_string(opened.error()));
    if (shell.editor_opened) shell.editor_opened(kind);
    return {};
}

}  // namespace kx::client::frontend
