// Which image pixel lies under a screen point, given where the image is drawn
// and which part of the canvas is visible: the pick the scene preview uses
// to place its kelbo.
#pragma once

#include <cstdint>
#include <optional>

#include "kx/client/viewer/viewer_camera.hpp"

namespace kx::client::viewer {

struct PixelPick {
    std::int16_t x = 0;
    std::int16_t y = 0;
    friend bool operator==(const PixelPick&, const PixelPick&) = default;
};

namespace scene_placement {

// The largest column or row a pick names.
inline constexpr double kMaxPickCoordinate = 32767.0;

// `image` is where the image is drawn and `view` the visible canvas, both
// on screen in points. Nothing unless the point lies inside both (right and
// bottom edges excluded) and names a pixel of the image no further than 32767
// on either axis.
std::optional<PixelPick> pick_anchor(std::uint32_t image_width, std::uint32_t image_height, ImageRect image,
                                     ImageRect view, double px, double py);

}  // namespace scene_placement
}  // namespace kx::client::viewer
