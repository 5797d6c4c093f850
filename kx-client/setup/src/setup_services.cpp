// This build's answers for the setup page's neighbours that are not there
// yet: the editors open as screens of their own.
#include "kx/client/setup/setup_services.hpp"

#include "kx/client/shell/shell.hpp"

namespace kx::client::frontend {

std::expected<void, std::string> edit_setup_team(setup::SetupView& shell, std::uint32_t, std::uint32_t) {
    return open_setup_editor(shell, shell::EditorKind::Teams);
}

std::expected<void, std::string> open_setup_editor(setup::SetupView& shell, shell::EditorKind kind) {
    if (auto opened = shell.shell.open_editor(kind); !opened)
        return std::unexpected(shell::shell_error_string(opened.error()));
    return {};
}

}  // namespace kx::client::frontend
