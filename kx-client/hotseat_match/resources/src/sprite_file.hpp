// The one check every kept match sprite passes: under its profile the file is
// exactly one SPR envelope, at most 4 MiB, with a readable frame layout.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>

#include "kx/client/hotseat_match/resources/sprite_profiles.hpp"
#include "kx/formats/sprite_layout.hpp"

namespace kx::client::hotseat_match::resources {

struct PreparedMatchResources;
struct PreparedSprite;

// The layout, or the envelope's or layout's display text.
[[nodiscard]] std::expected<formats::SpriteLayout, std::string> check_sprite_file(std::span<const std::uint8_t> bytes,
                                                                                  formats::SpriteProfile profile);

}  // namespace kx::client::hotseat_match::resources
