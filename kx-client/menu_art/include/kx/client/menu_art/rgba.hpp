// A plain RGBA image of the menu art: what the decoders produce and what the
// menu uploads as a texture.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace kx::client::menu_art {

// Four bytes a pixel (red, green, blue, alpha), rows top to bottom with no gap;
// `pixels` always holds exactly width × height × 4 bytes.
struct Rgba {
    std::vector<std::uint8_t> pixels;
    std::size_t width = 0;
    std::size_t height = 0;

    // The image, or nothing (the bytes dropped) when the length does not fit.
    static std::optional<Rgba> create(std::size_t width, std::size_t height, std::vector<std::uint8_t> pixels);

    friend bool operator==(const Rgba&, const Rgba&) = default;
};

}  // namespace kx::client::menu_art
