// Reading a full 1920 × 696 landscape from memory: the container parse alone
// (views, no copies), and the parse followed by reading every pixel of the
// picture and mask through the row accessors.
#include "kx/formats/landscape.hpp"

#include <benchmark/benchmark.h>

#include "kx/testkit/landscape.hpp"

namespace {

using namespace kx::formats;

void BM_ParseLandscape(benchmark::State& state) {
    const auto bytes = kx::testkit::write_landscape(kx::testkit::generated_landscape());
    for (auto _ : state) {
        auto r = LandscapeRecord::parse(bytes);
        benchmark::DoNotOptimize(r);
    }
    state.counters["record_bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_ParseLandscape)->Unit(benchmark::kMicrosecond);

void BM_ParseLandscapeAndReadEveryRow(benchmark::State& state) {
    const auto bytes = kx::testkit::write_landscape(kx::testkit::generated_landscape());
    for (auto _ : state) {
        auto r = LandscapeRecord::parse(bytes);
        if (!r) state.SkipWithError("parse failed");
        std::uint64_t sum = 0;
        for (const auto& image : r->images)
            for (std::uint16_t y = 0; y < image.height; ++y) {
                const auto row = image.row_at(y);
                for (std::uint8_t b : *row) sum += b;
            }
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_ParseLandscapeAndReadEveryRow)->Unit(benchmark::kMicrosecond);

}  // namespace
