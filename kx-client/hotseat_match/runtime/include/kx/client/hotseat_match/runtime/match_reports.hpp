// What a finished match reports to the results pages: the result line, the
// health of every kelbo and team, and the match length. The reports read a
// finished match only: while it runs, after a failure, or with a team record
// the engine cannot hold, they give none.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kx::client::hotseat_match::runtime {

struct MatchResult {
    std::optional<std::uint8_t> team;  // the winner's team number; none for a draw
    std::string text;                  // "{} wins." or "The match is a draw."
    std::uint64_t tick = 0;
    bool operator==(const MatchResult&) const = default;
};

struct KelboHealth {
    std::uint8_t team = 0;
    std::uint32_t health = 0;  // 0 for a kelbo whose slot is empty
    std::uint8_t kelbo = 0;
    bool operator==(const KelboHealth&) const = default;
};

struct TeamHealth {
    std::uint8_t team = 0;
    std::uint64_t total = 0;
    bool operator==(const TeamHealth&) const = default;
};

// The match length in whole seconds of `ticks` 20 ms ticks.
constexpr std::uint64_t match_length_seconds(std::uint64_t ticks) { return ticks * 20 / 1000; }

}  // namespace kx::client::hotseat_match::runtime
