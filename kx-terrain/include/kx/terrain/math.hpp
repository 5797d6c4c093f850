// The one floating-point step of generation: the length and direction of an
// outline edge. It runs in IEEE-754 binary64 (53-bit significands, round to
// nearest even, no contraction), so every machine gets the same integers.
#pragma once

#include <cstdint>
#include <expected>

#include "kx/terrain/terrain_error.hpp"

namespace kx::terrain::math {

// The only precision there is to compute in.
inline constexpr std::uint32_t kMantissaBits = 53;

struct Normalized {
    std::int32_t nx = 0;      // 16.16
    std::int32_t ny = 0;      // 16.16
    std::int32_t length = 0;  // 16.16
    friend bool operator==(const Normalized&, const Normalized&) = default;
};

// length = trunc(sqrt(dx² + dy²)), n = trunc(d × 65536 / length) per axis, a
// zero component giving 0; a zero vector gives all zeros. Code 6 when a
// result does not fit 32 bits or when another precision than 53 bits is asked.
[[nodiscard]] std::expected<Normalized, TerrainError> normalize(std::int32_t dx, std::int32_t dy,
                                                                std::uint32_t mantissa_bits);

}  // namespace kx::terrain::math
