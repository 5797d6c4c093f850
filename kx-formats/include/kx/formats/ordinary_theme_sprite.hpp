// Ordinary theme sprites: unpacked SPR records (the theme's debris) read
// through the shared envelope and layout, mapped into the scene palette once
// and then served frame by frame by phase.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

#include "kx/base/display.hpp"
#include "kx/formats/sprite.hpp"
#include "kx/formats/sprite_layout.hpp"
#include "kx/formats/sprite_select.hpp"

namespace kx::formats {

inline constexpr std::size_t kOrdinaryThemeWorkMaxBytes = 16'777'216;

struct OrdinaryThemeSpriteError {
    enum class Kind : std::uint8_t {
        Envelope,               // envelope
        UnsupportedProfile,     // profile
        Layout,                 // layout
        Selection,              // selection
        NegativeExtent,         // frame, width, height
        UnsafeNarrowFrame,      // frame, width
        FrameOutsideBlob,       // frame, offset, bytes, blob_bytes
        WorkLimitExceeded,      // bytes, maximum
        MissingProfileMapping,  // index
        UnmappedIndex,          // frame, offset, index, maximum
        SizeOverflow,
        AllocationFailed,
    };

    Kind kind = Kind::AllocationFailed;
    SpriteError envelope{};
    SpriteProfile profile = SpriteProfile::Packed80;
    SpriteLayoutError layout{};
    SelectionError selection{};
    std::size_t frame = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::size_t offset = 0;
    std::size_t bytes = 0;
    std::size_t blob_bytes = 0;
    std::size_t maximum = 0;
    std::size_t index = 0;

    friend bool operator==(const OrdinaryThemeSpriteError&, const OrdinaryThemeSpriteError&) = default;

    // "invalid or unsupported ordinary theme SPR: " and the debug form.
    std::string to_string() const;
};
std::string debug_form(const OrdinaryThemeSpriteError& error);

struct ThemeFrame {
    Bytes pixels;  // width × height, borrowed from the mapped copy
    std::uint32_t location = 0;
    std::int16_t left = 0;
    std::int16_t top = 0;
    std::int16_t right = 0;
    std::int16_t bottom = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t anchor_x = 0;
    std::int32_t anchor_y = 0;
    std::uint16_t index = 0;
    std::size_t offset = 0;  // the location: byte offset in the blob
};

class OrdinaryThemePixels {
public:
    [[nodiscard]] std::expected<ThemeFrame, OrdinaryThemeSpriteError> frame(std::int32_t phase) const;

    const std::vector<std::uint8_t>& mapped_blob() const { return blob_; }
    const SpriteLayout& layout() const { return layout_; }

private:
    friend struct OrdinaryThemeSprite;
    std::vector<std::uint8_t> blob_;
    SpriteLayout layout_;
};

struct OrdinaryThemeSprite {
    SpriteEnvelope envelope;
    SpriteLayout layout;
    SpriteProfile profile = SpriteProfile::ThemeUnpacked80;

    [[nodiscard]] static std::expected<OrdinaryThemeSprite, OrdinaryThemeSpriteError> parse_with_profile(
        Bytes bytes, SpriteProfile profile);

    // Entry k - 1 of `remap` is the palette slot for stored value k.
    [[nodiscard]] std::expected<OrdinaryThemePixels, OrdinaryThemeSpriteError> mapped(
        std::span<const std::uint8_t> remap) const;
};

}  // namespace kx::formats

template <>
inline constexpr bool kx::base::enable_display<kx::formats::OrdinaryThemeSpriteError> = true;
