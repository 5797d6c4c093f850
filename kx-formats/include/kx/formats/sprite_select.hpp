// Choosing the frame of an SPR animation that shows at a phase, a 16-bit
// fraction of the animation's cycle, under the sprite header's flags.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>

#include "kx/formats/sprite_layout.hpp"

namespace kx::formats {

struct SelectionError {
    enum class Kind : std::uint8_t { NoFrames, NegativeFrameIndex, FrameIndexOutOfRange };

    Kind kind = Kind::NoFrames;
    std::int32_t negative_index = 0;  // NegativeFrameIndex
    std::uint32_t index = 0;          // FrameIndexOutOfRange
    std::uint32_t frame_count = 0;    // FrameIndexOutOfRange

    friend bool operator==(const SelectionError&, const SelectionError&) = default;
};
std::string debug_form(const SelectionError& error);

struct FrameSelection {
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

    friend bool operator==(const FrameSelection&, const FrameSelection&) = default;
};

namespace sprite_select {

[[nodiscard]] std::expected<std::uint16_t, SelectionError> select_index(std::uint16_t flags, std::uint16_t frame_count,
                                                                        std::int32_t phase);
[[nodiscard]] std::expected<FrameSelection, SelectionError> select_frame(const SpriteLayout& layout,
                                                                         std::int32_t phase);

}  // namespace sprite_select
}  // namespace kx::formats
