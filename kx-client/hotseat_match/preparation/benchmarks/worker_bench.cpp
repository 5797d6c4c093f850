// A cold match preparation on the worker thread over the sample folder, and
// the cache hit of the same start that reads and decodes nothing; both build
// the engine's runtime, as the program does.
#include <chrono>
#include <thread>

#include <benchmark/benchmark.h>

#include "kx/assets/native.hpp"
#include "kx/client/hotseat_match/preparation/hotseat_runtime.hpp"
#include "kx/client/hotseat_match/preparation/preparation_worker.hpp"
#include "kx/testkit/sample_data.hpp"
#include "kx/testkit/temp_dir.hpp"

#include "engine_match_builder.hpp"
#include "hotseat_fixture.hpp"

namespace {

namespace prep = kx::client::hotseat_match::preparation;

// The sample data on disk and the directory opened over it. Members are destroyed in reverse
// order, so this handle on the directory goes before the temporary folder does.
struct Folder {
    kx::testkit::TempDir temp;
    std::shared_ptr<const kx::assets::NativeDirectory> directory;
    Folder() {
        (void)kx::testkit::write_sample_data(temp.path() / "Davove2");
        directory = *kx::assets::NativeDirectory::open(temp.path() / "Davove2", kx::assets::kSourceWorkerLimits);
    }
};

// Gives equal settings on each call, the seed included, so that a second run counts as the same
// start and can hit the cache.
prep::WorkerInputs inputs(const Folder& f) {
    const prep::Hotseat hotseat;
    prep::WorkerInputs in;
    in.shell = hotseat.shell();
    in.selection = hotseat.selection();
    in.options = hotseat.options;
    in.terrain_path = "Data/land.dat";
    in.sprite_archive_path = "Data/Gfx/Gfx.dir";
    in.directory = f.directory;
    in.fallback_seed = 5;
    in.default_friction = 96;
    in.builder = std::make_shared<prep::EngineMatchBuilder>();
    return in;
}

// Runs one preparation to its end and tells whether it succeeded; a refused spawn counts as
// failure. The first poll comes before any sleep, but a job still running then adds at least one
// 200 microsecond pause to the measured time.
bool run(const prep::MatchPreparationCache& cache, prep::WorkerInputs in) {
    auto job = cache.spawn(std::move(in));
    if (!job) return false;
    for (;;) {
        auto polled = job->poll();
        if (auto* outcome = std::get_if<prep::PreparationOutcome>(&polled)) return outcome->has_value();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

void cold_preparation(benchmark::State& state) {
    const Folder folder;
    for (auto _ : state) {
        const prep::MatchPreparationCache cache;  // empty every time
        if (!run(cache, inputs(folder))) state.SkipWithError("preparation failed");
    }
}
// The work happens on another thread while this one mostly sleeps, so CPU time is taken over the
// whole process and the iteration count follows wall time.
BENCHMARK(cold_preparation)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

void cache_hit(benchmark::State& state) {
    const Folder folder;
    const prep::MatchPreparationCache cache;
    // Fills the cache before timing starts. If this fails, the skip keeps the loop below from
    // running.
    if (!run(cache, inputs(folder))) state.SkipWithError("preparation failed");
    for (auto _ : state)
        if (!run(cache, inputs(folder))) state.SkipWithError("preparation failed");
}
BENCHMARK(cache_hit)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

}  // namespace
