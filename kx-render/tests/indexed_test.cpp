/*
 * Checks the views over 8-bit indexed pixels and the blit that copies one into another while
 * skipping zeros. The first test covers what view creation accepts and refuses; the others build a
 * source and a target over plain vectors, draw, and read the target's vector back. A draw has
 * three outcomes: true when it drew, false when nothing was left to draw, and an error for a bad
 * request. Errors are compared as text, so their wording and numbers are pinned too.
 */
#include "kx/render/indexed.hpp"

#include <vector>

#include <gtest/gtest.h>

namespace kx::render {
namespace {

using E = IndexedRenderError;

// The stride equals the width, so rows lie without gaps and pixel (x, y) is bytes[y * w + x]. The
// vector must outlive the target, which draws into its storage.
IndexedTarget target_of(std::vector<std::uint8_t>& bytes, std::uint32_t w, std::uint32_t h, IndexedClip clip) {
    return IndexedTarget::create(bytes, w, h, w, clip).value();
}

TEST(IndexedView, BoundsAreCheckedInOrder) {
    std::vector<std::uint8_t> big(16'777'216);
    EXPECT_TRUE(IndexedSource::create(big, 4096, 4096, 4096).has_value());
    // One byte short of 4096 * 4096 = 16,777,216, the smallest shortage there can be.
    auto short_one = IndexedSource::create(std::span(big).first(big.size() - 1), 4096, 4096, 4096);
    ASSERT_FALSE(short_one.has_value());
    const auto* too_short = short_one.error().get_if<E::StorageTooShort>();
    ASSERT_NE(too_short, nullptr);
    EXPECT_EQ(too_short->needed, 16'777'216u);
    EXPECT_EQ(to_string(short_one.error()), "StorageTooShort { needed: 16777216, actual: 16777215 }");

    std::vector<std::uint8_t> small(64);
    EXPECT_EQ(to_string(IndexedSource::create(small, 0, 4, 4).error()), "InvalidDimensions { width: 0, height: 4 }");
    // 64 bytes are also too few for 4097 columns, yet the dimension limit is what gets reported,
    // so it is tested before the storage length.
    EXPECT_EQ(to_string(IndexedSource::create(small, 4097, 1, 4097).error()),
              "DimensionLimitExceeded { width: 4097, height: 1 }");
    EXPECT_EQ(to_string(IndexedSource::create(small, 8, 2, 7).error()), "InvalidStride { width: 8, stride: 7 }");
    EXPECT_EQ(to_string(IndexedSource::create(small, 8, 1, 16'777'217).error()), "StrideLimitExceeded(16777217)");
    std::vector<std::uint8_t> huge(16'777'217);
    // The storage has a cap of its own: an 8 by 1 view needs few bytes, but a span of 16,777,217
    // is still refused.
    EXPECT_EQ(to_string(IndexedSource::create(huge, 8, 1, 8).error()), "StorageLimitExceeded(16777217)");
    EXPECT_EQ(to_string(IndexedTarget::create(small, 8, 8, 8, {0, 0, 9, 8}).error()),
              "InvalidClip { left: 0, top: 0, right: 9, bottom: 8 }");
    // Left 3 lies beyond right 2; an inverted clip is an error, not an empty one.
    EXPECT_FALSE(IndexedTarget::create(small, 8, 8, 8, {3, 0, 2, 8}).has_value());
}

TEST(IndexedBlit, ZeroSkipsAndMirrors) {
    const std::vector<std::uint8_t> src{1, 0, 2};
    const auto source = IndexedSource::create(src, 3, 1, 3).value();
    std::vector<std::uint8_t> dst(3, 9);
    const auto target = target_of(dst, 3, 1, {0, 0, 3, 1});

    // A request reads: destination x and y, width, height, source x and y, mirrored.
    EXPECT_TRUE(indexed::draw_indexed_zero_skip(target, source, {0, 0, 3, 1, 0, 0, false}).value());
    EXPECT_EQ(dst, (std::vector<std::uint8_t>{1, 9, 2}));

    // Assigning the same size keeps the vector's storage, so the target made above still points at
    // it.
    dst.assign(3, 9);
    EXPECT_TRUE(indexed::draw_indexed_zero_skip(target, source, {0, 0, 3, 1, 0, 0, true}).value());
    EXPECT_EQ(dst, (std::vector<std::uint8_t>{2, 9, 1}));
}

TEST(IndexedBlit, ClipsAndMovesTheSourceWithTheClip) {
    // Source row 1 2 3 4; the target's clip cuts the first destination column.
    const std::vector<std::uint8_t> src{1, 2, 3, 4};
    const auto source = IndexedSource::create(src, 4, 1, 4).value();
    std::vector<std::uint8_t> dst(6, 0);
    const auto target = target_of(dst, 6, 1, {1, 0, 4, 1});

    // The clip keeps columns 1 to 3, its right edge being exclusive. Column 1 must show source
    // column 1, value 2, rather than restart at value 1.
    EXPECT_TRUE(indexed::draw_indexed_zero_skip(target, source, {0, 0, 4, 1, 0, 0, false}).value());
    EXPECT_EQ(dst, (std::vector<std::uint8_t>{0, 2, 3, 4, 0, 0}));

    // Mirrored, destination 0..3 shows 4 3 2 1; columns 1..3 survive, so 3 2 1.
    dst.assign(6, 0);
    EXPECT_TRUE(indexed::draw_indexed_zero_skip(target, source, {0, 0, 4, 1, 0, 0, true}).value());
    EXPECT_EQ(dst, (std::vector<std::uint8_t>{0, 3, 2, 1, 0, 0}));

    // Cut at the right while mirrored: destination 3..6 -> only column 3, which shows source column 3.
    dst.assign(6, 0);
    EXPECT_TRUE(indexed::draw_indexed_zero_skip(target, source, {3, 0, 4, 1, 0, 0, true}).value());
    EXPECT_EQ(dst, (std::vector<std::uint8_t>{0, 0, 0, 4, 0, 0}));
}

TEST(IndexedBlit, NothingOrErrorsLeaveTheTargetUntouched) {
    const std::vector<std::uint8_t> src(16, 7);
    const auto source = IndexedSource::create(src, 4, 4, 4).value();
    std::vector<std::uint8_t> dst(16, 0);
    const auto target = target_of(dst, 4, 4, {0, 0, 4, 4});

    // An empty overlap or a zero width is a plain false, while a negative width is an error.
    EXPECT_FALSE(indexed::draw_indexed_zero_skip(target, source, {10, 10, 2, 2, 0, 0, false}).value());
    EXPECT_FALSE(indexed::draw_indexed_zero_skip(target, source, {0, 0, 0, 2, 0, 0, false}).value());
    EXPECT_EQ(to_string(indexed::draw_indexed_zero_skip(target, source, {0, 0, -1, 2, 0, 0, false}).error()),
              "NegativeRequestExtents { width: -1, height: 2 }");
    // One column past the source's right edge fails even though the clip would cut it.
    const auto clipped = target_of(dst, 4, 4, {0, 0, 2, 4});
    // Source columns 2 to 4 are asked for and the last is 3.
    EXPECT_EQ(to_string(indexed::draw_indexed_zero_skip(clipped, source, {0, 0, 3, 1, 2, 0, false}).error()),
              "SourceOutOfBounds { source_x: 2, source_y: 0, width: 3, height: 1 }");
    EXPECT_FALSE(indexed::draw_indexed_zero_skip(target, source, {0, 0, 1, 1, -1, 0, false}).has_value());
    // Both targets share this vector, so one comparison covers every call above.
    EXPECT_EQ(dst, std::vector<std::uint8_t>(16, 0));
}

TEST(IndexedBlit, WorkLimitCountsTheClippedBlock) {
    std::vector<std::uint8_t> src(4096u * 4096u, 1);
    const auto source = IndexedSource::create(src, 4096, 4096, 4096).value();
    std::vector<std::uint8_t> dst(4096u * 4096u, 0);
    const auto full = target_of(dst, 4096, 4096, {0, 0, 4096, 4096});

    // 2048 * 2048 = 4,194,304 pixels are accepted; one more column makes 2049 * 2048 = 4,196,352,
    // which is refused.
    EXPECT_TRUE(indexed::draw_indexed_zero_skip(full, source, {0, 0, 2048, 2048, 0, 0, false}).value());
    EXPECT_EQ(dst[2047u * 4096u + 2047u], 1);
    EXPECT_EQ(dst[2048u * 4096u], 0);
    EXPECT_EQ(to_string(indexed::draw_indexed_zero_skip(full, source, {0, 0, 2049, 2048, 0, 0, false}).error()),
              "WorkLimitExceeded(4196352)");
    // The clip cuts the same request back to 2048 columns, so it passes.
    const auto cut = target_of(dst, 4096, 4096, {0, 0, 2048, 4096});
    EXPECT_TRUE(indexed::draw_indexed_zero_skip(cut, source, {0, 0, 2049, 2048, 0, 0, false}).value());
}

}  // namespace
}  // namespace kx::render
