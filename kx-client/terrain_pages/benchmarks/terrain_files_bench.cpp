// The Files and tools page's landscape file list, walked every frame, over a
// data-folder index at the source worker's entry limit (16,384 entries, 60
// landscape files among them), beside a bare loop that only reads every
// entry's text: the list should stay within 3 times it.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "kx/assets/native.hpp"
#include "kx/client/terrain_pages/files/files_page.hpp"
#include "kx/testkit/temp_dir.hpp"

namespace {

const std::shared_ptr<const kx::assets::NativeDirectory>& landscape_file_index() {
    static const kx::testkit::TempDir dir;
    static const std::shared_ptr<const kx::assets::NativeDirectory> index = [] {
        const std::size_t limit = kx::assets::kSourceWorkerLimits.entries;
        std::size_t entries = 1;  // "Levels"
        for (int file = 0; file < 60; ++file, ++entries) dir.write(fmt::format("Levels/L{:02}.lnd", file), "");
        for (int folder = 0; entries < limit; ++folder) {
            dir.mkdir(fmt::format("Misc/F{:03}", folder));
            entries += folder == 0 ? 2 : 1;
            for (int file = 0; file < 100 && entries < limit; ++file, ++entries)
                dir.write(fmt::format("Misc/F{:03}/file{:03}.spr", folder, file), "");
        }
        return kx::assets::NativeDirectory::open(dir.path(), kx::assets::kSourceWorkerLimits).value();
    }();
    return index;
}

void BM_TerrainFileEntriesFullIndex(benchmark::State& state) {
    const auto& index = landscape_file_index();
    for (auto _ : state) {
        auto files = kx::client::terrain_pages::terrain_file_entries(index.get());
        benchmark::DoNotOptimize(files.data());
    }
    state.counters["entries"] = static_cast<double>(index->entries().size());
}
BENCHMARK(BM_TerrainFileEntriesFullIndex)->Unit(benchmark::kMicrosecond);

// The anchor: every entry visited, its text's last byte read.
void BM_BareLoopOverLandscapeIndex(benchmark::State& state) {
    const auto& index = landscape_file_index();
    for (auto _ : state) {
        std::size_t dots = 0;
        for (const auto& [key, entry] : index->entries()) dots += entry.text.back() == 'd' ? 1 : 0;
        benchmark::DoNotOptimize(dots);
    }
}
BENCHMARK(BM_BareLoopOverLandscapeIndex)->Unit(benchmark::kMicrosecond);

}  // namespace
