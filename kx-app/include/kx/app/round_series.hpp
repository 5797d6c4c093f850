// The round series: the rounds one group of teams played in a row from the
// same setup, the wins they count and the checks that decide whether a
// finished match may join the series or another round may follow.
#pragma once

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "kx/app/identities.hpp"
#include "kx/app/round_report.hpp"
#include "kx/base/display.hpp"

namespace kx::app {

// One team of a setup; the tag is absent in slots the shell builds.
struct TeamSlot {
    std::optional<std::uint64_t> tag;
    TeamId team;
    friend bool operator==(const TeamSlot&, const TeamSlot&) = default;
};

inline constexpr std::size_t kMaxDraftTeams = 128;

// The setup as content identities: the shell holds the content itself.
struct SetupDraft {
    std::optional<std::uint64_t> options;
    std::optional<std::uint64_t> weapons;
    std::optional<std::uint64_t> terrain;
    std::vector<TeamSlot> teams;
    std::optional<std::uint32_t> requested_seed;
    friend bool operator==(const SetupDraft&, const SetupDraft&) = default;
};

// What match preparation resolved: its leading 64-bit identity, the seed it
// uses and its first flag byte.
struct StartSummary {
    std::uint64_t identity = 0;
    std::uint32_t seed = 0;
    std::uint8_t flag = 0;
    friend bool operator==(const StartSummary&, const StartSummary&) = default;
};

struct MatchSession {
    SetupDraft draft;
    std::uint32_t resolved_seed = 0;
    std::uint8_t flag = 0;
    SessionId session;
    std::uint64_t start_identity = 0;
    friend bool operator==(const MatchSession&, const MatchSession&) = default;
};

// Combat counters of one kelbo: received, dealt, own-team damage, kills,
// own-team kills.
struct KelboRoundDamage {
    TeamId team;
    std::array<std::int32_t, 5> counters{};
    std::uint8_t kelbo = 1;  // 1 to 8
    friend bool operator==(const KelboRoundDamage&, const KelboRoundDamage&) = default;
};

inline constexpr std::size_t kInventorySlots = 49;
inline constexpr std::size_t kInventoryTeams = 6;
using InventoryRow = std::array<std::uint8_t, kInventorySlots>;
using InventoryTable = std::array<InventoryRow, kInventoryTeams>;

// A team's weapon counts at the end of a round (a negative count is
// unlimited), kept as the bytes the match reported.
struct TeamInventory {
    TeamId team;
    InventoryRow counts{};
    friend bool operator==(const TeamInventory&, const TeamInventory&) = default;
};

struct RoundOutcome {
    bool draw = false;
    TeamId winner;  // when not a draw
    static RoundOutcome won_by(TeamId team) { return {false, team}; }
    static RoundOutcome drawn() { return {true, {}}; }
    friend bool operator==(const RoundOutcome&, const RoundOutcome&) = default;
};

inline constexpr std::uint8_t kNoSeriesMode = 255;

// 0 first to two wins, 1 first to `target` wins, 2 one win decides.
struct SeriesRules {
    std::uint8_t mode = kNoSeriesMode;
    std::uint8_t target = 0;
    friend bool operator==(const SeriesRules&, const SeriesRules&) = default;
};

// What the hotseat driver collected from a finished match.
struct MatchEndRecord {
    std::vector<TeamValue> health;
    std::optional<std::vector<KelboRoundDamage>> damage;
    std::optional<std::vector<TeamInventory>> inventory;
    std::optional<std::vector<TeamValue>> outcome_health;
    SeriesRules rules;
    bool forced_draw = false;
};

// How a round's seed was asked for: 2 the series' first round, 1 a given
// seed, 0 none given.
struct ContinuationSeed {
    std::uint32_t kind = 2;
    std::uint32_t seed = 0;
    friend bool operator==(const ContinuationSeed&, const ContinuationSeed&) = default;
};

struct CompletedRound {
    SetupDraft setup;
    std::uint32_t resolved_seed = 0;
    std::uint8_t flag = 0;
    SessionId session;
    std::uint64_t start_identity = 0;
    RoundOutcome outcome;
    std::optional<std::vector<TeamValue>> health;
    std::optional<std::vector<KelboRoundDamage>> damage;
    std::optional<std::vector<TeamInventory>> inventory;
    std::optional<std::vector<TeamValue>> outcome_health;
    std::optional<RoundReport> report;  // frozen into team order at acceptance
    ContinuationSeed continuation_seed;
    std::uint64_t ticks = 0;
    bool forced_draw = false;
    friend bool operator==(const CompletedRound&, const CompletedRound&) = default;
};

struct RoundSeriesError {
    enum class Kind : std::uint8_t {
        MissingSeries,
        HistoryFull,
        NoCompletedRound,
        SessionMismatch,
        AlreadyCompleted,  // session
        SetupChanged,
        UnknownWinner,  // team
        HealthRosterMismatch,
        StatisticsRosterMismatch,
        InventoryRosterMismatch,
        OutcomeHealthRosterMismatch,
        SeriesProfileChanged,
        SeriesOutcomeMismatch,
        SeriesComplete,  // team
    };
    Kind kind = Kind::MissingSeries;
    SessionId session;  // AlreadyCompleted
    TeamId team;        // UnknownWinner, SeriesComplete

