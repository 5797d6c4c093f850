// The competition account of a local round series between saved library
// teams: whether a new series is credited at all (the teams it captured from
// the saved library), each accepted round's per-kelbo health added to the
// account, and the decided outcome handed to the team statistics save once
// the series has a winner. Nothing here stops a match; a refusal only sets
// the status line the results pages show.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kx/app/identities.hpp"
#include "kx/client/team_library/competition.hpp"

namespace kx::app {
struct KelboRoundDamage;
}

namespace kx::client::desktop {
struct KelboHealthRow;
}
namespace kx::client::shell {
class Shell;
}
namespace kx::client::team_library {
struct TeamPanel;
}

namespace kx::client::results {

inline constexpr std::string_view kStatisticsRetained = "Team statistics are retained until the series has a winner.";
inline constexpr std::string_view kStatisticsSaved = "Team competition statistics saved.";

// One kelbo's health at the end of a round, or accumulated over the rounds.
struct CompetitionKelbo {
    app::TeamId team;
    std::int32_t health = 0;
    std::uint8_t kelbo = 1;
    friend bool operator==(const CompetitionKelbo&, const CompetitionKelbo&) = default;
};

// A kelbo the round series accepted for the round.
struct PhysicalKelbo {
    app::TeamId team;
    std::uint8_t kelbo = 1;
    friend bool operator==(const PhysicalKelbo&, const PhysicalKelbo&) = default;
};

// A team and how many of its kelbo ended its rounds dead.
struct CompetitionTeam {
    app::TeamId team;
    std::int32_t count = 0;
    friend bool operator==(const CompetitionTeam&, const CompetitionTeam&) = default;
};

using RosterRow = std::array<std::uint8_t, 32>;

// One accounted round.
struct CompetitionEntry {
    app::SessionId round;
    std::vector<CompetitionKelbo> health;
    std::vector<RosterRow> roster;
    friend bool operator==(const CompetitionEntry&, const CompetitionEntry&) = default;
};

// The shell's one competition record, reset at every new series.
struct CompetitionRecord {
    // Present: the series is credited; the library as the series found it.
    std::optional<team_library::CompetitionCapture> pending;
    std::vector<CompetitionEntry> entries;
    std::vector<CompetitionKelbo> kelbo_rows;
    std::vector<CompetitionTeam> team_rows;
    // The decided outcome, kept once the series has a winner.
    std::optional<team_library::DecidedCompetition> decided;
    // The decided outcome has not been written yet.
    bool awaiting_save = false;
    std::string status;
    // Grows with each credited series start; a mission start clears it.
    std::uint64_t generation = 0;
};

// The record cut to the per-series part, keeping the generation.
void reset_competition(CompetitionRecord& record);

// Whether the selected team and a library team are the same team: equal
// outside their statistics words (bytes 360 to 367, 376 to 383 and 400 to 411).
bool same_competition_team(std::span<const std::uint8_t, 412> a, std::span<const std::uint8_t, 412> b);

// For each team from `cursor` on: its per-kelbo healths (negatives as 0,
// wrapping) must sum to its observed total. True at the first team that
// fails, with the cursor just behind it.
bool team_health_disagrees(std::span<const app::TeamValue> teams, std::size_t& cursor,
                           std::span<const CompetitionKelbo> rows);
// For each row from `cursor` on, `checked` counting the rows already seen:
// the kelbo number lies in 1..8, no earlier row has its team and number,
// and some physical row does. True at the first row that fails.
bool kelbo_rows_mismatch(std::span<const CompetitionKelbo> rows, std::size_t& cursor,
                         std::span<const PhysicalKelbo> physical, std::size_t& checked);

// What the account and its save take of the shell: the record, the setup,
// the team library with its editor's notice, whether an automatic
// demonstration or a mission match plays, and the storage the save writes to.
struct CompetitionShell {
    CompetitionRecord& competition;
    const shell::Shell& setup;
    team_library::TeamPanel& team_panel;
    std::string& team_notice;  // the team editor's notice
    bool demo = false;
    bool mission = false;
    // Asked at each use: the source worker is idle, the user storage folder
    // (or the given text), the original data roots.
    std::function<bool()> worker_idle;
    std::function<std::expected<std::filesystem::path, std::string>(std::string_view)> storage_dir;
    std::function<std::vector<std::filesystem::path>()> data_roots;
};

// A new series: credited, or the status says why not.
void begin_competition_statistics(CompetitionShell& shell);
// An accepted round outside missions, with the finished runtime's per-kelbo health.
void account_competition_round(CompetitionShell& shell,
                               const std::optional<std::vector<desktop::KelboHealthRow>>& health);
// Writes the decided outcome into the team library
// (`DesktopShell::save_team_statistics`, team_statistics_save.cpp).
void save_team_statistics(CompetitionShell& shell);

}  // namespace kx::client::results
