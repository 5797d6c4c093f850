// Discovery of one candidate at the worker's index limits and of the sample
// folder with real scenes, and a preview-cache hit (one read and one SHA-256)
// against a miss (read, hash and decode).
#include <benchmark/benchmark.h>

#include "kx/assets/native.hpp"
#include "kx/client/source/data_detection.hpp"
#include "kx/client/source/source_worker.hpp"
#include "kx/testkit/dir_archive.hpp"
#include "kx/testkit/sample_data.hpp"
#include "kx/testkit/temp_dir.hpp"
#include "kx/testkit/wepfile.hpp"

namespace {

using namespace kx::client::source;

class StillScenes final : public SceneServices {
public:
    [[nodiscard]] std::expected<PreparedScene, std::string> prepare(std::span<const std::uint8_t>,
                                                                    std::span<const std::uint8_t>, std::uint16_t x,
                                                                    std::uint16_t y) override {
        PreparedScene p;
        p.anchor_x = x;
        p.anchor_y = y;
        return p;
    }
};

void BM_DiscoveryOfOneCandidateAtTheIndexLimits(benchmark::State& state) {
    kx::testkit::TempDir dir;
    // 16,384 entries: the three starter files and their folders, the rest small files in 64 folders.
    dir.write("game/Data/Gfx/Gfx.dir", kx::testkit::write_dir(std::vector<kx::testkit::DirMember>{
                                           {"data\\spr\\other.spr", std::vector<std::uint8_t>(64, 1)}}));
    dir.write("game/Data/land.dat", "LAND");
    dir.write("game/Weapons/Revivo.wep", kx::testkit::wepfile({}));
    std::size_t entries = 6;
    for (int f = 0; entries < kx::assets::kSourceWorkerLimits.entries; ++f) {
        dir.mkdir("game/f" + std::to_string(f));
        ++entries;
        for (int i = 0; i < 255 && entries < kx::assets::kSourceWorkerLimits.entries; ++i, ++entries)
            dir.write("game/f" + std::to_string(f) + "/" + std::to_string(i), "x");
    }
    StillScenes scenes;
    SceneProbeRequest request;
    request.sprite_entry = "data\\spr\\other.spr";
    const std::vector<std::string> roots{(dir / "game").string()};
    for (auto _ : state) {
        auto out = data_detection::scan_candidates(roots, request, JobContext{}, scenes);
        if (!std::holds_alternative<data_detection::Found>(out)) state.SkipWithError("not found");
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_DiscoveryOfOneCandidateAtTheIndexLimits)->Unit(benchmark::kMillisecond);

// Discovery of the sample folder with the program's own scene preparation: the
// index, the reads, the falling scene (15 walk frames and 3 airborne frames
// over a 1920 × 696 terrain) and the starter files.
void BM_DiscoveryOfTheSampleFolderWithRealScenes(benchmark::State& state) {
    kx::testkit::TempDir dir;
    if (!kx::testkit::write_sample_data(dir / "sample")) state.SkipWithError("sample not written");
    SceneServices scenes;
    const std::vector<std::string> roots{(dir / "sample").string()};
    for (auto _ : state) {
        auto out = data_detection::scan_candidates(roots, SceneProbeRequest{}, JobContext{}, scenes);
        if (!std::holds_alternative<data_detection::Found>(out)) state.SkipWithError("not found");
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_DiscoveryOfTheSampleFolderWithRealScenes)->Unit(benchmark::kMillisecond);

// The preview job's body, synchronously on a worker whose spawner runs it at once.
void preview_once(SourceWorker& worker, const std::shared_ptr<const kx::assets::NativeDirectory>& dir,
                  const PreviewDecoder& decoder, benchmark::State& state) {
    if (!worker.preview(dir, {"Data/big.img", std::nullopt, 0}, decoder)) state.SkipWithError("busy");
    auto polled = worker.poll();
    if (polled.kind != SourcePoll::Kind::Finished) state.SkipWithError("no result");
}

void BM_PreviewCache(benchmark::State& state, bool hit) {
    kx::testkit::TempDir dir;
    dir.write("Data/big.img", std::string(1 << 20, 'p'));
    auto directory = kx::assets::NativeDirectory::open(dir.path(), kx::assets::kSourceWorkerLimits).value();
    SourceWorker worker([](std::function<void()> body) -> std::expected<void, std::string> {
        body();
        return {};
    });
    // A decoder that walks every byte, as a real one must at least.
    PreviewDecoder decoder = [](std::span<const std::uint8_t> bytes, const std::optional<std::string>&,
                                std::uint64_t) -> std::expected<ResourcePreview, std::string> {
        ResourcePreview p;
        p.image = ResourcePreview::Image{1024, 1024, std::vector<std::uint8_t>(bytes.begin(), bytes.end()), {}};
        return p;
    };
    preview_once(worker, directory, decoder, state);
    for (auto _ : state) {
        if (!hit) worker.clear_preview_cache();
        preview_once(worker, directory, decoder, state);
    }
}
BENCHMARK_CAPTURE(BM_PreviewCache, hit, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PreviewCache, miss, false)->Unit(benchmark::kMicrosecond);

}  // namespace
