// What a match's world objects need from the original data: the crate,
// oil-drum and mine sprites with their theme copies and two footprints, the
// animals' and special weapons' sprites, the petrol fire, and the cluster
// landscape, which is read at most once per preparation.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "kx/assets/asset_source.hpp"
#include "kx/client/hotseat_match/resources/prepared_match_resources.hpp"

namespace kx::client::hotseat_match::resources {

inline constexpr std::uint64_t kWorldObjectArchiveMaxBytes = 16'777'216;  // inclusive
inline constexpr std::uint64_t kClusterLandscapeMaxBytes = 16'777'216;    // inclusive
inline constexpr std::array<FootprintCut, 2> kWorldObjectCuts{{
    {0, 32, 24, 61, 12, 51},
    {485, 7, 505, 38, 495, 22},
}};

// Eight one-byte need flags, byte 0 in the low bits: bytes 0, 4 and 7 ask
// for the world objects (byte 7 the initial hazards, whose placed objects
// need their sprites too), byte 0 also for the animals, byte 6 for the
// petrol fire.
struct WorldObjectNeeds {
    std::uint64_t packed = 0;
    std::uint8_t byte(unsigned i) const { return static_cast<std::uint8_t>(packed >> (8 * i)); }
};

struct MatchResourcePaths {
    std::string_view sprite_archive;
    std::string_view terrain_path;
    std::optional<std::span<const std::uint8_t>> preloaded;  // the landscape's bytes when held
};

[[nodiscard]] std::expected<void, std::string> read_world_object_resources(PreparedMatchResources& resources,
                                                                           const assets::AssetSource& reads,
                                                                           const MatchResourcePaths& paths,
                                                                           WorldObjectNeeds needs);
// Fills the cluster landscape once: from the prefetched slot when it holds
// an outcome (which is taken), else from the landscape.
[[nodiscard]] std::expected<void, std::string> read_cluster_landscape(
    PreparedMatchResources& resources, const assets::AssetSource& reads, std::string_view terrain_path,
    std::optional<std::span<const std::uint8_t>> preloaded);
[[nodiscard]] std::expected<void, std::string> read_special_weapon_sprites(PreparedMatchResources& resources,
                                                                           const assets::AssetSource& reads,
                                                                           const MatchResourcePaths& paths);

}  // namespace kx::client::hotseat_match::resources
