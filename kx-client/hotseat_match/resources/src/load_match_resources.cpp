// The match resource load, step by step in the order its texts are checked.
#include "kx/client/hotseat_match/resources/load_match_resources.hpp"

#include <algorithm>
#include <limits>
#include <utility>

#include <fmt/format.h>

#include "kx/base/expected.hpp"
#include "kx/base/sha256.hpp"
#include "kx/client/hotseat_match/resources/match_sprites.hpp"
#include "kx/client/hotseat_match/resources/sprite_catalogue.hpp"
#include "kx/client/match_scene/scene_jobs.hpp"
#include "kx/formats/sprite_layout.hpp"

#include "sprite_file.hpp"

namespace kx::client::hotseat_match::resources {
namespace {

using formats::SpriteProfile;
using Bytes = std::vector<std::uint8_t>;

// Turns a landscape and a sprite archive into one PreparedMatchResources. load_match_resources
// bounds and parses both, then passes the record through steps whose order matters: archive paths
// before the theme scene, cluster terrain before the landscape is moved away, table sprites before
// their companions, and the terrain palette before the landscape planes. Path and theme scene
// failures are kept in the record as text. An error returned by one of the other steps ends the
// load and drops the partly filled record.
constexpr std::string_view kTooLarge = "Match resources exceed the supported byte limit.";
constexpr std::string_view kWalkSprite = "data\\spr\\wwalk.spr";
constexpr std::uint32_t kWfly1Pose = 18;
// Compared with a running count of the rows found, so it must equal the length of kTable1, and
// that table must stay first and required. A skipped row there would let a row of kTable2 pass as
// a movement record.
constexpr std::size_t kMovementRows = 16;  // table 1: every row is a movement record

// Poses 28 and 46 name the same file. Each gets its own copy of the bytes, because sprites are
// stored by pose and not by file.
constexpr MatchSpriteRow kTable1[] = {
    {24, "data\\spr\\wjump.spr"},    {27, "data\\spr\\wflyup.spr"},   {28, "data\\spr\\wflydn.spr"},
    {29, "data\\spr\\wflylnk.spr"},  {30, "data\\spr\\wbackflp.spr"}, {31, "data\\spr\\wland1.spr"},
    {34, "data\\spr\\wland2.spr"},   {37, "data\\spr\\wwalk.spr"},    {40, "data\\spr\\wbrth1.spr"},
    {43, "data\\spr\\wbrth2.spr"},   {23, "data\\spr\\wroll.spr"},    {429, "data\\spr\\wslide.spr"},
    {432, "data\\spr\\wsldlk1.spr"}, {435, "data\\spr\\wsldlk2.spr"}, {438, "data\\spr\\wtwang.spr"},
    {46, "data\\spr\\wflydn.spr"},
};
// Pose 18 is the one row here that also yields a movement record. read_table_sprites picks it out
// by its id, so its place in this table does not decide that.
constexpr MatchSpriteRow kTable2[] = {
    {14, "data\\spr\\wdie.spr"},     {15, "data\\spr\\wdieu.spr"},    {18, "data\\spr\\wfly1.spr"},
    {345, "data\\spr\\wbazlnk.spr"}, {348, "data\\spr\\wbaz.spr"},    {351, "data\\spr\\wbazbak.spr"},
    {135, "data\\spr\\wthrow.spr"},  {138, "data\\spr\\wthrbak.spr"}, {166, "data\\spr\\wgrnlnk.spr"},
    {141, "data\\spr\\wthrgrn.spr"}, {169, "data\\spr\\wgrnbak.spr"},
};
// The r and b files of the cross, crshair, arrowdn and cursor groups are required here. The g, y,
// p and c files of the same groups stand in kTable4 and may be absent.
constexpr MatchSpriteRow kTable3[] = {
    {474, "data\\spr\\ropecuff.spr"}, {475, "data\\spr\\ropetip.spr"},  {575, "data\\spr\\crossr1.spr"},
    {576, "data\\spr\\crossb1.spr"},  {581, "data\\spr\\crossr2.spr"},  {582, "data\\spr\\crossb2.spr"},
    {587, "data\\spr\\crossr3.spr"},  {588, "data\\spr\\crossb3.spr"},  {603, "data\\spr\\blob.spr"},
    {610, "data\\spr\\arrowdnr.spr"}, {611, "data\\spr\\arrowdnb.spr"}, {634, "data\\spr\\tcloud.spr"},
    {604, "data\\spr\\crshairr.spr"}, {605, "data\\spr\\crshairb.spr"}, {616, "data\\spr\\cursorr.spr"},
    {617, "data\\spr\\cursorb.spr"},
};
constexpr MatchSpriteRow kTable4[] = {
    {3, "data\\spr\\clouds.spr"},     {4, "data\\spr\\cloudm.spr"},     {5, "data\\spr\\cloudl.spr"},
    {577, "data\\spr\\crossg1.spr"},  {578, "data\\spr\\crossy1.spr"},  {579, "data\\spr\\crossp1.spr"},
    {580, "data\\spr\\crossc1.spr"},  {583, "data\\spr\\crossg2.spr"},  {584, "data\\spr\\crossy2.spr"},
    {585, "data\\spr\\crossp2.spr"},  {586, "data\\spr\\crossc2.spr"},  {589, "data\\spr\\crossg3.spr"},
    {590, "data\\spr\\crossy3.spr"},  {591, "data\\spr\\crossp3.spr"},  {592, "data\\spr\\crossc3.spr"},
    {606, "data\\spr\\crshairg.spr"}, {607, "data\\spr\\crshairy.spr"}, {608, "data\\spr\\crshairp.spr"},
    {609, "data\\spr\\crshairc.spr"}, {612, "data\\spr\\arrowdng.spr"}, {613, "data\\spr\\arrowdny.spr"},
    {614, "data\\spr\\arrowdnp.spr"}, {615, "data\\spr\\arrowdnc.spr"}, {618, "data\\spr\\cursorg.spr"},
    {619, "data\\spr\\cursory.spr"},  {620, "data\\spr\\cursorp.spr"},  {621, "data\\spr\\cursorc.spr"},
    {622, "data\\spr\\markerr.spr"},  {623, "data\\spr\\markerb.spr"},  {624, "data\\spr\\markerg.spr"},
    {625, "data\\spr\\markery.spr"},  {626, "data\\spr\\markerp.spr"},  {627, "data\\spr\\markerc.spr"},
};
// Optional rows: a file the archive lacks is skipped without an error, so code that uses these
// poses must cope with a sprite that was not loaded.
constexpr MatchSpriteRow kTable5[] = {
    {48, "data\\spr\\wblink1.spr"}, {51, "data\\spr\\wblink2.spr"}, {54, "data\\spr\\wglnce1.spr"},
    {57, "data\\spr\\wglnce2.spr"}, {60, "data\\spr\\wbghead.spr"}, {66, "data\\spr\\wpeek.spr"},
    {69, "data\\spr\\wulook.spr"},  {72, "data\\spr\\wolook.spr"},  {75, "data\\spr\\wscrtch.spr"},
    {81, "data\\spr\\wmunch.spr"},  {84, "data\\spr\\wtache.spr"},  {87, "data\\spr\\wlazy.spr"},
    {90, "data\\spr\\wscarey.spr"}, {63, "data\\spr\\wfist.spr"},   {78, "data\\spr\\waccuse.spr"},
};
// The flag says whether a missing file ends the load. The order is also the order in which sprites
// are stored and errors are found, and kMovementRows counts on kTable1 coming first.
constexpr MatchSpriteTable kTables[] = {
    {kTable1, true}, {kTable2, true}, {kTable3, true}, {kTable4, false}, {kTable5, false},
};

// Bare palette records for the theme scene until the presentation's exist.
struct BarePresentation final : ThemeScenePresentation {
    // Ignores its images and hands out a default record, so a scene built with this presentation
    // has a palette pointer that is not null but carries no colours from the theme.
    [[nodiscard]] std::expected<std::shared_ptr<const ScenePalette>, std::string> build_scene_palette(
        const formats::ImageRecord&, const formats::ImageRecord&) const override {
        return std::make_shared<const ScenePalette>();
    }
    [[nodiscard]] std::expected<std::shared_ptr<const PalettePrefix>, std::string> prepare_palette_prefix(
        const formats::Directory&, const formats::Directory&, const formats::Directory&,
        std::span<const BubbleSprite>) const override {
        return std::make_shared<const PalettePrefix>();
    }
};

// Steps 1 to 3: the terrain's and the archive's bytes, each bounded.
struct LoadBytes {
    // Both buffers must keep their contents until the end of the load, because the scene key
    // digests them after the parsing is done.
    Bytes terrain;
    Bytes archive;
};
[[nodiscard]] std::expected<LoadBytes, std::string> read_load_bytes(
    const assets::AssetSource& source, const MatchResourceRequest& request,
    std::optional<std::span<const std::uint8_t>> preloaded) {
    LoadBytes out;
    if (preloaded) {
        // Bytes the caller holds are measured before they are copied, so an oversized landscape
        // costs no allocation.
        if (preloaded->size() > kMatchResourceMaxBytes) return fail(std::string(kTooLarge));
        out.terrain.assign(preloaded->begin(), preloaded->end());
    } else {
        auto read = source.read(request.terrain_path);
        if (!read) return fail(to_string(read.error()));
        out.terrain = std::move(read->bytes);
    }
    auto archive = source.read(request.sprite_archive);
    if (!archive) return fail(to_string(archive.error()));
    out.archive = std::move(archive->bytes);
    // Bytes read from the source are measured only once both reads are done. An unreadable archive
    // is therefore reported ahead of an oversized landscape that came from the source.
    if (out.terrain.size() > kMatchResourceMaxBytes || out.archive.size() > kMatchResourceMaxBytes)
        return fail(std::string(kTooLarge));
    return out;
}

// Steps 5 and 6: the theme archives as the landscape names them; never fatal.
void resolve_archive_paths(PreparedMatchResources& r, const terrain_source::TerrainSource& source,
                           bool with_cluster_terrain) {
    // An empty name0 leaves level_archive_path as it was, which keeps "no level archive named"
    // apart from "named, but the path is bad".
    if (!source.record().name0.empty()) {
        auto paths = source.archive_paths();
        if (paths)
            r.level_archive_path = std::move(paths->first);
        else
            r.level_archive_path = std::unexpected(paths.error().to_string());
    }
    auto paths = source.archive_paths();
    if (paths)
        r.theme_archive_paths = std::move(*paths);
    else
        r.theme_archive_paths = std::unexpected(paths.error().to_string());
    // Copied after the theme paths are settled, so it carries the same paths or the same error
    // text.
    if (with_cluster_terrain) r.terrain_archive_paths = r.theme_archive_paths;
}

// Step 8: the theme's scene records, or the text of why there are none.
void read_theme_scene(PreparedMatchResources& r, const assets::AssetSource& source, const formats::Directory& sprites,
                      const ThemeScenePresentation& presentation) {
    // Whichever way this goes, theme_scene ends up non-null: it holds either the layers or the
    // text that explains their absence, here the path error from the earlier step.
    if (!r.theme_archive_paths) {
        r.theme_scene = std::make_shared<const ThemeScene>(r.theme_archive_paths.error());
        return;
    }
    // Archives are read through the record's own cache, so bytes parsed here can be reused by the
    // cluster terrain step.
    auto layers = read_theme_layers(source, r.archive_cache, sprites, *r.theme_archive_paths, presentation);
    if (layers)
        r.theme_scene = std::make_shared<const ThemeScene>(std::move(*layers));
    else
        r.theme_scene = std::make_shared<const ThemeScene>(std::move(layers.error()));
}

// Step 13: the kelbo body and projectile footprints from Masks.IMG.
[[nodiscard]] std::expected<void, std::string> read_body_footprints(PreparedMatchResources& r,
                                                                    const formats::Directory& sprites) {
    const auto masks = sprites.get(kMasksImgMember);
    if (!masks) return fail("The sprite archive is missing Masks.IMG.");
    auto body = read_masks_img(masks->payload, kKelboBodyCut);
    if (!body) return fail(std::move(body.error()));
    auto projectile = read_masks_img(masks->payload, kProjectileCut);
    if (!projectile) return fail(std::move(projectile.error()));
    // Both cuts have succeeded by now, so the record does not end up with a body footprint and no
    // projectile footprint.
    r.body_footprint = std::move(*body);
    r.projectile_footprint = std::move(*projectile);
    return {};
}

// The SPR profile of a match sprite row: blob.spr under profile 1 when it is
// exactly one such envelope, everything else under profile 0.
SpriteProfile row_profile(std::uint32_t id, std::span<const std::uint8_t> bytes) {
    // The size is bounded before the trial parse. If that parse fails or leaves bytes over, the
    // sprite falls back to Packed80, and any fault is then reported by check_sprite_file under
    // that profile.
    if (id == kBlobPose && bytes.size() <= formats::kSpriteRecordMaxBytes) {
        const auto envelope = formats::SpriteEnvelope::parse_prefix_with_profile(bytes, SpriteProfile::Packed16);
        if (envelope && envelope->second.empty()) return SpriteProfile::Packed16;
    }
    return SpriteProfile::Packed80;
}

// Step 14: every row of the sprite tables, with the movement records of the
// first table and of wfly1.
[[nodiscard]] std::expected<std::vector<sim::PoseEntry>, std::string> read_table_sprites(
    PreparedMatchResources& r, const formats::Directory& sprites) {
    std::vector<sim::PoseEntry> movement;
    std::uint64_t total = 0;
    // Counts rows found, not rows listed. Table 1 comes first and may not miss a row, so counts 0
    // to 15 belong to it.
    std::size_t row_count = 0;
    for (const MatchSpriteTable& table : kTables) {
        for (const MatchSpriteRow& row : table.rows) {
            const auto entry = sprites.get(row.file);
            if (!entry) {
                if (!table.required) continue;
                return fail(fmt::format("The sprite archive is missing {}.", row.file));
            }
            const std::size_t count = row_count++;
            const std::uint64_t length = entry->payload.size();
            // Subtracting from the maximum cannot wrap, whereas adding first could turn a huge
            // length into a small total that passes the limit.
            if (length > std::numeric_limits<std::uint64_t>::max() - total) return fail("Match sprite size overflow.");
            total += length;
            if (total > kMatchSpritesMaxBytes) return fail("Match sprites exceed the supported byte limit.");
            // The check runs before the sprite is stored, so a row that reaches r.sprites has a
            // valid layout and at least one frame.
            const auto layout = check_sprite_file(entry->payload, row_profile(row.id, entry->payload));
            if (!layout) return fail(fmt::format("Match sprite {:#x} ({}): {}", row.id, row.file, layout.error()));
            const std::uint32_t frames = layout->frame_count;
            if (frames == 0) return fail(fmt::format("{} has an unsupported frame count.", row.file));
            // Yields 17 records in all: the 16 rows of table 1 and wfly1 from table 2.
            if (count < kMovementRows || row.id == kWfly1Pose) {
                const bool back_and_forth = (layout->flags & formats::kSpriteFlagBackAndForth) != 0;
                // A back-and-forth sprite plays up and down again without repeating its last
                // frame: 5 frames give 2 × 5 - 1 = 9 steps, and a single frame gives 1. The test
                // for zero frames above keeps the subtraction from wrapping.
                movement.push_back(sim::PoseEntry{1, row.id, layout->header_word,
                                                  static_cast<std::uint32_t>(layout->flags & formats::kSpriteFlagWrap),
                                                  back_and_forth ? 2 * frames - 1 : frames});
            }
            // The payload is copied, so the sprite does not depend on the archive staying loaded.
            r.sprites.push_back({row.id, Bytes(entry->payload.begin(), entry->payload.end())});
        }
    }
    return movement;
}

// After the scene has checked plane 0: its index bytes, the colour of every
// index its palette names, and a registry in which every index the palette
// names or the plane uses is taken. Girders take free slots from the top.
void prepare_terrain_palette(PreparedMatchResources& r, const formats::ImageRecord& plane) {
    std::vector<std::uint8_t> indexed;
    indexed.reserve(static_cast<std::size_t>(plane.width) * plane.height);
    for (std::uint16_t y = 0; y < plane.height; ++y) {
        const auto row = plane.row_at(y);
        if (!row) break;
        // Rows may be longer than the visible width. Cutting them keeps pixel (x, y) at y × width
        // + x in the packed plane.
        const std::size_t n = std::min<std::size_t>(row->size(), plane.width);
        indexed.insert(indexed.end(), row->begin(), row->begin() + static_cast<std::ptrdiff_t>(n));
    }
    ColorTable table{};
    std::array<bool, 256> named{};
    if (plane.palette) {
        // Palette entry k colours index k + 1, because index 0 has no entry. A 6-byte palette
        // names indices 1 and 2 and fills table bytes 3 to 8. The cap of 255 keeps the last index
        // within the table.
        const std::size_t entries = std::min<std::size_t>(plane.palette->size() / 3, 255);
        for (std::size_t k = 0; k < entries; ++k) {
            for (std::size_t c = 0; c < 3; ++c) table[3 * (k + 1) + c] = (*plane.palette)[3 * k + c];
            named[k + 1] = true;
        }
    }
    // Indices that pixels use without a palette entry count as taken too; otherwise a new colour
    // could be given such an index and recolour those pixels.
    std::array<bool, 256> used = named;
    for (std::uint8_t v : indexed) used[v] = true;
    auto registry = formats::PaletteRegistry::create(1, 255);
    // An index that is used but not named is taken as black, since its table bytes are still zero.
    // Index 0 is left out because the registry covers 1 to 255.
    for (unsigned v = 1; v < 256; ++v)
        if (used[v])
            (void)registry->take(static_cast<std::uint8_t>(v),
                                 formats::PaletteColor{table[3 * v], table[3 * v + 1], table[3 * v + 2]});
    r.indexed_plane = std::move(indexed);
    r.terrain_palette = std::move(*registry);
    r.color_table = table;
}

}  // namespace

// The span refers to constants of static storage, so it stays valid for the whole program.
std::span<const MatchSpriteTable> match_sprite_tables() { return kTables; }

std::expected<terrain_source::TerrainSource, std::string> read_match_landscape(PreparedMatchResources& r,
                                                                             std::span<const std::uint8_t> terrain,
                                                                             bool with_cluster_terrain) {
    auto parsed = terrain_source::TerrainSource::parse(terrain);
    if (!parsed) return fail(parsed.error().to_string());
    // The paths are resolved while the source is at hand. Their failure is stored in the record,
    // so only a landscape that does not parse makes this function fail.
    resolve_archive_paths(r, *parsed, with_cluster_terrain);
    return std::move(*parsed);
}

std::expected<void, std::string> take_match_terrain(PreparedMatchResources& r,
                                                    terrain_source::TerrainSource&& landscape) {
    // The record's terrain is replaced before the size is tested, so after an error the record
    // should not be used further; the load above it returns without it.
    r.terrain = std::move(landscape).into_owned();
    // Width comes from the terrain and height from its mask layout, so the mask itself is held to
    // the height the match expects.
    if (r.terrain.width != kMatchTerrainWidth || r.terrain.mask().layout.height != kMatchTerrainHeight)
        return fail("This match profile requires original 1920 × 696 terrain.");
    return {};
}

std::expected<void, std::string> prepare_match_scene(PreparedMatchResources& r,
                                                     terrain_source::TerrainSource&& landscape,
                                                     std::uint64_t terrain_bytes,
                                                     std::span<const std::uint8_t> walk_sprite) {
    // Both planes are copied out first, because the next call takes the landscape by move and its
    // images may not be read afterwards.
    const formats::ImageRecord plane = landscape.record().images[0];
    const formats::ImageRecord material = landscape.record().images[2];
    auto scene = match_scene::prepare_scene_terrain(std::move(landscape), terrain_bytes, walk_sprite, 0, 0);
    if (!scene) return fail(scene.error().to_string());
    r.scene = std::make_shared<const match_scene::WorldScene>(std::move(*scene));
    // Must come before the landscape planes. They return nothing without the indexed plane and
    // terrain palette set here, and they register further colours in that palette and write them
    // into color_table.
    prepare_terrain_palette(r, plane);
    r.landscape_planes = prepare_landscape_planes(r, material);
    return {};
}

const ThemeScenePresentation& bare_theme_presentation() {
    // One stateless instance serves all callers, and the returned reference stays valid for the
    // rest of the program.
    static const BarePresentation presentation;
    return presentation;
}

[[nodiscard]] std::expected<PreparedMatchResources, std::string> load_match_resources(
    const assets::AssetSource& source, const MatchResourceRequest& request,
    std::optional<std::span<const std::uint8_t>> preloaded, bool with_cluster_terrain,
    const ThemeScenePresentation& presentation) {
    auto bytes = read_load_bytes(source, request, preloaded);
    if (!bytes) return fail(std::move(bytes.error()));
    PreparedMatchResources r;
    r.terrain_name = request.terrain_path;

    // The parsed source stays whole until the terrain is taken below, since the cluster step still
    // reads its planes and paths.
    auto parsed = read_match_landscape(r, bytes->terrain, with_cluster_terrain);
    if (!parsed) return fail(std::move(parsed.error()));

    auto archive = r.archive_cache.read_asset_bytes(request.sprite_archive, bytes->archive);
    if (!archive) return fail(std::move(archive.error()));
    // sprites views the directory that archive holds. Keeping that shared pointer in scope keeps
    // the lookups below valid to the end of the function.
    const formats::Directory& sprites = (*archive)->view();

    read_theme_scene(r, source, sprites, presentation);
    // A failure here ends the load, unlike one in the theme scene. Without the flag
    // cluster_terrain stays empty, and the landscape planes built later are then empty as well.
    if (with_cluster_terrain) {
        auto cluster = read_cluster_terrain(source, *parsed, r.archive_cache);
        if (!cluster) return fail(std::move(cluster.error()));
        r.cluster_terrain = std::move(*cluster);
    }

    // The scene needs a source of its own; the match's terrain takes the mask.
    terrain_source::TerrainSource scene_source = *parsed;
    // Moves from parsed, so the cluster read and the scene's copy must both have been made by this
    // point.
    if (auto taken = take_match_terrain(r, std::move(*parsed)); !taken) return fail(std::move(taken.error()));

    r.team_fonts = prepare_team_fonts(sprites);
    r.hud_art = read_match_hud_resources(sprites);
    if (auto ok = read_body_footprints(r, sprites); !ok) return fail(std::move(ok.error()));

    // Fills r.sprites as it goes and returns the movement records separately. They are held back
    // until the pose table is built at the end.
    auto movement = read_table_sprites(r, sprites);
    if (!movement) return fail(std::move(movement.error()));
    // Runs after the table rows so that it sees the sprites already registered.
    auto companions = read_match_sprite_entries(sprites, r.sprites, r.companions);
    if (!companions) return fail(std::move(companions.error()));
    r.companions = std::move(*companions);

    // The walk sprite is also a required row of table 1, but the scene needs its raw payload and
    // the key needs its name, so the archive entry is looked up again.
    const auto walk = sprites.get(kWalkSprite);
    if (!walk) return fail(fmt::format("The sprite archive is missing {}.", kWalkSprite));
    if (auto scene = prepare_match_scene(r, std::move(scene_source), bytes->terrain.size(), walk->payload); !scene)
        return fail(std::move(scene.error()));

    // The key joins the digests of both files with the walk sprite's name as its archive entry
    // gives it, so a change in the bytes of either file changes what goes into the key.
    auto key =
        match_scene::scene_key(base::Sha256::digest(bytes->terrain), base::Sha256::digest(bytes->archive), walk->name);
    if (!key) return fail(formats::to_string(key.error()));
    r.scene_key = std::move(*key);

    auto captions = read_original_captions(source);
    if (!captions) return fail(std::move(captions.error()));
    r.captions = std::move(*captions);

    // Built last from the 17 collected records. The record is returned only once this has
    // succeeded as well.
    auto table = sim::build_pose_table(*movement);
    if (!table) return fail(sim::to_string(table.error()));
    r.movement = *table;
    return r;
}

}  // namespace kx::client::hotseat_match::resources
