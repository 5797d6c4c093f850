// Starting positions of a generated landscape: 18 to 32 places where a team
// member can stand. Natural ledges come first (solid ground under a free box
// of cells); when they are too few, round caves are carved into the ground,
// rimmed with the grass colour and floored with the theme's bridge.
#pragma once

#include <cstdint>
#include <expected>
#include <utility>
#include <vector>

#include "kx/terrain/indexed_plane.hpp"
#include "kx/terrain/job.hpp"
#include "kx/terrain/mono_image.hpp"
#include "kx/terrain/objects.hpp"
#include "kx/terrain/terrain_error.hpp"
#include "kx/terrain/theme.hpp"

namespace kx::terrain {

inline constexpr std::size_t kMinStartingPositions = 18;
inline constexpr std::size_t kMaxStartingPositions = 32;

struct StartingPosition {
    std::uint32_t x = 0;
    std::uint32_t y = 0;
    friend bool operator==(const StartingPosition&, const StartingPosition&) = default;
};

namespace placement {
// The disc of radius 50 and the ring between radii 50 and 55, each 111 × 111
// and centred on pixel (55, 55).
std::pair<MonoImage, MonoImage> clearance_masks();
}  // namespace placement

[[nodiscard]] std::expected<std::vector<StartingPosition>, TerrainError> place_starting_positions(
    IndexedPlane& landscape, Masks masks, Cells& cells, const Theme& theme, std::uint32_t& state, JobContext& job);

}  // namespace kx::terrain
