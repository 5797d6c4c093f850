// Editing a team of the local setup in the team editor: the setup's "Create
// new team" row and a pool team's details open the team page on that team.
// The team is found in the working library (imported first when it is not
// there), selected and opened, and the shell moves into the team editor; the
// setup itself stays as it was until the team page applies the teams. While
// the saved library still loads, the request waits for the load.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "kx/client/team_library/team_library_jobs.hpp"

namespace kx::assets {
class NativeDirectory;
}
namespace kx::ui {
class Ui;
}
namespace kx::client::shell {
class Shell;
}

namespace kx::client::team_editor {

inline constexpr std::string_view kFinishLoadingFirst = "Finish loading before editing a team from Setup.";
inline constexpr std::string_view kTeamLeftThePool = "This team is no longer in the setup pool.";
inline constexpr std::string_view kTeamNotReconciled = "Team details could not be reconciled.";

// What the operation reads and writes of the shell.
struct SetupTeamView {
    team_library::TeamStorageView storage;
    shell::Shell& shell;
    std::uint8_t& remembered_difficulty;
    std::string& data_status;
    const std::shared_ptr<const assets::NativeDirectory>& data_directory;
    std::string data_folder;
    std::function<void(ui::Ui&)> speech_bank_view;
};

// Opens pool team `slot` (none: a new team) in the team editor; the error
// text for the setup's status line. A refusal changes nothing.
[[nodiscard]] std::expected<void, std::string> edit_setup_team(const SetupTeamView& view,
                                                               std::optional<std::uint32_t> slot);
// A request that waited for the library load, asked again once the load is
// in and the data folder is the one it was asked with; dropped otherwise.
[[nodiscard]] std::optional<std::expected<void, std::string>> retry_setup_team(const SetupTeamView& view);

}  // namespace kx::client::team_editor
