// Sprite reads from the sprite archive and from the terrain's water archive.
#include "kx/client/hotseat_match/resources/match_resource_reads.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "kx/client/terrain_source/terrain_source.hpp"

#include "water_archive.hpp"

namespace kx::client::hotseat_match::resources {
namespace {

// An empty request table counts as prepared, so the callers then succeed without opening an
// archive.
bool all_prepared(const PreparedMatchResources& resources, RequestTable requests) {
    return std::ranges::all_of(requests,
                               [&](const SpriteRequest& r) { return resources.find_sprite(r.id) != nullptr; });
}

// The water archive's path: the cached resolution when there is one, else
// resolved from the landscape (not stored).
[[nodiscard]] std::expected<assets::AssetPath, std::string> water_archive_path(
    const PreparedMatchResources& resources, const assets::AssetSource& reads, std::string_view terrain_path,
    std::optional<std::span<const std::uint8_t>> preloaded, std::string_view label) {
    // A cached resolution may hold an error, which is returned as it stands; the landscape is not
    // read again to retry it.
    if (resources.terrain_archive_paths) {
        if (!*resources.terrain_archive_paths) return std::unexpected(resources.terrain_archive_paths->error());
        return (*resources.terrain_archive_paths)->second;
    }
    // Declared outside the branch because bytes views its buffer, which has to stay alive until
    // the landscape has been parsed.
    std::expected<assets::AssetBytes, assets::AssetError> read;
    std::span<const std::uint8_t> bytes;
    // Preloaded landscape bytes take the place of the read, and terrain_path is then not used at
    // all.
    if (preloaded) {
        bytes = *preloaded;
    } else {
        read = reads.read(terrain_path);
        if (!read) return std::unexpected(to_string(read.error()));
        if (read->bytes.size() > kTerrainReadMaxBytes)
            return std::unexpected(fmt::format("{} landscape exceeds the supported byte limit.", label));
        bytes = read->bytes;
    }
    const auto source = terrain_source::TerrainSource::parse(bytes);
    if (!source) return std::unexpected(source.error().to_string());
    auto paths = source->archive_paths();
    if (!paths) return std::unexpected(paths.error().to_string());
    // The second path of the pair is the water archive, the same member the cached branch returns.
    return std::move(paths->second);
}

}  // namespace

// Loads the requested sprites through the archive cache. When every id is already present it
// returns at once, which skips the archive read and also the companion pass inside
// read_match_sprites.
[[nodiscard]] std::expected<void, std::string> read_match_resource(PreparedMatchResources& resources,
                                                                   const assets::AssetSource& reads,
                                                                   std::string_view sprite_archive,
                                                                   RequestTable requests) {
    if (all_prepared(resources, requests)) return {};
    // The local result is kept until the function returns, because read_match_sprites works on a
    // view taken from it.
    const auto archive = read_sprite_archive(resources.archive_cache, reads, sprite_archive);
    if (!archive) return std::unexpected(archive.error());
    return read_match_sprites(resources, (*archive)->view(), requests);
}

// Resolves the path, reads the file and has the cache produce the directory from those bytes. The
// path is returned beside the directory so that a caller can name the archive in its own messages.
[[nodiscard]] std::expected<WaterArchive, std::string> read_water_archive(
    PreparedMatchResources& resources, const assets::AssetSource& reads, std::string_view terrain_path,
    std::optional<std::span<const std::uint8_t>> preloaded, std::string_view label) {
    auto water = water_archive_path(resources, reads, terrain_path, preloaded, label);
    if (!water) return std::unexpected(water.error());
    const auto read = reads.read(water->text());
    if (!read) return std::unexpected(to_string(read.error()));
    if (read->bytes.size() > kWaterArchiveReadMaxBytes)
        return std::unexpected(fmt::format("{} water archive exceeds the supported byte limit.", label));
    // The bytes are read and held to the limit before the cache sees them, so every call reads the
    // file, even for a path it has read before.
    auto archive = resources.archive_cache.read_asset_bytes(water->text(), read->bytes);
    if (!archive) return std::unexpected(fmt::format("{} water archive {}: {}", label, water->text(), archive.error()));
    // The path is moved only here, after its last use in the error text above.
    return WaterArchive{std::move(*water), std::move(*archive)};
}

// Same early return as read_match_resource, but the sprites come from the landscape's water
// archive.
[[nodiscard]] std::expected<void, std::string> read_terrain_resources(
    PreparedMatchResources& resources, const assets::AssetSource& reads, std::string_view terrain_path,
    std::optional<std::span<const std::uint8_t>> preloaded, RequestTable requests, std::string_view label) {
    if (all_prepared(resources, requests)) return {};
    const auto water = read_water_archive(resources, reads, terrain_path, preloaded, label);
    // This error passes through unchanged, while sprite errors below gain the label and archive
    // path, which read_match_sprites does not know.
    if (!water) return std::unexpected(water.error());
    if (auto r = read_match_sprites(resources, water->directory->view(), requests); !r)
        return std::unexpected(fmt::format("{} water archive {}: {}", label, water->path.text(), r.error()));
    return {};
}

}  // namespace kx::client::hotseat_match::resources
