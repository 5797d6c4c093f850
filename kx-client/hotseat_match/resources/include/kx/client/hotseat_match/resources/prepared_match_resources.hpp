// What a match reads from the original data and keeps for its whole run: the
// prepared sprites with their companions, the cached bubble profiles, the
// parsed-archive cache, the terrain's resolved archive paths and the
// collision footprints. The engine, the player controls and the presentation
// ask it for poses; after preparation nothing changes it.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kx/assets/path.hpp"
#include "kx/client/hotseat_match/resources/archive_cache.hpp"
#include "kx/client/hotseat_match/resources/footprint_sets.hpp"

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

struct PreparedMatchResources {
    static constexpr std::uint8_t kProfileUnset = 255;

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
    // Whether every idle fidget pose is among the sprites.
    bool fidgets_prepared() const;

    const PreparedSprite* find_sprite(std::uint32_t id) const;
    const PreparedSprite* find_companion(std::uint32_t id) const;
};

}  // namespace kx::client::hotseat_match::resources
