// The projectiles a team keeps under control after their launch: animals the
// player launches into flight, steers and releases, and projectiles with a
// timed second stage. The dispatch offers every command of the active kelbo
// to its team's projectiles first; a projectile that reacts consumes it.
#pragma once

#include <cstdint>
#include <expected>

#include "kx/client/hotseat_match/engine/core/command_dispatch.hpp"

namespace kx::client::hotseat_match::engine {

// Request codes of the control's cues.
inline constexpr std::uint32_t kLaunchIntoControlCue = 1066;
inline constexpr std::uint32_t kReleaseControlCue = 1067;
// A steering input turns the heading by this much of a full turn.
inline constexpr std::int32_t kSteeringTurn = 1456;

// Offers the command of the active kelbo in `stage` to the projectiles of its
// team in key order; answers whether one consumed it. A refused cue or
// effect stores its text as the failure detail and fails with "animal owner
// input"; the projectiles already changed keep their new state.
[[nodiscard]] HandledResult control_team_projectiles(StageCommand& stage);

}  // namespace kx::client::hotseat_match::engine
