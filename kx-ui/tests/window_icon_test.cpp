/*
 * Spot-checks the painted window icon: first the buffer's size, then four pixels.
 */
#include "kx/ui/native/window_icon.hpp"

#include <array>

#include <gtest/gtest.h>

namespace kx::ui::native {
namespace {

TEST(WindowIcon, KnownPixels) {
    const auto icon = paint_window_icon();
    ASSERT_EQ(icon.size(), 64u * 64u * 4u);
    const auto at = [&](int c, int r) {
        // Four bytes per pixel, row by row: column 54, row 24 starts at byte (24 * 64 + 54) * 4 =
        // 6360.
        const std::size_t i = (static_cast<std::size_t>(r) * 64 + c) * 4;
        return std::array<int, 4>{icon[i], icon[i + 1], icon[i + 2], icon[i + 3]};
    };
    EXPECT_EQ(at(0, 0), (std::array<int, 4>{0, 0, 0, 0}));
    EXPECT_EQ(at(54, 24), (std::array<int, 4>{29, 20, 70, 255}));     // the eye
    EXPECT_EQ(at(32, 32), (std::array<int, 4>{255, 126, 182, 255}));  // the body
    // Coverage becomes alpha, 255 * 9 / 16 = 143; the colour is not premultiplied.
    EXPECT_EQ(at(10, 0), (std::array<int, 4>{108, 92, 231, 143}));    // a rounded corner, 9 of 16 samples
}

}  // namespace
}  // namespace kx::ui::native
