// Integer raster primitives of outline generation: the bounded point list, the
// B-spline sampler and the two line walkers over a 0/1 byte plane. Points are
// 16.16 fixed point; the walkers take 24.8 endpoints, whose pixel index is
// (c + 127) >> 8 and whose pixel centres lie at 256·p + 128.
#pragma once

#include <cstdint>
#include <vector>

#include "kx/terrain/indexed_plane.hpp"
#include "kx/terrain/terrain_error.hpp"

namespace kx::terrain {

struct Point {
    std::int32_t x = 0;
    std::int32_t y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

inline constexpr std::size_t kOutlineMaxPoints = 2048;

}  // namespace kx::terrain

namespace kx::terrain::geometry {

// The pixel index of a 24.8 coordinate.
inline std::int32_t pixel_index(std::int32_t c) { return static_cast<std::int32_t>((std::int64_t{c} + 127) >> 8); }

// Code 7 when the list already holds 2048 points.
[[nodiscard]] TerrainStatus push(std::vector<Point>& list, Point point);

// Write mode stores `value` along the line (its last pixel excluded) and
// returns 0; sample mode returns the sum of the marked pixels it touches.
std::uint32_t coarse(IndexedPlane& plane, Point a, Point b, bool write, std::uint8_t value);

// Flips the crossing mark of every pixel column the segment spans; a segment
// above the plane marks row 0, one below it marks nothing.
void toggle(IndexedPlane& plane, Point a, Point b);

// The uniform cubic B-spline through up to four 16.16 points at t (0..65535).
Point spline(const Point* points, std::uint32_t count, std::uint32_t t);

}  // namespace kx::terrain::geometry
