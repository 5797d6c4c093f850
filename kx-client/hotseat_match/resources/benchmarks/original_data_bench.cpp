// Reading the program file's captions, and re-colouring a full 1920 × 696
// landscape with its theme's soil and grass into the cluster palette.
#include <map>

#include <benchmark/benchmark.h>

#include "kx/client/hotseat_match/resources/cluster_terrain.hpp"
#include "kx/client/hotseat_match/resources/root_captions.hpp"
#include "kx/testkit/dir_archive.hpp"
#include "kx/testkit/image.hpp"
#include "kx/testkit/landscape.hpp"
#include "kx/testkit/pe_image.hpp"

namespace {

using namespace kx::client::hotseat_match::resources;

// An asset source held in memory, so that the benchmarks measure parsing and not the disk. Paths
// must match their key exactly; any other path gives a Missing error that carries the path.
class Files final : public kx::assets::AssetSource {
public:
    [[nodiscard]] std::expected<kx::assets::AssetBytes, kx::assets::AssetError> read(
        std::string_view path) const override {
        const auto it = files.find(std::string(path));
        if (it == files.end())
            return std::unexpected(
                kx::assets::AssetError::with_path(kx::assets::AssetError::Kind::Missing, std::string(path)));
        return kx::assets::AssetBytes{it->first, it->second.size(), it->second};
    }
    std::map<std::string, std::vector<std::uint8_t>> files;
};

// The program image is built once, before the loop, so only the lookup and the reading of its
// captions are timed.
void BM_ReadOriginalCaptions(benchmark::State& state) {
    Files files;
    files.files["davove2.exe"] =
        kx::testkit::write_pe(kx::testkit::caption_program(kx::testkit::sample_caption_texts()));
    for (auto _ : state) {
        auto captions = read_original_captions(files);
        benchmark::DoNotOptimize(captions);
    }
}
BENCHMARK(BM_ReadOriginalCaptions);

void BM_ReadClusterTerrain(benchmark::State& state) {
    Files files;
    const auto landscape = kx::testkit::write_landscape(kx::testkit::generated_landscape());
    kx::testkit::ImageSpec soil;
    soil.width = soil.height = 256;
    // 32 colours of three bytes each. The loop below fills them with a rising pattern that wraps
    // at 256, so byte 85 becomes 0.
    soil.palette = std::vector<std::uint8_t>(3 * 32);
    for (std::size_t i = 0; i < soil.palette->size(); ++i) (*soil.palette)[i] = static_cast<std::uint8_t>(i * 3 + 1);
    soil.pixels.resize(65'536);
    // Cycles through 1 to 32, so every pixel is non-zero.
    for (std::size_t i = 0; i < soil.pixels.size(); ++i) soil.pixels[i] = static_cast<std::uint8_t>(1 + i % 32);
    // Takes over the soil's palette and width and keeps its first 8 rows, 2048 pixels.
    kx::testkit::ImageSpec grass = soil;
    grass.height = 8;
    grass.pixels.resize(256 * 8);
    files.files["Forest/Level.dir"] = kx::testkit::write_dir(std::vector<kx::testkit::DirMember>{
        {"soil.img", kx::testkit::write_image(soil)}, {"grass.img", kx::testkit::write_image(grass)}});
    const auto source = kx::client::terrain_source::TerrainSource::parse(landscape);
    for (auto _ : state) {
        // A new cache for every pass, so no pass profits from an archive that an earlier one has
        // opened. The landscape is parsed outside the loop and not timed.
        PreparationArchiveCache cache;
        auto cluster = read_cluster_terrain(files, *source, cache);
        benchmark::DoNotOptimize(cluster);
    }
}
BENCHMARK(BM_ReadClusterTerrain);

}  // namespace
