// The teams the local setup gets without the team editor being opened: the
// first two human teams of the library once a run, and the two teams a quick
// game from the hub asks for, found in the library or created there. The
// shell's DesktopShell::import_game_teams, called every frame the setup
// shows, forwards to `import_game_teams` over a QuickGameView.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kx/client/team_library/team_editor.hpp"
#include "kx/client/team_library/team_library_jobs.hpp"

namespace kx::client::shell {
class Shell;
}

namespace kx::client::team_library {

// The quick games the hub's buttons ask for.
inline constexpr std::uint8_t kQuickTwoHumans = 0;
inline constexpr std::uint8_t kQuickHumanVersusComputer = 1;
inline constexpr std::uint8_t kQuickTwoComputers = 2;

// One slot of a quick game: the name a created team takes and its computer
// difficulty (0 for a human team).
struct QuickTeamPlan {
    std::string_view name;
    std::int32_t difficulty = 0;
};
using QuickGamePlan = std::array<QuickTeamPlan, 2>;

// The two slots of a mode; none for a mode the hub does not have.
std::optional<QuickGamePlan> quick_game_plan(std::uint8_t mode);
// What the setup says once a mode's teams are in it.
std::string_view quick_game_notice(std::uint8_t mode);

// The library a new user starts from: the two starter teams and the
// computer team a human-versus-computer quick game plays against, made as
// that game makes it, so that a setup built from the library alone (the
// modern Play page) can field a computer opponent.
TeamLibrary first_run_teams();

// The records of the pool, in pool order, that are not byte for byte the
// record of a team already in the library, joined.
std::vector<std::uint8_t> new_pool_records(std::span<const std::uint8_t> pool, const TeamLibrary& library);

// The name a created team takes: the planned one when no team of the library
// bears it, else its first 12 bytes and the first free number from 1 (100
// without a further check).
std::string free_team_name(std::string_view planned, const TeamLibrary& library);

// A quick game worked out on a copy of the editor: the editor with the
// setup's own teams brought in and any team created, its records as the
// setup's pool and the pool positions chosen for the six slots.
struct QuickGameTeams {
    TeamEditor editor;
    std::vector<std::uint8_t> pool;
    std::array<std::int32_t, 6> chosen{-1, -1, -1, -1, -1, -1};
};
// `form` is the open team's unapplied fields, committed first. The failing
// operation's text on any refusal.
[[nodiscard]] std::expected<QuickGameTeams, std::string> prepare_quick_game(TeamEditor editor,
                                                                            std::optional<std::uint64_t> selected,
                                                                            const std::optional<TeamFields>& form,
                                                                            std::span<const std::uint8_t> setup_pool,
                                                                            const QuickGamePlan& plan);

// What the setup's automatic teams touch of the shell: the team library's
// storage, the setup state machine (its page and its teams), the team
// editor's computer skill, the setup's kelbo counts and start team, the
// pending quick game, and the setup's teams summary and data notice.
struct QuickGameView {
    TeamStorageView storage;
    shell::Shell& setup;
    std::uint8_t& computer_skill;
    std::array<std::uint8_t, 6>& revivo_per_team;
    std::uint8_t& first_team;
    std::optional<std::uint8_t>& quick_game_request;
    std::string& teams_summary;
    std::string& data_notice;
};

// Once a run the first two human teams, and the pending quick game; drops a
// team job whose outcome never arrived first.
void import_game_teams(const QuickGameView& view);
// The first two human teams of the library into the setup's first two slots.
void select_two_human_teams(const QuickGameView& view);

}  // namespace kx::client::team_library
