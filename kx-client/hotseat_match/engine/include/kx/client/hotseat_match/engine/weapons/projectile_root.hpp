// Firing the active kelbo's selected weapon from the ground: the root
// projectile of a weapon use. The controls release the shot; this action
// settles the staged terrain, does the bookkeeping of the use (the fired
// mark, request 1060, the stock of a repeated shot, the retreat time and the
// firing sound), settles the kelbo against the terrain and launches the
// projectile with its homing state.
//
// It works on copies of the slot, its controls, the team's stock and the
// random block, written back only when every step succeeded.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "kx/client/hotseat_match/engine/weapons/attached_launch.hpp"

namespace kx::client::hotseat_match::engine {

inline constexpr std::string_view kAnimalRootRefusal = "An animal constructor cannot emit a Petrol root.";
inline constexpr std::uint32_t kRootLaunchRequest = 1060;
// The kelbo's firing sound: a movement message of kind 20 with 29, 3 and 1.
inline constexpr std::array<std::uint32_t, 4> kFiringSound{20, 29, 3, 1};

// What one firing hands the action: the slot, the weapon record it fires
// and the released shot.
struct RootFire {
    std::uint64_t slot = 0;
    std::size_t weapon = 0;  // weapon record index
    LaunchRequest shot;
};

// Fires `fire` through `services`; the launch goes to `launches`. The first
// error met is returned and the match is left as it was.
[[nodiscard]] StepResult emit_projectile_root(TurnFlow& flow, AttachedLaunchServices& services,
                                              std::vector<AttachedLaunchEntry>& launches, const RootFire& fire);

}  // namespace kx::client::hotseat_match::engine
