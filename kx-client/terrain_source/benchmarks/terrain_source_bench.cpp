// Parsing a full 1920 × 696 landscape into the match terrain.
#include "kx/client/terrain_source/terrain_source.hpp"

#include <benchmark/benchmark.h>

#include "kx/testkit/landscape.hpp"

namespace {

void BM_TerrainSourceParse(benchmark::State& state) {
    // Built once outside the loop, so that generating the file is not timed; it must outlive each
    // source, which borrows it.
    const auto bytes = kx::testkit::write_landscape(kx::testkit::generated_landscape());
    for (auto _ : state) {
        auto source = kx::client::terrain_source::TerrainSource::parse(bytes);
        benchmark::DoNotOptimize(source);
    }
    // Counts the whole file, not the plane alone.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_TerrainSourceParse);

// The anchor: copying the collision plane's bytes alone.
void BM_CopyMaskBytes(benchmark::State& state) {
    // One mask's size: 240 bytes for each 1920-pixel row, times 696 rows, is 167040.
    std::vector<std::uint8_t> from(240 * 696, 0x5a);
    std::vector<std::uint8_t> to(from.size());
    for (auto _ : state) {
        std::copy(from.begin(), from.end(), to.begin());
        benchmark::DoNotOptimize(to.data());
    }
}
BENCHMARK(BM_CopyMaskBytes);

}  // namespace
