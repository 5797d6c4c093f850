// What the setup page asks of the editors that are built elsewhere: the team
// editor opened on a pool team and a setup editor opened.
#pragma once

#include <cstdint>
#include <expected>
#include <string>

#include "kx/client/setup/setup_view.hpp"
#include "kx/client/shell/shell.hpp"

namespace kx::client::frontend {

// Opens the team editor on pool team `index` (kind 1 an existing pool team,
// any other kind a new team).
[[nodiscard]] std::expected<void, std::string> edit_setup_team(setup::SetupView& shell, std::uint32_t kind,
                                                               std::uint32_t index);
// Opens a setup editor from the Setup screen.
[[nodiscard]] std::expected<void, std::string> open_setup_editor(setup::SetupView& shell, shell::EditorKind kind);

}  // namespace kx::client::frontend
