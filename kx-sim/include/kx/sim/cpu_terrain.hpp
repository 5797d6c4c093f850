// The computer player's read view of the landscape: a one-bit solid mask and
// the row at or below which a kelbo is lost. It answers the ring test, the
// ground step with a climb limit and the danger of walking off an edge.
#pragma once

#include <cstdint>

#include "kx/sim/mono_mask.hpp"

namespace kx::sim {

struct CpuTerrain {
    MonoMask mask;
    std::uint16_t limit_row = 0;

    // 1.2, 0.2: the dangers of a drop into the lost zone and of a long safe walk.
    static constexpr std::int32_t kLostDanger = 0x13333;
    static constexpr std::int32_t kSafeDanger = 0x3333;

    // The danger (16.16) of walking from the whole-pixel point (x, y) toward
    // `direction` (+1 or −1): 1.2 over a drop into the lost zone, less by
    // 1/256 for each safe step before such a drop, 0.2 after 256 safe steps,
    // 0 when a wall blocks the way.
    std::int32_t safety(std::int32_t x, std::int32_t y, std::int32_t direction) const;
};

// Whether any pixel of the 16-pixel ring around (x, y) is solid.
bool cpu_terrain_neighbourhood(const CpuTerrain& terrain, std::int32_t x, std::int32_t y);

// One ground step of dx columns with a climb limit, in whole pixels: status 1
// stepped to (x, y), 0 blocked (the start comes back), negative a fall whose
// depth is −status − 1 rows below the returned point.
struct CpuGroundStep {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t status = 0;
    friend bool operator==(const CpuGroundStep&, const CpuGroundStep&) = default;
};
CpuGroundStep cpu_terrain_point_clear(const CpuTerrain& terrain, std::int32_t x, std::int32_t y, std::int32_t dx,
                                      std::int32_t limit);

}  // namespace kx::sim
