// The round's own clock, sudden death after a few more turns, and the water
// rising in sudden death: the round-environment step of the controller and
// the per-tick water rise with the environment pulse.
#pragma once

#include <cstdint>

#include "kx/client/hotseat_match/engine/turns/turn_controller.hpp"
#include "kx/client/hotseat_match/engine/turns/turn_steps.hpp"

namespace kx::client::hotseat_match::engine {

// Round clock, then (between turns) an owed rise or sudden death; returns
// whether the water rises.
[[nodiscard]] StepValue<bool> turn_step_round_environment(TurnFlow& flow, const RoundEnvironmentFlags& flags,
                                                          bool active_control_pending);

// One tick of the running water rise and of the environment pulse.
[[nodiscard]] StepResult water_rise_step(TurnFlow& flow);

}  // namespace kx::client::hotseat_match::engine
