// Checked views of 8-bit indexed pictures and the zero-skip blit between them.
// Every bound is checked before a byte is touched, so a failed blit leaves the
// target as it was; index 0 is transparent here (and only here).
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <variant>

#include <fmt/format.h>

#include "kx/base/display.hpp"

namespace kx::render {

// Describes pictures of one byte per pixel as views over storage owned elsewhere, and the request
// that copies a block between two of them. Views come only from their create() functions, which
// check size, stride and storage once, so the blit can rely on those facts afterwards. A target
// also carries the clip that bounds every write. Failures of creation and of drawing share one
// error type, which keeps the offending numbers for its text.
inline constexpr std::uint32_t kMaxViewSide = 4096;
inline constexpr std::uint64_t kMaxStride = 16'777'216;
inline constexpr std::uint64_t kMaxStorage = 16'777'216;
// Counted in pixels left after clipping. It is a quarter of the largest view: 4096 x 1024 is just
// allowed, 4096 x 4096 is not.
inline constexpr std::uint64_t kMaxBlitWork = 4'194'304;

// Half-open, so right - left is the width. An edge pair may be equal: such a clip is valid and
// lets nothing through.
struct IndexedClip {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;   // exclusive
    std::int32_t bottom = 0;  // exclusive
    friend constexpr bool operator==(const IndexedClip&, const IndexedClip&) = default;
};

struct IndexedRenderError {
    struct InvalidDimensions {
        std::uint32_t width, height;
    };
    struct DimensionLimitExceeded {
        std::uint32_t width, height;
    };
    struct InvalidStride {
        std::uint32_t width;
        std::uint64_t stride;
    };
    struct StrideLimitExceeded {
        std::uint64_t stride;
    };
    struct StorageLimitExceeded {
        std::uint64_t length;
    };
    // Both are byte counts. needed is the smallest length that would pass, one more than the last
    // offset touched.
    struct StorageTooShort {
        std::uint64_t needed, actual;
    };
    struct InvalidClip {
        IndexedClip clip;
    };
    struct NegativeRequestExtents {
        std::int32_t width, height;
    };
    struct SourceOutOfBounds {
        std::int32_t source_x, source_y, width, height;
    };
    struct WorkLimitExceeded {
        std::uint64_t pixels;
    };
    struct SizeOverflow {};

    std::variant<InvalidDimensions, DimensionLimitExceeded, InvalidStride, StrideLimitExceeded, StorageLimitExceeded,
                 StorageTooShort, InvalidClip, NegativeRequestExtents, SourceOutOfBounds, WorkLimitExceeded,
                 SizeOverflow>
        value;

    // Gives null when the error is of another kind. The pointer leads into this object, so it must
    // not outlive it.
    template <class T>
    const T* get_if() const {
        return std::get_if<T>(&value);
    }
};

// The variant name followed by its fields, e.g. "StorageTooShort { needed: 16, actual: 15 }".
std::string to_string(const IndexedRenderError& e);

// Does not own its bytes: the storage must outlive the view. The constructor is private, so
// holding an IndexedSource means its dimensions and stride were checked against the span.
class IndexedSource {
public:
    [[nodiscard]] static std::expected<IndexedSource, IndexedRenderError> create(std::span<const std::uint8_t> bytes,
                                                                                 std::uint32_t width,
                                                                                 std::uint32_t height,
                                                                                 std::uint64_t stride);
    std::span<const std::uint8_t> bytes() const { return bytes_; }
    std::uint32_t width() const { return width_; }
    std::uint32_t height() const { return height_; }
    std::uint64_t stride() const { return stride_; }

private:
    IndexedSource(std::span<const std::uint8_t> b, std::uint32_t w, std::uint32_t h, std::uint64_t s)
        : bytes_(b), width_(w), height_(h), stride_(s) {}
    std::span<const std::uint8_t> bytes_;
    std::uint32_t width_, height_;
    std::uint64_t stride_;
};

// Like the source it borrows its storage. Its clip is known to lie within width and height, which
// keeps clipped coordinates non-negative and inside the picture.
class IndexedTarget {
public:
    [[nodiscard]] static std::expected<IndexedTarget, IndexedRenderError> create(std::span<std::uint8_t> bytes,
                                                                                 std::uint32_t width,
                                                                                 std::uint32_t height,
                                                                                 std::uint64_t stride,
                                                                                 IndexedClip clip);
    // Writable even through a const target, because const covers the view and not the bytes it
    // refers to. This is how the blit writes through a const reference.
    std::span<std::uint8_t> bytes() const { return bytes_; }
    std::uint32_t width() const { return width_; }
    std::uint32_t height() const { return height_; }
    std::uint64_t stride() const { return stride_; }
    const IndexedClip& clip() const { return clip_; }

private:
    IndexedTarget(std::span<std::uint8_t> b, std::uint32_t w, std::uint32_t h, std::uint64_t s, IndexedClip c)
        : bytes_(b), width_(w), height_(h), stride_(s), clip_(c) {}
    std::span<std::uint8_t> bytes_;
    std::uint32_t width_, height_;
    std::uint64_t stride_;
    IndexedClip clip_;
};

// The position in the target may be negative or beyond its edges, since the clip trims it. The
// source block gets no such trimming and must lie wholly inside the source.
struct IndexedBlit {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    // Names the left edge of the source block in source coordinates, also when mirror is set.
    std::int32_t source_x = 0;
    std::int32_t source_y = 0;
    bool mirror = false;  // flip the copied block left to right
};

namespace indexed {
// Copies the block, skipping source bytes of 0. True when anything was drawn.
[[nodiscard]] std::expected<bool, IndexedRenderError> draw_indexed_zero_skip(const IndexedTarget& target,
                                                                             const IndexedSource& source,
                                                                             const IndexedBlit& blit);
}  // namespace indexed

}  // namespace kx::render

// Placed at global scope because a template of kx::base cannot be specialised from inside
// kx::render.
template <>
inline constexpr bool kx::base::enable_display<kx::render::IndexedRenderError> = true;
