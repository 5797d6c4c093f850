// The match's linear congruential rule and the forms in which rules turn a
// draw into a value. Every generator of a match (the random source, the
// effects generator, the computer player's noise) uses this one rule, and all
// arithmetic is unsigned so that it wraps modulo 2^32 by definition.
#pragma once

#include <cstdint>

namespace kx::sim {

inline constexpr std::uint32_t kLcgMultiplier = 1664525u;
inline constexpr std::uint32_t kLcgIncrement = 1013904223u;
// Two advances folded into one: multiplier², multiplier × increment + increment.
inline constexpr std::uint32_t kLcgDoubleMultiplier = 389569705u;
inline constexpr std::uint32_t kLcgDoubleIncrement = 1196435762u;

// One advance; the value of a draw is the new state.
constexpr std::uint32_t lcg_advance(std::uint32_t state) { return state * kLcgMultiplier + kLcgIncrement; }

// Two advances in one step.
constexpr std::uint32_t lcg_double_advance(std::uint32_t state) {
    return state * kLcgDoubleMultiplier + kLcgDoubleIncrement;
}

// Low 16 bits of the first of two advances, from the state before them.
constexpr std::uint16_t lcg_first_low16(std::uint32_t old_state) {
    return static_cast<std::uint16_t>(old_state * 26125u + 62303u);
}

// Draw forms. Each rule uses one form at one place.
namespace draw {
constexpr bool coin(std::uint32_t d) { return (d & 0x10000u) == 0; }
constexpr std::uint32_t percent(std::uint32_t d) { return (d & 1023u) % 100u; }
constexpr std::uint32_t low_byte_mod(std::uint32_t d, std::uint32_t m) { return (d & 255u) % m; }
constexpr std::uint32_t high_half_mod(std::uint32_t d, std::uint32_t m) { return (d >> 16) % m; }
constexpr std::uint32_t low_half_mod(std::uint32_t d, std::uint32_t m) { return (d & 65535u) % m; }
// Signed 16.16 value in −0.5 .. +0.5 (exclusive).
constexpr std::int32_t centred_offset(std::uint32_t d) { return static_cast<std::int32_t>(d & 65535u) - 32768; }
constexpr std::int32_t centred_middle(std::uint32_t d) { return static_cast<std::int32_t>((d >> 8) & 65535u) - 32768; }
constexpr std::uint32_t shifted(std::uint32_t d) { return d >> 8; }
constexpr std::uint32_t masked(std::uint32_t d, std::uint32_t mask) { return d & mask; }
}  // namespace draw

}  // namespace kx::sim
