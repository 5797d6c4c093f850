// Theme sprites: unpacked SPR records under the 0x8008 marker. The plain
// reader wants frames back to back right after the frame table; the ordinary
// reader addresses each frame by its location in the blob.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "kx/testkit/sprite.hpp"

namespace kx::testkit {

// Frames back to back in table order, locations set to their blob offsets.
SpriteSpec plain_theme_sprite(std::span<const SpriteFramePixels> frames, std::uint16_t palette_count = 32);
// An ordinary theme sprite under ThemeUnpacked80 (80) or ThemeUnpacked32 (32).
SpriteSpec ordinary_theme_sprite(std::span<const SpriteFramePixels> frames, std::uint16_t palette_count = 32);

}  // namespace kx::testkit
