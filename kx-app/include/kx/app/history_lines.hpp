// The retained rounds of a series as the lines the results and between-rounds
// pages list: each round's outcome in words, its health and damage lists, how
// its seed was asked for and the seed it was played with.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "kx/app/round_series.hpp"

namespace kx::app {

inline constexpr std::size_t kHistoryNameCharacters = 128;

struct HistoryLine {
    std::string outcome;  // "Winner: <name>" or "Draw"
    std::optional<std::vector<TeamValue>> health;
    std::optional<std::vector<KelboRoundDamage>> damage;
    ContinuationSeed continuation_seed;
    std::uint32_t round_number = 1;  // 1 for the oldest round
    std::uint32_t resolved_seed = 0;
    friend bool operator==(const HistoryLine&, const HistoryLine&) = default;
};

// One line per retained round, oldest first. A winner is named from `teams`
// (cut to its first 128 characters), or as "Team <number>" when not listed.
std::vector<HistoryLine> history_lines(const RoundSeries& series,
                                       std::span<const std::pair<TeamId, std::string>> teams);

}  // namespace kx::app
