// Which team starts a match and in which order the teams play: the request a
// rematch makes from its round series, and the seeded shuffle that turns the
// setup's team order into the runtime order, moving every per-team row of
// the checked setup with its team.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>

#include "kx/client/hotseat_match/configuration/hotseat_setup.hpp"

namespace kx::client::hotseat_match::preparation {

struct StartOrderRequest {
    std::uint32_t order_seed = 0;
    std::uint8_t starting_team = 0;  // an index into the selected teams
    friend bool operator==(const StartOrderRequest&, const StartOrderRequest&) = default;
};

// What a rematch reads of its round series.
struct RoundSeriesView {
    std::uint64_t team_count = 0;
    std::uint32_t seed = 0;
    std::span<const std::uint32_t> round_states;  // one state word per round entry
};

// The next match's request: the series' seed, and the team after the one
// that started as often as rounds ended in state 1 (the same team with
// `keep_starter`), modulo the team count.
StartOrderRequest for_rematch(const RoundSeriesView& series, bool keep_starter);

// Runtime position → selected index, for the first `count` positions.
struct RuntimeTeamOrder {
    std::array<std::uint8_t, 6> selected{};
    std::size_t count = 0;
    friend bool operator==(const RuntimeTeamOrder&, const RuntimeTeamOrder&) = default;
};

// The shuffle alone: 12 swaps from `seed` over `count` teams (2 to 6).
RuntimeTeamOrder shuffle_team_order(std::uint32_t seed, std::size_t count, std::uint32_t* final_state = nullptr);

// Settles the runtime order (setting the start-order fields and
// `previous_team` unless the setup names its first team) and moves every
// per-team row into it. The seed is the request's, else the selection's,
// else `fallback_seed`.
[[nodiscard]] std::expected<RuntimeTeamOrder, std::string> order_runtime_teams(
    configuration::CheckedHotseatSetup& setup, const std::optional<StartOrderRequest>& request,
    std::optional<std::uint32_t> selection_seed, std::uint32_t fallback_seed);

}  // namespace kx::client::hotseat_match::preparation
