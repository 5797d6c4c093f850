// Line segments clipped to a pixel rectangle in 16.16 fixed point
// (Cohen-Sutherland), with every intermediate kept in 64-bit arithmetic.
#pragma once

#include <cstdint>
#include <optional>

namespace kx::render::line {

struct ClipRect {
    std::int32_t left = 0;  // whole pixels, every edge inclusive
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
};

struct Segment {
    std::int32_t x0 = 0;  // 16.16 fixed point
    std::int32_t y0 = 0;
    std::int32_t x1 = 0;
    std::int32_t y1 = 0;
    friend constexpr bool operator==(const Segment&, const Segment&) = default;
};

// The part of the segment inside the rectangle, or none when it misses it.
std::optional<Segment> clip_segment(const ClipRect& rect, const Segment& segment);

}  // namespace kx::render::line
