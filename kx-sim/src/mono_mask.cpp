// Raster operations on one-bit masks: pixel reads, discs, borders and the two
// overlap tests. Everything outside the clip or the storage reads as empty
// and is never written, so callers may draw partly off a mask.
#include "kx/sim/mono_mask.hpp"

#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>

namespace kx::sim {
namespace {

// The byte of pixel (x, y), or none when it lies off the mask or its storage.
std::optional<std::size_t> byte_index(const MaskLayout& layout, std::size_t slice_length, std::int64_t x,
                                      std::int64_t y) {
    // Negative coordinates must go before the casts to an unsigned type below; the clip test alone
    // would let them through if the clip began below zero.
    if (x < 0 || y < 0) return std::nullopt;
    const ClipRect& c = layout.clip;
    if (x < c.x0 || x >= c.x1 || y < c.y0 || y >= c.y1) return std::nullopt;
    std::size_t row = 0;
    std::size_t index = 0;
    // A wrapped product or sum could land on a small index and pass the bounds test, so overflow
    // counts as off the mask.
    if (__builtin_mul_overflow(static_cast<std::size_t>(y), layout.stride, &row)) return std::nullopt;
    if (__builtin_add_overflow(row, static_cast<std::size_t>(x) / 8, &index)) return std::nullopt;
    // The layout's stated length and the real span may differ, and the index has to fit both.
    if (index >= layout.storage_length || index >= slice_length) return std::nullopt;
    return index;
}

bool read(const MonoMask& mask, std::int64_t x, std::int64_t y) {
    const auto index = byte_index(mask.layout, mask.bytes.size(), x, y);
    if (!index) return false;
    // Pixels fill a byte from its lowest bit upwards: x = 10 lies in byte 1 of its row, at bit 2.
    return ((mask.bytes[*index] >> (static_cast<std::size_t>(x) & 7u)) & 1u) != 0;
}

// Up to 57 pixels x .. x + n − 1 of row y as bits, lowest pixel in bit 0.
std::uint64_t read_run(const MonoMask& mask, std::int64_t x, std::int64_t y, int n) { return mask.row_bits(x, y, n); }

// Builds the word lowest byte first whatever the host's byte order, so bit 0 is the leftmost
// pixel. Bytes past the end of the span count as zero, which lets a caller read across the end.
std::uint32_t load_word(std::span<const std::uint8_t> bytes, std::size_t at) {
    std::uint32_t word = 0;
    for (std::size_t i = 0; i < 4; ++i)
        if (at + i < bytes.size()) word |= static_cast<std::uint32_t>(bytes[at + i]) << (8 * i);
    return word;
}

// Largest h with h² ≤ limit, by bisection over 0 .. 65536.
std::int64_t disc_half(std::int64_t limit) {
    // Zero is the answer when no tested value fits, so a negative limit also gives 0.
    std::int64_t low = 0;
    std::int64_t high = 65536;
    while (low < high) {
        // Rounding up is what ends the loop: with high = low + 1, rounding down would give mid =
        // low, and a successful test would then change nothing.
        const std::int64_t mid = (low + high + 1) / 2;
        if (mid * mid <= limit) {
            low = mid;
        } else {
            high = mid - 1;
        }
    }
    return low;
}

// Sets or clears pixels x0 .. x1 of row y a byte at a time, under the same
// rules as `put`: pixels off the clip or the storage are skipped.
void fill_run(MonoMaskMut& mask, std::int64_t x0, std::int64_t x1, std::int64_t y, bool solid) {
    const ClipRect& c = mask.layout.clip;
    if (y < 0 || y < c.y0 || y >= c.y1) return;
    const std::int64_t first = std::max<std::int64_t>({x0, 0, c.x0});
    // x1 is the last pixel to fill, while the clip's x1 is one past its last pixel, hence the
    // minus one.
    const std::int64_t last = std::min<std::int64_t>(x1, std::int64_t{c.x1} - 1);
    if (first > last) return;
    std::size_t row = 0;
    if (__builtin_mul_overflow(static_cast<std::size_t>(y), mask.layout.stride, &row)) return;
    const std::size_t limit = std::min(mask.layout.storage_length, mask.bytes.size());
    for (std::int64_t bx = first / 8; bx <= last / 8; ++bx) {
        std::size_t index = 0;
        // Leaving the loop is enough, since the bytes still to come have higher indices and would
        // fail too.
        if (__builtin_add_overflow(row, static_cast<std::size_t>(bx), &index) || index >= limit) return;
        const std::int64_t lo = std::max<std::int64_t>(first, bx * 8) - bx * 8;
        const std::int64_t hi = std::min<std::int64_t>(last, bx * 8 + 7) - bx * 8;
        // The mask covers bits lo .. hi of this byte. A run from 5 to 17 gives 0xE0 for byte 0,
        // 0xFF for byte 1 and 0x03 for byte 2.
        const auto bits = static_cast<std::uint8_t>(((1u << (hi - lo + 1)) - 1u) << lo);
        if (solid) {
            mask.bytes[index] |= bits;
        } else {
            mask.bytes[index] &= static_cast<std::uint8_t>(~bits);
        }
    }
}

bool full_clip(const MaskLayout& layout) { return layout.clip == ClipRect{0, 0, layout.width, layout.height}; }

}  // namespace

MaskLayout MaskLayout::packed(std::uint16_t width, std::uint16_t height) {
    MaskLayout layout;
    layout.width = width;
    layout.height = height;
    // Rows are rounded up to whole bytes, so a width of 10 takes a stride of 2 and leaves six
    // spare bits at the end of each row.
    layout.stride = (static_cast<std::size_t>(width) + 7) / 8;
    layout.storage_length = layout.stride * height;
    layout.clip = ClipRect{0, 0, width, height};
    return layout;
}

bool MonoMask::get(std::int32_t x, std::int32_t y) const { return read(*this, x, y); }

// Tests each pixel separately through `read`, so a run may cross the clip or the end of storage
// and still get zeros there. A negative n is clamped to 0 and gives no bits.
std::uint64_t MonoMask::row_bits_near_edges(std::int64_t x, std::int64_t y, int n) const {
    n = std::clamp(n, 0, kRowBitsMax);
    std::uint64_t bits = 0;
    for (int i = 0; i < n; ++i)
        if (read(*this, x + i, y)) bits |= std::uint64_t{1} << i;
    return bits;
}

// Goes through the same index test as `read`, so a pixel that reads as empty for being out of
// bounds is silently left unwritten.
void MonoMaskMut::put(std::int32_t x, std::int32_t y, bool solid) {
    const auto index = byte_index(layout, bytes.size(), x, y);
    if (!index) return;
    const auto bit = static_cast<std::uint8_t>(1u << (static_cast<std::uint32_t>(x) & 7u));
    if (solid) {
        bytes[*index] |= bit;
    } else {
        bytes[*index] &= static_cast<std::uint8_t>(~bit);
    }
}

// Copies tightly packed rows into storage whose stride may be wider. The checks all come before
// the copying, so an error leaves destination as it was. The layout's clip plays no part: whole
// rows are copied, and any bytes between the row's end and the stride keep their old content.
std::expected<MonoMaskMut, MaskError> MonoMaskMut::import_packed_rows(const MaskLayout& layout,
                                                                      std::span<std::uint8_t> destination,
                                                                      std::span<const std::uint8_t> packed) {
    if (destination.size() != layout.storage_length)
        return std::unexpected(
            MaskError{MaskError::Kind::WrongStorageLength, layout.storage_length, destination.size()});
    const std::size_t row_bytes = (static_cast<std::size_t>(layout.width) + 7) / 8;
    if (row_bytes == 0 || layout.height == 0) return std::unexpected(MaskError{MaskError::Kind::EmptyDimensions});
    const std::size_t total = row_bytes * layout.height;
    if (total > 0x4000000) return std::unexpected(MaskError{MaskError::Kind::TooLarge});
    if (packed.size() != total)
        return std::unexpected(MaskError{MaskError::Kind::WrongPackedStorageLength, total, packed.size()});
    for (std::size_t r = 0; r < layout.height; ++r) {
        const std::size_t to = r * layout.stride;
        // Testing `to` against the size first keeps the subtraction from wrapping below zero, and
        // the stride test keeps one row from running into the next.
        if (to > destination.size() || destination.size() - to < layout.stride || layout.stride < row_bytes) break;
        std::memcpy(destination.data() + to, packed.data() + r * row_bytes, row_bytes);
    }
    return MonoMaskMut{destination, layout};
}

// Returns true only when the radius is above 1024 and nothing was drawn for that reason. A radius
// below 1 also draws nothing but returns false, as does a finished disc, even one wholly off the
// mask.
bool draw_mono_disc(MonoMaskMut mask, std::int32_t x, std::int32_t y, std::int32_t radius, bool solid) {
    if (radius < 1 || radius > 1024) return radius > 1024;
    const std::int64_t r = radius;
    for (std::int64_t i = 0; i < r; ++i) {
        // Half-width of the rows i above and below the centre. For radius 3 the limits are 12, 10
        // and 6, giving halves 3, 3 and 2, so the five rows from y - 2 to y + 2 are 3, 5, 5, 5 and
        // 3 pixels wide.
        const std::int64_t half = disc_half(r * r + r - i * i - i);
        if (half < 1) continue;
        // Rows are worked out in 64 bits, so a centre near the 32-bit limits cannot overflow.
        const std::int64_t rows[2] = {static_cast<std::int64_t>(y) - i, static_cast<std::int64_t>(y) + i};
        // For i = 0 both entries are the same row, so it is filled once.
        for (int k = 0; k < (i == 0 ? 1 : 2); ++k) {
            const std::int64_t row = rows[k];
            if (row < INT32_MIN || row > INT32_MAX) continue;
            fill_run(mask, x - half + 1, x + half - 1, row, solid);
        }
    }
    return false;
}

// Sets a solid band 8 pixels wide along each chosen side and returns the rectangle left inside
// them. The bands go through `put`, so they still obey the mask's own clip, while the returned
// rectangle comes from the layout's width and height alone.
ClipRect apply_borders(MonoMaskMut mask, bool left, bool right, bool top, bool bottom) {
    const std::int32_t width = mask.layout.width;
    const std::int32_t height = mask.layout.height;
    auto fill = [&](std::int32_t x0, std::int32_t x1, std::int32_t y0, std::int32_t y1) {
        // The lower bounds matter for masks under 8 pixels wide or high, where `width - 8` or
        // `height - 8` is negative.
        for (std::int32_t py = std::max(y0, 0); py < y1; ++py)
            for (std::int32_t px = std::max(x0, 0); px < x1; ++px) mask.put(px, py, true);
    };
    if (left) fill(0, std::min(8, width), 0, height);
    if (right) fill(width - 8, width, 0, height);
    if (top) fill(0, width, 0, std::min(8, height));
    if (bottom) fill(0, width, height - 8, height);
    return ClipRect{left ? 8 : 0, top ? 8 : 0, right ? width - 8 : width, bottom ? height - 8 : height};
}

bool nonzero_overlap(const MonoMask& landscape, const Stamp& stamp, std::int32_t x, std::int32_t y) {
    if (stamp.width < 1 || stamp.height < 1) return false;
    // Landscape pixel of stamp pixel (sx, sy) is (dx + sx, dy + sy); 64-bit
    // coordinates keep every placement exact, off-mask pixels read as empty.
    const std::int64_t dx = static_cast<std::int64_t>(x) - stamp.anchor_x;
    const std::int64_t dy = static_cast<std::int64_t>(y) - stamp.anchor_y;
    const ClipRect& sc = stamp.mask.layout.clip;
    const ClipRect& lc = landscape.layout.clip;
    // The loop range is in stamp coordinates: the stamp's size, its clip and the landscape's clip
    // moved back by the offset are intersected. With dx = -5 and a landscape clip starting at 0,
    // the first column is 5.
    const std::int64_t x0 = std::max<std::int64_t>({0, sc.x0, lc.x0 - dx});
    const std::int64_t x1 = std::min<std::int64_t>({stamp.width, sc.x1, lc.x1 - dx});
    const std::int64_t y0 = std::max<std::int64_t>({0, sc.y0, lc.y0 - dy});
    const std::int64_t y1 = std::min<std::int64_t>({stamp.height, sc.y1, lc.y1 - dy});
    if (x0 >= x1 || y0 >= y1) return false;
    for (std::int64_t sy = y0; sy < y1; ++sy) {
        for (std::int64_t sx = x0; sx < x1; sx += MonoMask::kRowBitsMax) {
            // The last run of a row is cut short so that it stops at x1.
            const int n = static_cast<int>(std::min<std::int64_t>(MonoMask::kRowBitsMax, x1 - sx));
            const std::uint64_t run = read_run(stamp.mask, sx, sy, n);
            // An empty stretch of stamp cannot overlap anything, so the landscape read is spared.
            if (run == 0) continue;
            // Both runs start at the same stamp column, so equal bit positions stand for the same
            // pixel pair and a plain AND finds a shared one.
            if ((run & read_run(landscape, dx + sx, dy + sy, n)) != 0) return true;
        }
    }
    return false;
}

[[nodiscard]] std::expected<bool, WordOverlapError> overlap_words(const MonoMask& target, const MonoMask& source,
                                                                  std::int32_t x, std::int32_t y) {
    using E = WordOverlapError;
    // Offsets in whole words let both images be compared without shifting bits. Negative multiples
    // pass as well: -32 leaves remainder 0, while -5 leaves -5 and is refused.
    if (x % 32 != 0) return std::unexpected(E{E::UnalignedOffset{x}});
    if (!full_clip(target.layout)) return std::unexpected(E{E::NonFullClip{OverlapImage::Target, target.layout.clip}});
    if (target.layout.stride % 4 != 0)
        return std::unexpected(E{E::UnalignedStride{OverlapImage::Target, target.layout.stride}});
    if (!full_clip(source.layout))
        return std::unexpected(E{E::NonFullClip{OverlapImage::ShiftedSource, source.layout.clip}});
    if (source.layout.stride % 4 != 0)
        return std::unexpected(E{E::UnalignedStride{OverlapImage::ShiftedSource, source.layout.stride}});

    const std::int64_t tw = target.layout.width;
    const std::int64_t th = target.layout.height;
    const std::int64_t sw = source.layout.width;
    const std::int64_t sh = source.layout.height;
    // The shared area in target pixels. A target 100 wide and a source 64 wide at x = 32 share
    // columns 32 to 95, which makes two words, from byte 4 of the target row and byte 0 of the
    // source row.
    const std::int64_t col0 = std::max<std::int64_t>(x, 0);
    const std::int64_t col1 = std::min<std::int64_t>(tw, sw + x);
    const std::int64_t row0 = std::max<std::int64_t>(y, 0);
    const std::int64_t row1 = std::min<std::int64_t>(th, sh + y);
    if (col0 >= col1 || row0 >= row1) return false;
    // Rounding up takes whole words, so bits beyond col1 in the last word take part in the
    // comparison too.
    const auto words = static_cast<std::size_t>((col1 - col0 + 31) / 32);
    const auto rows = static_cast<std::size_t>(row1 - row0);
    // The limit covers words per image over the shared area, not the full image size, and exactly
    // 0x100000 is still accepted.
    if (rows * words > 0x100000) return std::unexpected(E{E::TooManyWords{rows * words, 0x100000}});
    const auto target_column = static_cast<std::size_t>(col0 / 8);
    const auto source_column = static_cast<std::size_t>((col0 - x) / 8);
    for (std::int64_t row = row1 - 1; row >= row0; --row) {
        const std::size_t t = static_cast<std::size_t>(row) * target.layout.stride + target_column;
        // row0 is at least y, so `row - y` is never negative and the cast keeps its value.
        const std::size_t s = static_cast<std::size_t>(row - y) * source.layout.stride + source_column;
        for (std::size_t k = 0; k < words; ++k)
            if ((load_word(target.bytes, t + 4 * k) & load_word(source.bytes, s + 4 * k)) != 0) return true;
    }
    return false;
}

}  // namespace kx::sim
