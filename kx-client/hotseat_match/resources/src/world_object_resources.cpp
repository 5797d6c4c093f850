// World-object resources, the animal sprites and the cluster landscape.
#include "kx/client/hotseat_match/resources/world_object_resources.hpp"

#include "kx/base/expected.hpp"
#include "kx/client/hotseat_match/resources/match_resource_reads.hpp"
#include "kx/client/hotseat_match/resources/request_tables.hpp"
#include "kx/client/terrain_source/terrain_source.hpp"

namespace kx::client::hotseat_match::resources {
namespace {

constexpr SpriteRequest kCratesAndDrums[] = {
    {446, "data\\spr\\wcrate1.spr"},  {449, "data\\spr\\mcrate1.spr"},  {447, "data\\spr\\wcrate2.spr"},
    {450, "data\\spr\\mcrate2.spr"},  {448, "data\\spr\\wcrate0.spr"},  {451, "data\\spr\\mcrate0.spr"},
    {452, "data\\spr\\oildrum1.spr"}, {453, "data\\spr\\oildrum2.spr"}, {454, "data\\spr\\oildrum3.spr"},
    {455, "data\\spr\\oildrum4.spr"},
};
// Fewer entries than the sprites above: the four drum sprites have a single water counterpart, and
// of the six crate sprites two have one.
constexpr SpriteRequest kWorldObjectTheme[] = {{532, "wcrate1.spr"}, {533, "mcrate1.spr"}, {513, "oildrum.spr"}};
// Pose 229 is also the first id in the placed mine's action check, and the ids below match the
// water table used for slot 18.
constexpr SpriteRequest kMines[] = {
    {229, "data\\spr\\wminlnk.spr"}, {469, "data\\spr\\mineon.spr"}, {470, "data\\spr\\mineoff.spr"}};
constexpr SpriteRequest kMineTheme[] = {{543, "mineon.spr"}, {544, "mineoff.spr"}};
// Some ids, such as 629 and 509, also stand in the strike tables. Keep id and file name the same
// in both places, because the sprites share one PreparedMatchResources.
constexpr SpriteRequest kAnimals[] = {
    {235, "data\\spr\\wcowlnk.spr"},  {241, "data\\spr\\wshplnk.spr"},  {253, "data\\spr\\wwmnlnk.spr"},
    {259, "data\\spr\\wwmn2lk.spr"},  {247, "data\\spr\\wclnlnk.spr"},  {456, "data\\spr\\cowwalk.spr"},
    {458, "data\\spr\\sally.spr"},    {459, "data\\spr\\woman.spr"},    {460, "data\\spr\\sheepwlk.spr"},
    {461, "data\\spr\\clonewlk.spr"}, {466, "data\\spr\\spsheep1.spr"}, {467, "data\\spr\\spsheep2.spr"},
    {505, "data\\spr\\kamismk.spr"},  {629, "data\\spr\\hexhaust.spr"}, {509, "data\\spr\\sheepfal.spr"},
    {485, "data\\spr\\tamborin.spr"},
};
constexpr SpriteRequest kAnimalTheme[] = {{534, "cowwalk.spr"}, {535, "sally.spr"}, {536, "woman.spr"},
                                          {537, "sheep.spr"},   {538, "clone.spr"}, {557, "tamborin.spr"}};

// Reads the archive itself, under its own byte limit, and then parses it through the shared cache.
// It takes two cuts from the same Masks.IMG record.
[[nodiscard]] std::expected<void, std::string> read_world_object_footprints(PreparedMatchResources& r,
                                                                            const assets::AssetSource& reads,
                                                                            std::string_view sprite_archive) {
    const auto read = reads.read(sprite_archive);
    if (!read) return fail(to_string(read.error()));
    // Checked before the parse, so an oversized archive costs the read but no parsing and no cache
    // charge.
    if (read->bytes.size() > kWorldObjectArchiveMaxBytes)
        return fail("World-object resources exceed the supported byte limit.");
    const auto archive = r.archive_cache.read_asset_bytes(sprite_archive, read->bytes);
    if (!archive) return fail(archive.error());
    const auto masks = (*archive)->get(kMasksImgMember);
    if (!masks) return fail("The world-object archive is missing Masks.IMG.");
    auto first = read_masks_img(masks->payload, kWorldObjectCuts[0]);
    if (!first) return fail(std::move(first.error()));
    auto second = read_masks_img(masks->payload, kWorldObjectCuts[1]);
    if (!second) return fail(std::move(second.error()));
    // Assigned once both cuts have succeeded, so the optional holds either the full pair or
    // nothing; callers can rely on both elements when it is set.
    r.world_object_footprints = std::array<AnchoredFootprint, 2>{std::move(*first), std::move(*second)};
    return {};
}

// Masks and flame sprites belong together: the strike reader loads the same two for a burning
// strike.
[[nodiscard]] std::expected<void, std::string> read_petrol_fire(PreparedMatchResources& r,
                                                                const assets::AssetSource& reads,
                                                                std::string_view sprite_archive) {
    if (auto ok = load_sprite_archive_masks(r.footprints, r.archive_cache, reads, sprite_archive); !ok) return ok;
    return read_match_resource(r, reads, sprite_archive, kFlames);
}

}  // namespace

// Loads crates, drums, mines and the cluster landscape as one block whenever any of three need
// bytes is set, then adds animals and fire according to bytes 0 and 6.
[[nodiscard]] std::expected<void, std::string> read_world_object_resources(PreparedMatchResources& r,
                                                                           const assets::AssetSource& reads,
                                                                           const MatchResourcePaths& paths,
                                                                           WorldObjectNeeds needs) {
    // Byte 6 is not part of this gate. If it is the only one set, the function returns here and no
    // fire is read; it counts only together with byte 4 or 7.
    if (needs.byte(0) == 0 && needs.byte(4) == 0 && needs.byte(7) == 0) return {};
    // Footprints from an earlier call are kept, which saves another read of the whole archive.
    if (!r.world_object_footprints)
        if (auto ok = read_world_object_footprints(r, reads, paths.sprite_archive); !ok) return ok;
    if (auto ok = read_match_resource(r, reads, paths.sprite_archive, kCratesAndDrums); !ok) return ok;
    if (auto ok =
            read_terrain_resources(r, reads, paths.terrain_path, paths.preloaded, kWorldObjectTheme, "World object");
        !ok)
        return ok;
    if (auto ok = read_match_resource(r, reads, paths.sprite_archive, kMines); !ok) return ok;
    // Uses the same label as read_placed_explosive_theme_sprites, so both report a failing mine
    // sprite under one name.
    if (auto ok = read_terrain_resources(r, reads, paths.terrain_path, paths.preloaded, kMineTheme, "Placed explosive");
        !ok)
        return ok;
    if (!r.cluster_terrain)
        if (auto ok = read_cluster_landscape(r, reads, paths.terrain_path, paths.preloaded); !ok) return ok;
    // Byte 0 brings in the animals and also the fire, whatever byte 6 says, so this branch must
    // return before the test below.
    if (needs.byte(0) != 0) {
        if (auto ok = read_special_weapon_sprites(r, reads, paths); !ok) return ok;
        return read_petrol_fire(r, reads, paths.sprite_archive);
    }
    if (needs.byte(6) != 0) return read_petrol_fire(r, reads, paths.sprite_archive);
    return {};
}

// Fills cluster_terrain from the first source available: a value already there, a prefetched
// result, preloaded landscape bytes, or a read of terrain_path.
[[nodiscard]] std::expected<void, std::string> read_cluster_landscape(
    PreparedMatchResources& r, const assets::AssetSource& reads, std::string_view terrain_path,
    std::optional<std::span<const std::uint8_t>> preloaded) {
    if (r.cluster_terrain) return {};
    if (r.prefetched_cluster) {
        // The prefetched result is taken out and cleared before it is examined. A failed prefetch
        // is therefore reported once, and the next call goes on to the landscape itself.
        auto prefetched = std::move(*r.prefetched_cluster);
        r.prefetched_cluster.reset();
        if (!prefetched) return fail(std::move(prefetched.error()));
        r.cluster_terrain = std::move(*prefetched);
        return {};
    }
    // Declared outside the branch because bytes may point into its buffer. Inside the else block
    // the buffer would be gone before the parse.
    std::expected<assets::AssetBytes, assets::AssetError> read;
    std::span<const std::uint8_t> bytes;
    // Preloaded bytes are borrowed, not copied, so the caller must keep them alive for the whole
    // call.
    if (preloaded) {
        bytes = *preloaded;
    } else {
        read = reads.read(terrain_path);
        if (!read) return fail(to_string(read.error()));
        if (read->bytes.size() > kClusterLandscapeMaxBytes)
            return fail("Cluster landscape exceeds the supported resource byte limit.");
        bytes = read->bytes;
    }
    const auto source = terrain_source::TerrainSource::parse(bytes);
    if (!source) return fail(source.error().to_string());
    // The landscape alone is not enough: this step reads further assets through the same source
    // and shares the archive cache.
    auto cluster = read_cluster_terrain(reads, *source, r.archive_cache);
    if (!cluster) return fail(std::move(cluster.error()));
    // Stored last, so any failure above leaves cluster_terrain empty and the early return at the
    // top does not hide it.
    r.cluster_terrain = std::move(*cluster);
    return {};
}

// Reads the animal sprites and then their water forms; a failure in the first skips the second.
[[nodiscard]] std::expected<void, std::string> read_special_weapon_sprites(PreparedMatchResources& r,
                                                                           const assets::AssetSource& reads,
                                                                           const MatchResourcePaths& paths) {
    if (auto ok = read_match_resource(r, reads, paths.sprite_archive, kAnimals); !ok) return ok;
    return read_terrain_resources(r, reads, paths.terrain_path, paths.preloaded, kAnimalTheme, "Animal");
}

}  // namespace kx::client::hotseat_match::resources
