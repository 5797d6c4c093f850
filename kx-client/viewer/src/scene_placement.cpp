// The pixel pick: the point must lie inside the drawn image and the visible
// canvas (right and bottom edges excluded) and name a pixel a 16-bit signed
// anchor can hold.
#include "kx/client/viewer/scene_placement.hpp"

#include <cmath>

namespace kx::client::viewer::scene_placement {
namespace {

bool usable(const ImageRect& b) {
    return std::isfinite(b.x) && std::isfinite(b.y) && std::isfinite(b.width) && std::isfinite(b.height) &&
           b.width > 0.0 && b.height > 0.0 && std::isfinite(b.x + b.width) && std::isfinite(b.y + b.height);
}

bool inside(const ImageRect& b, double px, double py) {
    return b.x <= px && px < b.x + b.width && b.y <= py && py < b.y + b.height;
}

}  // namespace

std::optional<PixelPick> pick_anchor(std::uint32_t image_width, std::uint32_t image_height, ImageRect image,
                                     ImageRect view, double px, double py) {
    if (!usable(image) || !usable(view) || !std::isfinite(px) || !std::isfinite(py)) return std::nullopt;
    if (!inside(image, px, py) || !inside(view, px, py)) return std::nullopt;
    const double column = std::floor((px - image.x) / image.width * image_width);
    const double row = std::floor((py - image.y) / image.height * image_height);
    if (!std::isfinite(column) || !std::isfinite(row) || column < 0.0 || row < 0.0) return std::nullopt;
    if (column >= image_width || row >= image_height) return std::nullopt;
    if (column > kMaxPickCoordinate || row > kMaxPickCoordinate) return std::nullopt;
    return PixelPick{static_cast<std::int16_t>(column), static_cast<std::int16_t>(row)};
}

}  // namespace kx::client::viewer::scene_placement
