// Cost of one tick of a full match (18 revivo) with two animals walking on
// the floor, played by the engine's phases.
#include <benchmark/benchmark.h>

#include "kx/client/hotseat_match/engine/weapons/animals.hpp"
#include "kx/client/hotseat_match/engine/core/engine_phases.hpp"

#include "spawned_match.hpp"

namespace kx::client::hotseat_match::engine {
namespace {

using bench::px;

void BM_TickWithTwoAnimalsWalking(benchmark::State& state) {
    bench::SpawnedMatch m;
    bench::SquareFootprint square(4);
    EngineTickPhases phases(m.footprints, m.captions);
    phases.set_projectile_footprint(square.mask());
    while (m.core->state.turn.phase != 1)
        if (!tick_match(*m.core, {}, 0, phases)) state.SkipWithError("tick failed");

    bench::add_two_walking_sheep(*m.core);
    const std::vector<MatchProjectile> saved = m.core->state.projectiles;
    for (auto _ : state) {
        auto outcome = tick_match(*m.core, {}, 0, phases);
        if (!outcome) state.SkipWithError(outcome.error().c_str());
        benchmark::DoNotOptimize(outcome);
        state.PauseTiming();
        m.core->state.projectiles = saved;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_TickWithTwoAnimalsWalking);

// The same match without the animals, the tick's own cost beside them.
void BM_TickWithoutAnimals(benchmark::State& state) {
    bench::SpawnedMatch m;
    bench::SquareFootprint square(4);
    EngineTickPhases phases(m.footprints, m.captions);
    phases.set_projectile_footprint(square.mask());
    while (m.core->state.turn.phase != 1)
        if (!tick_match(*m.core, {}, 0, phases)) state.SkipWithError("tick failed");
    for (auto _ : state) {
        auto outcome = tick_match(*m.core, {}, 0, phases);
        benchmark::DoNotOptimize(outcome);
    }
}
BENCHMARK(BM_TickWithoutAnimals);

}  // namespace
}  // namespace kx::client::hotseat_match::engine
