// One-bit images: landscape masks, drawings and previews. Rows top to bottom,
// (width + 7) / 8 bytes a row, pixel x is bit x mod 8 of byte x / 8 (least
// significant bit first); a set bit is solid. The same addressing is used by
// every producer and consumer, the one-bit IMG form included. Shared images
// are immutable.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <vector>

#include "kx/terrain/indexed_plane.hpp"
#include "kx/terrain/terrain_error.hpp"

namespace kx::terrain {

inline constexpr std::size_t kMonoImageMaxBytes = 4'194'304;

class MonoImage {
public:
    // Width and height at least 1, stride × height at most 4 MiB and exactly
    // that many bytes; the bytes are taken as they are. Code 2 otherwise.
    [[nodiscard]] static std::expected<MonoImage, TerrainError> create(std::uint16_t width, std::uint16_t height,
                                                                       std::vector<std::uint8_t> bits);
    // A set bit wherever the plane's byte is non-zero; padding bits clear.
    static MonoImage from_indexed(const IndexedPlane& plane);

    static std::size_t stride_of(std::uint16_t width) { return (std::size_t{width} + 7) / 8; }

    // Out-of-range coordinates are ignored.
    void set_pixel(std::int32_t x, std::int32_t y, bool value);
    // False outside the image.
    bool pixel(std::int64_t x, std::int64_t y) const {
        if (x < 0 || y < 0 || x >= width_ || y >= height_) return false;
        return (bits_[static_cast<std::size_t>(y) * stride() + static_cast<std::size_t>(x) / 8] >> (x & 7)) & 1;
    }

    const std::vector<std::uint8_t>& bits() const { return bits_; }
    std::uint16_t width() const { return width_; }
    std::uint16_t height() const { return height_; }
    std::size_t stride() const { return stride_of(width_); }

    friend bool operator==(const MonoImage&, const MonoImage&) = default;

private:
    MonoImage(std::vector<std::uint8_t> bits, std::uint16_t width, std::uint16_t height)
        : bits_(std::move(bits)), width_(width), height_(height) {}

    std::vector<std::uint8_t> bits_;
    std::uint16_t width_ = 0;
    std::uint16_t height_ = 0;
};

using SharedMonoImage = std::shared_ptr<const MonoImage>;

}  // namespace kx::terrain
