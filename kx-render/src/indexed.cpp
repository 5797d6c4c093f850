// Zero-skip blitting between checked 8-bit indexed views. All checks come
// before the copy, so a failure leaves the target untouched.
#include "kx/render/indexed.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "kx/base/overloaded.hpp"

namespace kx::render {
namespace {

// Validates views when they are created, turns errors into text, and copies clipped blocks while
// leaving zero pixels out. Both create() functions pass through check_view(), and the target adds
// its clip check. draw_indexed_zero_skip() then checks the source block, clips against the target,
// moves the source origin by what was cut off, and proves the last byte of each side is in range.
// Only after that does it write, so no error can follow a partial copy.
[[nodiscard]] std::expected<void, IndexedRenderError> check_view(std::uint64_t length, std::uint32_t width,
                                                                 std::uint32_t height, std::uint64_t stride) {
    using E = IndexedRenderError;
    // Must come first: with a height of 0, height - 1 below would wrap round to a huge unsigned
    // value.
    if (width == 0 || height == 0) return std::unexpected(E{E::InvalidDimensions{width, height}});
    if (width > kMaxViewSide || height > kMaxViewSide)
        return std::unexpected(E{E::DimensionLimitExceeded{width, height}});
    // A stride shorter than the width would make neighbouring rows share bytes.
    if (stride < width) return std::unexpected(E{E::InvalidStride{width, stride}});
    if (stride > kMaxStride) return std::unexpected(E{E::StrideLimitExceeded{stride}});
    // Applies to the whole span handed in, not to the part the view uses, so a small view over an
    // oversized buffer is refused too.
    if (length > kMaxStorage) return std::unexpected(E{E::StorageLimitExceeded{length}});
    // Bounded above by 2^24 * 2^12, far inside 64 bits.
    const std::uint64_t needed = stride * (height - 1) + width;
    // The last row needs only its pixels, not its padding: width 4, height 3 and stride 10 need 10
    // * 2 + 4 = 24 bytes, not 30.
    if (length < needed) return std::unexpected(E{E::StorageTooShort{needed, length}});
    return {};
}

// Takes 64-bit values so that the sum of two 32-bit numbers cannot wrap and pass as small. A block
// may end exactly on the right or bottom edge.
bool block_inside(std::int64_t sx, std::int64_t sy, std::int64_t w, std::int64_t h, const IndexedSource& s) {
    return sx >= 0 && sy >= 0 && sx + w <= std::int64_t{s.width()} && sy + h <= std::int64_t{s.height()};
}

}  // namespace

std::string to_string(const IndexedRenderError& e) {
    using E = IndexedRenderError;
    // Each kind of error needs its own handler here; a new alternative in the variant does not
    // compile until it has one.
    return std::visit(
        base::Overloaded{
            [](const E::InvalidDimensions& v) {
                // Doubled braces are fmt's escape for a literal brace.
                return fmt::format("InvalidDimensions {{ width: {}, height: {} }}", v.width, v.height);
            },
            [](const E::DimensionLimitExceeded& v) {
                return fmt::format("DimensionLimitExceeded {{ width: {}, height: {} }}", v.width, v.height);
            },
            [](const E::InvalidStride& v) {
                return fmt::format("InvalidStride {{ width: {}, stride: {} }}", v.width, v.stride);
            },
            [](const E::StrideLimitExceeded& v) { return fmt::format("StrideLimitExceeded({})", v.stride); },
            [](const E::StorageLimitExceeded& v) { return fmt::format("StorageLimitExceeded({})", v.length); },
            [](const E::StorageTooShort& v) {
                return fmt::format("StorageTooShort {{ needed: {}, actual: {} }}", v.needed, v.actual);
            },
            [](const E::InvalidClip& v) {
                return fmt::format("InvalidClip {{ left: {}, top: {}, right: {}, bottom: {} }}", v.clip.left,
                                   v.clip.top, v.clip.right, v.clip.bottom);
            },
            [](const E::NegativeRequestExtents& v) {
                return fmt::format("NegativeRequestExtents {{ width: {}, height: {} }}", v.width, v.height);
            },
            [](const E::SourceOutOfBounds& v) {
                return fmt::format("SourceOutOfBounds {{ source_x: {}, source_y: {}, width: {}, height: {} }}",
                                   v.source_x, v.source_y, v.width, v.height);
            },
            [](const E::WorkLimitExceeded& v) { return fmt::format("WorkLimitExceeded({})", v.pixels); },
            [](const E::SizeOverflow&) { return std::string("SizeOverflow"); },
        },
        e.value);
}

std::expected<IndexedSource, IndexedRenderError> IndexedSource::create(std::span<const std::uint8_t> bytes,
                                                                       std::uint32_t width, std::uint32_t height,
                                                                       std::uint64_t stride) {
    if (auto ok = check_view(bytes.size(), width, height, stride); !ok) return std::unexpected(ok.error());
    return IndexedSource(bytes, width, height, stride);
}

std::expected<IndexedTarget, IndexedRenderError> IndexedTarget::create(std::span<std::uint8_t> bytes,
                                                                       std::uint32_t width, std::uint32_t height,
                                                                       std::uint64_t stride, IndexedClip clip) {
    if (auto ok = check_view(bytes.size(), width, height, stride); !ok) return std::unexpected(ok.error());
    // The chain 0 <= left <= right <= width also bounds left from above and right from below.
    // Widening to 64 bits keeps the signed edges from being compared as unsigned numbers.
    const bool valid = clip.left >= 0 && clip.left <= clip.right && std::int64_t{clip.right} <= std::int64_t{width} &&
                       clip.top >= 0 && clip.top <= clip.bottom && std::int64_t{clip.bottom} <= std::int64_t{height};
    if (!valid) return std::unexpected(IndexedRenderError{IndexedRenderError::InvalidClip{clip}});
    return IndexedTarget(bytes, width, height, stride, clip);
}

namespace indexed {

[[nodiscard]] std::expected<bool, IndexedRenderError> draw_indexed_zero_skip(const IndexedTarget& target,
                                                                             const IndexedSource& source,
                                                                             const IndexedBlit& blit) {
    using E = IndexedRenderError;
    // Tested before the zero case, so width 0 with height -1 is an error and not an empty draw.
    if (blit.width < 0 || blit.height < 0)
        return std::unexpected(E{E::NegativeRequestExtents{blit.width, blit.height}});
    // An empty request succeeds whatever its source position, because the source check comes
    // later.
    if (blit.width == 0 || blit.height == 0) return false;
    // Looks at the block as requested, before clipping. A block that leaves the source is refused
    // even if the clip would have removed the offending part.
    if (!block_inside(blit.source_x, blit.source_y, blit.width, blit.height, source))
        return std::unexpected(E{E::SourceOutOfBounds{blit.source_x, blit.source_y, blit.width, blit.height}});

    // Every sum below is of two 32-bit values, so 64-bit arithmetic cannot overflow.
    const IndexedClip& clip = target.clip();
    // Intersects the requested rectangle with the clip. For x = -3, width = 10 and a clip from 0
    // to 5, x0 is 0 and x1 is min(7, 5) = 5, so five columns remain.
    const std::int64_t x0 = std::max<std::int64_t>(blit.x, clip.left);
    const std::int64_t y0 = std::max<std::int64_t>(blit.y, clip.top);
    const std::int64_t x1 = std::min<std::int64_t>(std::int64_t{blit.x} + blit.width, clip.right);
    const std::int64_t y1 = std::min<std::int64_t>(std::int64_t{blit.y} + blit.height, clip.bottom);
    // Also catches rectangles that miss the clip entirely, where x1 - x0 would be negative and
    // turn into a huge count in the unsigned casts below.
    if (x0 >= x1 || y0 >= y1) return false;

    const std::uint64_t w = static_cast<std::uint64_t>(x1 - x0);
    const std::uint64_t h = static_cast<std::uint64_t>(y1 - y0);
    // Dividing first tests the product without computing it, so the multiplication in the next
    // check cannot wrap.
    if (h != 0 && w > UINT64_MAX / h) return std::unexpected(E{E::SizeOverflow{}});
    if (w * h > kMaxBlitWork) return std::unexpected(E{E::WorkLimitExceeded{w * h}});

    // Rows cut off at the top are skipped in the source as well.
    const std::int64_t sy = std::int64_t{blit.source_y} + (y0 - blit.y);
    // Mirroring swaps which cut matters: columns lost on the right of the target are the first
    // ones of the source block. With x = -3, width = 10 and x1 = 5, the mirrored copy starts 2
    // columns in (-3 + 10 - 5), the plain one 3 columns in (0 + 3).
    const std::int64_t sx = blit.mirror ? std::int64_t{blit.source_x} + (std::int64_t{blit.x} + blit.width - x1)
                                        : std::int64_t{blit.source_x} + (x0 - blit.x);
    if (!block_inside(sx, sy, static_cast<std::int64_t>(w), static_cast<std::int64_t>(h), source)) {
        return std::unexpected(E{E::SourceOutOfBounds{static_cast<std::int32_t>(sx), static_cast<std::int32_t>(sy),
                                                      static_cast<std::int32_t>(w), static_cast<std::int32_t>(h)}});
    }

    // Byte offset of a pixel, or none where the arithmetic would wrap.
    const auto last_offset = [](std::uint64_t row, std::uint64_t col,
                                std::uint64_t stride) -> std::optional<std::uint64_t> {
        if (stride != 0 && row > UINT64_MAX / stride) return std::nullopt;
        const std::uint64_t base = row * stride;
        if (base > UINT64_MAX - col) return std::nullopt;
        return base + col;
    };
    // Offsets grow with row and column, so if the bottom right pixel is inside the storage, every
    // other pixel of the block is too.
    const auto src_last =
        last_offset(static_cast<std::uint64_t>(sy) + h - 1, static_cast<std::uint64_t>(sx) + w - 1, source.stride());
    const auto dst_last =
        last_offset(static_cast<std::uint64_t>(y1 - 1), static_cast<std::uint64_t>(x1 - 1), target.stride());
    if (!src_last || !dst_last) return std::unexpected(E{E::SizeOverflow{}});
    // An offset equal to the size is already one past the end, hence >=, and the length needed is
    // the offset plus one.
    if (*src_last >= source.bytes().size())
        return std::unexpected(E{E::StorageTooShort{*src_last + 1, source.bytes().size()}});
    if (*dst_last >= target.bytes().size())
        return std::unexpected(E{E::StorageTooShort{*dst_last + 1, target.bytes().size()}});

    const std::uint8_t* src = source.bytes().data();
    std::uint8_t* dst = target.bytes().data();
    for (std::uint64_t r = 0; r < h; ++r) {
        // Each row is addressed from the start of the storage, so the two strides may differ
        // freely.
        const std::uint8_t* s =
            src + (static_cast<std::uint64_t>(sy) + r) * source.stride() + static_cast<std::uint64_t>(sx);
        std::uint8_t* d = dst + (static_cast<std::uint64_t>(y0) + r) * target.stride() + static_cast<std::uint64_t>(x0);
        if (blit.mirror) {
            // Reads left to right and writes right to left: with w = 5, source column 0 lands in
            // target column 4. The origin chosen above already allows for clipping, so w here is
            // the clipped width.
            for (std::uint64_t c = 0; c < w; ++c)
                if (s[c] != 0) d[w - 1 - c] = s[c];
        } else {
            // A zero byte is passed over, which leaves the target's earlier pixel showing.
            for (std::uint64_t c = 0; c < w; ++c)
                if (s[c] != 0) d[c] = s[c];
        }
    }
    // Reports that a rectangle was left after clipping. The pixels copied are not counted, so a
    // block made up only of zeros gives true as well.
    return true;
}

}  // namespace indexed
}  // namespace kx::render
