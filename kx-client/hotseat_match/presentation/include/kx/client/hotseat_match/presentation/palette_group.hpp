// The palette group of every pixel of an indexed block, for the palette image
// of a plain theme frame or of the theme scene's pixels. Compact columns (the
// row width rounded down to a multiple of 4) hold positions in the picture's
// own palette, 0 for clear, which the mapping turns into global colours; the
// tail columns of each row hold global colours already.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

namespace kx::client::hotseat_match::presentation::environment {

// One group value (0 to 3) per pixel, in pixel order. The RGBA expansion of
// the same pixels and the caller's pixel bound are checked first, by
// `check_palette_group_pixels`; nothing is allocated before every compact
// pixel has been found in the mapping, and a failure keeps nothing.
[[nodiscard]] std::expected<std::vector<std::uint8_t>, std::string> build_palette_group(
    std::span<const std::uint8_t> pixels, std::uint16_t row_width, std::span<const std::uint8_t> mapping,
    std::span<const std::uint8_t> rgba, std::uint64_t bound);

}  // namespace kx::client::hotseat_match::presentation::environment
