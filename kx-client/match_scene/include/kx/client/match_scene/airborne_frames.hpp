// The three frames that show a preview kelbo in the air and landing, frame 0
// of "data\spr\wflydn.spr", "data\spr\wland1.spr" and "data\spr\wland2.spr";
// in the scene atlas they follow the walk frames.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <span>
#include <string>

#include "kx/base/display.hpp"
#include "kx/client/preview/sprite_preview.hpp"

namespace kx::client::airborne_preview {

inline constexpr std::uint64_t kAirborneBytesLimit = 16'777'216;
// The sprite kind of each slot: in the air, landing, landing hard.
inline constexpr std::array<std::uint32_t, 3> kAirborneKinds = {0x2E, 0x1F, 0x22};

struct AirborneFramesError {
    enum class Kind : std::uint8_t { Budget, Overflow, Sprite };
    Kind kind = Kind::Overflow;
    std::uint64_t bytes = 0;   // Budget
    std::uint32_t sprite = 0;  // Sprite: the slot's sprite kind
    std::string inner;         // Sprite: the sprite preview error
    std::string to_string() const;
};

struct AirborneFrames {
    std::array<sprite_preview::SpritePreview, 3> frames;

    // The whole bytes of the three SPR files, in slot order.
    [[nodiscard]] static std::expected<AirborneFrames, AirborneFramesError> prepare(std::span<const std::uint8_t> fly,
                                                                                    std::span<const std::uint8_t> land,
                                                                                    std::span<const std::uint8_t> hard);
};

}  // namespace kx::client::airborne_preview

template <>
inline constexpr bool kx::base::enable_display<kx::client::airborne_preview::AirborneFramesError> = true;
