// A registry's slots as a plain colour table for display.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace kx::formats {

class PaletteRegistry;

struct Rgb8 {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    friend bool operator==(const Rgb8&, const Rgb8&) = default;
};

struct Rgb8Palette {
    // Absent for slots never handed out.
    std::array<std::optional<Rgb8>, 256> entries{};

    static Rgb8Palette from_registry(const PaletteRegistry& registry);
};

}  // namespace kx::formats
