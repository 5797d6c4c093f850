// A rectangle of pixels: (x, y) is inside when x0 ≤ x < x1 and y0 ≤ y < y1.
#pragma once

#include <cstdint>

namespace kx::sim {

struct ClipRect {
    std::int32_t x0 = 0;
    std::int32_t y0 = 0;
    std::int32_t x1 = 0;
    std::int32_t y1 = 0;
    friend bool operator==(const ClipRect&, const ClipRect&) = default;
};

}  // namespace kx::sim
