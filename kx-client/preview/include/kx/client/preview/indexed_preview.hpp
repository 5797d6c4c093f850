// Colour previews of 8-bit palette images (an IMG record, or one image of an
// LND landscape), coloured with the palette stored in the record itself.
// Index 0 stays clear (alpha 0) so the caller's background shows through.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "kx/base/display.hpp"
#include "kx/formats/image.hpp"

namespace kx::client::indexed_preview {

inline constexpr std::uint32_t kPreviewMaxSide = 4096;
inline constexpr std::uint64_t kPreviewMaxPixels = 2'097'152;

struct IndexedPreview {
    std::vector<std::uint8_t> pixels;  // RGBA, width × height × 4
    std::string description;
    std::uint16_t width = 0;
    std::uint16_t height = 0;
};

struct IndexedPreviewError {
    enum class Kind : std::uint8_t {
        UnsupportedProfile,  // profile
        Inconsistent,
        ZeroDimension,
        AxisLimit,          // width, height
        PixelLimit,         // count
        IndexOutOfPalette,  // position, value, count
        Registry,           // text
        Remap,              // text
        Registration,       // entry
        UnmappedSlot,       // position, slot
        Draw,               // text
        NoDrawableArea,
        Reserve,  // count
        Storage,
    };
    Kind kind = Kind::Inconsistent;
    std::uint64_t a = 0, b = 0, c = 0;  // the payload numbers in the order of the text
    std::string inner;                  // Registry, Remap, Draw

    std::string to_string() const;
};

[[nodiscard]] std::expected<IndexedPreview, IndexedPreviewError> decode_indexed_preview(
    const formats::ImageRecord& record);

}  // namespace kx::client::indexed_preview

template <>
inline constexpr bool kx::base::enable_display<kx::client::indexed_preview::IndexedPreviewError> = true;
