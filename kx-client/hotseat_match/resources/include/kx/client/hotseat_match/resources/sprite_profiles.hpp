// Which SPR header variant (profile 0 to 4) a match sprite is read under: the
// theme sprites' detection and the profile of a prepared pose.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>

#include "kx/formats/sprite.hpp"

namespace kx::client::hotseat_match::resources {

struct PreparedMatchResources;
struct PreparedSprite;

// Tries profile 4, then 0, then 2 by their envelopes, else 3; the first
// profile whose envelope fits decides, and its check failing is the answer.
[[nodiscard]] std::expected<formats::SpriteProfile, std::string> decode_theme_sprite(
    std::span<const std::uint8_t> bytes);

// The profile of pose `id`: a bubble's cached profile, else by its class and
// bytes as found in the sprites, then the companions. Never fails.
formats::SpriteProfile pose_sprite_kind(const PreparedMatchResources& resources, std::uint32_t id);

// `pose_sprite_kind` for a sprite already looked up (none when neither list
// holds it), so that a pose asked inside a tick, or every sprite of a list,
// searches the lists once.
formats::SpriteProfile found_sprite_kind(const PreparedMatchResources& resources, std::uint32_t id,
                                         const PreparedSprite* sprite);

}  // namespace kx::client::hotseat_match::resources
