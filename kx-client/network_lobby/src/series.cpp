// The network round series.
#include "kx/client/network_lobby/series.hpp"

#include <algorithm>

namespace kx::client::network_lobby {

// Opens a round, either in a fresh series or in the running one. A continuing round must have at
// least one round behind it, no champion and the same goal from 1 to 9; otherwise incomplete is
// set and stays until a fresh series clears it. Rows survive either way.
void NetworkSeries::begin_round(std::uint8_t new_goal, bool continuing) {
    const bool valid = new_goal >= 1 && new_goal <= 9;
    if (continuing) {
        const bool kept = !incomplete && rounds >= 1 && !champion && goal_set && goal == new_goal && valid;
        if (!kept) {
            incomplete = true;
            goal_set = valid;
            goal = new_goal;
        }
    } else {
        rows.clear();
        champion.reset();
        rounds = 0;
        goal_set = valid;
        goal = new_goal;
        incomplete = !valid;
        winner.reset();
        missed_rounds = 0;
        missed = false;
    }
    active = true;
    victories_required = new_goal;
}

// With goal 2, a team's first win makes its row 1 and its second makes it champion. Counters stop
// at their maximum instead of wrapping, and a round after the champion marks the series
// incomplete.
void NetworkSeries::credit(bool counted, std::uint8_t round_goal, const std::optional<std::string>& round_winner) {
    if (rounds < UINT16_MAX) ++rounds;
    if (!counted || !goal_set || round_goal != goal || champion) incomplete = true;
    if (round_winner) {
        auto row = std::ranges::find(rows, *round_winner, &SeriesRow::team);
        if (row == rows.end()) row = rows.insert(rows.end(), SeriesRow{*round_winner, 0});
        if (row->wins < UINT8_MAX) ++row->wins;
        if (!champion && goal_set && row->wins >= goal) champion = row->team;
    }
    winner = champion;
}

void NetworkSeries::miss_round(std::uint8_t round_goal) {
    // Counts the round without a winner, which also marks the series incomplete.
    credit(false, round_goal, std::nullopt);
    if (missed_rounds < kMaxMissedRounds) ++missed_rounds;
    missed = true;
}

std::uint8_t NetworkSeries::wins_of(const std::string& team) const {
    const auto row = std::ranges::find(rows, team, &SeriesRow::team);
    return row == rows.end() ? 0 : row->wins;
}

}  // namespace kx::client::network_lobby
