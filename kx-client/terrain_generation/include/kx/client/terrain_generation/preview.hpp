// Resource previews of original files: a description, an optional RGBA
// picture and, for DIR archives, the listing of their entries. IMG images and
// LND landscapes (one of their four image streams) get pictures; DIR archives
// give a listing or open one named entry; SPR sprites show their first
// frame with its facts. A pure operation over bytes the caller has read.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kx/base/display.hpp"
#include "kx/client/preview/indexed_preview.hpp"
#include "kx/formats/archive.hpp"
#include "kx/formats/image.hpp"
#include "kx/formats/landscape.hpp"

namespace kx::client::preview {

inline constexpr std::size_t kPreviewMaxBytes = 16'777'216;
inline constexpr std::size_t kEntryNameMaxBytes = 255;
inline constexpr std::size_t kListedEntriesMax = 256;
inline constexpr std::uint32_t kMonoMaxSide = 4096;
inline constexpr std::uint64_t kMonoMaxPixels = 2'097'152;

struct Picture {
    std::vector<std::uint8_t> pixels;  // RGBA, rows top to bottom
    std::string caption;
    std::uint16_t width = 0;
    std::uint16_t height = 0;
};

// The frame an SPR preview shows, as the sprite decoder selected it.
struct SpriteFrameFacts {
    std::uint32_t phase = 0;
    std::int32_t center_x = 0, center_y = 0;
    std::uint16_t frame_index = 0, frame_count = 0;
    std::uint16_t frame_width = 0, frame_height = 0;
    friend bool operator==(const SpriteFrameFacts&, const SpriteFrameFacts&) = default;
};

struct ResourcePreview {
    std::string description;
    std::vector<std::string> listing;
    std::optional<Picture> picture;
    std::optional<SpriteFrameFacts> sprite_frame;  // present for an SPR file
    std::optional<std::string> selected_entry;
    std::size_t entry_count = 0;
    std::uint32_t image_ordinals = 0;
    // The stored rows of a one-bit image the picture was decoded from.
    std::optional<std::vector<std::uint8_t>> mono_rows;
};

struct PreviewError {
    enum class Kind : std::uint8_t {
        TooLarge,  // a: byte count
        EntryNameTooLong,
        NotAnArchive,
        EntryNotFound,
        Ordinal,     // a: ordinal
        NoViewer,    // inner: the kind's name
        AxisLimit,   // a, b: width, height
        PixelLimit,  // a, b: width, height
        Reserve,     // a: byte count
        Archive,
        Image,
        Landscape,
        Sprite,
        Indexed,
    };
    Kind kind = Kind::NoViewer;
    std::uint64_t a = 0, b = 0;
    std::string inner;  // NoViewer's kind; the inner error's text for the wrapping kinds
    bool archive_allocation = false;

    std::string to_string() const;
};

// One-bit rows turned into RGBA: each stored byte (least significant bit
// the leftmost pixel) gives its eight pixels in one copy.
struct MonoRowExpansion {
    std::array<std::array<std::uint8_t, 32>, 256> bytes;
    std::array<std::array<std::uint8_t, 4>, 2> colours;  // clear, set

    // `width` pixels from `row` into `rgba` (width x 4 bytes).
    void expand_row(const std::uint8_t* row, std::size_t width, std::uint8_t* rgba) const;
};
MonoRowExpansion mono_row_expansion(std::array<std::uint8_t, 4> clear, std::array<std::uint8_t, 4> set);

// The entry name selects a member of a DIR archive; the ordinal selects an
// LND image stream (0 to 3).
[[nodiscard]] std::expected<ResourcePreview, PreviewError> decode_preview(formats::Bytes bytes,
                                                                          std::optional<std::string_view> entry_name,
                                                                          std::uint32_t ordinal);

// The same preview as decode_preview(bytes, no entry, ordinal 0), with a
// one-bit image's pixels written in `colours` in place of the diagnostic
// black and white.
[[nodiscard]] std::expected<ResourcePreview, PreviewError> decode_mono_preview(formats::Bytes bytes,
                                                                               const MonoRowExpansion& colours);

}  // namespace kx::client::preview

template <>
inline constexpr bool kx::base::enable_display<kx::client::preview::PreviewError> = true;
