// Start and end of a computer team's turn task and its impatience counter.
#include "kx/client/hotseat_match/engine/cpu/cpu_players.hpp"

#include <algorithm>

#include "kx/client/hotseat_match/engine/core/match_core.hpp"

namespace kx::client::hotseat_match::engine::ai {
namespace {

// Opens and closes a computer team's task for a turn and carries an impatience count for each team
// from one turn to the next. Starting a task first closes the one still active, then looks up the
// team's profile, and only a computer team gets a filled task. The plain finish and the idle
// finish go through the same close, so the counter rises in one place. The controller's active
// flag decides whether there is anything to close; a second close does nothing and succeeds.
constexpr std::int32_t kImpatienceRise = 40;
constexpr std::int32_t kImpatienceFall = 15;

// Shared by every task operation: the flag goes first, so a failed close
// still leaves the controller inactive.
[[nodiscard]] std::expected<void, std::string> close_current_task(
    CpuPlayersState& state, const std::optional<std::array<TeamRules, 6>>& profiles) {
    CpuTaskController& c = state.controller;
    if (!c.active) return {};
    c.active = false;
    const auto profile = team_profile(profiles, c.active_team);
    if (!profile) return std::unexpected(std::string(kLostTeamProfile));
    // The profile lookup above has already refused teams outside 1 to 6, so this index stays
    // within the six entries.
    const std::size_t t = c.active_team - 1u;
    // Only a computer team whose flag bit 0 is still set grows more impatient, and the count stops
    // at 100: 90 becomes 100, not 130.
    if (*profile < 0 && (c.turn_flags[t] & 1u) != 0) c.impatience[t] = std::min(c.impatience[t] + kImpatienceRise, 100);
    state.task.reset();
    return {};
}

}  // namespace

std::optional<std::int8_t> team_profile(const std::optional<std::array<TeamRules, 6>>& teams, std::uint8_t team) {
    if (!teams || team < 1 || team > 6) return std::nullopt;
    const TeamRules& rules = (*teams)[team - 1u];
    // The sign tells the two sorts of team apart: 0 is a human team, -1 to -127 a computer team.
    // Skill is raised to at least 1, since a computer team with skill 0 would otherwise read as
    // human.
    if (!rules.computer_controlled) return std::int8_t{0};
    const int skill = std::clamp<int>(rules.cpu_skill, 1, 127);
    return static_cast<std::int8_t>(-skill);
}

[[nodiscard]] std::expected<void, std::string> start_cpu_turn_task(
    CpuPlayersState& state, const std::optional<std::array<TeamRules, 6>>& profiles, std::uint8_t team,
    std::uint32_t seed, std::uint32_t living) {
    // Read before the close below, which clears the flag.
    const bool had_task = state.controller.active;
    if (auto closed = close_current_task(state, profiles); !closed) return closed;
    if (!profiles && !had_task) return {};
    if (team == 0) return std::unexpected(std::string(kZeroTeam));
    const auto profile = team_profile(profiles, team);
    if (!profile) return std::unexpected(std::string(kLostTeamProfile));
    if (*profile >= 0) return {};

    CpuTaskController& c = state.controller;
    const std::size_t t = team - 1u;
    // The task gets the count as it stood before the fall. With 40 stored, the task sees 40 and 25
    // remains; a close with the flag set then makes it 65.
    const std::int32_t impatience = c.impatience[t];
    c.impatience[t] = std::max(impatience - kImpatienceFall, 0);
    c.turn_flags[t] = 1;
    c.active = true;
    c.active_team = team;
    CpuTask& task = state.task.emplace();
    task.team = team;
    task.random_state = seed;
    task.weapon_random = seed;
    // The profile can reach -127, but the task's skill ends at 100.
    task.skill = static_cast<std::uint8_t>(std::min(-static_cast<int>(*profile), 100));
    task.impatience = static_cast<std::uint8_t>(std::clamp(impatience, 0, 100));
    // Capped before narrowing, because 256 would otherwise wrap to 0.
    task.living = static_cast<std::uint8_t>(std::min<std::uint32_t>(living, 255));
    task.player.execution.skill = task.skill;
    task.player.execution.random_state = seed;
    task.player.execution.go_to('{', 3);
    task.issuer = team;
    c.state_word = 2;
    return {};
}

[[nodiscard]] std::expected<void, std::string> finish_cpu_turn_task(
    CpuPlayersState& state, const std::optional<std::array<TeamRules, 6>>& profiles) {
    return close_current_task(state, profiles);
}

[[nodiscard]] std::expected<bool, std::string> finish_idle_cpu_turn_task(
    CpuPlayersState& state, const std::optional<std::array<TeamRules, 6>>& profiles,
    const std::array<std::uint32_t, 6>& pending) {
    const CpuTaskController& c = state.controller;
    // The range test must come before the lookup in pending, which is indexed by team minus one. A
    // nonzero count for the active team leaves the task running.
    if (!c.active || c.active_team < 1 || c.active_team > 6 || pending[c.active_team - 1u] != 0) return false;
    if (auto closed = close_current_task(state, profiles); !closed) return std::unexpected(closed.error());
    return true;
}

}  // namespace kx::client::hotseat_match::engine::ai
