// The 16.16 fixed-point word every rule computes with, and the tick number.
// Results must be bit-identical on every machine: lockstep peers and replays
// re-run the same arithmetic, so wrapping is explicit and division is checked.
#pragma once

#include <compare>
#include <cstdint>
#include <expected>
#include <string>

#include "kx/base/display.hpp"

namespace kx::sim {

inline constexpr std::int32_t kFixedOne = 65536;

struct FixedDivisionError {
    enum class Kind : std::uint8_t { DivideByZero, QuotientOverflow };
    Kind kind;
    friend bool operator==(const FixedDivisionError&, const FixedDivisionError&) = default;
};

// The message form ("fixed division denominator is zero", ...).
std::string to_string(const FixedDivisionError& error);
// The diagnostic form: the bare variant name.
std::string debug_form(const FixedDivisionError& error, bool pretty = false);

// Exact 64-bit product shifted right arithmetically by 16, low 32 bits kept.
constexpr std::int32_t fixed_mul(std::int32_t a, std::int32_t b) {
    const std::int64_t product = static_cast<std::int64_t>(a) * static_cast<std::int64_t>(b);
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(product >> 16)));
}

// (n << 16) / d truncated toward zero; refuses a zero divisor and a quotient
// outside the signed word.
[[nodiscard]] constexpr std::expected<std::int32_t, FixedDivisionError> fixed_div(std::int32_t n, std::int32_t d) {
    if (d == 0) return std::unexpected(FixedDivisionError{FixedDivisionError::Kind::DivideByZero});
    const std::int64_t quotient = (static_cast<std::int64_t>(n) * 65536) / d;
    if (quotient < INT32_MIN || quotient > INT32_MAX)
        return std::unexpected(FixedDivisionError{FixedDivisionError::Kind::QuotientOverflow});
    return static_cast<std::int32_t>(quotient);
}

// Whole pixels of a fixed-point coordinate (arithmetic shift).
constexpr std::int32_t whole_pixels(std::int32_t fixed) { return fixed >> 16; }

// The number of a 20 ms engine tick. A distinct type so that tick numbers are
// never mixed up with other counts where engine, coordinator and replays meet.
struct TickIndex {
    std::uint64_t value = 0;
    constexpr TickIndex() = default;
    constexpr explicit TickIndex(std::uint64_t v) : value(v) {}
    friend constexpr auto operator<=>(const TickIndex&, const TickIndex&) = default;
};

}  // namespace kx::sim

template <>
inline constexpr bool kx::base::enable_display<kx::sim::FixedDivisionError> = true;
