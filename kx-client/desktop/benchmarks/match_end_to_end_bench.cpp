// The end-to-end match of two computer teams: preparing it from the sample
// folder (discovery, terrain generation, the setup check and the preparation
// worker; writing the folder is left out), and re-simulating it from its
// prepared start to its end on the calling thread, counted in ticks a second.
// The goal for re-simulation is 2,000 ticks a second.
#include <benchmark/benchmark.h>

#include "kx/testkit/temp_dir.hpp"

#include "end_to_end_match.hpp"

namespace {

using namespace kx::client::end_to_end;
namespace preparation = kx::client::hotseat_match::preparation;

void BM_PrepareMatchFromTheSampleFolder(benchmark::State& state) {
    kx::testkit::TempDir dir;
    if (auto written = kx::testkit::write_sample_data(dir / "Davove2"); !written) {
        state.SkipWithError(written.error().c_str());
        return;
    }
    for (auto _ : state) {
        auto prepared = prepare_match(kLandscape, dir / "Davove2", false);
        if (!prepared) {
            state.SkipWithError(prepared.error().c_str());
            return;
        }
        benchmark::DoNotOptimize(prepared->launch.runtime.get());
    }
}
BENCHMARK(BM_PrepareMatchFromTheSampleFolder)->Unit(benchmark::kMillisecond);

// Each iteration begins a runtime from the same immutable start, as an action
// replay does, and ticks it until the match is over.
void BM_ResimulateTheMatchFromItsPreparedStart(benchmark::State& state, MatchCase c) {
    kx::testkit::TempDir dir;
    auto prepared = prepare_match(c, dir / "Davove2");
    if (!prepared) {
        state.SkipWithError(prepared.error().c_str());
        return;
    }
    const auto* start = prepared->kept_start();
    if (start == nullptr) {
        state.SkipWithError("the runtime kept no prepared start");
        return;
    }
    std::uint64_t ticks = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto runtime = std::make_unique<preparation::EngineMatchRuntime>(*start);
        state.ResumeTiming();
        std::uint64_t n = 0;
        while (!runtime->over() && n < kTickBound) {
            if (!runtime->tick()) {
                state.SkipWithError("a tick failed");
                return;
            }
            ++n;
        }
        ticks += n;
        state.PauseTiming();
        runtime.reset();
        state.ResumeTiming();
    }
    state.counters["ticks_per_second"] = benchmark::Counter(static_cast<double>(ticks), benchmark::Counter::kIsRate);
    state.counters["match_ticks"] = static_cast<double>(ticks / state.iterations());
}
BENCHMARK_CAPTURE(BM_ResimulateTheMatchFromItsPreparedStart, Landscape, kLandscape)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ResimulateTheMatchFromItsPreparedStart, Cavern, kCavern)->Unit(benchmark::kMillisecond);

}  // namespace
