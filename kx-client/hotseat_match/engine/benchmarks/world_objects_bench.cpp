// Cost of a settlement that drops an assisted crate (the drop-point walk of
// the weakened kelbo's team at its effort budget, the column tests and the
// crate's construction), and of one tick of a match with ten crates and oil
// drums at rest.
#include <benchmark/benchmark.h>

#include "kx/client/hotseat_match/engine/core/engine_phases.hpp"
#include "kx/client/hotseat_match/engine/core/tick.hpp"

#include "../tests/world_test.hpp"

namespace kx::client::hotseat_match::engine {
namespace {

void BM_AssistedCrateSettlement(benchmark::State& state) {
    testing::World w;
    CrateState& crates = w.core->state.crates;
    crates.crate_chance = 100;
    crates.assist_chance = 100;  // equal teams: a − h = 0 ≥ 3 × 0, so the next team is assisted
    crates.rules.tables.weight[1] = 1;
    std::size_t built = 0;
    for (auto _ : state) {
        w.reset();
        auto crate = produce_turn_crate(*w.work, *w.actors, w.footprints, 1);
        if (!crate) state.SkipWithError(crate.error().c_str());
        built += *crate ? 1 : 0;
    }
    state.counters["built"] = static_cast<double>(built) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_AssistedCrateSettlement);

// The same settlement on a landscape widened to 1920 columns whose ground
// beyond the first 256 alternates every 24 columns between rows 600 and 612:
// every rise is a wall (higher than a ground step of 8 pixels) and every
// fall an edge, so the walk of the weakened kelbo (team 1's, at x 30, at half
// health) backs off, jumps and falls until its path stack or effort budget
// ends it.
void BM_AssistedCrateSettlementOnSteps(benchmark::State& state) {
    testing::World w;
    TerrainPlanes wide = TerrainPlanes::blank(1920, testing::kTerrainHeight, true);
    for (std::int32_t y = 0; y < testing::kTerrainHeight; ++y)
        for (std::int32_t x = 0; x < 1920; ++x) {
            const std::int32_t top = x < testing::kTerrainWidth                     ? 600
                                     : ((x - testing::kTerrainWidth) / 24) % 2 == 0 ? 612
                                                                                    : 600;
            wide.set_solid(x, y, x < testing::kTerrainWidth ? w.core->terrain.solid(x, y) : y >= top);
        }
    w.core->terrain = std::move(wide);
    w.core->actors->slots[0].binding.health = 50;
    CrateState& crates = w.core->state.crates;
    crates.crate_chance = 100;
    crates.assist_chance = 100;
    crates.assist_threshold = 10;  // team 1 is 50 behind: a − h = 50 ≥ 30
    crates.rules.tables.weight[1] = 1;
    w.core->state.crates = crates;
    std::size_t built = 0;
    for (auto _ : state) {
        w.reset();
        auto crate = produce_turn_crate(*w.work, *w.actors, w.footprints, 1);
        if (!crate) state.SkipWithError(crate.error().c_str());
        built += *crate ? 1 : 0;
    }
    state.counters["built"] = static_cast<double>(built) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_AssistedCrateSettlementOnSteps);

// Ticks the match with the object mask as both the object and the projectile footprint.
void run_ticks(benchmark::State& state, testing::World& w) {
    EngineTickPhases phases(w.m.footprints, w.m.captions);
    phases.set_object_footprint(w.object_mask);
    phases.set_projectile_footprint(w.object_mask);
    for (auto _ : state) {
        auto outcome = tick_match(*w.core, {}, 0, phases);
        if (!outcome) state.SkipWithError(outcome.error().c_str());
        benchmark::DoNotOptimize(outcome);
    }
}

void BM_TickTenCratesAndDrumsAtRest(benchmark::State& state) {
    testing::World w;
    for (std::int32_t i = 0; i < 5; ++i) {
        w.crate(60 + 12 * i, 598);
        w.drum(140 + 12 * i, 598);
    }
    w.core->state = w.state;
    w.core->common_registry = w.journal->registry;
    run_ticks(state, w);
}
BENCHMARK(BM_TickTenCratesAndDrumsAtRest);

void BM_TickWithoutWorldObjects(benchmark::State& state) {
    testing::World w;
    run_ticks(state, w);
}
BENCHMARK(BM_TickWithoutWorldObjects);

}  // namespace
}  // namespace kx::client::hotseat_match::engine
