// What a match reads from the original data and keeps for its whole run: the
// terrain with its collision mask, the prepared sprites with their
// companions and the movement pose table, the collision footprints, the
// scene, HUD art, theme scene, team fonts and captions, the terrain tools'
// footprints and girder images with the terrain palette they are drawn in,
// and the parsed-archive cache the later reads share. The engine, the player
// controls and the presentation ask it for poses; after preparation nothing
// changes it. The shared parts (scene, HUD art, theme scene) are never
// changed, so a copy shares them; everything else is copied deeply.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "kx/assets/path.hpp"
#include "kx/client/hotseat_match/resources/archive_cache.hpp"
#include "kx/client/hotseat_match/resources/cluster_terrain.hpp"
#include "kx/client/hotseat_match/resources/footprint_sets.hpp"
#include "kx/client/hotseat_match/resources/landscape_planes.hpp"
#include "kx/client/hotseat_match/resources/match_ui_art.hpp"
#include "kx/client/hotseat_match/resources/root_captions.hpp"
#include "kx/client/hotseat_match/resources/theme_layers.hpp"
#include "kx/client/match_scene/scene_key.hpp"
#include "kx/client/match_scene/world_scene.hpp"
#include "kx/client/terrain_source/terrain_source.hpp"
#include "kx/formats/palette_registry.hpp"
#include "kx/sim/spawn.hpp"

namespace kx::client::hotseat_match::resources {

inline constexpr std::uint64_t kMatchSpritesMaxBytes = 16'777'216;  // all sprites of a match, inclusive

// One sprite file's bytes (an owned copy) under its pose id.
struct PreparedSprite {
    std::uint32_t id = 0;
    std::vector<std::uint8_t> bytes;
    friend bool operator==(const PreparedSprite&, const PreparedSprite&) = default;
};

// What the engine needs of a prepared sprite's frame layout.
struct PreparedPose {
    std::uint32_t tag = 0;  // the caller's, returned unchanged
    std::uint32_t id = 0;
    std::uint32_t layout_word = 0;
    std::uint32_t loop = 0;   // bit 0 of the layout's flags
    std::uint32_t steps = 0;  // frames, or 2 × frames − 1 for a back-and-forth layout
    friend bool operator==(const PreparedPose&, const PreparedPose&) = default;
};

using TerrainArchivePaths = std::pair<assets::AssetPath, assets::AssetPath>;  // "Level.dir", "Water.dir"

// The theme's scene records, or the text of why the match has none.
using ThemeScene = std::variant<std::shared_ptr<const ThemeSceneRecords>, std::string>;

// The seven footprints the blowtorch and the drill cut with, and their rings.
struct TerrainToolFootprints {
    std::array<AnchoredFootprint, 7> footprints;
    std::array<AnchoredFootprint, 7> rings;
    friend bool operator==(const TerrainToolFootprints&, const TerrainToolFootprints&) = default;
};

// One girder image in terrain colour indices; 0 is transparent.
struct GirderImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> pixels;  // row by row
    friend bool operator==(const GirderImage&, const GirderImage&) = default;
};
inline constexpr std::size_t kGirderImages = 18;  // nine angles, short then long
using GirderImages = std::array<GirderImage, kGirderImages>;

using ColorTable = std::array<std::uint8_t, 768>;  // red, green, blue per colour index

struct PreparedMatchResources {
    static constexpr std::uint8_t kProfileUnset = 255;

    terrain_source::OwnedTerrain terrain;
    std::string terrain_name;  // the terrain path as requested
    AnchoredFootprint body_footprint;
    AnchoredFootprint projectile_footprint;
    sim::PoseTable movement;  // the movement metadata of the kelbo poses

    std::shared_ptr<const match_scene::WorldScene> scene;
    match_scene::SceneKey scene_key;
    std::shared_ptr<const MatchUiArt> hud_art;
    std::shared_ptr<const ThemeScene> theme_scene;
    std::array<TeamFontSlot, 7> team_fonts;
    std::optional<OriginalCaptions> captions;  // none when the data folder has no program file

    // The "Level.dir" path, or its resolution error; none when the landscape
    // names no level directory.
    std::optional<std::expected<assets::AssetPath, std::string>> level_archive_path;
    // Both theme archive paths or their resolution error, as the load found
    // them; `terrain_archive_paths` below holds them once marked resolved.
    std::expected<TerrainArchivePaths, std::string> theme_archive_paths = std::unexpected(std::string());

    // The cluster landscape, and one landscape prepared ahead of its read.
    std::optional<ClusterTerrain> cluster_terrain;
    std::optional<std::expected<ClusterTerrain, std::string>> prefetched_cluster;

    std::optional<std::string> short_label;
    std::optional<AnchoredFootprint> strike_footprint;
    std::optional<std::array<AnchoredFootprint, 2>> world_object_footprints;
    std::optional<TerrainToolFootprints> terrain_tools;
    std::optional<GirderImages> girders;
    // The terrain's colour plane as stored, the registry of its palette slots
    // and the colour of every index; girders add their colours to both.
    std::optional<std::vector<std::uint8_t>> indexed_plane;
    std::optional<formats::PaletteRegistry> terrain_palette;
    ColorTable color_table{};
    // The material mask, soil tile and rim colour the match's craters and
    // cuts draw with; none without the cluster terrain.
    std::optional<LandscapePlanes> landscape_planes;

    std::vector<PreparedSprite> sprites;     // requested, in reading order
    std::vector<PreparedSprite> companions;  // their "u" and "d" variants
    std::array<std::uint8_t, 4> bubble_profiles{kProfileUnset, kProfileUnset, kProfileUnset, kProfileUnset};
    PreparationArchiveCache archive_cache;
    // Once resolved: the terrain source's two archive paths or the text
    // resolving them failed with.
    std::optional<std::expected<TerrainArchivePaths, std::string>> terrain_archive_paths;
    FootprintSets footprints;

    // The layout of the prepared sprite `id`; companions are not searched.
    // The layout is read again from the kept bytes on every call.
    [[nodiscard]] std::expected<PreparedPose, std::string> pose(std::uint32_t id, std::uint32_t tag) const;
    // The same for one of the prepared sprites, without searching for it.
    [[nodiscard]] std::expected<PreparedPose, std::string> pose_of(const PreparedSprite& sprite,
                                                                   std::uint32_t tag) const;
    // Whether every idle fidget pose is among the sprites.
    bool fidgets_prepared() const;

    const PreparedSprite* find_sprite(std::uint32_t id) const;
    const PreparedSprite* find_companion(std::uint32_t id) const;
};

}  // namespace kx::client::hotseat_match::resources
