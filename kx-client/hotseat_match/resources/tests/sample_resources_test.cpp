// The match resources read from the sample data folder through the
// preparation's reads, as a match preparation reads them: every request
// table, the terrain's theme sprites and bubbles, the footprints, the
// program file's captions, the HUD artwork, the team fonts, the theme's
// scene records and the still scene.
#include <algorithm>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "kx/assets/native.hpp"
#include "kx/assets/preparation_reads.hpp"
#include "kx/client/hotseat_match/resources/cluster_terrain.hpp"
#include "kx/client/hotseat_match/resources/common_bubbles.hpp"
#include "kx/client/hotseat_match/resources/footprint_sets.hpp"
#include "kx/client/hotseat_match/resources/load_match_resources.hpp"
#include "kx/client/hotseat_match/resources/match_resource_reads.hpp"
#include "kx/client/hotseat_match/resources/match_ui_art.hpp"
#include "kx/client/hotseat_match/resources/request_tables.hpp"
#include "kx/client/hotseat_match/resources/root_captions.hpp"
#include "kx/client/hotseat_match/resources/sprite_catalogue.hpp"
#include "kx/client/hotseat_match/resources/theme_layers.hpp"
#include "kx/client/match_scene/world_scene.hpp"
#include "kx/testkit/sample_data.hpp"
#include "kx/testkit/temp_dir.hpp"

