// Cutting one frame of a packed sprite out of its decoded group.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>

#include "kx/base/display.hpp"
#include "kx/formats/sprite_decode.hpp"
#include "kx/formats/sprite_select.hpp"

namespace kx::formats {

struct SpriteFrameError {
    enum class Kind : std::uint8_t {
        Selection,              // selection
        Decode,                 // decode
        NegativeGroupSelector,  // selector
        GroupOutOfRange,        // group, groups
        NonPositiveDimensions,  // width, height
        SizeOverflow,
        FrameOutsideGroup,  // offset, bytes, group_bytes
    };

    Kind kind = Kind::SizeOverflow;
    SelectionError selection{};
    SpriteDecodeError decode{};
    std::int32_t selector = 0;
    std::size_t group = 0;
    std::size_t groups = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::size_t offset = 0;
    std::size_t bytes = 0;
    std::size_t group_bytes = 0;

    friend bool operator==(const SpriteFrameError&, const SpriteFrameError&) = default;

    std::string to_string() const;
};
std::string debug_form(const SpriteFrameError& error);

struct DecodedFrame {
    Bytes pixels;  // width × height, rows `stride` apart; borrowed from the decoder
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
    std::size_t group = 0;
    std::size_t offset = 0;
    std::size_t stride = 0;
};

namespace sprite_frame {

[[nodiscard]] std::expected<DecodedFrame, SpriteFrameError> decode_frame(SpriteDecoder& decoder, std::int32_t phase);
// decode_frame for a frame select_frame already chose from the decoder's layout.
[[nodiscard]] std::expected<DecodedFrame, SpriteFrameError> decode_selected(SpriteDecoder& decoder,
                                                                            const FrameSelection& selection);

}  // namespace sprite_frame
}  // namespace kx::formats

template <>
inline constexpr bool kx::base::enable_display<kx::formats::SpriteFrameError> = true;
