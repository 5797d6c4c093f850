// One frame of an SPR sprite expanded to RGBA through the palette stored in
// the sprite itself. Index 0 stays clear (alpha 0) so the caller's background
// shows through.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "kx/base/display.hpp"
#include "kx/formats/palette_display.hpp"
#include "kx/formats/sprite.hpp"
#include "kx/formats/sprite_decode.hpp"
#include "kx/formats/sprite_layout.hpp"
#include "kx/formats/sprite_select.hpp"

namespace kx::client::sprite_preview {

inline constexpr std::uint32_t kPreviewMaxSide = 4096;
inline constexpr std::uint64_t kPreviewMaxPixels = 2'097'152;

struct SpritePreview {
    std::vector<std::uint8_t> pixels;  // RGBA, width × height × 4
    std::string description;
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::uint32_t phase = 0;
    std::int32_t center_x = 0;
    std::int32_t center_y = 0;
    std::uint16_t frame_index = 0;
    std::uint16_t frame_count = 0;
    std::uint16_t frame_width = 0;
    std::uint16_t frame_height = 0;
};

struct SpritePreviewError {
    enum class Kind : std::uint8_t {
        Envelope,      // inner
        Layout,        // inner
        Selection,     // inner
        Decoder,       // inner
        Frame,         // inner
        Registry,      // inner
        Remap,         // inner
        Draw,          // inner
        NotPositive,   // width, height
        AxisLimit,     // width, height
        PixelLimit,    // count
        Registration,  // entry
        UnmappedSlot,  // position, slot
        Reserve,       // count
        Storage,
        NoDrawableArea,
    };
    Kind kind = Kind::Storage;
    std::int64_t a = 0, b = 0;  // the payload numbers in the order of the text
    std::string inner;          // the inner error's text

    std::string to_string() const;
};

// The checks the decoder makes before it decodes: the record bound, the
// envelope without trailing bytes and the layout. Both borrow `bytes`.
struct CheckedSprite {
    formats::SpriteEnvelope envelope;
    formats::SpriteLayout layout;
};
[[nodiscard]] std::expected<CheckedSprite, SpritePreviewError> check_sprite(std::span<const std::uint8_t> bytes,
                                                                            formats::SpriteProfile profile);
// The frame `phase` selects, with its size inside the preview bounds.
[[nodiscard]] std::expected<formats::FrameSelection, SpritePreviewError> check_frame(
    const formats::SpriteLayout& layout, std::uint32_t phase);

// The frames of one sprite file, each as `decode_sprite_preview` gives it,
// through one palette and one decoder: a caller that wants many frames of a
// sprite decodes each pixel group once. Borrows the file's bytes.
class SpritePreviewDecoder {
public:
    [[nodiscard]] static std::expected<SpritePreviewDecoder, SpritePreviewError> create(
        std::span<const std::uint8_t> bytes, formats::SpriteProfile profile);
    [[nodiscard]] std::expected<SpritePreview, SpritePreviewError> frame(std::uint32_t phase);

private:
    SpritePreviewDecoder(CheckedSprite checked, formats::Rgb8Palette rgb, formats::SpriteDecoder decoder)
        : checked_(std::move(checked)), rgb_(std::move(rgb)), decoder_(std::move(decoder)) {}
    CheckedSprite checked_;
    formats::Rgb8Palette rgb_;
    formats::SpriteDecoder decoder_;
};

// Frame `phase` selects of the sprite file `bytes`, read under `profile`.
[[nodiscard]] std::expected<SpritePreview, SpritePreviewError> decode_sprite_preview(
    std::span<const std::uint8_t> bytes, formats::SpriteProfile profile, std::uint32_t phase);

}  // namespace kx::client::sprite_preview

template <>
inline constexpr bool kx::base::enable_display<kx::client::sprite_preview::SpritePreviewError> = true;
