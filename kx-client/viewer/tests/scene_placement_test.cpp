// The pixel pick: edges, points outside the image or the visible canvas,
// degenerate boxes and the column of a pick close to the right edge.
#include "kx/client/viewer/scene_placement.hpp"

#include <limits>

#include <gtest/gtest.h>

namespace kx::client::viewer::scene_placement {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(PickAnchor, CasesTable) {
    // Both sides shrink by three, 1920 / 640 = 696 / 232, so one point covers three image pixels.
    const ImageRect wide{0, 0, 640, 232};  // a 1920 × 696 image drawn at a third
    const ImageRect view{0, 0, 640, 480};
    struct Case {
        const char* name;
        std::uint32_t iw, ih;
        ImageRect image, view;
        double px, py;
        std::optional<PixelPick> want;
    };
    // At 639.9 the column is 1919.7, floored to 1919, while 640 is already outside because the
    // right edge is excluded. The overflowing box has finite fields, but 1e308 + 1e308 is
    // infinite. With 70000 pixels across 700 points, 400 names column 40000, beyond the limit of
    // 32767. The empty image has a usable box, yet column 0 is not below a width of 0.
    const Case cases[] = {
        {"near the right edge", 1920, 696, wide, view, 639.9, 0, PixelPick{1919, 0}},
        {"top-left corner", 1920, 696, wide, view, 0, 0, PixelPick{0, 0}},
        {"on the right edge", 1920, 696, wide, view, 640, 10, {}},
        {"below the image, inside the canvas", 1920, 696, wide, view, 100, 300, {}},
        {"outside the visible canvas", 1920, 696, wide, ImageRect{0, 0, 320, 480}, 400, 10, {}},
        {"point not a number", 1920, 696, wide, view, kNaN, 10, {}},
        {"zero-width image box", 1920, 696, ImageRect{0, 0, 0, 232}, view, 0, 10, {}},
        {"infinite view box", 1920, 696, wide, ImageRect{0, 0, kInf, 480}, 10, 10, {}},
        {"right edge overflows", 1920, 696, ImageRect{1e308, 0, 1e308, 232}, view, 10, 10, {}},
        {"column past 32767", 70000, 10, ImageRect{0, 0, 700, 10}, ImageRect{0, 0, 700, 10}, 400, 5, {}},
        {"column 32767", 70000, 10, ImageRect{0, 0, 70000, 10}, ImageRect{0, 0, 70000, 10}, 32767.5, 5,
         PixelPick{32767, 5}},
        {"empty image", 0, 0, wide, view, 10, 10, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The whole optional is compared, so an empty expectation passes only when the pick is
        // refused.
        EXPECT_EQ(pick_anchor(c.iw, c.ih, c.image, c.view, c.px, c.py), c.want);
    }
}

}  // namespace
}  // namespace kx::client::viewer::scene_placement
