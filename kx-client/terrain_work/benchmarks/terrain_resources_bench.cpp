// The theme list over a data-folder index at the source worker's entry
// limit (16,384 entries, forty themes among them), beside a bare loop that
// only reads every entry's text: the list should stay within 3 times it.
#include "kx/client/terrain_work/terrain_resources.hpp"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "kx/testkit/temp_dir.hpp"

namespace {

using namespace kx::client::desktop;

const std::shared_ptr<const kx::assets::NativeDirectory>& full_index() {
    static const kx::testkit::TempDir dir;
    static const std::shared_ptr<const kx::assets::NativeDirectory> index = [] {
        const std::size_t limit = kx::assets::kSourceWorkerLimits.entries;
        std::size_t entries = 2;  // "Data" and "Data/LEVEL"
        for (int theme = 0; theme < 40; ++theme, entries += 2)
            dir.write(fmt::format("Data/LEVEL/T{:02}/Level.dir", theme), "");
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

void BM_TerrainThemeChoicesFullIndex(benchmark::State& state) {
    const auto& index = full_index();
    for (auto _ : state) {
        auto themes = terrain_resource_choices(index, "Level.dir");
        benchmark::DoNotOptimize(themes.data());
    }
    state.counters["entries"] = static_cast<double>(index->entries().size());
}
BENCHMARK(BM_TerrainThemeChoicesFullIndex)->Unit(benchmark::kMicrosecond);

// The anchor: every entry visited, its text's last byte read.
void BM_BareLoopOverFullIndex(benchmark::State& state) {
    const auto& index = full_index();
    for (auto _ : state) {
        std::size_t slashes = 0;
        for (const auto& [key, entry] : index->entries()) slashes += entry.text.back() == '/' ? 1 : 0;
        benchmark::DoNotOptimize(slashes);
    }
}
BENCHMARK(BM_BareLoopOverFullIndex)->Unit(benchmark::kMicrosecond);

}  // namespace
