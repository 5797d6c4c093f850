// The refusals of the tool stage of the command dispatch that a runtime can
// make before a tick.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "kx/client/hotseat_match/engine/core/commands.hpp"

namespace kx::client::hotseat_match::engine {

struct MatchCore;

// The Teleport target that the tool stage would refuse, seen from the match
// as the tick begins: a target point (kind 2) of the turn's active, living
// kelbo with the Teleport selected and installed, outside the active turn,
// while the kelbo's shot is under way, without stock, or where the world
// check moves it. A runtime drops such a command before the tick, which
// would fail on it with the same text.
inline constexpr std::string_view kTeleportTargetRefused =
    "The Teleport target is outside its active aiming context or world bounds.";
[[nodiscard]] std::expected<void, std::string> precheck_teleport_target(const MatchCore& core,
                                                                        const MatchCommand& command);

// The admission pre-check of a runtime: the refusals that do not depend on
// the state of a tick (`precheck_match_command`), then the Teleport target's
// above. A command it refuses is dropped rather than failing the tick.
[[nodiscard]] std::expected<void, std::string> precheck_tick_command(const MatchCore& core,
                                                                     const MatchCommand& command);

}  // namespace kx::client::hotseat_match::engine
