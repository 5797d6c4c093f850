// Re-colouring the landscape, the soil tile and the grass sample into one
// palette registry whose slots are handed out from the top down.
#include "kx/client/hotseat_match/resources/cluster_terrain.hpp"

#include <algorithm>
#include <optional>

#include <fmt/format.h>

#include "kx/assets/asset_error.hpp"
#include "kx/base/expected.hpp"
#include "kx/formats/image.hpp"
#include "kx/formats/palette.hpp"

namespace kx::client::hotseat_match::resources {
namespace {

// Brings three images into one palette registry, so that landscape pixels, soil pixels and the
// grass sample all speak of the same slots. cluster_colours registers the landscape's colours, and
// read_cluster_terrain adds the soil's and then the grass's from the theme archive. The order
// matters because each image claims slots in the registry the previous one left. Both go through
// remap or register_palette, and the finished registry is flattened into a 768-byte colour table.
constexpr std::string_view kUnavailableSlot = "Cluster image refers to an unavailable palette slot.";

// The slots of an image's palette colours, in palette order.
[[nodiscard]] std::expected<std::vector<std::uint8_t>, std::string> register_palette(formats::PaletteRegistry& registry,
                                                                                     formats::Bytes palette) {
    std::vector<std::uint8_t> table;
    // Position in the table is the compact index less one. Leftover bytes that do not fill a
    // triple are ignored: a 7-byte palette yields two slots.
    for (std::size_t k = 0; k + 3 <= palette.size(); k += 3) {
        const auto slot = registry.register_color({palette[k], palette[k + 1], palette[k + 2]});
        if (!slot) return fail("Cluster terrain exceeds 255 source colours.");
        table.push_back(*slot);
    }
    return table;
}

// The image's pixels in registry slots.
[[nodiscard]] std::expected<std::vector<std::uint8_t>, std::string> remap(formats::PaletteRegistry& registry,
                                                                          const formats::ImageRecord& image) {
    std::vector<std::uint8_t> pixels(image.pixels.begin(), image.pixels.end());
    // An image with its own palette has compact indices that mean nothing to the registry, so its
    // colours are registered first and the pixels are then rewritten through the resulting table.
    if (image.palette) {
        const auto table = register_palette(registry, *image.palette);
        if (!table) return std::unexpected(table.error());
        const auto compact = formats::CompactIndexRemap::from_table(*table);
        if (!compact) return std::unexpected(compact.error().to_string());
        if (auto r = compact->remap_in_place(pixels); !r) return std::unexpected(r.error().to_string());
        return pixels;
    }
    // Without a palette the pixels are taken as registry slots already, so they pass through
    // unchanged, but each non-zero one must have been registered by an earlier image. 0 stands
    // outside the registry and is exempt.
    for (std::uint8_t p : pixels)
        if (p != 0 && !registry.slots()[p].used) return fail(kUnavailableSlot);
    return pixels;
}

}  // namespace

std::expected<ClusterColours, std::string> cluster_colours(const terrain_source::TerrainSource& source) {
    auto created = formats::PaletteRegistry::create(1, 255);
    if (!created) return std::unexpected(created.error().to_string());
    auto colors = remap(*created, source.record().images[0]);
    if (!colors) return std::unexpected(colors.error());
    return ClusterColours{std::move(*created), std::move(*colors)};
}

// The source is only read here, so a caller that wants to move it must do so after this call.
[[nodiscard]] std::expected<ClusterTerrain, std::string> read_cluster_terrain(
    const assets::AssetSource& reads, const terrain_source::TerrainSource& source, PreparationArchiveCache& cache,
    const ClusterColours* colours) {
    const auto& planes = source.record().images;
    const auto matches = [&](const formats::ImageRecord& plane) {
        return plane.width == source.width() && plane.height == source.height();
    };
    // Plane 0 must be eight-bit and plane 1 must not be, both at the terrain's size. Checking
    // first spares the theme read for a landscape that cannot be used.
    if (!planes[0].eight_bit || planes[1].eight_bit || !matches(planes[0]) || !matches(planes[1]))
        return fail("Cluster terrain requires matching indexed, collision and material planes.");

    const auto paths = source.archive_paths();
    if (!paths) return std::unexpected(paths.error().to_string());
    const auto read = reads.read(paths->first.text());
    if (!read) return std::unexpected(to_string(read.error()));
    if (read->bytes.size() > kClusterThemeMaxBytes)
        return fail("Cluster terrain theme exceeds the supported resource byte limit.");
    const auto archive = cache.read_asset_bytes(paths->first.text(), read->bytes);
    if (!archive) return std::unexpected(archive.error());

    const auto member = [&](std::string_view name) -> std::expected<formats::ImageRecord, std::string> {
        const auto entry = (*archive)->get(name);
        if (!entry) return std::unexpected(fmt::format("Cluster theme is missing {}.", name));
        auto image = formats::ImageRecord::parse(entry->payload);
        if (!image) return std::unexpected(image.error().to_string());
        return *image;
    };
    const auto soil = member("soil.img");
    if (!soil) return std::unexpected(soil.error());
    const auto grass = member("grass.img");
    if (!grass) return std::unexpected(grass.error());
    // A width above 128 guarantees that column 128 exists in a row. The height is left to
    // index_at, which reports a missing sample below.
    if (!soil->eight_bit || soil->width != 256 || soil->height != 256 || !grass->eight_bit || grass->width <= 128)
        return fail("Cluster terrain requires a 256 × 256 indexed soil tile and grass sample (128, 0).");

    // The landscape's colours come first in the registry; the theme's are
    // read only once its members have passed their checks.
    auto landscape = colours != nullptr ? std::expected<ClusterColours, std::string>(*colours) : cluster_colours(source);
    if (!landscape) return std::unexpected(landscape.error());
    formats::PaletteRegistry registry = std::move(landscape->registry);
    auto colors = std::move(landscape->colors);
    auto soil_slots = remap(registry, *soil);
    if (!soil_slots) return std::unexpected(soil_slots.error());
    if (soil_slots->size() != kClusterSoilBytes) return fail("Cluster soil dimensions changed.");

    // Stays empty when the grass has no palette, which tells the sample step below to read the
    // pixel as a registry slot.
    std::optional<std::vector<std::uint8_t>> grass_table;
    std::uint8_t grass_slot = 0;
    if (grass->palette) {
        auto table = register_palette(registry, *grass->palette);
        if (!table) return std::unexpected(table.error());
        grass_table = std::move(*table);
    }
    const auto sample = grass->index_at(128, 0);
    if (!sample) return fail("Cluster grass sample is unavailable.");
    // A sample of 0 leaves grass_slot at 0, and the cluster terrain then has no registered rim
    // colour.
    if (*sample != 0) {
        if (grass_table) {
            // Compact indices count from 1. With a table of 5 slots, sample 3 reads entry 2 and
            // sample 5 reads entry 4, while sample 6 is refused. The test for 0 above keeps the
            // subtraction from wrapping.
            if (*sample > grass_table->size()) return fail("Cluster image has an invalid compact palette index.");
            grass_slot = (*grass_table)[*sample - 1u];
        } else {
            if (!registry.slots()[*sample].used) return fail(kUnavailableSlot);
            grass_slot = *sample;
        }
    }

    // Three bytes for each slot number, so slot 255 fills bytes 765 to 767, the last in the array.
    // Slots that are not in the registry's order stay black.
    std::array<std::uint8_t, 768> palette{};
    for (std::uint8_t slot : registry.order()) {
        const auto& entry = registry.slots()[slot];
        if (!entry.used) return fail("Cluster palette slot is unavailable.");
        palette[3u * slot] = static_cast<std::uint8_t>(entry.color.red);
        palette[3u * slot + 1] = static_cast<std::uint8_t>(entry.color.green);
        palette[3u * slot + 2] = static_cast<std::uint8_t>(entry.color.blue);
    }
    // The registry is moved only after the palette has been built from it. The digest covers the
    // whole theme archive as read, not just the two members used.
    return ClusterTerrain{
        .mask = source.mask_bits(),
        .row_stride = source.row_stride(),
        .width = source.width(),
        .height = source.height(),
        .colors = std::move(colors),
        .soil = std::make_shared<const std::vector<std::uint8_t>>(std::move(*soil_slots)),
        .grass_slot = grass_slot,
        .palette = palette,
        .theme_digest = base::Sha256::digest(read->bytes),
        .registry = std::move(registry),
    };
}

}  // namespace kx::client::hotseat_match::resources
