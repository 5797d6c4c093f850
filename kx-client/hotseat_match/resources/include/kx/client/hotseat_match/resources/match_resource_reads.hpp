// The two ways a preparation step adds sprites: from the sprite archive, or
// from the water archive of the match terrain. Both do nothing when every
// requested pose is already prepared, and read each archive through the
// preparation's reads and the parsed-archive cache.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "kx/assets/asset_source.hpp"
#include "kx/client/hotseat_match/resources/match_sprites.hpp"

namespace kx::client::hotseat_match::resources {

inline constexpr std::uint64_t kTerrainReadMaxBytes = 16'777'216;  // inclusive
inline constexpr std::uint64_t kWaterArchiveReadMaxBytes = 16'777'216;

[[nodiscard]] std::expected<void, std::string> read_match_resource(PreparedMatchResources& resources,
                                                                   const assets::AssetSource& reads,
                                                                   std::string_view sprite_archive,
                                                                   RequestTable requests);

// `preloaded` is the landscape's bytes when the caller already holds them;
// `label` names the request in the texts ("Common scene", "Projectile", ...).
[[nodiscard]] std::expected<void, std::string> read_terrain_resources(
    PreparedMatchResources& resources, const assets::AssetSource& reads, std::string_view terrain_path,
    std::optional<std::span<const std::uint8_t>> preloaded, RequestTable requests, std::string_view label);

}  // namespace kx::client::hotseat_match::resources
