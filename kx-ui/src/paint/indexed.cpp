// Checked index planes and their processor-side expansion.
#include "kx/ui/paint/indexed.hpp"

#include <algorithm>
#include <bit>
#include <cstring>

#include "kx/ui/paint/texture.hpp"

namespace kx::ui {
namespace {

// Builds immutable planes of 8-bit or 16-bit palette indices, pairs them with a palette and
// expands the pair into Color32 pixels. Both plane constructors run the same extent check, store
// their indices as bytes and record a max_index. IndexedImage::create compares that bound with the
// palette size once, and to_color_image relies on it for its plain lookups. Bad input comes back
// as an IndexedImageError value.
bool within_extent(std::uint32_t w, std::uint32_t h, std::size_t count) {
    if (w < 1 || h < 1 || w > IndexedPixels::kMaxSide || h > IndexedPixels::kMaxSide) return false;
    // Widened before the multiply, because a 32-bit product can wrap: 65536 by 65536 would become
    // 0.
    const std::uint64_t n = std::uint64_t{w} * h;
    return n <= IndexedPixels::kMaxPixels && n == count;
}

// Rounds up to a multiple of four bytes: 5 becomes 8, and 8 stays 8.
std::size_t padded(std::size_t bytes) { return (bytes + 3) / 4 * 4; }

}  // namespace

std::string_view to_string(IndexedImageError e) {
    switch (e) {
        case IndexedImageError::ExceedsExtent: return "Indexed image exceeds its bounded pixel extent.";
        case IndexedImageError::PaletteNotCovering: return "Indexed image palette does not cover its checked indices.";
    }
    // Reached only for a value outside the enumerators handled above.
    return "Indexed image exceeds its bounded pixel extent.";
}

std::expected<std::shared_ptr<const IndexedPixels>, IndexedImageError> IndexedPixels::from_full_u8_palette(
    std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> indices) {
    if (!within_extent(width, height, indices.size())) return std::unexpected(IndexedImageError::ExceedsExtent);
    auto p = std::make_shared<IndexedPixels>();
    p->data.assign(padded(indices.size()), 0);
    std::copy(indices.begin(), indices.end(), p->data.begin());
    p->width = width;
    p->height = height;
    p->bits = 8;
    // The largest value a byte can hold, not a scanned maximum, so create demands at least 256
    // palette entries even when the plane uses few of them.
    p->max_index = 255;
    return p;
}

std::expected<std::shared_ptr<const IndexedPixels>, IndexedImageError> IndexedPixels::from_u16(
    std::uint32_t width, std::uint32_t height, std::span<const std::uint16_t> indices) {
    if (!within_extent(width, height, indices.size())) return std::unexpected(IndexedImageError::ExceedsExtent);
    auto p = std::make_shared<IndexedPixels>();
    // Two bytes per index plus zero padding: three indices take 6 bytes and are stored in 8.
    p->data.assign(padded(indices.size() * 2), 0);
    std::uint16_t max = 0;
    for (const std::uint16_t index : indices) max = std::max(max, index);
    // The plane is stored low byte first, which a little-endian machine already has in memory, so
    // one copy is enough there.
    if constexpr (std::endian::native == std::endian::little) {
        if (!indices.empty()) std::memcpy(p->data.data(), indices.data(), indices.size() * 2);
    } else {
        for (std::size_t i = 0; i < indices.size(); ++i) {
            // On other machines the bytes are split by hand: 0x1234 is stored as 0x34, 0x12.
            p->data[2 * i] = static_cast<std::uint8_t>(indices[i]);
            p->data[2 * i + 1] = static_cast<std::uint8_t>(indices[i] >> 8);
        }
    }
    p->width = width;
    p->height = height;
    p->bits = 16;
    p->max_index = max;
    return p;
}

std::expected<IndexedImage, IndexedImageError> IndexedImage::create(std::shared_ptr<const IndexedPixels> pixels,
                                                                    std::vector<Color32> palette) {
    // The null test must come first, since the next one reads through pixels. The palette needs
    // one entry more than the highest index.
    if (!pixels || palette.size() <= pixels->max_index || palette.size() > kMaxPalette) {
        return std::unexpected(IndexedImageError::PaletteNotCovering);
    }
    return IndexedImage(std::move(pixels), std::move(palette));
}

ColorImage IndexedImage::to_color_image() const {
    ColorImage out;
    out.size = {pixels_->width, pixels_->height};
    out.source_size = {static_cast<float>(pixels_->width), static_cast<float>(pixels_->height)};
    const std::size_t n = static_cast<std::size_t>(pixels_->pixel_count());
    out.pixels.resize(n);
    for (std::size_t i = 0; i < n; ++i) out.pixels[i] = palette_[pixels_->index_at(i)];
    return out;
}

}  // namespace kx::ui
