// The one pass that reads everything a match cannot start without from the
// original data: the landscape and its collision mask, the sprite archive's
// kelbo sprites with their movement pose table, the body and projectile
// footprints, the still scene and its key, the captions, and the artwork
// that degrades per slot (theme scene, HUD art, team fonts). It returns the
// whole record or one text; nothing half-built survives a failure.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>

#include "kx/assets/asset_source.hpp"
#include "kx/client/hotseat_match/resources/prepared_match_resources.hpp"
#include "kx/client/hotseat_match/resources/theme_layers.hpp"
#include "kx/client/terrain_source/terrain_source.hpp"

namespace kx::client::hotseat_match::resources {

inline constexpr std::uint64_t kMatchResourceMaxBytes = 16'777'216;  // the terrain, the archive; inclusive
inline constexpr std::uint16_t kMatchTerrainWidth = 1920;
inline constexpr std::uint16_t kMatchTerrainHeight = 696;

struct MatchResourceRequest {
    std::string terrain_path;    // the match's LND landscape
    std::string sprite_archive;  // the original data's sprite archive
};

// One row of the match sprite tables.
struct MatchSpriteRow {
    std::uint32_t id;
    std::string_view file;
};

// The tables the load visits, in order; the first three are required, the
// last two are read only where the archive holds the row's file.
struct MatchSpriteTable {
    std::span<const MatchSpriteRow> rows;
    bool required;
};
std::span<const MatchSpriteTable> match_sprite_tables();

// Until the world presentation builds the theme's palettes, the scene
// records carry bare palette records.
const ThemeScenePresentation& bare_theme_presentation();

// The load's steps that read the landscape, each taken by the load in this
// order with the others between them. The landscape parsed, with the theme
// archives it names resolved into `r` (marked resolved for the later reads
// when `with_cluster_terrain`).
[[nodiscard]] std::expected<terrain_source::TerrainSource, std::string> read_match_landscape(
    PreparedMatchResources& r, std::span<const std::uint8_t> terrain, bool with_cluster_terrain);
// The match's terrain taken from a parsed landscape; refused unless it is of
// the original size.
[[nodiscard]] std::expected<void, std::string> take_match_terrain(PreparedMatchResources& r,
                                                                  terrain_source::TerrainSource&& landscape);
// The still scene of a parsed landscape with the walk sprite, and the
// terrain's palette and planes; `terrain_bytes` is the landscape file's size.
[[nodiscard]] std::expected<void, std::string> prepare_match_scene(PreparedMatchResources& r,
                                                                   terrain_source::TerrainSource&& landscape,
                                                                   std::uint64_t terrain_bytes,
                                                                   std::span<const std::uint8_t> walk_sprite);

// `preloaded` replaces the read of the terrain path, which then only names
// the terrain. `with_cluster_terrain` reads the cluster landscape too and
// marks the theme archive paths resolved for the later reads.
[[nodiscard]] std::expected<PreparedMatchResources, std::string> load_match_resources(
    const assets::AssetSource& source, const MatchResourceRequest& request,
    std::optional<std::span<const std::uint8_t>> preloaded, bool with_cluster_terrain,
    const ThemeScenePresentation& presentation = bare_theme_presentation());

}  // namespace kx::client::hotseat_match::resources
