#include "kx/render/line.hpp"

#include <gtest/gtest.h>

namespace kx::render::line {
namespace {

constexpr std::int32_t fx(std::int32_t v) { return v * 65536; }

TEST(ClipSegment, Cases) {
    const ClipRect r{0, 0, 10, 10};
    // Vertical segment wholly left of the rectangle.
    EXPECT_FALSE(clip_segment(r, {fx(-5), fx(-20), fx(-5), fx(20)}).has_value());
    // Inside stays as it is.
    EXPECT_EQ(clip_segment(r, {fx(1), fx(2), fx(3), fx(4)}), (Segment{fx(1), fx(2), fx(3), fx(4)}));
    // Horizontal crossing: end points land on the vertical edges.
    EXPECT_EQ(clip_segment(r, {fx(-5), fx(5), fx(15), fx(5)}), (Segment{fx(0), fx(5), fx(10), fx(5)}));
    // Diagonal crossing from corner region to corner region; the truncated
    // parameter may leave an end a few 1/65536 steps inside the corner.
    const auto diag = clip_segment(r, {fx(-10), fx(-10), fx(20), fx(20)});
    ASSERT_TRUE(diag.has_value());
    EXPECT_EQ(diag->x0, fx(0));
    EXPECT_EQ(diag->y0, fx(0));
    EXPECT_NEAR(diag->x1, fx(10), 8);
    EXPECT_NEAR(diag->y1, fx(10), 8);
    // Vertical crossing: end points on the horizontal edges.
    EXPECT_EQ(clip_segment(r, {fx(4), fx(-3), fx(4), fx(30)}), (Segment{fx(4), fx(0), fx(4), fx(10)}));
    // Passing beside the corner misses.
    EXPECT_FALSE(clip_segment(r, {fx(-5), fx(4), fx(4), fx(-5)}).has_value());
    // Both ends below.
    EXPECT_FALSE(clip_segment(r, {fx(1), fx(11), fx(9), fx(12)}).has_value());
}

}  // namespace
}  // namespace kx::render::line
