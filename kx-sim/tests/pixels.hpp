// Whole pixels in the 16.16 fixed point of positions and speeds.
#pragma once

#include <cstdint>

namespace kx::sim {

inline constexpr std::int32_t px(std::int32_t pixels) { return pixels * 65536; }

}  // namespace kx::sim
