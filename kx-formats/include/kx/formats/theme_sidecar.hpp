// Readers of the two small text files a landscape theme may carry beside its
// archives: "FRICTION.TXT" (ground friction) and "colour.txt" (water colour).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <variant>

#include <fmt/format.h>

#include "kx/base/display.hpp"

namespace kx::formats {

struct ThemeSidecarError {
    struct TooLarge {
        std::size_t bytes;
        std::size_t limit;
    };
    // `at` is where the number begins, its sign included.
    struct Overflow {
        std::size_t at;
    };
    // `at` is 0 for the first component, else just after the previous number.
    struct MissingComponent {
        std::size_t component;
        std::size_t at;
    };
    std::variant<TooLarge, Overflow, MissingComponent> value;
};

std::string to_string(const ThemeSidecarError& error);

struct ThemeFriction {
    std::int32_t friction;
    bool defaulted;
};

namespace theme_sidecar {

inline constexpr std::size_t kMaxBytes = 4096;
// What a theme's ground is when its friction file names no number.
inline constexpr std::int32_t kDefaultFriction = 96;

[[nodiscard]] std::expected<ThemeFriction, ThemeSidecarError> parse_friction(std::span<const std::uint8_t> bytes);
// Red, green, blue: each component is the low 8 bits of its number.
[[nodiscard]] std::expected<std::array<std::uint8_t, 3>, ThemeSidecarError> parse_water_colour(
    std::span<const std::uint8_t> bytes);

}  // namespace theme_sidecar
}  // namespace kx::formats

template <>
inline constexpr bool kx::base::enable_display<kx::formats::ThemeSidecarError> = true;
