// The goal line of a network round series.
#include "kx/client/game_lobby/series_goal.hpp"

#include <fmt/format.h>

namespace kx::client::game_lobby {

// The order of the checks is the priority: a known winner is named even if rounds were missed, and
// the goal appears only when neither applies.
std::string series_goal_text(const SeriesGoal& goal) {
    if (goal.winner) return fmt::format("{} wins the series", *goal.winner);
    if (goal.rounds_missed) return "Series victories are unavailable here: you missed some of its rounds";
    // Only exactly 1 takes the singular "win".
    if (goal.victories_required == 1) return "First to 1 win takes the series";
    return fmt::format("First to {} wins takes the series", goal.victories_required);
}

}  // namespace kx::client::game_lobby
