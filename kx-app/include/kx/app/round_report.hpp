// The round report: every kelbo's statistics of a finished round and the
// round's length, and the questions the results pages ask of it (team
// totals, rankings, a team's best or worst kelbo, awards). Reports are plain
// values; an inconsistent report answers "absent" rather than failing, and
// the pages show their own text for a missing answer.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "kx/app/identities.hpp"

namespace kx::app {

inline constexpr std::size_t kStatisticCount = 28;
inline constexpr std::size_t kRawStatisticCount = 17;
inline constexpr std::size_t kMaxRevivoPerTeam = 8;
inline constexpr std::size_t kMaxRankedTeams = 6;
inline constexpr std::size_t kMaxRevivoNameBytes = 1024;

// The statistic numbers the report reads by meaning.
namespace statistic {
inline constexpr std::size_t kHealth = 2;
inline constexpr std::size_t kDamageReceived = 3;
inline constexpr std::size_t kKills = 4;
inline constexpr std::size_t kDamage = 5;
inline constexpr std::size_t kOwnKills = 6;
inline constexpr std::size_t kOwnDamage = 7;
inline constexpr std::size_t kShots = 9;
inline constexpr std::size_t kMissedShots = 10;
inline constexpr std::size_t kPickups = 11;
inline constexpr std::size_t kToolActions = 12;
inline constexpr std::size_t kToolUses = 13;
inline constexpr std::size_t kSeconds = 14;
inline constexpr std::size_t kBestShotKills = 15;
inline constexpr std::size_t kBestShotDamage = 16;
inline constexpr std::size_t kPerformance = 17;
inline constexpr std::size_t kBestShot = 18;
inline constexpr std::size_t kMissesAndToolUses = 19;
inline constexpr std::size_t kDamageScore = 20;
inline constexpr std::size_t kDamagePerShot = 24;
inline constexpr std::size_t kEntertainment = 27;
}  // namespace statistic

// The 17 values the match counts for a kelbo; an absent one was not recorded.
using RawStatistics = std::array<std::optional<std::int32_t>, kRawStatisticCount>;

// The 28 statistics of a kelbo (or a fold of several): the 17 counted ones
// and the 11 derived from them.
struct Statistics {
    std::array<std::optional<std::int32_t>, kStatisticCount> values{};

    static Statistics from_raw(const RawStatistics& raw);
    // All 28 present and 0: the start of a sum.
    static Statistics zero();
    const std::optional<std::int32_t>& operator[](std::size_t n) const { return values[n]; }
    friend bool operator==(const Statistics&, const Statistics&) = default;
};

// Folds one record's statistics into a sum: the best-shot pair (15, 16) is
// kept as the record's only when both its values beat the sum's, every other
// value adds up (wrapping) and is present only while present in every record.
void fold_statistics(Statistics& sum, const Statistics& record);

struct RevivoStatistics {
    std::string name;  // at most 1024 bytes in an accepted report
    Statistics statistics;
    TeamId team;
    std::uint8_t kelbo = 1;  // 1 to 8
    friend bool operator==(const RevivoStatistics&, const RevivoStatistics&) = default;
};

struct Award {
    TeamId team;
    std::int32_t value = 0;
    bool kelbo_award = false;
    std::optional<std::uint8_t> kelbo;  // kelbo awards only
    bool unique = false;
    friend bool operator==(const Award&, const Award&) = default;
};

// References into a report are plain pointers: they live as long as the
// report they were asked of.
using RevivoRefs = std::vector<const RevivoStatistics*>;

struct RoundReport {
    std::vector<RevivoStatistics> revivo;
    std::optional<std::uint32_t> duration;  // seconds

    // A copy ordered by (the record's team's position in `teams`, kelbo
    // index), records of equal keys in report order.
    RoundReport freeze(std::span<const TeamId> teams) const;
    // The team's records in report order; absent when it has none, more than
    // 8, or a kelbo index repeated or outside 1 to 8.
    std::optional<RevivoRefs> team_revivo(TeamId team) const;
    std::optional<Statistics> team_totals(TeamId team) const;
    // The teams with their totals, best first by (given value, kills,
    // damage); equal keys keep the given order.
    std::optional<std::vector<std::pair<TeamId, Statistics>>> ranked_teams(std::span<const TeamValue> teams) const;
    // The teams' records, best first by (kills, damage) with `by_combat`,
    // else by health; equal keys keep team order, then report order.
    std::optional<RevivoRefs> ranked_revivo(std::span<const TeamId> teams, bool by_combat) const;
    // The team's record with the lowest or highest value of a statistic, the
    // earlier one on a tie; null when absent.
    const RevivoStatistics* selected_kelbo(TeamId team, std::size_t statistic, bool lowest) const;
    // The team (team award) or kelbo with the highest positive value of a
    // statistic among the given teams; the later candidate wins a tie, which
    // makes the award not unique.
    std::optional<Award> award(std::size_t statistic, bool team_award, std::span<const TeamId> teams) const;

    friend bool operator==(const RoundReport&, const RoundReport&) = default;
};

// Hours right-aligned in two characters, then two-digit minutes and seconds:
// " 1:02:03", "12:34:56".
std::string format_time(std::int32_t seconds);

}  // namespace kx::app
