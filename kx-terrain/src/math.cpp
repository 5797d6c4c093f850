// Edge normalisation in binary64. The build keeps contraction off, so the
// squares, the sum, the root and the quotients are each rounded once.
#include "kx/terrain/math.hpp"

#include <cmath>

namespace kx::terrain::math {
namespace {

[[nodiscard]] std::expected<std::int32_t, TerrainError> to_i32(double v) {
    const double t = std::trunc(v);
    if (!(t >= -2147483648.0 && t <= 2147483647.0)) return std::unexpected(TerrainError::CoordinateRange);
    return static_cast<std::int32_t>(t);
}

}  // namespace

[[nodiscard]] std::expected<Normalized, TerrainError> normalize(std::int32_t dx, std::int32_t dy,
                                                                std::uint32_t mantissa_bits) {
    if (mantissa_bits != kMantissaBits) return std::unexpected(TerrainError::CoordinateRange);
    // The squares are exact in 64 bits and rounded once each to binary64.
    const double sx = static_cast<double>(std::int64_t{dx} * dx);
    const double sy = static_cast<double>(std::int64_t{dy} * dy);
    const double q = sx + sy;
    const double root = std::sqrt(q);
    Normalized out;
    auto length = to_i32(root);
    if (!length) return std::unexpected(length.error());
    out.length = *length;
    if (root == 0.0) return out;
    if (dx != 0) {
        auto n = to_i32(static_cast<double>(std::int64_t{dx} * 65536) / root);
        if (!n) return std::unexpected(n.error());
        out.nx = *n;
    }
    if (dy != 0) {
        auto n = to_i32(static_cast<double>(std::int64_t{dy} * 65536) / root);
        if (!n) return std::unexpected(n.error());
        out.ny = *n;
    }
    return out;
}

}  // namespace kx::terrain::math
