// Generation of a complete landscape (object amount 100) over the synthetic
// theme, and of a 160 × 58 thumbnail.
#include "kx/client/terrain_generation/generate.hpp"

#include <map>

#include <benchmark/benchmark.h>

#include "kx/testkit/theme_archive.hpp"

namespace {

// Times generate_landscape end to end, with asset reads answered from a map in memory. Each
// benchmark sets up its source before the loop, then repeats one fixed request and shows the last
// identity as its label. A failed generation ends that benchmark with the error text.
class MapSource : public kx::assets::AssetSource {
public:
    std::map<std::string, std::vector<std::uint8_t>> files;
    [[nodiscard]] std::expected<kx::assets::AssetBytes, kx::assets::AssetError> read(
        std::string_view path) const override {
        // The map's default ordering has no lookup by string_view, so the path becomes a
        // std::string first.
        auto it = files.find(std::string(path));
        if (it == files.end())
            return std::unexpected(
                kx::assets::AssetError::with_path(kx::assets::AssetError::Kind::Missing, std::string(path)));
        return kx::assets::AssetBytes{it->first, it->second.size(), it->second};
    }
};

// The request of the "landscape" golden identity of the tests, so the label
// shows whether the optimised build reproduces it.
kx::terrain::GenerationRequest request(std::int32_t kind, std::uint32_t seed) {
    kx::terrain::GenerationRequest r;
    r.theme = "Data/Level/Forest";
    r.water = "Data/Water/Blue";
    r.kind = kind;
    r.shape_seed = seed;
    r.object_seed = 4242;
    r.short_roughness = 35;
    r.long_roughness = 65;
    r.object_amount = 100;
    return r;
}

void BM_CompleteLandscape(benchmark::State& state) {
    MapSource source;
    source.files["Data/Level/Forest/Level.dir"] = kx::testkit::write_theme_archive(kx::testkit::synthetic_theme());
    std::string identity;
    for (auto _ : state) {
        auto made = kx::client::terrain_generation::generate_landscape(source, request(0, 6));
        if (!made) {
            // SkipWithError does not leave the loop by itself, so the break has to follow it.
            state.SkipWithError(made.error().c_str());
            break;
        }
        identity = kx::base::to_hex(made->identity);
        // Marks the result as used, so the optimiser cannot drop the work that made it.
        benchmark::DoNotOptimize(made);
    }
    state.SetLabel(identity);
}
BENCHMARK(BM_CompleteLandscape)->Unit(benchmark::kMillisecond);

void BM_Thumbnail(benchmark::State& state) {
    // The source stays empty, so any read through it would answer Missing; this request has to
    // succeed without a theme archive.
    MapSource source;
    std::string identity;
    for (auto _ : state) {
        auto made = kx::client::terrain_generation::generate_landscape(source, request(4, 99));
        if (!made) {
            state.SkipWithError(made.error().c_str());
            break;
        }
        identity = kx::base::to_hex(made->identity);
        benchmark::DoNotOptimize(made);
    }
    // Set after the loop; the label is empty if the first generation failed.
    state.SetLabel(identity);
}
BENCHMARK(BM_Thumbnail)->Unit(benchmark::kMillisecond);

}  // namespace
