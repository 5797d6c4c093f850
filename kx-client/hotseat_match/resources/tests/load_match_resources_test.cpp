// The all-or-nothing match resource load over the sample folder in memory:
// what a complete load holds, each failure in step order, and what degrades
// without failing.
#include "kx/client/hotseat_match/resources/load_match_resources.hpp"

#include <functional>

#include <gtest/gtest.h>

#include "kx/client/hotseat_match/resources/cluster_terrain.hpp"
#include "kx/formats/archive.hpp"
#include "kx/formats/landscape.hpp"
#include "kx/testkit/sprite.hpp"

#include "sample_folder.hpp"

namespace kx::client::hotseat_match::resources {
namespace {

const MatchResourceRequest kRequest{std::string(kSampleLand), std::string(kSampleGfx)};

// The cluster flag asks for the cluster landscape, which needs the theme's archives as well.
// Preloaded bytes stand in for the terrain file; they are passed as a span, so the caller's buffer
// must live through the call.
[[nodiscard]] std::expected<PreparedMatchResources, std::string> load(
    const SampleFolder& folder, bool cluster = true, std::optional<std::span<const std::uint8_t>> preloaded = {}) {
    return load_match_resources(folder, kRequest, preloaded, cluster);
}

// Builds a sprite of identical 4 × 2 frames; zero frames gives a well-formed file that the load
// must refuse. The header word is a recognisable value that a later test expects back as the
// movement rate.
std::vector<std::uint8_t> sprite(std::size_t frames, std::uint16_t flags = 0) {
    std::vector<testkit::SpriteFramePixels> list(frames, {0, 0, 4, 2, {1, 2, 3, 1, 0, 4, 5, 6}});
    auto spec = testkit::packed_sprite(list, 1);
    spec.flags = flags;
    spec.header_word = 0x1234;
    return testkit::write_sprite(spec);
}

const sim::PoseEntry* movement_entry(const PreparedMatchResources& r, std::uint32_t id) {
    // Stops at count, because entries past it are not part of the table. The result points into r,
    // so r must outlive it; null means the id has no movement record.
    for (std::size_t i = 0; i < r.movement.count; ++i)
        if (r.movement.entries[i].provider == id) return &r.movement.entries[i];
    return nullptr;
}

TEST(LoadMatchResources, TheSampleFolderLoadsWhole) {
    const SampleFolder folder;
    const auto r = load(folder);
    ASSERT_TRUE(r.has_value()) << r.error();
    EXPECT_EQ(r->terrain.width, 1920);
    EXPECT_EQ(r->terrain.height, 696);
    EXPECT_GT(r->terrain.placement_keys.count, 0u);
    EXPECT_EQ(r->terrain_name, kSampleLand);
    EXPECT_GT(r->body_footprint.footprint.width, 0);
    EXPECT_GT(r->projectile_footprint.footprint.width, 0);
    // Tables 1 to 3 whole, and the optional rows the sample holds; ids 28 and 46 read the same file.
    EXPECT_EQ(r->sprites.size(), 16u + 11u + 16u + 33u + 15u);
    EXPECT_EQ(r->find_sprite(28)->bytes, r->find_sprite(46)->bytes);
    // The sixteen movement rows and wfly1, none from the optional tables.
    EXPECT_EQ(r->movement.count, 17u);
    EXPECT_NE(movement_entry(*r, 18), nullptr);
    // Id 48 is an optional sprite that the load does hold, so its absence here concerns the
    // movement table alone.
    EXPECT_EQ(movement_entry(*r, 48), nullptr);
    ASSERT_TRUE(r->scene);
    EXPECT_EQ(r->scene_key.entry, "data\\spr\\wwalk.spr");
    // The scene key carries digests of the raw file bytes, so a change to either file gives a
    // different key.
    EXPECT_EQ(r->scene_key.landscape_digest, base::Sha256::digest(folder.bytes(kSampleLand)));
    EXPECT_EQ(r->scene_key.archive_digest, base::Sha256::digest(folder.bytes(kSampleGfx)));
    ASSERT_TRUE(r->hud_art);
    ASSERT_TRUE(r->theme_scene);
    // Alternative 0 is the scene and alternative 1 an error text. The streamed std::get<1> is
    // evaluated only when the check fails, so it does not throw on a good load.
    EXPECT_EQ(r->theme_scene->index(), 0u) << std::get<1>(*r->theme_scene);
    for (const TeamFontSlot& slot : r->team_fonts) EXPECT_TRUE(slot.font) << slot.error.value_or("");
    EXPECT_TRUE(r->captions.has_value());
    EXPECT_TRUE(r->cluster_terrain.has_value());
    ASSERT_TRUE(r->level_archive_path.has_value());
    // Two layers: the outer value says that the path was looked up, the inner one that the lookup
    // succeeded.
    EXPECT_TRUE(r->level_archive_path->has_value());
    EXPECT_TRUE(r->terrain_archive_paths.has_value());  // resolved for the later reads
    // 255 means unset here; the load leaves the bubble profiles to read_common_bubbles, which
    // fills them in a separate call.
    EXPECT_EQ(r->bubble_profiles, (std::array<std::uint8_t, 4>{255, 255, 255, 255}));
    // The later steps' parts are all absent.
    EXPECT_FALSE(r->short_label || r->strike_footprint || r->terrain_tools || r->girders ||
                 r->world_object_footprints || r->footprints.flame || r->footprints.melee);
    // Each file read once; the archive parsed once for every lookup.
    EXPECT_EQ(folder.reads_of(kSampleLand), 1u);
    EXPECT_EQ(folder.reads_of(kSampleGfx), 1u);
}

// The indexed plane, the colour table and the terrain palette come from
// plane 0 of the landscape: index v is palette entry v - 1, index 0 black,
// every named or used index taken in the registry.
TEST(LoadMatchResources, TheTerrainPlaneAndItsPalette) {
    const SampleFolder folder;
    const auto r = load(folder, false);
    ASSERT_TRUE(r.has_value()) << r.error();
    const auto record = formats::LandscapeRecord::parse(folder.bytes(kSampleLand));
    ASSERT_TRUE(record.has_value());
    const formats::ImageRecord& plane = record->images[0];
    ASSERT_TRUE(r->indexed_plane && r->terrain_palette);
    ASSERT_EQ(r->indexed_plane->size(), 1920u * 696u);
    // Rows are stored without padding, so pixel (100, 600) is at 1920 × 600 + 100 = 1152100.
    EXPECT_EQ((*r->indexed_plane)[1920u * 600 + 100], *plane.index_at(100, 600));
    ASSERT_TRUE(plane.palette);
    const std::size_t named = plane.palette->size() / 3;
    for (std::size_t v = 1; v <= named; ++v) {
        // The table is shifted by one entry against the file's palette: for v = 1, table bytes 3
        // to 5 come from palette bytes 0 to 2.
        for (std::size_t c = 0; c < 3; ++c) EXPECT_EQ(r->color_table[3 * v + c], (*plane.palette)[3 * (v - 1) + c]);
        EXPECT_TRUE(r->terrain_palette->slots()[v].used) << v;
    }
    // The OR of the three bytes is zero only when all of them are.
    EXPECT_EQ(r->color_table[0] | r->color_table[1] | r->color_table[2], 0);
    // The slot after the last named colour stays free, so later steps can register new colours
    // there. Slot 0 is not marked as used either, although its colour is fixed to black.
    EXPECT_FALSE(r->terrain_palette->slots()[named + 1].used);
    EXPECT_FALSE(r->terrain_palette->slots()[0].used);
    // Without the cluster landscape the theme paths are kept but not marked resolved.
    EXPECT_FALSE(r->cluster_terrain.has_value());
    EXPECT_FALSE(r->terrain_archive_paths.has_value());
    EXPECT_TRUE(r->theme_archive_paths.has_value());
}

TEST(LoadMatchResources, FailuresInStepOrder) {
    const std::string too_large = "Match resources exceed the supported byte limit.";
    struct Case {
        const char* what;
        void (*change)(SampleFolder&);
        std::string text;
    };
    // A case with several things wrong shows which step comes first: with both files erased, the
    // error names the terrain, so that is read before the sprite archive.
    const Case cases[] = {
        {"no terrain",
         [](SampleFolder& f) {
             f.erase(kSampleLand);
             f.erase(kSampleGfx);
         },
         "Missing asset \"Data/land.dat\"; check the selected data folder"},
        {"no sprite archive", [](SampleFolder& f) { f.erase(kSampleGfx); },
         "Missing asset \"Data/Gfx/Gfx.dir\"; check the selected data folder"},
        {"terrain one past 16 MiB", [](SampleFolder& f) { f.put(kSampleLand, std::vector<std::uint8_t>(16'777'217)); },
         too_large},
        {"archive one past 16 MiB", [](SampleFolder& f) { f.put(kSampleGfx, std::vector<std::uint8_t>(16'777'217)); },
         too_large},
        {"no Masks.IMG", [](SampleFolder& f) { f.remove_member(kSampleGfx, "data\\img\\masks.img"); },
         "The sprite archive is missing Masks.IMG."},
        {"no wjump", [](SampleFolder& f) { f.remove_member(kSampleGfx, "data\\spr\\wjump.spr"); },
         "The sprite archive is missing data\\spr\\wjump.spr."},
        {"no crosshair", [](SampleFolder& f) { f.remove_member(kSampleGfx, "data\\spr\\cursorb.spr"); },
         "The sprite archive is missing data\\spr\\cursorb.spr."},
        {"broken wdie",
         [](SampleFolder& f) {
             // Three bytes cannot be a sprite. The expected text ends at the colon, which leaves
             // the decoder's own wording out of the comparison; 0xe is id 14 in hexadecimal.
             f.replace_member(kSampleGfx, "data\\spr\\wdie.spr", {1, 2, 3});
         },
         "Match sprite 0xe (data\\spr\\wdie.spr): "},
        {"frameless wroll", [](SampleFolder& f) { f.replace_member(kSampleGfx, "data\\spr\\wroll.spr", sprite(0)); },
         "data\\spr\\wroll.spr has an unsupported frame count."},
    };
    for (const Case& c : cases) {
        // A fresh folder for each case, as the changes would otherwise pile up and an earlier
        // step's failure would hide the later ones.
        SampleFolder folder;
        c.change(folder);
        const auto r = load(folder);
        ASSERT_FALSE(r.has_value()) << c.what;
        EXPECT_TRUE(r.error().starts_with(c.text)) << c.what << ": " << r.error();
    }
    // Exactly 16 MiB of terrain or archive passes the byte limit and fails in the parse instead.
    SampleFolder folder;
    // This covers the archive side of the limit; the landscape side is tried with preloaded bytes
    // in PreloadedTerrainBytes.
    folder.put(kSampleGfx, std::vector<std::uint8_t>(16'777'216));
    EXPECT_TRUE(load(folder).error().starts_with("invalid or unsupported DIR archive")) << load(folder).error();
}

// The load's steps that read the landscape, taken alone in the load's order
// with the sample's walk sprite.
[[nodiscard]] std::expected<PreparedMatchResources, std::string> landscape_steps(const SampleFolder& folder) {
    const auto& land = folder.bytes(kSampleLand);
    PreparedMatchResources r;
    auto parsed = read_match_landscape(r, land, true);
    if (!parsed) return std::unexpected(parsed.error());
    auto cluster = read_cluster_terrain(folder, *parsed, r.archive_cache);
    if (!cluster) return std::unexpected(cluster.error());
    // Must be in r before the steps below, because prepare_landscape_planes returns nothing
    // without a cluster terrain.
    r.cluster_terrain = std::move(*cluster);
    // A copy for the scene, made before the next step moves the parsed landscape away.
    terrain_source::TerrainSource scene_source = *parsed;
    if (auto taken = take_match_terrain(r, std::move(*parsed)); !taken) return std::unexpected(taken.error());
    // Used without checks because the callers change just the landscape; the sprite archive is the
    // sample's own.
    const auto sprites = formats::Directory::parse(folder.bytes(kSampleGfx));
    const auto walk = sprites->get("data\\spr\\wwalk.spr");
    if (auto scene = prepare_match_scene(r, std::move(scene_source), land.size(), walk->payload); !scene)
        return std::unexpected(scene.error());
    return r;
}

TEST(LoadMatchResources, TheLandscapeStepsGiveTheLoadsResultsAndErrors) {
    const SampleFolder sample;
    const std::vector<std::uint8_t> land = sample.bytes(kSampleLand);
    const auto record = formats::LandscapeRecord::parse(land);
    ASSERT_TRUE(record.has_value());
    // The parsed record's fields are views into land, so the pointer difference is a position in
    // the file. That requires land to stay alive and unchanged; the cases edit a copy, where the
    // same positions hold.
    const auto offset = [&](formats::Bytes bytes) { return static_cast<std::size_t>(bytes.data() - land.data()); };
    // Position of the last three characters of name0, the part that selects the theme; overwriting
    // them with another three keeps the file's length.
    const std::size_t theme = offset(record->name0) + record->name0.size() - 3;
    struct Case {
        const char* what;
        std::function<void(std::vector<std::uint8_t>&)> change;
        bool loads;
    };
    const Case cases[] = {
        {"as it is", [](std::vector<std::uint8_t>&) {}, true},
        {"other collision rows", [&](auto& b) { b[offset(record->images[1].pixels) + 240 * 300 + 7] ^= 0x5A; }, true},
        {"cut in half", [](auto& b) { b.resize(b.size() / 2); }, false},
        {"a theme not held", [&](auto& b) { std::ranges::copy(std::string_view("XYZ"), b.begin() + theme); }, false},
        {"a colour outside the palette", [&](auto& b) { b[offset(record->images[0].pixels) + 1920 * 600 + 7] = 0xFF; },
         false},
    };
    for (const Case& c : cases) {
        SampleFolder folder;
        std::vector<std::uint8_t> changed = land;
        c.change(changed);
        folder.put(kSampleLand, changed);
        const auto whole = load(folder);
        const auto steps = landscape_steps(folder);
        ASSERT_EQ(whole.has_value(), c.loads) << c.what << ": " << (whole ? "" : whole.error());
        ASSERT_EQ(steps.has_value(), c.loads) << c.what;
        if (!c.loads) {
            // Both routes must fail with the same text, not merely both fail. The case ends here
            // because neither result holds resources to compare.
            EXPECT_EQ(steps.error(), whole.error()) << c.what;
            continue;
        }
        EXPECT_EQ(steps->terrain.mask_bits, whole->terrain.mask_bits) << c.what;
        EXPECT_EQ(steps->theme_archive_paths, whole->theme_archive_paths) << c.what;
        EXPECT_EQ(steps->terrain_archive_paths, whole->terrain_archive_paths) << c.what;
        EXPECT_EQ(steps->cluster_terrain->colors, whole->cluster_terrain->colors) << c.what;
        EXPECT_EQ(steps->scene->composite, whole->scene->composite) << c.what;
        EXPECT_EQ(steps->scene->background, whole->scene->background) << c.what;
        EXPECT_EQ(steps->indexed_plane, whole->indexed_plane) << c.what;
        EXPECT_EQ(steps->color_table, whole->color_table) << c.what;
        ASSERT_TRUE(steps->landscape_planes && whole->landscape_planes) << c.what;
        EXPECT_EQ(steps->landscape_planes->material, whole->landscape_planes->material) << c.what;
        EXPECT_EQ(steps->landscape_planes->rim, whole->landscape_planes->rim) << c.what;
    }
}

TEST(LoadMatchResources, PreloadedTerrainBytes) {
    SampleFolder folder;
    const std::vector<std::uint8_t> land = folder.bytes(kSampleLand);
    folder.erase(kSampleLand);  // never read
    const auto r = load(folder, false, land);
    ASSERT_TRUE(r.has_value()) << r.error();
    EXPECT_EQ(r->terrain_name, kSampleLand);
    EXPECT_EQ(folder.reads_of(kSampleLand), 0u);
    // Preloaded bytes of exactly 16 MiB pass the first step; one more do not.
    std::vector<std::uint8_t> big(16'777'216);
    // Zeros are no landscape, so this load fails as well; what matters is that the failure is not
    // the one about size, which appears with one byte more.
    EXPECT_NE(load(folder, false, big).error(), "Match resources exceed the supported byte limit.");
    big.push_back(0);
    EXPECT_EQ(load(folder, false, big).error(), "Match resources exceed the supported byte limit.");
}

TEST(LoadMatchResources, OptionalSpritesAndMovementRecords) {
    SampleFolder folder;
    folder.remove_member(kSampleGfx, "data\\spr\\wblink1.spr");
    folder.remove_member(kSampleGfx, "data\\spr\\clouds.spr");
    // A back-and-forth walk of six frames walks in eleven steps.
    folder.replace_member(kSampleGfx, "data\\spr\\wland1.spr", sprite(6, formats::kSpriteFlagBackAndForth | 1));
    const auto r = load(folder, false);
    ASSERT_TRUE(r.has_value()) << r.error();
    EXPECT_EQ(r->find_sprite(48), nullptr);
    EXPECT_EQ(r->find_sprite(3), nullptr);
    // One less in each optional group than the full sample: the two removed files cost their own
    // rows and nothing else.
    EXPECT_EQ(r->sprites.size(), 16u + 11u + 16u + 32u + 14u);
    const sim::PoseEntry* land = movement_entry(*r, 31);
    ASSERT_NE(land, nullptr);
    EXPECT_EQ(land->period, 11u);
    EXPECT_EQ(land->loop, 1u);
    EXPECT_EQ(land->rate, 0x1234u);
}

// Theme art, HUD art and team fonts keep their failures in their slots.
TEST(LoadMatchResources, ArtworkDegradesWithoutFailing) {
    SampleFolder folder;
    // A first load finds out where the level archive is, since its path depends on the theme named
    // in the landscape.
    const auto paths = load(folder, false)->theme_archive_paths;
    ASSERT_TRUE(paths.has_value());
    folder.erase(paths->first.text());  // the level archive
    folder.remove_member(kSampleGfx, "data\\fnt\\stdred1.fnt");
    folder.remove_member(kSampleGfx, "data\\img\\windl.img");
    const auto r = load(folder, false);
    ASSERT_TRUE(r.has_value()) << r.error();
    ASSERT_EQ(r->theme_scene->index(), 1u);
    // The reason is kept as text in place of the scene, so a caller can still report which file
    // was missing.
    EXPECT_NE(std::get<1>(*r->theme_scene).find("Level.dir"), std::string::npos) << std::get<1>(*r->theme_scene);
    EXPECT_FALSE(r->team_fonts[0].font);
    EXPECT_TRUE(r->team_fonts[0].error.has_value());
    // Failures are kept per slot: the second font loads although the first is gone.
    EXPECT_TRUE(r->team_fonts[1].font);
    // Alternative 2 marks the missing windl.img, and alternative 1 its untouched neighbour.
    EXPECT_EQ(r->hud_art->wind[0].index(), 2u);
    EXPECT_EQ(r->hud_art->wind[1].index(), 1u);
    // The cluster landscape needs the level archive: with it asked for, the load fails.
    EXPECT_FALSE(load(folder, true).has_value());
}

}  // namespace
}  // namespace kx::client::hotseat_match::resources
