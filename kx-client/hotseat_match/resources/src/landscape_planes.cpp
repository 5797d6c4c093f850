// The landscape's material mask, soil tile and rim colour, brought into the
// colour indices of the terrain plane the match draws.
#include "kx/client/hotseat_match/resources/landscape_planes.hpp"

#include <algorithm>
#include <array>
#include <limits>

#include "kx/client/hotseat_match/resources/prepared_match_resources.hpp"
#include "kx/formats/image.hpp"
#include "kx/sim/mono_mask.hpp"

namespace kx::client::hotseat_match::resources {
namespace {

// The registered slot whose colour lies nearest `c` (squared distance, the
// lowest slot on a tie); 0 when none is registered.
std::uint8_t nearest_slot(const formats::PaletteRegistry& registry, formats::PaletteColor c) {
    std::uint8_t best = 0;
    std::uint32_t best_distance = std::numeric_limits<std::uint32_t>::max();
    for (unsigned s = 1; s < 256; ++s) {
        const auto& slot = registry.slots()[s];
        if (!slot.used) continue;
        const auto d = [](std::uint16_t a, std::uint16_t b) {
            const std::int32_t v = std::int32_t{a} - std::int32_t{b};
            return static_cast<std::uint32_t>(v * v);
        };
        const std::uint32_t distance =
            d(slot.color.red, c.red) + d(slot.color.green, c.green) + d(slot.color.blue, c.blue);
        if (distance < best_distance) {
            best_distance = distance;
            best = static_cast<std::uint8_t>(s);
        }
    }
    return best;
}

// Translates cluster palette slots into terrain colour indices, registering
// each colour once, in the order the slots are first asked for.
class SlotTranslation {
public:
    SlotTranslation(const ClusterTerrain& cluster, formats::PaletteRegistry& registry, ColorTable& colors)
        : cluster_(cluster), registry_(registry), colors_(colors) {}

    std::uint8_t operator()(std::uint8_t cluster_slot) {
        if (cluster_slot == 0) return 0;
        if (auto& known = known_[cluster_slot]) return *known;
        const std::size_t at = 3u * cluster_slot;
        const formats::PaletteColor c{cluster_.palette[at], cluster_.palette[at + 1], cluster_.palette[at + 2]};
        std::uint8_t slot = 0;
        if (const auto registered = registry_.register_color(c)) {
            slot = *registered;
            colors_[3u * slot] = cluster_.palette[at];
            colors_[3u * slot + 1] = cluster_.palette[at + 1];
            colors_[3u * slot + 2] = cluster_.palette[at + 2];
        } else {
            slot = nearest_slot(registry_, c);
        }
        known_[cluster_slot] = slot;
        return slot;
    }

private:
    const ClusterTerrain& cluster_;
    formats::PaletteRegistry& registry_;
    ColorTable& colors_;
    std::array<std::optional<std::uint8_t>, 256> known_{};
};

// The material image's rows in the collision mask's layout; all clear when
// the image is not a one-bit image of the terrain's size.
std::vector<std::uint8_t> material_rows(const terrain_source::OwnedTerrain& terrain,
                                        const formats::ImageRecord& material) {
    std::vector<std::uint8_t> rows(static_cast<std::size_t>(terrain.byte_length), 0);
    if (material.eight_bit || material.width != terrain.width || material.height != terrain.height) return rows;
    if (!sim::MonoMaskMut::import_packed_rows(terrain.mask().layout, rows, material.pixels)) std::ranges::fill(rows, 0);
    return rows;
}

}  // namespace

std::optional<LandscapePlanes> prepare_landscape_planes(PreparedMatchResources& r,
                                                        const formats::ImageRecord& material) {
    if (!r.indexed_plane || !r.terrain_palette || !r.cluster_terrain || !r.cluster_terrain->soil ||
        r.cluster_terrain->soil->size() != kSoilTileSide * kSoilTileSide)
        return std::nullopt;
    const ClusterTerrain& cluster = *r.cluster_terrain;
    SlotTranslation translate(cluster, *r.terrain_palette, r.color_table);
    LandscapePlanes planes;
    std::vector<std::uint8_t> soil(kSoilTileSide * kSoilTileSide);
    for (std::size_t i = 0; i < soil.size(); ++i) soil[i] = translate((*cluster.soil)[i]);
    planes.soil = std::make_shared<const std::vector<std::uint8_t>>(std::move(soil));
    planes.rim = translate(cluster.grass_slot);
    planes.material = material_rows(r.terrain, material);
    return planes;
}

}  // namespace kx::client::hotseat_match::resources
