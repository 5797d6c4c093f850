// The landscape re-coloured into one shared palette together with two samples
// of its theme, the soil tile and one grass colour, for the matches and the
// frontend's cluster landscape that draw them with one palette.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <vector>

#include "kx/assets/asset_source.hpp"
#include "kx/base/sha256.hpp"
#include "kx/client/hotseat_match/resources/archive_cache.hpp"
#include "kx/client/terrain_source/terrain_source.hpp"
#include "kx/formats/palette_registry.hpp"

namespace kx::client::hotseat_match::resources {

inline constexpr std::uint64_t kClusterThemeMaxBytes = 16'777'216;
inline constexpr std::size_t kClusterSoilBytes = 65'536;

struct ClusterTerrain {
    // A one-bit copy of the collision rows, with the terrain's geometry.
    std::vector<std::uint8_t> mask;
    std::uint64_t row_stride = 0;
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::vector<std::uint8_t> colors;  // the colour plane in registry slots, rows as stored; 0 stays 0
    std::shared_ptr<const std::vector<std::uint8_t>> soil;  // 256 × 256 in registry slots
    std::uint8_t grass_slot = 0;
    std::array<std::uint8_t, 768> palette{};  // red, green, blue per slot; unassigned slots zero
    base::Sha256Digest theme_digest{};        // of the whole level archive
    formats::PaletteRegistry registry;
};

// The landscape's side of a cluster terrain: a fresh registry holding the
// colour plane's palette, and the plane in its slots. It depends on the
// landscape alone, so a caller reading many themes for one landscape may
// make it once and hand it to each read.
struct ClusterColours {
    formats::PaletteRegistry registry;
    std::vector<std::uint8_t> colors;
};

[[nodiscard]] std::expected<ClusterColours, std::string> cluster_colours(const terrain_source::TerrainSource& source);

// `colours`, when given, is what cluster_colours(source) returned; the result
// is the same as without it.
[[nodiscard]] std::expected<ClusterTerrain, std::string> read_cluster_terrain(
    const assets::AssetSource& reads, const terrain_source::TerrainSource& source, PreparationArchiveCache& cache,
    const ClusterColours* colours = nullptr);

}  // namespace kx::client::hotseat_match::resources
