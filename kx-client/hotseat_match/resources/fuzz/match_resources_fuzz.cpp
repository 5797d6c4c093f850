// Fuzz target: the readers of the files a match resource load reads besides
// its landscape (the match-terrain targets') and the program file (the
// original-captions target's): the sprite archive, the theme's LEVEL.DIR and
// its Water.dir. The first byte picks the file (in the order of the load's
// first reads); the rest is its new content. The folder's theme archives
// hold only the members their readers ask for. What the input does not
// change is prepared once: the sample landscape, its theme paths, and a
// cache holding the sample sprite archive and the theme's archives parsed,
// which each input starts from. Per input only the steps that read the file
// run: the scene records for each, the cluster landscape for LEVEL.DIR, and
// for the sprite archive what needs more than one of its members. The
// cluster landscape's colours and the still scene's picture depend on the
// landscape alone and are made once too. Every reader ends with its value or
// a sentence.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "kx/base/check.hpp"
#include "kx/client/hotseat_match/resources/archive_cache.hpp"
#include "kx/client/hotseat_match/resources/cluster_terrain.hpp"
#include "kx/client/hotseat_match/resources/theme_layers.hpp"
#include "kx/client/match_scene/world_scene.hpp"
#include "kx/client/preview/indexed_preview.hpp"

#include "match_files.hpp"

namespace resources = kx::client::hotseat_match::resources;
namespace terrain_source = kx::client::terrain_source;

namespace {

constexpr std::string_view kWalkSprite = "data\\spr\\wwalk.spr";

struct Prepared {
    resources::SampleFolder folder;
    std::vector<std::string> files;  // the files an input may stand for
    std::string sprite_archive, level_archive;
    std::optional<terrain_source::TerrainSource> terrain;
    std::optional<std::pair<kx::assets::AssetPath, kx::assets::AssetPath>> theme_paths;
    std::optional<resources::ClusterColours> cluster_colours;
    resources::PreparationArchiveCache sample_cache;
    resources::SharedDirectory sample_sprites;
    std::optional<kx::formats::Directory> sample_view;  // its entries, checked once
    std::vector<std::uint8_t> sample_walk;
    std::optional<kx::client::indexed_preview::IndexedPreview> picture;
};

const Prepared& prepared() {
    static const Prepared p = [] {
        Prepared p;
        resources::fuzz::keep_read_theme_members(p.folder);
        auto terrain = terrain_source::TerrainSource::parse(p.folder.bytes(resources::kSampleLand));
        KX_CHECK(terrain.has_value(), "the sample landscape parses");
        auto paths = terrain->archive_paths();
        KX_CHECK(paths.has_value(), "the sample landscape names its theme");
        p.level_archive = resources::fuzz::folder_key(paths->first.text());
        p.theme_paths = std::move(*paths);
        p.terrain.emplace(std::move(*terrain));
        auto colours = resources::cluster_colours(*p.terrain);
        KX_CHECK(colours.has_value(), "the sample landscape's colours fit a cluster palette");
        p.cluster_colours.emplace(std::move(*colours));
        p.sprite_archive = resources::fuzz::folder_key(resources::kSampleGfx);
        p.files = resources::fuzz::archive_files(p.folder);
        auto sprites = p.sample_cache.read_asset_bytes(resources::kSampleGfx, p.folder.bytes(resources::kSampleGfx));
        KX_CHECK(sprites.has_value(), "the sample sprite archive parses");
        p.sample_sprites = *sprites;
        p.sample_view.emplace(p.sample_sprites->view());
        const auto walk = p.sample_view->get(kWalkSprite);
        KX_CHECK(walk.has_value(), "the sample sprite archive has the walk sprite");
        p.sample_walk.assign(walk->payload.begin(), walk->payload.end());
        // The theme's archives go into the cache too: an input changes one of
        // the files, and the others are found parsed, as within one load.
        KX_CHECK(resources::read_theme_layers(p.folder, p.sample_cache, *p.sample_view, *p.theme_paths,
                                              resources::bare_theme_presentation())
                     .has_value(),
                 "the sample theme reads whole");
        auto picture = kx::client::indexed_preview::decode_indexed_preview(p.terrain->record().images[0]);
        KX_CHECK(picture.has_value(), "the sample landscape's picture decodes");
        p.picture.emplace(std::move(*picture));
        return p;
    }();
    return p;
}

// The theme's scene records, read from `source`.
void read_scene_records(const Prepared& p, const kx::assets::AssetSource& source,
                        resources::PreparationArchiveCache& cache, const kx::formats::Directory& sprites) {
    auto layers = resources::read_theme_layers(source, cache, sprites, *p.theme_paths,
                                               resources::bare_theme_presentation());
    if (!layers) KX_CHECK(!layers.error().empty(), "refused theme layers say why");
}

// What the load reads from the whole sprite archive: its index, the scene
// records' sprites, and the sprite tables' rows with their companions. The
// readers of one member each (team fonts, HUD art, footprints) are the
// match-archive-member target's. The still scene reads only the walk sprite,
// so it is prepared again only when that member differs from the sample's.
void read_sprite_archive(const Prepared& p, const kx::assets::AssetSource& source,
                         std::span<const std::uint8_t> bytes) {
    resources::PreparationArchiveCache cache = p.sample_cache;
    auto archive = cache.read_asset_bytes(resources::kSampleGfx, bytes);
    if (!archive) {
        KX_CHECK(!archive.error().empty(), "a refused sprite archive says why");
        return;
    }
    const kx::formats::Directory& sprites = (*archive)->view();
    read_scene_records(p, source, cache, sprites);
    resources::fuzz::check_table_rows(sprites, [&](std::string_view file) { return sprites.get(file).has_value(); });
    const auto walk = sprites.get(kWalkSprite);
    if (!walk || std::ranges::equal(walk->payload, p.sample_walk)) return;
    terrain_source::TerrainSource scene_source = *p.terrain;
    auto scene = kx::client::match_scene::prepare_scene_terrain(
        std::move(scene_source), p.folder.bytes(resources::kSampleLand).size(), walk->payload, 0, 0, &*p.picture);
    if (!scene) KX_CHECK(!scene.error().to_string().empty(), "a refused scene says why");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Prepared& p = prepared();
    if (size < 1) return 0;
    const std::string& file = p.files[data[0] % p.files.size()];
    const std::span<const std::uint8_t> bytes(data + 1, size - 1);
    const resources::fuzz::OneFileChanged source(p.folder, file, bytes);
    if (file == p.sprite_archive) {
        read_sprite_archive(p, source, bytes);
    } else {
        resources::PreparationArchiveCache cache = p.sample_cache;
        read_scene_records(p, source, cache, *p.sample_view);
        if (file == p.level_archive) {
            auto cluster = resources::read_cluster_terrain(source, *p.terrain, cache, &*p.cluster_colours);
            if (!cluster) KX_CHECK(!cluster.error().empty(), "a refused cluster terrain says why");
        }
    }
    p.folder.asked.clear();
    return 0;
}
