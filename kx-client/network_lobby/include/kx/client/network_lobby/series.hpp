// The round series of a network game as this machine sees it: each team's
// wins by name in order of first win, the champion, the goal, the rounds
// credited and whether this view is complete; and what the between-round
// status reads of it: whether a series runs, the victories it needs, its
// winner and the rounds this machine could not score.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kx::client::network_lobby {

struct SeriesRow {
    std::string team;
    std::uint8_t wins = 0;  // stays at 255
    friend bool operator==(const SeriesRow&, const SeriesRow&) = default;
};

inline constexpr std::uint16_t kMaxMissedRounds = 65534;
// What the multiplayer pages say of an incomplete view.
inline constexpr std::string_view kSeriesUnavailableText =
    "Series victories are unavailable here: you missed some of its rounds";

struct NetworkSeries {
    std::vector<SeriesRow> rows;
    std::optional<std::string> champion;  // the first team to reach the goal
    bool goal_set = false;
    std::uint8_t goal = 0;     // 1 to 9 when set
    std::uint16_t rounds = 0;  // stays at 65535
    bool incomplete = false;   // a round missed, the goal changed, or no goal
    // The between-round status's view.
    bool active = false;
    std::uint8_t victories_required = 0;
    std::optional<std::string> winner;
    std::uint16_t missed_rounds = 0;  // stays at 65534
    bool missed = false;

    // At a match start, with the lobby's victories required: a continuing
    // round keeps a complete, undecided series of the same goal; anything
    // else marks it incomplete under the new goal. A new series starts empty.
    void begin_round(std::uint8_t goal, bool continuing);
    // At a round end: `counted` when this machine saw the round's result,
    // the winner's team name or none for a draw.
    void credit(bool counted, std::uint8_t goal, const std::optional<std::string>& winner);
    // A round this machine could not score: credited uncounted, and missed.
    void miss_round(std::uint8_t goal);
    // The wins of a team by name, 0 when it has none.
    std::uint8_t wins_of(const std::string& team) const;

    friend bool operator==(const NetworkSeries&, const NetworkSeries&) = default;
};

}  // namespace kx::client::network_lobby
