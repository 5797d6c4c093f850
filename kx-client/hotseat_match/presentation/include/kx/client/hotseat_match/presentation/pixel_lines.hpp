// Rope lines drawn pixel by pixel, as the original draws them: each segment
// is stepped along its major axis, each step emitting a ring of grey
// outline pixels and then a 2 × 2 core, all clipped to the visible world.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "kx/client/hotseat_match/presentation/transforms.hpp"

namespace kx::client::hotseat_match::presentation {

// A pixel to draw: 0 outline, 1 core.
struct ClusterTrailEmission {
    std::int32_t x = 0, y = 0;
    std::uint8_t flag = 0;
    friend bool operator==(const ClusterTrailEmission&, const ClusterTrailEmission&) = default;
};

// Whole world pixels: left and top inclusive, right and bottom exclusive.
struct WorldClip {
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
};

struct PixelOffset {
    std::int8_t dx = 0, dy = 0;
};
inline constexpr std::array<PixelOffset, 8> kOutlineOffsets{
    {{0, -1}, {1, -1}, {-1, 0}, {2, 0}, {-1, 1}, {2, 1}, {0, 2}, {1, 2}}};
inline constexpr std::array<PixelOffset, 4> kCoreOffsets{{{0, 0}, {1, 0}, {0, 1}, {1, 1}}};

// Steps the segment from `a` to `b` (16.16, ascending along `axis`: 0 x,
// 1 y) and appends the offsets' pixels that lie in the clip.
void step_cluster_trail(const WorldClip& clip, transforms::Point a, transforms::Point b, std::uint8_t axis,
                        std::span<const PixelOffset> offsets, std::uint8_t flag,
                        std::vector<ClusterTrailEmission>& emissions);

// Every segment of the polyline: outline pixels, then core pixels.
std::vector<ClusterTrailEmission> pixel_line_emissions(const WorldClip& clip, std::span<const transforms::Point> points);

}  // namespace kx::client::hotseat_match::presentation
