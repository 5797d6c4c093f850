// The modern menu's page after an ordinary round: who won, the teams with
// their health and series wins, the series goal, and the "What next?" panel.
// It changes nothing in the match or the series: every accepted action (at
// most one per frame) goes to the results host, and the page keeps its own
// control record in the UI's typed values under its results owner.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kx/client/menu_kit/menu_frame.hpp"
#include "kx/client/network_lobby/series.hpp"
#include "kx/client/results/results_control.hpp"

namespace kx::ui {
class Context;
}

namespace kx::client::menu {

// The finished match's session and the round word of its record.
using ResultsOwner = results::ControlIdentity;

inline constexpr std::uint32_t kRematchSameSeed = 0;
inline constexpr std::uint32_t kRematchChosenSeed = 1;
inline constexpr std::uint32_t kNextRound = 2;
inline constexpr std::uint32_t kResultsBack = 3;

struct ResultsAction {
    std::uint32_t code = 0;
    std::uint32_t seed = 0;
    ResultsOwner owner;
    friend bool operator==(const ResultsAction&, const ResultsAction&) = default;
};

// The record both looks of the results keep under one memory key.
using ResultsControl = results::ResultsControlRecord;

// The record for the owner: the stored one, or a fresh Idle record when none
// is stored or the stored one belongs to another owner.
ResultsControl read_results_control(const ui::Context& ctx, ResultsOwner owner);
using results::claim_results_control_owner;
// After the handler ran: the stored record of the owner whose pending status
// matches the action takes the failure (RematchFailed or NextRoundFailed), or
// becomes Done without one.
void claim_results_control(const ui::Context& ctx, const ResultsAction& action, std::optional<std::string> failure);

// One optional "+" and one or more decimal digits up to 4294967295, after
// trimming white space; anything else (the empty text included) is refused.
std::optional<std::uint32_t> parse_decimal_seed(std::string_view text);

struct SummaryTeam {
    std::string name;
    std::uint64_t team_id = 0;
    std::int32_t health = 0;
};

struct SeriesStanding {
    std::uint64_t team_id = 0;
    std::uint32_t wins = 0;
};

// The round series as the page reads it: goal kind 0 first to 2, 1 first to
// the target, 2 first win, 255 no scoring.
struct RoundSeries {
    std::vector<SeriesStanding> standings;
    std::uint8_t goal_kind = 0;
    std::uint8_t goal_target = 0;
    std::uint32_t retained_rounds = 0;  // at most 128
};
inline constexpr std::uint32_t kMaxRetainedRounds = 128;
bool series_decided(const RoundSeries& series);

// A network game's series as the lobby keeps it, by team name.
using network_lobby::kSeriesUnavailableText;
using network_lobby::NetworkSeries;
// The finished round of a network game as the session scores it.
struct NetworkScores {
    std::vector<std::pair<std::uint64_t, std::string>> scored;  // team id and name
    std::optional<std::string> round_winner;
    bool missed_rounds = false;  // this machine could not count the round
};

struct ResultsOutcome {
    enum class Kind : std::uint8_t { None, Draw, Winner };
    Kind kind = Kind::None;
    std::uint64_t winner = 0;
};

// The finished match record; the page clears `fresh` once it has read it.
struct FinishedMatch {
    ResultsOutcome outcome;
    bool mission = false;
    std::string description;
    bool fresh = false;
    std::string last_failure;
    bool engine_available = true;
};

struct ReportView {
    bool open = false;
    ResultsOwner owner;
    std::uint32_t tab = 0;
    float scroll = 0.0f;
    double opened_at = 0.0;
    // The full report's scope, ordering and statistic columns (0 Combat).
    bool whole_game = false;
    bool by_health = false;
    std::uint8_t columns = 0;
};

struct TeamRow {
    std::string name;
    std::int32_t health = 0;
    std::optional<std::uint32_t> wins;
    bool winner = false;
    friend bool operator==(const TeamRow&, const TeamRow&) = default;
};

// What the page reads of the shell each frame, and the two operations it hands work to.
struct ResultsSource {
    FinishedMatch* match = nullptr;
    std::vector<SummaryTeam> teams;
    std::optional<RoundSeries> series;
    std::optional<std::uint32_t> battle_seed;
    std::string* seed_text = nullptr;  // the shell's rematch seed field, at most 10 characters
    bool network = false;
    const NetworkSeries* lobby_series = nullptr;
    std::optional<NetworkScores> network_scores;
    bool preparation_busy = false;
    bool resource_job_busy = false;
    ReportView* report = nullptr;
    std::function<void(const ResultsAction&)> apply_results_action;
    std::function<void(MenuFrame&, ui::Rect, std::span<const TeamRow>, const std::optional<std::string>&)> report_page;
};

// The cues the page queues.
inline constexpr std::uint8_t kCueBack = 2;
inline constexpr std::uint8_t kCueRefused = 6;
inline constexpr std::uint8_t kCueReport = 7;
inline constexpr std::uint8_t kCueConfirm = 8;
inline constexpr std::uint64_t kSeedCharLimit = 10;

void ordinary_results_page(ResultsSource& shell, MenuFrame& frame, ui::Rect page, ResultsOwner owner);

// The pieces the page is made of, for its tests and the full report.
std::optional<std::string> results_continuation_block(const ResultsSource& shell, const ResultsControl& control);
std::vector<TeamRow> results_team_rows(const ResultsSource& shell, std::optional<std::string>* series_line,
                                       std::uint32_t* round);

}  // namespace kx::client::menu
