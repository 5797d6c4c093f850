// Decoded sprite frames packed into one padded RGBA texture: every frame sits
// in a cell with a one-pixel gutter that repeats its edge pixels, so that
// filtering at a frame's border never picks up a neighbour. Shelf widths are
// tried from the widest cell up and the smallest area wins.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

#include "kx/base/byte_buffer.hpp"
#include "kx/base/display.hpp"
#include "kx/client/preview/sprite_preview.hpp"

namespace kx::client::match_scene {

inline constexpr std::size_t kAtlasMaxFrames = 18;
inline constexpr std::uint32_t kAtlasMaxSide = 8192;
inline constexpr std::uint64_t kAtlasMaxBytes = 33'554'432;

struct AtlasFrame {
    std::uint32_t x = 0, y = 0;  // the frame's top-left pixel, inside its gutter
    std::uint32_t phase = 0;
    std::int32_t center_x = 0, center_y = 0;
    std::uint16_t frame_index = 0, frame_count = 0;
    std::uint16_t frame_width = 0, frame_height = 0;
    friend bool operator==(const AtlasFrame&, const AtlasFrame&) = default;
};

struct SceneAtlasError {
    enum class Kind : std::uint8_t { FrameCount, InvalidFrame, Capacity, Reserve };
    Kind kind = Kind::FrameCount;
    std::string to_string() const;
};

struct SceneAtlas {
    base::ByteBuffer pixels;  // RGBA, width × height × 4; uncovered pixels (0, 0, 0, 0)
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::vector<AtlasFrame> frames;  // in input order

    [[nodiscard]] static std::expected<SceneAtlas, SceneAtlasError> from_frames(
        std::span<const sprite_preview::SpritePreview* const> frames);
    // The atlas from_frames makes of frames of these records, its pixels
    // sized but not written: for a caller that writes every pixel itself.
    // The frames' pixels are neither read nor checked.
    [[nodiscard]] static std::expected<SceneAtlas, SceneAtlasError> place_frames(
        std::span<const sprite_preview::SpritePreview* const> frames);
};

// Zeroes every pixel of a plane laid out as `atlas` (`pixel_bytes` a pixel,
// rows atlas.width pixels long) that no frame or its one-pixel border
// covers. The atlas is one that from_frames or place_frames made.
void clear_uncovered(const SceneAtlas& atlas, std::uint8_t* plane, std::size_t pixel_bytes);

}  // namespace kx::client::match_scene

template <>
inline constexpr bool kx::base::enable_display<kx::client::match_scene::SceneAtlasError> = true;
