/*
 * Turns a prepared match into two ordered byte streams, one for its configuration and one for its
 * resources, and digests both into a replay header. replay_match gathers the inputs, the two
 * stream functions write them through a ProjectionWriter, and replay_header keeps the digests.
 * Those digests depend on the order of the fields, so moving, adding or dropping a write changes
 * the identity of a match. Optional parts stand behind a presence flag, and a sprite whose pose
 * cannot be read yields an error in place of a header.
 */
#include "kx/client/hotseat_match/replay/replay_identity.hpp"

#include <string_view>

#include "kx/base/check.hpp"
#include "kx/client/hotseat_match/preparation/hotseat_runtime.hpp"

namespace kx::client::hotseat_match::replay {

namespace {

using kx::replay::field_name;
using kx::replay::ImageView;
using kx::replay::project_image_view;
using kx::replay::ProjectionWriter;
using kx::replay::put_bytes;
using kx::replay::put_flag;
using kx::replay::put_i32;
using kx::replay::put_u32;

// The initialiser is positional, so its order has to follow the fields of ImageView. byte_length
// serves the check alone and is not carried into the view.
ImageView image_view(const resources::MatchFootprint& f) {
    KX_DCHECK(f.bits.size() == f.byte_length, "a prepared footprint's rows have the length it records");
    return {f.width, f.height, f.stride, f.bounds.x0, f.bounds.y0, f.bounds.x1, f.bounds.y1, f.bits};
}

// An anchored footprint: its view under `name`, then its offsets.
void project_footprint(ProjectionWriter& w, std::string_view name, const resources::AnchoredFootprint& f) {
    project_image_view(w, name, image_view(f.footprint));
    put_i32(w, field_name(w, "{}.offset_x", name), f.dx);
    put_i32(w, field_name(w, "{}.offset_y", name), f.dy);
}

// A footprint set behind its presence byte, each as "{group}[{i}]".
template <std::size_t N>
void project_set(ProjectionWriter& w, std::string_view group,
                 const std::optional<std::array<resources::AnchoredFootprint, N>>& set, std::string_view presence) {
    // The presence name is passed separately because it does not follow from the group:
    // "melee_mask" goes with "melee_masks.present", but "melee_ring" with "melee_ring.present". An
    // absent set leaves just its flag, and N is fixed by the type, so no count is written.
    put_flag(w, kx::replay::FieldName::fixed(presence), set.has_value());
    if (!set) return;
    for (std::size_t i = 0; i < N; ++i) project_footprint(w, field_name(w, "{}[{}]", group, i), (*set)[i]);
}

void project_cluster_terrain(ProjectionWriter& w, const std::optional<resources::ClusterTerrain>& cluster) {
    put_flag(w, "cluster_terrain.present", cluster.has_value());
    if (!cluster) return;
    put_bytes(w, "cluster_terrain.theme", cluster->theme_digest);
    KX_DCHECK(cluster->soil && cluster->soil->size() == resources::kClusterSoilBytes,
              "a cluster terrain holds its 256 x 256 soil tile");
    // Where the soil is absent, an empty run of bytes keeps the field's place in the stream.
    put_bytes(w, "cluster_terrain.soil",
              cluster->soil ? std::span<const std::uint8_t>(*cluster->soil) : std::span<const std::uint8_t>());
    put_u32(w, "cluster_terrain.grass", cluster->grass_slot);
    // Colour i takes palette bytes 3i to 3i + 2. Colour 255 ends at byte 767, so the palette has
    // to hold at least 768 bytes.
    for (std::size_t i = 0; i < 256; ++i)
        put_bytes(w, field_name(w, "cluster_terrain.colors[{}]", i),
                  std::span<const std::uint8_t>(cluster->palette).subspan(3 * i, 3));
}

// The rings of the melee and flame sets come after the tools and girders, not beside their masks.
// Grouping them would read better but would change the digest of the resources.
void project_footprints(ProjectionWriter& w, const resources::PreparedMatchResources& r) {
    project_set(w, "melee_mask", r.footprints.melee, "melee_masks.present");
    project_set(w, "fire_mask", r.footprints.flame, "fire_masks.present");

    put_flag(w, "tool_masks.present", r.terrain_tools.has_value());
    if (r.terrain_tools)
        for (std::size_t i = 0; i < r.terrain_tools->footprints.size(); ++i) {
            // Masks and rings alternate: mask 0, ring 0, mask 1, ring 1. The masks bound the loop,
            // so there must be at least as many rings.
            project_footprint(w, field_name(w, "{}[{}]", "tool_mask", i), r.terrain_tools->footprints[i]);
            project_footprint(w, field_name(w, "{}[{}]", "tool_ring", i), r.terrain_tools->rings[i]);
        }

    put_flag(w, "girder_bank.present", r.girders.has_value());
    if (r.girders)
        for (std::size_t i = 0; i < r.girders->size(); ++i)
            put_bytes(w, field_name(w, "girder_bank[{}].source", i), (*r.girders)[i].pixels);

    project_set(w, "melee_ring", r.footprints.melee_rings, "melee_ring.present");
    project_set(w, "fire_ring", r.footprints.flame_rings, "fire_ring.present");

    // The world objects' two footprints are the holders 4 and 6.
    put_flag(w, "world_holders.present", r.world_object_footprints.has_value());
    if (r.world_object_footprints) {
        project_footprint(w, field_name(w, "world_holder[{}]", 4), (*r.world_object_footprints)[0]);
        project_footprint(w, field_name(w, "world_holder[{}]", 6), (*r.world_object_footprints)[1]);
    }

    // Both images precede both pairs of offsets, so two calls of project_footprint would write the
    // same values in a different order.
    project_image_view(w, "kelbo", image_view(r.body_footprint.footprint));
    project_image_view(w, "projectile", image_view(r.projectile_footprint.footprint));
    put_i32(w, "kelbo.offset_x", r.body_footprint.dx);
    put_i32(w, "kelbo.offset_y", r.body_footprint.dy);
    put_i32(w, "projectile.offset_x", r.projectile_footprint.dx);
    put_i32(w, "projectile.offset_y", r.projectile_footprint.dy);
}

// What the resources stream holds at most, near enough to reserve it once:
// the rows of every footprint, the girder images, the cluster terrain and
// 48 bytes a sprite, with room for the fixed fields.
std::size_t resources_size_estimate(const resources::PreparedMatchResources& r) {
    std::size_t size = 8'192 + r.body_footprint.footprint.bits.size() + r.projectile_footprint.footprint.bits.size() +
                       48 * r.sprites.size();
    // Generic because the sets differ in length and so in type. An absent set adds nothing, a
    // present one 64 bytes a footprint on top of its rows.
    const auto rows = [&](const auto& set) {
        if (set)
            for (const resources::AnchoredFootprint& f : *set) size += 64 + f.footprint.bits.size();
    };
    rows(r.footprints.melee);
    rows(r.footprints.flame);
    rows(r.footprints.melee_rings);
    rows(r.footprints.flame_rings);
    rows(r.world_object_footprints);
    if (r.terrain_tools) {
        for (const resources::AnchoredFootprint& f : r.terrain_tools->footprints) size += 64 + f.footprint.bits.size();
        for (const resources::AnchoredFootprint& f : r.terrain_tools->rings) size += 64 + f.footprint.bits.size();
    }
    if (r.girders)
        for (const resources::GirderImage& g : *r.girders) size += g.pixels.size();
    // The palette's 256 colours of 3 bytes take 768 of the 1024, which leaves 256 for the theme
    // digest and the other small fields.
    if (r.cluster_terrain) size += resources::kClusterSoilBytes + 1'024;
    return size;
}

}  // namespace

// Places past the selected count stay zero: with a count of 4, the last two of the six bytes are
// 0. A count above 6 is cut at the array's end.
ReplayMatch replay_match(const preparation::PreparedHotseatStart& start, const engine::MatchCore& core) {
    std::array<std::uint8_t, 6> constructor{};
    for (std::size_t i = 0; i < start.order.count && i < constructor.size(); ++i)
        constructor[i] = start.order.selected[i];
    // The word is widened to 64 bits before it is shifted into the upper half, with the tag below
    // it: word 2 and tag 5 give 0x0000000200000005.
    const preparation::StartIdentity& id = start.identity;
    return ReplayMatch{ConfigurationView{start.setup, constructor},
                       start.resources,
                       core,
                       std::uint64_t{id.word} << 32 | id.tag,
                       id.seed,
                       id.seedless,
                       start.world_object_options};
}

ReplayMatch replay_match(const preparation::EngineMatchRuntime& runtime) {
    return replay_match(runtime.start(), runtime.core());
}

kx::replay::WorldConfiguration world_configuration(const ReplayMatch& m) {
    kx::replay::WorldConfiguration c;
    // The options are split lowest byte first: 0x0403 gives settings[0] = 3 and settings[1] = 4.
    for (std::size_t b = 0; b < c.settings.size(); ++b)
        c.settings[b] = static_cast<std::uint8_t>(m.world_options >> (8 * b));
    const sim::CrateTables& tables = m.core.state.crates.rules.tables;
    // One index runs on through all three tables, so they lie end to end in c.table and their
    // order fixes the place of each value. A negative entry keeps its bits: -1 becomes 0xFFFFFFFF.
    std::size_t i = 0;
    for (const auto* table : {&tables.weight, &tables.quantity, &tables.descriptor_flag})
        for (const std::int32_t v : *table) c.table[i++] = static_cast<std::uint32_t>(v);
    c.rows = m.configuration.setup.initial_inventory;
    return c;
}

ProjectionWriter configuration_stream(const ReplayMatch& m, bool recording) {
    // About 2 KiB a weapon and 30 KiB around them.
    ProjectionWriter w(recording, 30'720 + 2'048 * m.configuration.setup.weapons.size());
    project_replay_configuration(w, m.configuration);
    // Written one higher than it is held, so a provenance of 0 appears as 1 and never as a zero
    // word.
    put_u32(w, "seed.provenance", std::uint32_t{m.provenance} + 1);
    const kx::replay::WorldWords words = kx::replay::project_world_configuration(world_configuration(m));
    for (std::size_t i = 0; i < words.size(); ++i) put_u32(w, field_name(w, "world.configuration[{}]", i), words[i]);
    return w;
}

std::expected<ProjectionWriter, std::string> resources_stream(const ReplayMatch& m, kx::replay::DigestFunction digest,
                                                              bool recording) {
    const resources::PreparedMatchResources& r = m.resources;
    ProjectionWriter w(recording, resources_size_estimate(r));
    // The landscape and the sprite archive enter by digest, next to the decoder's version, so a
    // new version changes the stream even when both sources stay the same.
    put_bytes(w, "landscape.source", r.scene_key.landscape_digest);
    put_bytes(w, "sprites.source", r.scene_key.archive_digest);
    put_u32(w, "decoder", r.scene_key.version);
    project_cluster_terrain(w, r.cluster_terrain);
    project_footprints(w, r);
    for (const resources::PreparedSprite& sprite : r.sprites) {
        // The pose comes first: a sprite that cannot be read adds nothing.
        const auto pose = r.pose_of(sprite, 0);
        // Gives up the whole stream: the fields written for earlier sprites are dropped with the
        // writer.
        if (!pose) return std::unexpected(pose.error());
        put_u32(w, "sprite.resource", sprite.id);
        // A digest stands in for the sprite's bytes, so a large sprite takes no more room than a
        // small one. The four 32-bit words around it make 16 bytes, which leaves 32 of the
        // estimate's 48 for the digest.
        put_bytes(w, "sprite.bytes", digest(sprite.bytes));
        put_u32(w, "sprite.rate", pose->layout_word);
        put_u32(w, "sprite.loop", pose->loop);
        put_u32(w, "sprite.divisor", pose->steps);
    }
    return w;
}

std::expected<kx::replay::ReplayHeader, std::string> replay_header(const ReplayMatch& m,
                                                                   kx::replay::DigestFunction digest) {
    // The header keeps only the digests, so its streams name nothing.
    const ProjectionWriter configuration = configuration_stream(m, false);
    auto resources = resources_stream(m, digest, false);
    if (!resources) return std::unexpected(std::move(resources.error()));
    // The seed and the profile travel as header fields of their own beside the two digests.
    return kx::replay::ReplayHeader{digest(configuration.bytes()), digest(resources->bytes()), m.profile, m.seed,
                                    kx::replay::kSchemaVersion};
}

}  // namespace kx::client::hotseat_match::replay
