// The one line that states a network round series' goal or its outcome, as
// the results and between-round pages of both looks show it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kx::client::game_lobby {

// A network series as the goal line sees it from the local player's side.
struct SeriesGoal {
    std::optional<std::string> winner{};  // absent while undecided or unknown here
    std::uint8_t victories_required = 1;
    bool rounds_missed = false;  // the local count of victories is incomplete
};

// The winner first, then the missed rounds, then the goal; no full stop.
std::string series_goal_text(const SeriesGoal& goal);

}  // namespace kx::client::game_lobby
