// The class plane of a frame stored in compact indices: compact columns
// (below the row width rounded down to a multiple of 4) hold positions in
// the picture's own palette, which the mapping turns into group slots; tail
// columns hold global indices already.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

namespace kx::client::hotseat_match::presentation::environment {

[[nodiscard]] std::expected<std::vector<std::uint8_t>, std::string> build_palette_group(
    std::span<const std::uint8_t> indices, std::uint64_t pixel_count, std::uint32_t row_width,
    std::span<const std::uint8_t> mapping, std::span<const std::uint8_t> rgba, std::uint64_t bound);

}  // namespace kx::client::hotseat_match::presentation::environment
