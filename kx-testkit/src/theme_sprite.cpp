/*
 * Gives both kinds of theme sprite the same uncompressed layout by passing frames and palette size
 * on to unpacked_sprite.
 */
#include "kx/testkit/theme_sprite.hpp"

namespace kx::testkit {

SpriteSpec plain_theme_sprite(std::span<const SpriteFramePixels> frames, std::uint16_t palette_count) {
    return unpacked_sprite(frames, palette_count);
}

SpriteSpec ordinary_theme_sprite(std::span<const SpriteFramePixels> frames, std::uint16_t palette_count) {
    return unpacked_sprite(frames, palette_count);
}

}  // namespace kx::testkit
