// Fuzz target: the match resource load's steps that make pictures of the
// landscape, over the sample landscape with a small change (see
// compose_landscape), in the load's order: the parse, the cluster terrain of
// the theme it names, the match's terrain, and the still scene with the
// sample's walk sprite with the terrain's palette and planes. A landscape is
// always of the original size, so an input that passes its checks costs the
// pixel work of a whole one; the other steps of the landscape are the
// match-terrain target's. What the input does not change is prepared once:
// the sample folder and its walk sprite; the theme's archive is parsed once,
// as one load's cache parses it once. Every step ends with its value or a
// sentence.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "kx/base/check.hpp"
#include "kx/client/hotseat_match/resources/cluster_terrain.hpp"

#include "match_files.hpp"

namespace resources = kx::client::hotseat_match::resources;

namespace {

struct Prepared {
    resources::SampleFolder folder;
    std::vector<std::uint8_t> landscape, walk;
};

const Prepared& prepared() {
    static const Prepared p = [] {
        Prepared p;
        p.landscape = p.folder.bytes(resources::kSampleLand);
        const auto sprites = kx::formats::Directory::parse(p.folder.bytes(resources::kSampleGfx));
        KX_CHECK(sprites.has_value(), "the sample sprite archive parses");
        const auto walk = sprites->get("data\\spr\\wwalk.spr");
        KX_CHECK(walk.has_value(), "the sample sprite archive has the walk sprite");
        p.walk.assign(walk->payload.begin(), walk->payload.end());
        return p;
    }();
    return p;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Prepared& p = prepared();
    static std::vector<std::uint8_t> landscape;
    static resources::PreparationArchiveCache cache;
    if (!resources::fuzz::compose_landscape(std::span(data, size), p.landscape, landscape)) return 0;
    resources::PreparedMatchResources r;
    auto parsed = resources::read_match_landscape(r, landscape, true);
    if (!parsed) {
        KX_CHECK(!parsed.error().empty(), "a refused landscape says why");
        return 0;
    }
    auto cluster = resources::read_cluster_terrain(p.folder, *parsed, cache);
    if (!cluster) {
        KX_CHECK(!cluster.error().empty(), "a refused cluster terrain says why");
        return 0;
    }
    r.cluster_terrain = std::move(*cluster);
    kx::client::terrain_source::TerrainSource scene_source = *parsed;
    if (auto taken = resources::take_match_terrain(r, std::move(*parsed)); !taken) {
        KX_CHECK(!taken.error().empty(), "a refused terrain says why");
        return 0;
    }
    if (auto scene = resources::prepare_match_scene(r, std::move(scene_source), landscape.size(), p.walk); !scene)
        KX_CHECK(!scene.error().empty(), "a refused scene says why");
    p.folder.asked.clear();
    return 0;
}
