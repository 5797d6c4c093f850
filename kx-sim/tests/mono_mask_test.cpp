/*
 * Checks the one-bit-per-pixel masks: reading pixels and runs, importing packed rows, drawing
 * discs and borders, and testing two masks for overlap. Most tests draw through a Canvas, which
 * owns the bytes and builds a fresh view from its current layout at each call. They narrow the
 * clip or the storage length before an operation and widen it again before reading, because reads
 * obey the same limits and would hide stray writes.
 */
#include "kx/sim/mono_mask.hpp"

#include <vector>

#include <gtest/gtest.h>

namespace kx::sim {
namespace {

// Owns a mask's storage and layout. A test may change the layout between calls, and the next view
// or mut call uses it; bytes keeps its first size, so a shortened storage_length still leaves real
// memory behind it to inspect.
struct Canvas {
    Canvas(std::uint16_t w, std::uint16_t h) : layout(MaskLayout::packed(w, h)), bytes(layout.storage_length, 0) {}
    MonoMaskMut mut() { return MonoMaskMut{bytes, layout}; }
    MonoMask view() const { return MonoMask{bytes, layout}; }
    // Counts through get, so pixels outside the current clip or storage are left out.
    int count() const {
        int n = 0;
        for (int y = 0; y < layout.height; ++y)
            for (int x = 0; x < layout.width; ++x) n += view().get(x, y) ? 1 : 0;
        return n;
    }
    // Gives the number of set pixels in each row that has some, from top to bottom. Empty rows are
    // dropped, so the result shows a shape's height but not its position.
    std::vector<int> row_lengths() const {
        std::vector<int> rows;
        for (int y = 0; y < layout.height; ++y) {
            int n = 0;
            for (int x = 0; x < layout.width; ++x) n += view().get(x, y) ? 1 : 0;
            if (n) rows.push_back(n);
        }
        return rows;
    }
    // Must stay declared before bytes: members are initialised in this order, and bytes takes its
    // size from the layout.
    MaskLayout layout;
    std::vector<std::uint8_t> bytes;
};

TEST(MonoMask, GetIsFalseOffTheMaskAndOutsideTheClip) {
    Canvas c(16, 4);
    // With every bit set, a false result can come only from the bounds. The clip's right and
    // bottom edges are exclusive: column 11 is inside, 12 is not.
    std::fill(c.bytes.begin(), c.bytes.end(), 0xFF);
    c.layout.clip = ClipRect{0, 0, 12, 3};
    const MonoMask m = c.view();
    EXPECT_TRUE(m.get(0, 0));
    EXPECT_TRUE(m.get(11, 2));
    EXPECT_FALSE(m.get(-1, 0));
    EXPECT_FALSE(m.get(0, -1));
    EXPECT_FALSE(m.get(12, 0));
    EXPECT_FALSE(m.get(0, 3));
    // Bit order: pixel 3 of row 1 is bit 3 of byte stride + 0.
    std::fill(c.bytes.begin(), c.bytes.end(), 0);
    // A row of 16 pixels takes 2 bytes, so byte 2 begins row 1.
    c.bytes[2] = 0x08;
    EXPECT_TRUE(c.view().get(3, 1));
    EXPECT_FALSE(c.view().get(4, 1));
}

// A run of a row reads each pixel as `get` does: cut by the clip, by the
// mask's edges and by a storage that ends within the last 8 bytes of a
// one-load read, for runs starting at every bit of a byte.
TEST(MonoMask, RowBitsReadEachPixelAsGetDoes) {
    Canvas c(96, 5);
    for (std::size_t i = 0; i < c.bytes.size(); ++i) c.bytes[i] = static_cast<std::uint8_t>(i * 37 + 11);
    struct Case {
        ClipRect clip;
        std::size_t storage;
    };
    // A row takes 12 bytes, 60 in all. Cutting off 5 bytes ends the last row at pixel 55; 12 * 3 +
    // 7 ends row 3 there and leaves row 4 without storage.
    const std::size_t full = c.layout.storage_length;
    for (const Case& k : {Case{{0, 0, 96, 5}, full}, Case{{3, 1, 77, 4}, full}, Case{{0, 0, 96, 5}, full - 5},
                          Case{{9, 0, 90, 5}, 12 * 3 + 7}}) {
        c.layout.clip = k.clip;
        c.layout.storage_length = k.storage;
        const MonoMask m = c.view();
        for (std::int64_t y = -1; y <= 5; ++y)
            for (std::int64_t x = -9; x <= 100; ++x)
                for (const int n : {1, 7, 8, 30, MonoMask::kRowBitsMax}) {
                    // The expected word is built pixel by pixel: bit i stands for column x + i,
                    // and pixels that get refuses stay 0.
                    std::uint64_t want = 0;
                    for (int i = 0; i < n; ++i)
                        if (m.get(static_cast<std::int32_t>(x + i), static_cast<std::int32_t>(y)))
                            want |= std::uint64_t{1} << i;
                    ASSERT_EQ(m.row_bits(x, y, n), want) << x << "," << y << " n " << n << " storage " << k.storage;
                }
    }
}

TEST(MonoMask, ImportChecksInOrder) {
    // Ten pixels pack into 2 bytes, but each stored row has 4. The import must spread the source
    // rows by the stride and leave the 0xAA padding alone.
    auto layout = MaskLayout::packed(10, 2);
    layout.stride = 4;
    layout.storage_length = 8;
    std::vector<std::uint8_t> dest(8, 0xAA);
    std::vector<std::uint8_t> src{1, 2, 3, 4};
    auto ok = MonoMaskMut::import_packed_rows(layout, dest, src);
    ASSERT_TRUE(ok.has_value());
    EXPECT_EQ(dest, (std::vector<std::uint8_t>{1, 2, 0xAA, 0xAA, 3, 4, 0xAA, 0xAA}));

    std::vector<std::uint8_t> wrong(7);
    // The source is empty too, yet the storage length is reported: it is checked first.
    auto e1 = MonoMaskMut::import_packed_rows(layout, wrong, {});
    ASSERT_FALSE(e1);
    EXPECT_EQ(to_string(e1.error()), "mask storage has 7 bytes; expected 8");

    auto empty = layout;
    empty.width = 0;
    auto e2 = MonoMaskMut::import_packed_rows(empty, dest, {});
    ASSERT_FALSE(e2);
    EXPECT_EQ(e2.error().kind, MaskError::Kind::EmptyDimensions);

    auto e3 = MonoMaskMut::import_packed_rows(layout, dest, std::span(src).first(3));
    ASSERT_FALSE(e3);
    EXPECT_EQ(to_string(e3.error()), "packed source has 3 bytes; expected 4");

    // 65535 × 8193 pixels are too many; with one row fewer the size check passes and a storage
    // length check refuses instead.
    MaskLayout huge;
    huge.width = 65535;
    huge.height = 8193;
    std::vector<std::uint8_t> none;
    auto e4 = MonoMaskMut::import_packed_rows(huge, none, {});
    ASSERT_FALSE(e4);
    EXPECT_EQ(e4.error().kind, MaskError::Kind::TooLarge);
    huge.height = 8192;
    auto e5 = MonoMaskMut::import_packed_rows(huge, none, {});
    ASSERT_FALSE(e5);
    EXPECT_EQ(e5.error().kind, MaskError::Kind::WrongPackedStorageLength);
}

TEST(MonoMask, DiscRowsFollowTheRadius) {
    struct Case {
        int radius;
        std::vector<int> rows;
        bool refused;
    };
    // A disc of radius r spans 2r - 1 rows. Radius 1025 is refused with a true result, while zero
    // and negative radii draw nothing and return false.
    for (const Case& k : {Case{1, {1}, false}, Case{2, {3, 3, 3}, false}, Case{3, {3, 5, 5, 5, 3}, false},
                          Case{1025, {}, true}, Case{0, {}, false}, Case{-5, {}, false}}) {
        Canvas c(32, 32);
        EXPECT_EQ(draw_mono_disc(c.mut(), 16, 16, k.radius, true), k.refused) << k.radius;
        EXPECT_EQ(c.row_lengths(), k.rows) << k.radius;
    }
    Canvas c(32, 32);
    draw_mono_disc(c.mut(), 16, 16, 3, true);
    // Clears the inner 3 × 3 block from the 3 + 5 + 5 + 5 + 3 = 21 pixels drawn before.
    draw_mono_disc(c.mut(), 16, 16, 2, false);
    EXPECT_EQ(c.count(), 21 - 9);
}

TEST(MonoMask, DiscOutsideTheClipChangesOnlyTheInside) {
    Canvas c(16, 16);
    c.layout.clip = ClipRect{0, 0, 8, 16};
    // Rows -2 and -1 are off the mask. Rows 0 and 1 would reach columns 5..9 and row 2 columns
    // 6..8; the clip ends them at column 7.
    draw_mono_disc(c.mut(), 7, 0, 3, true);
    // The clip is widened before counting, or pixels written outside it would go unseen.
    c.layout.clip = ClipRect{0, 0, 16, 16};
    // Columns 5..7 of rows 0..2 (the disc's right half and lower half are clipped or off the mask).
    EXPECT_EQ(c.count(), 3 + 3 + 2);
    EXPECT_FALSE(c.view().get(8, 0));
}

// Disc rows are written a byte at a time: runs across byte edges stop at the
// clip's columns and at the end of a short storage.
TEST(MonoMask, DiscRowsStopAtTheClipAndTheStorage) {
    Canvas c(32, 16);
    c.layout.clip = ClipRect{5, 0, 19, 16};
    c.layout.storage_length = 4 * 6;  // six rows of storage
    // Radius 10 covers the whole clip in rows 0..5 and would reach row 12, so only the clip and
    // the storage end shape the result.
    draw_mono_disc(c.mut(), 12, 3, 10, true);
    c.layout.clip = ClipRect{0, 0, 32, 16};
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x) EXPECT_EQ(c.view().get(x, y), x >= 5 && x < 19 && y < 6) << x << "," << y;
    // With the full storage back, row 6 reads its real bytes, which must still be zero.
    c.layout.storage_length = 4 * 16;
    EXPECT_FALSE(c.view().get(12, 6));
    // Clearing follows the same rules.
    c.layout.clip = ClipRect{8, 0, 17, 16};
    // Radius 2 clears columns 11..13 of rows 2..4, so column 14 stays set.
    draw_mono_disc(c.mut(), 12, 3, 2, false);
    c.layout.clip = ClipRect{0, 0, 32, 16};
    EXPECT_FALSE(c.view().get(11, 3));
    EXPECT_FALSE(c.view().get(13, 2));
    EXPECT_TRUE(c.view().get(14, 3));
    EXPECT_TRUE(c.view().get(7, 3));
}

TEST(MonoMask, BordersAndTheirInside) {
    Canvas c(20, 12);
    EXPECT_EQ(apply_borders(c.mut(), false, false, false, false), (ClipRect{0, 0, 20, 12}));
    EXPECT_EQ(c.count(), 0);
    // Borders are 8 pixels thick. Here they fill columns 0..7 and 12..19 and rows 4..11, and the
    // returned rectangle is what remains.
    EXPECT_EQ(apply_borders(c.mut(), true, true, false, true), (ClipRect{8, 0, 12, 4}));
    EXPECT_TRUE(c.view().get(7, 0));
    EXPECT_TRUE(c.view().get(12, 0));
    EXPECT_FALSE(c.view().get(8, 3));
    EXPECT_TRUE(c.view().get(8, 4));
    Canvas narrow(5, 3);
    // The mask is narrower than a border, which is cut to it and fills all 5 × 3 pixels.
    apply_borders(narrow.mut(), false, true, false, false);
    EXPECT_EQ(narrow.count(), 15);
}

TEST(MonoMask, FootprintOverlapUsesTheAnchor) {
    Canvas land(64, 16);
    land.mut().put(40, 10, true);
    Canvas foot(3, 3);
    foot.mut().put(2, 2, true);
    // The anchor (1, 1) is the stamp's pixel that lands on the given position: at (39, 9) the
    // corner goes to (38, 8), and pixel (2, 2) meets the land at (40, 10).
    Stamp stamp{foot.view(), 3, 3, 1, 1};
    EXPECT_TRUE(nonzero_overlap(land.view(), stamp, 39, 9));
    EXPECT_FALSE(nonzero_overlap(land.view(), stamp, 40, 9));
    EXPECT_FALSE(nonzero_overlap(land.view(), stamp, 39, 10));
    // Off the landscape reads as empty, far placements do not overflow.
    EXPECT_FALSE(nonzero_overlap(land.view(), stamp, INT32_MAX, INT32_MIN));
    // The stamp's own size limits the test, so a zero width overlaps nothing although its mask has
    // a set pixel.
    stamp.width = 0;
    EXPECT_FALSE(nonzero_overlap(land.view(), stamp, 39, 9));
    // Runs longer than one byte and unaligned on both sides.
    Canvas wide(20, 1);
    for (int x = 0; x < 20; ++x) wide.mut().put(x, 0, x == 17);
    Stamp wide_stamp{wide.view(), 20, 1, 0, 0};
    // 23 + 17 = 40 hits the land pixel; one column less misses it.
    EXPECT_TRUE(nonzero_overlap(land.view(), wide_stamp, 23, 10));
    EXPECT_FALSE(nonzero_overlap(land.view(), wide_stamp, 22, 10));
}

TEST(MonoMask, WordOverlapChecksAlignmentAndClip) {
    auto layout = MaskLayout::packed(64, 4);
    layout.stride = 8;
    layout.storage_length = 32;
    std::vector<std::uint8_t> a(32, 0), b(32, 0);
    a[8 + 5] = 0x10;  // pixel 44 of row 1
    b[0 + 1] = 0x10;  // pixel 12 of row 0
    MonoMask ta{a, layout}, sb{b, layout};
    // The source's pixel (12, 0) moves by (32, 1) onto the target's (44, 1).
    EXPECT_EQ(overlap_words(ta, sb, 32, 1), true);
    EXPECT_EQ(overlap_words(ta, sb, 32, 0), false);
    EXPECT_EQ(overlap_words(ta, sb, 64, 1), false);  // side by side
    EXPECT_EQ(overlap_words(ta, sb, -64, 0), false);
    // At row 500 the masks could not meet, yet the column offset is still refused: alignment is
    // checked before the rows are compared.
    auto unaligned = overlap_words(ta, sb, 16, 500);
    ASSERT_FALSE(unaligned);
    EXPECT_EQ(to_string(unaligned.error()), "Holder offset 16 is not aligned to 32 bits");
    auto clipped = layout;
    clipped.clip.x1 = 60;
    auto e = overlap_words(ta, MonoMask{b, clipped}, 0, 0);
    ASSERT_FALSE(e);
    EXPECT_EQ(to_string(e.error()), "ShiftedSource holder overlap requires a full image clip");
    auto odd = layout;
    odd.stride = 9;
    auto e2 = overlap_words(MonoMask{a, odd}, sb, 0, 0);
    ASSERT_FALSE(e2);
    EXPECT_EQ(to_string(e2.error()), "Target row stride 9 does not contain complete dwords");
}

}  // namespace
}  // namespace kx::sim
