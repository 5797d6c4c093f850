// The camera's view of the match: the region boxes around groups of revivo
// that decide what the camera shows, and the transform of a parallax plane.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <string>

#include "kx/client/hotseat_match/engine/core/camera_plane.hpp"
#include "kx/client/hotseat_match/engine/core/match_core.hpp"

namespace kx::client::hotseat_match::engine {

struct PlanePoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t scale = 0;  // 16.16
    bool operator==(const PlanePoint&) const = default;
};

// "fixed division quotient exceeds a signed word" for an overflow, else
// "fixed division denominator is zero".
std::string fixed_division_error(bool overflow);

// The point (16.16) as seen on a plane at depth `depth`, with its scale.
[[nodiscard]] std::expected<PlanePoint, std::string> target_camera_plane(std::int32_t depth, const CameraPlane& plane,
                                                                         std::int32_t point_x, std::int32_t point_y);

// Adds the kelbo of `slot` to the region box of its class. `view` is the
// rectangle the camera shows (16.16); `team_flags` the teams' selection flags.
void update_camera_regions(CameraRegions& regions, std::uint8_t team_count,
                           const std::array<std::uint32_t, 6>& team_flags, std::size_t slot,
                           const sim::PreparedControl& kelbo, const CameraBox& view);

}  // namespace kx::client::hotseat_match::engine
