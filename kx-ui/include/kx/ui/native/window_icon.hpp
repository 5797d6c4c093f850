// The window's procedurally painted icon: 64 x 64 RGBA pixels, rows from the
// top, four bytes per pixel, painted once at start-up.
#pragma once

#include <cstdint>
#include <vector>

namespace kx::ui::native {

inline constexpr std::uint32_t kWindowIconSide = 64;

std::vector<std::uint8_t> paint_window_icon();

}  // namespace kx::ui::native
