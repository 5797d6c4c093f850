// Drowning and the poses that end a kelbo: the per-tick water check of the
// actor step, putting an actor into the drowning, terminal or match pose,
// and taking a kelbo out of the match at once.
#pragma once

#include <cstdint>
#include <expected>
#include <string>

#include "kx/client/hotseat_match/engine/actors/actor_step.hpp"
#include "kx/client/hotseat_match/engine/turns/turn_steps.hpp"

namespace kx::client::hotseat_match::engine {

inline constexpr std::uint32_t kMatchPose = 101;
inline constexpr std::uint32_t kDrowningPose = 131;
inline constexpr std::uint32_t kTerminalPose = 132;

// The water check of one occupied slot against the waterline row. The slot
// and the random source are written back only on success.
[[nodiscard]] std::expected<DrowningOutcome, std::string> check_actor_drowning(TurnFlow& flow, sim::ActorTable& table,
                                                                               std::uint32_t slot,
                                                                               std::int32_t waterline);

[[nodiscard]] std::expected<void, std::string> drown_actor(TurnFlow& flow, sim::ActorTable& table, std::uint32_t slot,
                                                           std::uint32_t pose);
[[nodiscard]] std::expected<void, std::string> remove_terminal_actor(TurnFlow& flow, sim::ActorTable& table,
                                                                     std::uint32_t slot);

}  // namespace kx::client::hotseat_match::engine
