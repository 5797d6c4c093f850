// Fuzz target: the match resource load's steps that read the landscape, over
// the sample landscape with a small change (see compose_landscape): the
// parse with the theme archives it names, and the match's terrain taken from
// it. A landscape that names other theme archives than the sample's has its
// theme scene and cluster terrain read too (those of the sample's theme are
// the match-resources target's). The steps after the terrain's size check,
// whose pixel work on an original-size landscape costs a hundred times the
// rest, are the match-terrain-scene target's over small landscapes; the
// steps that read other files are the match-resources, match-archive-member
// and original-captions targets'. Every step ends with its value or a
// sentence.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "kx/base/check.hpp"
#include "kx/client/hotseat_match/resources/cluster_terrain.hpp"

#include "match_files.hpp"

namespace resources = kx::client::hotseat_match::resources;

namespace {

struct Prepared {
    resources::SampleFolder folder;
    std::vector<std::uint8_t> landscape;
    std::optional<resources::TerrainArchivePaths> theme_paths;
    resources::SharedDirectory sprites;
};

const Prepared& prepared() {
    static const Prepared p = [] {
        Prepared p;
        p.landscape = p.folder.bytes(resources::kSampleLand);
        const auto terrain = kx::client::terrain_source::TerrainSource::parse(p.landscape);
        KX_CHECK(terrain.has_value(), "the sample landscape parses");
        auto paths = terrain->archive_paths();
        KX_CHECK(paths.has_value(), "the sample landscape names its theme");
        p.theme_paths = std::move(*paths);
        resources::PreparationArchiveCache cache;
        auto sprites = cache.read_asset_bytes(resources::kSampleGfx, p.folder.bytes(resources::kSampleGfx));
        KX_CHECK(sprites.has_value(), "the sample sprite archive parses");
        p.sprites = *sprites;
        return p;
    }();
    return p;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Prepared& p = prepared();
    static std::vector<std::uint8_t> landscape;
    if (!resources::fuzz::compose_landscape(std::span(data, size), p.landscape, landscape)) return 0;
    resources::PreparedMatchResources r;
    auto parsed = resources::read_match_landscape(r, landscape, true);
    if (!parsed) {
        KX_CHECK(!parsed.error().empty(), "a refused landscape says why");
        return 0;
    }
    if (!r.theme_archive_paths) KX_CHECK(!r.theme_archive_paths.error().empty(), "unnamed theme archives say why");
    if (r.theme_archive_paths && *r.theme_archive_paths != *p.theme_paths) {
        resources::PreparationArchiveCache cache;
        auto layers = resources::read_theme_layers(p.folder, cache, p.sprites->view(), *r.theme_archive_paths,
                                                   resources::bare_theme_presentation());
        if (!layers) KX_CHECK(!layers.error().empty(), "refused theme layers say why");
        if (r.theme_archive_paths->first != p.theme_paths->first) {
            auto cluster = resources::read_cluster_terrain(p.folder, *parsed, cache);
            if (!cluster) KX_CHECK(!cluster.error().empty(), "a refused cluster terrain says why");
        }
    }
    if (auto taken = resources::take_match_terrain(r, std::move(*parsed)); !taken)
        KX_CHECK(!taken.error().empty(), "a refused terrain says why");
    p.folder.asked.clear();
    return 0;
}
