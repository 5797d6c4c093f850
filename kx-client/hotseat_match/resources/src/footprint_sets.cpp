// Loading the flame and melee footprint sets from the sprite archive.
#include "kx/client/hotseat_match/resources/footprint_sets.hpp"

#include <algorithm>

namespace kx::client::hotseat_match::resources {
namespace {

// Cuts footprints and their rings out of the Masks.IMG member of the sprite archive and stores
// them as fixed-size sets, four for flames and three for melee. Both loaders take the member
// through read_masks_member and split one cut result into the matching footprint and ring arrays.
template <std::size_t N>
std::array<AnchoredFootprint, N> to_array(std::vector<AnchoredFootprint>& list) {
    std::array<AnchoredFootprint, N> out;
    std::move(list.begin(), list.begin() + N, out.begin());
    return out;
}

}  // namespace

[[nodiscard]] std::expected<std::vector<std::uint8_t>, std::string> read_masks_member(PreparationArchiveCache& cache,
                                                                                      const assets::AssetSource& reads,
                                                                                      std::string_view sprite_archive) {
    const auto archive = read_sprite_archive(cache, reads, sprite_archive);
    if (!archive) return std::unexpected(archive.error());
    const auto member = (*archive)->get(kMasksImgMember);
    if (!member) return std::unexpected(std::string("The sprite archive is missing Masks.IMG."));
    // The copy lets the caller use the bytes after this function has let go of its archive.
    return std::vector<std::uint8_t>(member->payload.begin(), member->payload.end());
}

[[nodiscard]] std::expected<void, std::string> load_sprite_archive_masks(FootprintSets& sets,
                                                                         PreparationArchiveCache& cache,
                                                                         const assets::AssetSource& reads,
                                                                         std::string_view sprite_archive) {
    // Flames are loaded once. Both arrays must be present, since later calls rely on this test to
    // skip the read.
    if (sets.flame && sets.flame_rings) return {};
    const auto masks = read_masks_member(cache, reads, sprite_archive);
    if (!masks) return std::unexpected(masks.error());
    auto set = cut_footprint_set(*masks, kFlameCuts);
    if (!set) return std::unexpected(set.error());
    sets.flame = to_array<4>(set->footprints);
    sets.flame_rings = to_array<4>(set->rings);
    return {};
}

[[nodiscard]] std::expected<void, std::string> read_match_masks(FootprintSets& sets, PreparationArchiveCache& cache,
                                                                const assets::AssetSource& reads,
                                                                std::string_view sprite_archive) {
    // There is no early return here: each call reads the archive again, and the cache can save
    // only the parse.
    const auto masks = read_masks_member(cache, reads, sprite_archive);
    if (!masks) return std::unexpected(masks.error());
    auto set = cut_footprint_set(*masks, kMeleeCuts);
    if (!set) return std::unexpected(set.error());
    // The sets are assigned after the cut has succeeded, so a failure keeps the earlier ones. The
    // cut must yield at least three items of each kind, because to_array moves exactly that many.
    sets.melee = to_array<3>(set->footprints);
    sets.melee_rings = to_array<3>(set->rings);
    return {};
}

}  // namespace kx::client::hotseat_match::resources
