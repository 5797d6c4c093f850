// Phases (65536 units to the turn) and the vector functions of the rules.
// phase_vector(θ) = (sin θ, −cos θ); vector_phase measures from +y toward +x.
// Two of these evaluate fixed binary64 series; the build keeps floating point
// strict (no contraction, no fast math) so every machine gets the same bits.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>

namespace kx::sim {

struct UnitVector {
    std::int32_t x;
    std::int32_t y;
    std::int32_t length;
    friend bool operator==(const UnitVector&, const UnitVector&) = default;
};

// Unit vector of a phase, 16.16 components; only the low 16 bits are used.
std::pair<std::int32_t, std::int32_t> phase_vector(std::uint32_t phase);
// Phase of a vector in −32767 ..= 32768; none only for (0, 0).
std::optional<std::int32_t> vector_phase(std::int32_t x, std::int32_t y);
// Unit vector (16.16) and length (input units); none only for (0, 0).
std::optional<UnitVector> normalize_vector(std::int32_t x, std::int32_t y);
// vector_phase(slope, 1.0), which always exists.
std::int32_t slope_phase(std::int32_t slope);

}  // namespace kx::sim
