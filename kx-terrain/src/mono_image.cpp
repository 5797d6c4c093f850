// One-bit images and their conversion from indexed planes.
#include "kx/terrain/mono_image.hpp"

namespace kx::terrain {

// Packs one-bit images into rows of whole bytes, with pixel x in bit x % 8 of byte x / 8; zero
// dimensions, oversized data and a byte count other than stride times height are rejected before
// an image exists.
std::expected<MonoImage, TerrainError> MonoImage::create(std::uint16_t width, std::uint16_t height,
                                                         std::vector<std::uint8_t> bits) {
    if (width == 0 || height == 0) return std::unexpected(TerrainError::InvalidImage);
    const std::size_t bytes = stride_of(width) * height;
    if (bytes > kMonoImageMaxBytes || bits.size() != bytes) return std::unexpected(TerrainError::InvalidImage);
    return MonoImage(std::move(bits), width, height);
}

// Any nonzero palette index counts as set, so the colour itself is lost. The plane must hold at
// least width times height pixels.
MonoImage MonoImage::from_indexed(const IndexedPlane& plane) {
    const std::size_t stride = stride_of(plane.width);
    std::vector<std::uint8_t> bits(stride * plane.height, 0);
    for (std::size_t y = 0; y < plane.height; ++y) {
        const std::uint8_t* row = plane.pixels.data() + y * plane.width;
        std::uint8_t* out = bits.data() + y * stride;
        for (std::size_t x = 0; x < plane.width; ++x)
            if (row[x] != 0) out[x / 8] = static_cast<std::uint8_t>(out[x / 8] | (1u << (x & 7)));
    }
    return MonoImage(std::move(bits), plane.width, plane.height);
}

void MonoImage::set_pixel(std::int32_t x, std::int32_t y, bool value) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    std::uint8_t& byte = bits_[static_cast<std::size_t>(y) * stride() + static_cast<std::size_t>(x) / 8];
    // x = 10 lands in byte 1 with mask 1 << 2 = 4, the same layout from_indexed writes.
    const auto mask = static_cast<std::uint8_t>(1u << (x & 7));
    byte = value ? static_cast<std::uint8_t>(byte | mask) : static_cast<std::uint8_t>(byte & ~mask);
}

}  // namespace kx::terrain
