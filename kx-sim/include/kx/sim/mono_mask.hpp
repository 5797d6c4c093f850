// One-bit masks: the landscape and every collision footprint are read and
// changed through these two views. Pixel (x, y) is bit x mod 8 of byte
// y × stride + x / 8, least significant bit first; a set bit is solid. The
// views own nothing; the bytes belong to the terrain or the footprint.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <expected>
#include <span>

#include "kx/sim/clip_rect.hpp"
#include "kx/sim/rule_errors.hpp"

namespace kx::sim {

struct MaskLayout {
    ClipRect clip;
    std::size_t stride = 0;
    std::size_t storage_length = 0;
    std::uint16_t width = 0;
    std::uint16_t height = 0;

    // A tightly packed layout (stride = whole bytes of a row) with a full clip.
    static MaskLayout packed(std::uint16_t width, std::uint16_t height);
};

struct MonoMask {
    std::span<const std::uint8_t> bytes;
    MaskLayout layout;

    // False off the mask, outside the clip and beyond the storage.
    bool get(std::int32_t x, std::int32_t y) const;
    // Pixels x .. x + n − 1 of row y (1 ≤ n ≤ kRowBitsMax) as bits, pixel x
    // in bit 0, each read as `get` reads it: overlap tests compare a row
    // of a footprint in one operation instead of pixel by pixel.
    // Inline for the common case, a run inside the clip and the storage:
    // footprint tests call it for every row.
    std::uint64_t row_bits(std::int64_t x, std::int64_t y, int n) const {
        const ClipRect& c = layout.clip;
        std::size_t row = 0;
        if (n >= 1 && n <= kRowBitsMax && x >= 0 && y >= 0 && x >= c.x0 && x + n <= c.x1 && y >= c.y0 && y < c.y1 &&
            !__builtin_mul_overflow(static_cast<std::size_t>(y), layout.stride, &row)) {
            const std::size_t first = row + static_cast<std::size_t>(x) / 8;
            const std::size_t last = row + static_cast<std::size_t>(x + n - 1) / 8;
            const std::size_t limit = layout.storage_length < bytes.size() ? layout.storage_length : bytes.size();
            if (last < limit) {
                // One load, or byte by byte within 8 bytes of the storage's end.
                std::uint64_t word = 0;
                if (limit - first >= 8) {
                    std::memcpy(&word, bytes.data() + first, 8);
                    if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
                } else {
                    for (std::size_t i = first; i <= last; ++i)
                        word |= static_cast<std::uint64_t>(bytes[i]) << (8 * (i - first));
                }
                return (word >> (static_cast<std::size_t>(x) & 7u)) & ((std::uint64_t{1} << n) - 1u);
            }
        }
        return row_bits_near_edges(x, y, n);
    }
    // The widest run `row_bits` reads: a run starting anywhere in a byte
    // still fits in one 64-bit load.
    static constexpr int kRowBitsMax = 57;

private:
    // Pixel by pixel, for runs that leave the clip or the storage.
    std::uint64_t row_bits_near_edges(std::int64_t x, std::int64_t y, int n) const;
};

struct MonoMaskMut {
    std::span<std::uint8_t> bytes;
    MaskLayout layout;

    MonoMask view() const { return MonoMask{bytes, layout}; }
    // Writes one pixel under the same rules as `get`; others are skipped.
    void put(std::int32_t x, std::int32_t y, bool solid);

    // Copies tightly packed rows into `destination` laid out by `layout`.
    [[nodiscard]] static std::expected<MonoMaskMut, MaskError> import_packed_rows(const MaskLayout& layout,
                                                                                  std::span<std::uint8_t> destination,
                                                                                  std::span<const std::uint8_t> packed);
};

// A footprint placed over a mask: `anchor` is the footprint pixel that lands
// on the placement point.
struct Stamp {
    MonoMask mask;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t anchor_x = 0;
    std::int32_t anchor_y = 0;
};

// Stamps with more pixels than this are refused by their callers.
inline constexpr std::int64_t kStampPixelLimit = 1'048'576;

// Fills (or clears) a disc of 2r − 1 pixels across; true when r > 1024 was refused.
bool draw_mono_disc(MonoMaskMut mask, std::int32_t x, std::int32_t y, std::int32_t radius, bool solid);
// Lays the 8-pixel solid borders and returns the playable inside.
ClipRect apply_borders(MonoMaskMut mask, bool left, bool right, bool top, bool bottom);
// Whether a solid stamp pixel, anchored at (x, y), meets a solid landscape pixel.
bool nonzero_overlap(const MonoMask& landscape, const Stamp& stamp, std::int32_t x, std::int32_t y);
// Whether `source` shifted by (x, y) over `target` shares a solid pixel,
// compared 32 pixels at a time.
[[nodiscard]] std::expected<bool, WordOverlapError> overlap_words(const MonoMask& target, const MonoMask& source,
                                                                  std::int32_t x, std::int32_t y);

}  // namespace kx::sim