    static RoundSeriesError of(Kind kind) { return {kind, {}, {}}; }
    friend bool operator==(const RoundSeriesError&, const RoundSeriesError&) = default;
};

std::string to_string(const RoundSeriesError& error);
// "AlreadyCompleted(SessionId(4))", "HistoryFull".
std::string debug_form(const RoundSeriesError& error);

inline constexpr std::size_t kMaxRetainedRounds = 128;

// How the series is decided, and by whom once it is.
struct SeriesScoring {
    enum class Kind : std::uint8_t { FirstToTwo, FirstTo, SingleRound, Unscored };
    Kind kind = Kind::Unscored;
    std::uint8_t target = 0;  // FirstTo only
    std::optional<TeamId> winner;
    friend bool operator==(const SeriesScoring&, const SeriesScoring&) = default;
};

class RoundSeries {
public:
    // The series a match start opens.
    static RoundSeries start(const MatchSession& session);

    // Joins a finished round and its report to the series, or says why it
    // cannot; the series is unchanged on failure.
    [[nodiscard]] std::expected<void, RoundSeriesError> accept_terminal(const MatchSession& session,
                                                                        std::uint64_t ticks,
                                                                        const RoundOutcome& outcome,
                                                                        const std::optional<MatchEndRecord>& end,
                                                                        const std::optional<RoundReport>& report);
    [[nodiscard]] std::expected<void, RoundSeriesError> continuation_allowed() const;
    // The successor series for the next round's session.
    [[nodiscard]] std::expected<RoundSeries, RoundSeriesError> next_round(
        const MatchSession& next, std::optional<std::uint32_t> requested_seed) const;
    // The first team in setup order whose wins reach the settled mode's goal.
    std::optional<TeamId> winner() const;
    SeriesScoring scoring() const;
    // Every kelbo's combat counters summed over the retained rounds, when
    // every round reported the same kelbo in the same order.
    std::optional<std::vector<KelboRoundDamage>> observed_damage_totals() const;
    // The retained rounds' reports folded into one, when every round has a
    // report of the same kelbo in the same order.
    std::optional<RoundReport> accumulated_report() const;

    SetupDraft setup;
    std::uint32_t resolved_seed = 0;
    std::uint8_t flag = 0;
    SessionId first_session;
    std::uint64_t start_identity = 0;
    std::vector<CompletedRound> rounds;
    std::vector<TeamValue> tallies;
    ContinuationSeed continuation_seed;
    SessionId current_session;
    std::uint8_t mode = kNoSeriesMode;
    std::uint8_t target = 0;

    friend bool operator==(const RoundSeries&, const RoundSeries&) = default;
};

namespace inventory {

// A round's per-team lists reordered into the teams' order; a list whose
// length or teams differ from the teams' is refused.
[[nodiscard]] std::expected<std::vector<TeamInventory>, RoundSeriesError> ordered_team_inventory(
    const std::vector<TeamInventory>& inventory, const std::vector<TeamSlot>& teams);
// As above, and each team's outcome health must be 0 or its health (given in
// the teams' order).
[[nodiscard]] std::expected<std::vector<TeamValue>, RoundSeriesError> ordered_outcome_health(
    const std::vector<TeamValue>& outcome_health, const std::optional<std::vector<TeamValue>>& health,
    const std::vector<TeamSlot>& teams);

// The starting table with each selected team's row (by its physical slot)
// replaced by the inventory it ended the round with.
[[nodiscard]] std::expected<InventoryTable, std::string> physical_inventory_baseline(
    const InventoryTable& start, const std::vector<std::pair<TeamId, std::size_t>>& selected,
    const std::vector<TeamInventory>& inventories);

}  // namespace inventory

class AppState;

// The decided winner: the first standing whose wins reach the mode's goal
// (0: two wins, 1: the target, 2: one win; any other mode has none).
std::optional<TeamId> series_winner(const RoundSeries& series);

// A round's series rules from the rule code its match reports and the round
// wins the setup chose for the series. A match that decides its rounds by
// play (code 0) counts toward the setup's wins: two wins are the first-to-
// two rules, any other count from 1 to 9 the first to that many; a count
// outside 1 to 9 counts as two. Any other code, or no chosen count, keeps
// the code as the mode.
SeriesRules round_rules(std::uint8_t reported, std::optional<std::uint8_t> wins_needed);

// The series' last round when its supplies carry into the next round of
// `draft`: in a match or its results of the series' own session, played
// with the same teams and setup identities, with its inventory kept. Only
// the last round is ever considered.
const CompletedRound* supply_source_round(const AppState& state, const SetupDraft& draft, const RoundSeries& series);
}  // namespace kx::app

template <>
inline constexpr bool kx::base::enable_display<kx::app::RoundSeriesError> = true;
