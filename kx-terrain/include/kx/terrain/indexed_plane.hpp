// An 8-bit picture of palette slots: the generated landscape, theme images and
// object images. Slot 0 is no colour (air or transparency); the palette is the
// caller's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kx::terrain {

inline constexpr std::uint16_t kLandscapeWidth = 1920;
inline constexpr std::uint16_t kLandscapeHeight = 696;

struct IndexedPlane {
    std::vector<std::uint8_t> pixels;  // rows top to bottom, stride = width
    std::uint16_t width = 0;
    std::uint16_t height = 0;

    // A plane of zeros.
    static IndexedPlane zeros(std::uint16_t width, std::uint16_t height) {
        return {std::vector<std::uint8_t>(std::size_t{width} * height, 0), width, height};
    }
    // Whether the pixel count is width × height.
    bool consistent() const { return pixels.size() == std::size_t{width} * height; }

    std::uint8_t& at(std::uint32_t x, std::uint32_t y) { return pixels[std::size_t{y} * width + x]; }
    std::uint8_t at(std::uint32_t x, std::uint32_t y) const { return pixels[std::size_t{y} * width + x]; }
    bool inside(std::int64_t x, std::int64_t y) const { return x >= 0 && y >= 0 && x < width && y < height; }

    friend bool operator==(const IndexedPlane&, const IndexedPlane&) = default;
};

}  // namespace kx::terrain
