// Palette-indexed pictures: a checked plane of 8- or 16-bit indices stored in
// the packed, word-padded form the GPU reads, and an image pairing a shared
// plane with a palette. Replacing only the palette reuses the plane object, so
// the GPU side can skip re-uploading the indices.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "kx/base/byte_buffer.hpp"
#include "kx/ui/paint/color.hpp"

namespace kx::ui {

struct ColorImage;

enum class IndexedImageError : std::uint8_t {
    ExceedsExtent,       // a side outside 1..8192, too many pixels, or a slice of the wrong length
    PaletteNotCovering,  // the palette misses a checked index or is longer than 65,536 entries
};

std::string_view to_string(IndexedImageError e);

struct IndexedPixels {
    static constexpr std::uint32_t kMaxSide = 8192;
    static constexpr std::uint64_t kMaxPixels = 8'388'608;

    base::ByteBuffer data;  // rows without padding, then zeros to a multiple of 4 bytes
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint8_t bits = 8;
    std::uint16_t max_index = 0;

    // 8-bit indices; records 255 as the largest index whatever the data holds.
    [[nodiscard]] static std::expected<std::shared_ptr<const IndexedPixels>, IndexedImageError> from_full_u8_palette(
        std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> indices);
    // 16-bit indices stored little-endian; records the largest index present.
    [[nodiscard]] static std::expected<std::shared_ptr<const IndexedPixels>, IndexedImageError> from_u16(
        std::uint32_t width, std::uint32_t height, std::span<const std::uint16_t> indices);

    std::uint64_t pixel_count() const { return std::uint64_t{width} * height; }
    // The index of pixel i (row by row); i must be below pixel_count().
    std::uint16_t index_at(std::size_t i) const {
        if (bits == 8) return data[i];
        return static_cast<std::uint16_t>(data[2 * i] | (data[2 * i + 1] << 8));
    }
};

class IndexedImage {
public:
    static constexpr std::size_t kMaxPalette = 65'536;

    // Succeeds when the palette has more entries than the plane's largest
    // index and at most 65,536.
    [[nodiscard]] static std::expected<IndexedImage, IndexedImageError> create(
        std::shared_ptr<const IndexedPixels> pixels, std::vector<Color32> palette);

    const std::vector<Color32>& palette() const { return palette_; }
    const std::shared_ptr<const IndexedPixels>& pixels() const { return pixels_; }
    std::uint32_t width() const { return pixels_->width; }
    std::uint32_t height() const { return pixels_->height; }

    // The palette colour of the top-left pixel.
    Color32 first_pixel() const { return palette_[pixels_->index_at(0)]; }
    // Expands on the processor, row by row.
    ColorImage to_color_image() const;

private:
    IndexedImage(std::shared_ptr<const IndexedPixels> p, std::vector<Color32> pal)
        : pixels_(std::move(p)), palette_(std::move(pal)) {}
    std::shared_ptr<const IndexedPixels> pixels_;
    std::vector<Color32> palette_;
};

}  // namespace kx::ui
