// Ring test, ground step and edge danger of the computer player's terrain view.
#include "kx/sim/cpu_terrain.hpp"

#include <algorithm>
#include <array>
#include <utility>

namespace kx::sim {
namespace {

// The border of a 5 by 5 square. The nine inner cells, the centre included, are not looked at, so
// a speck inside the ring reads as clear.
constexpr std::array<std::pair<std::int8_t, std::int8_t>, 16> kRing = {{
    {-2, -2},
    {-1, -2},
    {0, -2},
    {1, -2},
    {2, -2},
    {-2, -1},
    {2, -1},
    {-2, 0},
    {2, 0},
    {-2, 1},
    {2, 1},
    {-2, 2},
    {-1, 2},
    {0, 2},
    {1, 2},
    {2, 2},
}};

constexpr std::int32_t kSafetySteps = 256;
constexpr std::int32_t kClimbLimit = 5;

}  // namespace

bool cpu_terrain_neighbourhood(const CpuTerrain& terrain, std::int32_t x, std::int32_t y) {
    // MonoMask::get counts pixels off the clip or the storage as clear.
    for (const auto& [dx, dy] : kRing)
        if (terrain.mask.get(x + dx, y + dy)) return true;
    return false;
}

// Moves one step of dx and reports 1 for a walk, 0 for a wall higher than the limit, and a
// negative status for a fall. A fall leaves y unchanged and encodes the clear rows as -(clear +
// 1), so even no clear rows gives -1 and zero stays reserved for the wall.
CpuGroundStep cpu_terrain_point_clear(const CpuTerrain& terrain, std::int32_t x, std::int32_t y, std::int32_t dx,
                                      std::int32_t limit) {
    const std::int32_t nx = x + dx;
    const auto solid = [&](std::int32_t row) { return cpu_terrain_neighbourhood(terrain, nx, row); };
    if (solid(y)) {
        for (std::int32_t i = 1; i <= limit; ++i)
            if (!solid(y - i)) return {nx, y - i, 1};
        return {x, y, 0};
    }
    for (std::int32_t i = 1; i <= limit; ++i)
        if (solid(y + i)) return {nx, y + i - 1, 1};
    // A free fall, measured down to one row below the lower limit.
    std::int32_t clear = 0;
    for (std::int32_t row = y + 1; row <= static_cast<std::int32_t>(terrain.limit_row) + 1 && !solid(row); ++row)
        ++clear;
    return {nx, y, -(clear + 1)};
}

// Drops to the ground below the point, then walks up to 256 steps in one direction. A wall ends
// the walk with 0.
std::int32_t CpuTerrain::safety(std::int32_t x, std::int32_t y, std::int32_t direction) const {
    const std::int32_t last = std::max<std::int32_t>(limit_row, y);
    std::int32_t ground = y + 1;
    while (ground <= last && !cpu_terrain_neighbourhood(*this, x, ground)) ++ground;
    if (ground > last) return kLostDanger;

    std::int32_t cx = x;
    std::int32_t cy = ground - 1;
    for (std::int32_t step = 0; step < kSafetySteps; ++step) {
        const CpuGroundStep next = cpu_terrain_point_clear(*this, cx, cy, direction, kClimbLimit);
        if (next.status == 0) return 0;
        cx = next.x;
        cy = next.y;
        if (next.status < 0) {
            // Turns the status back into clear rows: -8 moves down 7, onto the last clear row
            // above the floor.
            cy += -next.status - 1;
            // The later the loss, the smaller the danger: at step 3 it is kLostDanger - 768.
            if (cy >= static_cast<std::int32_t>(limit_row)) return kLostDanger - 256 * step;
        }
    }
    return kSafeDanger;
}

}  // namespace kx::sim
