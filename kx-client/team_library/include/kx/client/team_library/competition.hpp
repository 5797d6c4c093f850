// Team rankings by one match-history column, and the credit of a decided
// competition (a finished round series of library teams) to the saved team
// library: applied once, and only to the library the competition began with.
#pragma once

#include <compare>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kx/client/team_library/team_library.hpp"

namespace kx::client::team_library {

// History words of a team record, each signed 32-bit little-endian.
inline constexpr std::size_t kGamesLostOffset = 360;
inline constexpr std::size_t kGamesWonOffset = 364;
inline constexpr std::size_t kKillsOffset = 376;
inline constexpr std::size_t kKilledOffset = 380;
inline constexpr std::size_t kDifferenceOffset = 400;
inline constexpr std::size_t kPlayedOffset = 404;
inline constexpr std::size_t kPointsOffset = 408;

using RecordView = std::span<const std::uint8_t, formats::kTeamRecordSize>;

struct TeamRankingColumn {
    enum Value : std::uint8_t { TeamName, Played, Won, Lost, Kills, Killed, Difference, Points };
    static constexpr std::size_t kCount = 8;

    Value value = TeamName;

    constexpr TeamRankingColumn(Value v = TeamName) : value(v) {}
    // "Team name", "Played", ... "Points".
    std::string_view label() const;

    // Whether a ranks before b: the CPU words first (human teams ahead), then
    // the column's key in its direction.
    static std::strong_ordering compare_records(TeamRankingColumn column, RecordView a, RecordView b);
    // The pool indices in ranked order; equal teams keep pool order, and a
    // trailing partial record is ignored.
    static std::vector<std::size_t> rank_pool(TeamRankingColumn column, std::span<const std::uint8_t> pool);

    friend bool operator==(TeamRankingColumn, TeamRankingColumn) = default;
};

// A competing team: its identity in the running application and in the library.
struct RosterPair {
    std::uint64_t team = 0;
    std::uint64_t library = 0;
    friend bool operator==(const RosterPair&, const RosterPair&) = default;
};

// The library as a competition found it when it began.
struct CompetitionCapture {
    TeamLibrary library;
    std::vector<RosterPair> roster;
    std::uint64_t competition = 0;
};

// What the round series hands over once the competition is decided.
struct DecidedTeam {
    std::uint64_t team = 0;
    std::int32_t kills = 0;
    std::int32_t killed = 0;
};
struct DecidedCompetition {
    std::uint64_t winner = 0;
    std::vector<DecidedTeam> teams;
};

struct CreditedLibrary {
    TeamLibrary library;
    bool already_credited = false;
};

[[nodiscard]] std::expected<CompetitionCapture, std::string> competition_credit_identity(
    const TeamLibrary& library, std::span<const RosterPair> roster, std::uint64_t competition);

// The current library with the decided competition credited, or the current
// library unchanged and marked when that credit is already in it.
[[nodiscard]] std::expected<CreditedLibrary, std::string> apply_competition_credit(const CompetitionCapture& capture,
                                                                                   const TeamLibrary& current,
                                                                                   const DecidedCompetition& decided);

}  // namespace kx::client::team_library