namespace kx::client::hotseat_match::resources {
namespace {

constexpr std::string_view kSpriteArchive = "Data/Gfx/Gfx.dir";
constexpr std::string_view kTerrain = "Data/land.dat";

TEST(SampleResources, AMatchReadsEverythingItAsksFor) {
    testkit::TempDir dir;
    const auto written = testkit::write_sample_data(dir.path() / "Davove2");
    ASSERT_TRUE(written.has_value()) << written.error();
    auto folder = assets::NativeDirectory::open(dir.path() / "Davove2", assets::kSourceWorkerLimits);
    ASSERT_TRUE(folder.has_value()) << fmt::format("{}", folder.error());
    const assets::PreparationReads reads(*folder);

    PreparedMatchResources r;
    const RequestTable tables[] = {kCommonScene1,  kCommonScene2, kNuclearBomb, kBatPoses, kLaunch17,
                                   kLaunch18,      kLaunch34,     kExtra6,      kExtra8,   kExtra7And33,
                                   kSecondBazooka, kZuvoruRidu,   kFlames,      kMelee,    kSurrenderAndSkipGo};
    for (RequestTable table : tables) {
        const auto read = read_match_resource(r, reads, kSpriteArchive, table);
        ASSERT_TRUE(read.has_value()) << read.error();
    }
    for (std::uint32_t kind = 0; kind < 7; ++kind) {
        const auto read = read_match_resource(r, reads, kSpriteArchive, tool_kind_requests(kind));
        ASSERT_TRUE(read.has_value()) << kind << ": " << read.error();
    }
    std::vector<std::string> names;
    for (std::uint32_t id : kFidgetPoses) names.push_back("data\\spr\\" + std::string(*sprite_catalogue_name(id)));
    std::vector<SpriteRequest> fidgets;
    for (std::size_t i = 0; i < names.size(); ++i) fidgets.push_back({kFidgetPoses[i], names[i]});
    EXPECT_FALSE(r.fidgets_prepared());
    ASSERT_TRUE(read_match_resource(r, reads, kSpriteArchive, fidgets).has_value());
    EXPECT_TRUE(r.fidgets_prepared());

    const auto theme = read_terrain_resources(r, reads, kTerrain, std::nullopt, kCommonSceneTheme, "Common scene");
    ASSERT_TRUE(theme.has_value()) << theme.error();
    const auto bubbles = read_common_bubbles(r, reads, kTerrain);
    ASSERT_TRUE(bubbles.has_value()) << bubbles.error();
    ASSERT_TRUE(load_sprite_archive_masks(r.footprints, r.archive_cache, reads, kSpriteArchive).has_value());
    ASSERT_TRUE(read_match_masks(r.footprints, r.archive_cache, reads, kSpriteArchive).has_value());

    // Every prepared sprite answers its pose; the blowtorch's 115 brought its companions.
    for (const PreparedSprite& sprite : r.sprites) {
        const auto pose = r.pose(sprite.id, sprite.id);
        ASSERT_TRUE(pose.has_value()) << sprite.id << ": " << pose.error();
        EXPECT_GT(pose->steps, 0u);
    }
    EXPECT_NE(r.find_companion(116), nullptr);
    EXPECT_NE(r.find_sprite(17), nullptr);
    // The sprite archive and the water archive, each parsed once and read once from disk.
    EXPECT_EQ(r.archive_cache.parses(), 2u);
    EXPECT_EQ(reads.cached_paths(), 3u);  // the sprite archive, the landscape, the water archive

    // The program file's captions, as the root HUD asks for them.
    const auto captions = read_original_captions(reads);
    ASSERT_TRUE(captions.has_value()) << captions.error();
    ASSERT_TRUE(captions->has_value());
    const std::uint8_t name[] = {'B', 'o', 'g', 'g', 'y', 0};
    const auto activation = root_caption_text(*captions, 6, 0, 0, name);
    ASSERT_TRUE(activation.has_value()) << activation.error();
    EXPECT_TRUE(activation->value_or("").starts_with("Boggy")) << activation->value_or("(none)");

    // The HUD artwork and the team fonts, every slot filled.
    const auto sprite_archive = reads.read(kSpriteArchive);
    ASSERT_TRUE(sprite_archive.has_value());
    const auto sprites = formats::Directory::parse(sprite_archive->bytes);
    ASSERT_TRUE(sprites.has_value());
    const auto art = read_match_hud_resources(*sprites);
    const auto filled = [](const auto& slot) { return slot.index() == 1; };
    EXPECT_TRUE(std::ranges::all_of(art->clock_fonts, filled));
    EXPECT_TRUE(std::all_of(art->icons_hi.begin() + 1, art->icons_hi.end(), filled));
    EXPECT_TRUE(std::all_of(art->icons_lo.begin() + 1, art->icons_lo.end(), filled));
    EXPECT_TRUE(std::ranges::all_of(art->wind, filled));
    EXPECT_TRUE(std::ranges::all_of(art->replay_border, filled));
    EXPECT_TRUE(filled(art->replay)) << std::get<std::string>(art->replay);
    for (const TeamFontSlot& slot : prepare_team_fonts(*sprites)) EXPECT_TRUE(slot.font) << slot.error.value_or("");

    // The theme's scene records of the starter landscape.
    const ThemeScenePresentation& presentation = bare_theme_presentation();
    const auto land_bytes = reads.read(kTerrain);
    ASSERT_TRUE(land_bytes.has_value());
    const auto land_source = terrain_source::TerrainSource::parse(land_bytes->bytes);
    ASSERT_TRUE(land_source.has_value());
    const auto theme_paths = land_source->archive_paths();
    ASSERT_TRUE(theme_paths.has_value());
    const auto layers = read_theme_layers(reads, r.archive_cache, *sprites, *theme_paths, presentation);
    ASSERT_TRUE(layers.has_value()) << layers.error();
    EXPECT_EQ((*layers)->bubbles.size(), 4u);
    // The sample's soil tiles are 256 × 256: its themes give the cluster terrain.
    const auto cluster = read_cluster_terrain(reads, *land_source, r.archive_cache);
    ASSERT_TRUE(cluster.has_value()) << cluster.error();
    EXPECT_EQ(cluster->soil->size(), kClusterSoilBytes);

    // The still scene of the starter landscape with the walking kelbo.
    const auto land = reads.read(kTerrain);
    ASSERT_TRUE(land.has_value());
    auto source = terrain_source::TerrainSource::parse(land->bytes);
    ASSERT_TRUE(source.has_value()) << source.error().to_string();
    const auto gfx = reads.read(kSpriteArchive);
    ASSERT_TRUE(gfx.has_value());
    const auto archive = formats::Directory::parse(gfx->bytes);
    ASSERT_TRUE(archive.has_value());
    const auto walk = archive->get("data\\spr\\wwalk.spr");
    ASSERT_TRUE(walk.has_value());
    const auto scene =
        match_scene::prepare_scene_terrain(std::move(*source), land->bytes.size(), walk->payload, 960, 300);
    ASSERT_TRUE(scene.has_value()) << scene.error().to_string();
    EXPECT_TRUE(scene->dirty.has_value());
}

}  // namespace
}  // namespace kx::client::hotseat_match::resources
