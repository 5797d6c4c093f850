// The start of a turn the turn machine handed to a team and kelbo: which
// kelbo plays (intelligent selection), the active kelbo and its team's
// per-turn state, weapon delays, the selection pause, the new wind, the
// turn-start caption and, in sudden death, the water rise it owes.
#pragma once

#include <cstdint>
#include <span>

#include "kx/client/hotseat_match/engine/turns/turn_steps.hpp"

namespace kx::client::hotseat_match::engine {

inline constexpr std::uint8_t kIntelligentSelection = 1;

struct TurnStartResult {
    std::uint8_t team = 0;
    std::uint8_t kelbo = 0;
    bool operator==(const TurnStartResult&) const = default;
};

[[nodiscard]] StepValue<TurnStartResult> start_turn(TurnFlow& flow, std::uint8_t team, std::uint8_t kelbo);

// One candidate of the intelligent selection: health (0 when not alive),
// the slot's bias and the two statistics counters.
struct SelectionCandidate {
    std::uint8_t kelbo = 0;
    std::int32_t health = 0;
    std::int32_t bias = 0;
    std::int32_t counter_a = 0;
    std::int32_t counter_b = 0;
};
// The chosen kelbo for the low 16 bits `r` of a draw, or the cause.
[[nodiscard]] StepValue<std::uint8_t> intelligent_selection(std::span<const SelectionCandidate> candidates,
                                                            std::uint32_t r);

}  // namespace kx::client::hotseat_match::engine
