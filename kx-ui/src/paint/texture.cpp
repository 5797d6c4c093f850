// Colour images and the shared image argument.
#include "kx/ui/paint/texture.hpp"

#include <cstring>
#include <type_traits>

#include "kx/base/huge_pages.hpp"
#include "kx/ui/paint/indexed.hpp"

namespace kx::ui {

// Builds colour images from a fill or from raw RGBA bytes, and gives one view of an image argument
// that holds either palette indices or direct colours. The indexed form takes precedence when both
// are present.
ColorImage::ColorImage(ImageSize s, Color32 fill)
    : pixels(s.width * s.height, fill),
      size(s),
      source_size{static_cast<float>(s.width), static_cast<float>(s.height)} {}

ColorImage ColorImage::from_rgba_unmultiplied(ImageSize size, std::span<const std::uint8_t> rgba) {
    ColorImage img;
    img.size = size;
    img.source_size = {static_cast<float>(size.width), static_cast<float>(size.height)};
    // A pixel is its four bytes in the same order: one copy of the whole block.
    static_assert(sizeof(Color32) == 4 && std::is_trivially_copyable_v<Color32>);
    // The count comes from the bytes, not from size, so the caller must make them agree. Ten bytes
    // give two pixels.
    const std::size_t n = rgba.size() / 4;
    img.pixels.reserve(n);
    // Placed between reserve and resize, so the advice covers the block before resize writes to
    // it.
    base::advise_huge_pages(img.pixels.data(), img.pixels.capacity() * sizeof(Color32));
    img.pixels.resize(n);
    if (n > 0) std::memcpy(img.pixels.data(), rgba.data(), n * sizeof(Color32));
    return img;
}

ImageSize ImageData::size() const {
    if (indexed) return {indexed->width(), indexed->height()};
    if (color) return color->size;
    return {};
}

std::shared_ptr<const ColorImage> ImageData::as_color() const {
    // Expands the indices anew on each call, whereas a direct image is returned as the shared
    // pointer it already is.
    if (indexed) return std::make_shared<const ColorImage>(indexed->to_color_image());
    return color;
}

}  // namespace kx::ui
