// The theme's palette sidecar: the three scene palette groups the scene is
// recoloured by (1: slots 1 to 105, 2: 106 to 137 for water, 3: 138 to 249
// for the theme), the 256 global colours, and the sprites registered with
// their native group. The device palette prefix builds it; decoding reads it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "kx/formats/palette_registry.hpp"

namespace kx::client::hotseat_match::presentation {

struct Rgb {
    std::uint8_t red = 0, green = 0, blue = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

struct RegisteredSprite {
    std::uint32_t number = 0;
    std::uint8_t native_group = 0;  // 1 to 3
};

struct PaletteSidecar {
    std::array<formats::PaletteRegistry, 3> groups;  // group g at index g - 1
    std::array<std::optional<Rgb>, 256> globals{};
    std::vector<RegisteredSprite> sprites;

    // The native group of a registered sprite, none when it is not registered.
    std::optional<std::uint8_t> native_group(std::uint32_t number) const {
        for (const RegisteredSprite& s : sprites)
            if (s.number == number) return s.native_group;
        return std::nullopt;
    }
};

}  // namespace kx::client::hotseat_match::presentation
