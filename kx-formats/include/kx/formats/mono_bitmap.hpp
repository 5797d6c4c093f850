// One-bit Windows bitmaps ("BM" with a 40-byte information header, two
// colours, no compression), the only picture kind terrain import takes as a
// landscape mask. Anything else is refused; there is no partial support.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "kx/base/display.hpp"

namespace kx::formats {

inline constexpr std::size_t kMonoBitmapMaxBytes = 16777216;
inline constexpr std::size_t kMonoBitmapHeaderBytes = 62;
inline constexpr std::uint32_t kMonoBitmapMaxSide = 8192;

enum class MonoBitmapError : std::uint8_t { Size, Header, UnsupportedProfile, Dimensions, PixelBoundary };

// The variant's name.
std::string_view debug_form(MonoBitmapError error);
// "invalid or unsupported mono BMP: " and the variant's name.
std::string to_string(MonoBitmapError error);

struct MonoBitmap {
    std::array<std::uint8_t, 8> palette{};  // two entries of blue, green, red, reserved
    std::span<const std::uint8_t> pixels;   // stride x height bytes, borrowed
    std::size_t stride = 0;                 // bytes a row, a multiple of 4
    std::uint32_t width = 0;
    std::uint32_t height = 0;  // magnitude of the stored height
    bool top_down = false;     // stored height was negative

    [[nodiscard]] static std::expected<MonoBitmap, MonoBitmapError> parse(std::span<const std::uint8_t> file);
};

}  // namespace kx::formats

template <>
inline constexpr bool kx::base::enable_display<kx::formats::MonoBitmapError> = true;
