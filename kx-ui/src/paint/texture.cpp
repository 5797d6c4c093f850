// Colour images and the shared image argument.
#include "kx/ui/paint/texture.hpp"

#include "kx/ui/paint/indexed.hpp"

namespace kx::ui {

ColorImage::ColorImage(ImageSize s, Color32 fill)
    : pixels(s.width * s.height, fill),
      size(s),
      source_size{static_cast<float>(s.width), static_cast<float>(s.height)} {}

ColorImage ColorImage::from_rgba_unmultiplied(ImageSize size, std::span<const std::uint8_t> rgba) {
    ColorImage img;
    img.size = size;
    img.source_size = {static_cast<float>(size.width), static_cast<float>(size.height)};
    const std::size_t n = rgba.size() / 4;
    img.pixels.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        img.pixels.push_back({rgba[4 * i], rgba[4 * i + 1], rgba[4 * i + 2], rgba[4 * i + 3]});
    }
    return img;
}

ImageSize ImageData::size() const {
    if (indexed) return {indexed->width(), indexed->height()};
    if (color) return color->size;
    return {};
}

std::shared_ptr<const ColorImage> ImageData::as_color() const {
    if (indexed) return std::make_shared<const ColorImage>(indexed->to_color_image());
    return color;
}

}  // namespace kx::ui
