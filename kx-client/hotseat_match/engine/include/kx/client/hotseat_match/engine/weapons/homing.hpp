// Homing projectiles: one tick of steering toward the record's target (its
// delay, its active time and the acceleration that weakens with distance)
// and, in mode 2, the look-ahead that turns the heading away from terrain
// in front of the body.
#pragma once

#include <cstdint>
#include <expected>
#include <string>

#include "kx/client/hotseat_match/engine/core/match_core.hpp"
#include "kx/sim/mono_mask.hpp"

namespace kx::client::hotseat_match::engine {

inline constexpr std::int32_t kHomingArmed = 2;
inline constexpr std::uint32_t kWaterImpactBit = 1u << 22;

struct HomingSteer {
    std::int32_t vx = 0;
    std::int32_t vy = 0;
    bool steered = false;   // the velocity replaces the body's
    bool announce = false;  // the delay has just run out
    bool operator==(const HomingSteer&) const = default;
};

// One 20 ms tick of `homing` for a body at (x, y) moving at (vx, vy). The
// error is the steering limit's arithmetic failure.
[[nodiscard]] std::expected<HomingSteer, std::string> homing_steer(HomingState& homing, std::int32_t x, std::int32_t y,
                                                                   std::int32_t vx, std::int32_t vy, bool wet,
                                                                   std::uint32_t impact_mask,
                                                                   const sim::MonoMask& terrain);

// Mode 2's terrain look-ahead: probes along the heading up to the target's
// distance (at most 300 pixels); at the first solid probe the heading turns
// away by what is left of the look-ahead and the speed becomes 12 pixels a
// tick. Each component is limited to ±16 pixels a tick.
std::pair<std::int32_t, std::int32_t> homing_terrain_avoidance(std::int32_t x, std::int32_t y, std::int32_t target_x,
                                                               std::int32_t target_y, std::int32_t vx, std::int32_t vy,
                                                               const sim::MonoMask& terrain);

}  // namespace kx::client::hotseat_match::engine
