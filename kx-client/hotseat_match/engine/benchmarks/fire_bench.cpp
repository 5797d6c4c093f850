// Cost of a tick of a full match (18 revivo) with 24 burning flames: each
// flame rests or falls, throws its sparks, looks for a body to touch, burns
// the ground under it now and then, and the projectile visit steps it.
#include <benchmark/benchmark.h>

#include "kx/client/hotseat_match/engine/draw_tasks.hpp"
#include "kx/client/hotseat_match/engine/entity_events.hpp"
#include "kx/client/hotseat_match/engine/fire_host.hpp"
#include "kx/client/hotseat_match/engine/request_journal.hpp"
#include "kx/client/hotseat_match/engine/terrain_changes.hpp"

#include "spawned_match.hpp"

namespace kx::client::hotseat_match::engine {
namespace {

// The match with the fire footprints and the retained planes the burns cut.
void prepare_burns(bench::SpawnedMatch& m) {
    auto resources = std::make_shared<StampResources>();
    const StampFootprint erase = bench::square_stamp(5), ring = bench::square_stamp(7);
    resources->fire_masks = {erase, erase, erase, erase};
    resources->fire_ring = {ring, ring, ring, ring};
    m.core->stamp_resources = resources;
    TerrainPlanes& land = m.core->terrain;
    land.indexed.assign(std::size_t{land.width} * land.height, 7);
    land.material.assign(land.byte_length, 0xFF);
    land.theme =
        std::make_shared<const std::vector<std::uint8_t>>(TerrainPlanes::kThemeSide * TerrainPlanes::kThemeSide, 3);
    m.core->actors->shared[sim::shared_word::kWaterline] = 696;
    // The water stays at the bottom: the water rise would otherwise raise it
    // to the level the match started with, and the flames would drown.
    Environment& water = m.core->state.environment;
    water.water_start = water.water_target = 696 << 16;
    water.water_mark_row = 696;
    // A kelbo the flames knock falls, and a falling kelbo is checked for the water.
    m.core->drowning = DrowningProvider{true, {120, 0x10000, 1}};
}

// Installs the flames' footprint (they are bodies of the body physics step)
// and plays the match up to its first turn.
bool reach_the_turn(benchmark::State& state, bench::SpawnedMatch& m, EngineTickPhases& phases) {
    phases.set_projectile_footprint(m.foot.mask());
    while (m.core->state.turn.phase != 1) {
        if (auto r = tick_match(*m.core, {}, 0, phases); !r) {
            state.SkipWithError(r.error().c_str());
            return false;
        }
    }
    return true;
}

void run_ticks(benchmark::State& state, bench::SpawnedMatch& m, EngineTickPhases& phases,
               const std::vector<std::size_t>& flames) {
    for (auto _ : state) {
        // Keep them hot, so every tick is a burning one.
        for (const std::size_t s : flames)
            if (auto& f = m.core->state.projectiles[s].flame) f->words[flame_word::kHeat] = sim::FlameState::kMaxHeat;
        auto outcome = tick_match(*m.core, {}, 0, phases);
        if (!outcome) {
            state.SkipWithError(outcome.error().c_str());
            break;
        }
        benchmark::DoNotOptimize(outcome);
    }
}

// The same match with no flames, for the difference the flames make.
void BM_TickWithoutFlames(benchmark::State& state) {
    bench::SpawnedMatch m;
    prepare_burns(m);
    EngineTickPhases phases(m.footprints, m.captions);
    if (!reach_the_turn(state, m, phases)) return;
    run_ticks(state, m, phases, {});
}
BENCHMARK(BM_TickWithoutFlames)->Unit(benchmark::kMicrosecond);

void BM_TickWith24BurningFlames(benchmark::State& state) {
    bench::SpawnedMatch m;
    prepare_burns(m);
    EngineTickPhases phases(m.footprints, m.captions);
    if (!reach_the_turn(state, m, phases)) return;
    // 24 flames across the floor, half of them in the air above it; a long
    // burn time and no spreading keep them alive for the run.
    std::vector<std::size_t> flames;
    // Registered and attached as the fire host registers a flame it makes.
    RequestJournal journal(m.core->common_registry);
    for (std::int32_t i = 0; i < 24; ++i) {
        MatchProjectile r;
        r.state = 0;
        r.set(object_word::kKind, world_kind::kPlain);
        r.part = ProjectilePart::kFlame;
        sim::FlameState f;
        const FlameConstruction c = fire_child_construction((130 + i * 75) << 16, (i % 2 == 0 ? 599 : 560) << 16, 0, 0,
                                                            {1, 600'000, 100, 0}, 4);
        for (std::size_t w = 0; w < 10; ++w) f.words[w] = c.words[w];
        f.words[sim::FlameState::kX] = c.words[flame_word::kX];
        f.words[sim::FlameState::kY] = c.words[flame_word::kY];
        f.words[flame_word::kHeat] = sim::FlameState::kMaxHeat;
        f.words[flame_word::kHeatLoss] = 2;
        r.flame = f;
        BallisticBody body;  // not enabled, as the fire host makes a flame's
        body.x = c.words[flame_word::kX];
        body.y = c.words[flame_word::kY];
        r.set_body(body);
        const std::uint64_t key = m.core->state.world.appearance++;
        r.set_key(key);
        const auto slot = static_cast<std::uint16_t>(m.core->state.projectiles.size());
        if (!construct_child_task(journal, RegistryEntity::projectile(slot, key), 0, 0, 0, ParentAddress{6, 0})) {
            state.SkipWithError("flame registration");
            return;
        }
        flames.push_back(slot);
        m.core->state.projectiles.push_back(r);
    }
    if (!attach_scene_task(m.core->state.draw_tasks, journal.task_events)) {
        state.SkipWithError("flame scene tasks");
        return;
    }
    m.core->common_registry = std::move(journal.registry);
    run_ticks(state, m, phases, flames);
    std::size_t live = 0;
    for (const std::size_t s : flames) live += m.core->state.projectiles[s].live() ? 1 : 0;
    state.counters["live_flames"] = static_cast<double>(live);
    state.counters["sprites"] = static_cast<double>(m.core->state.sprites.count);
}
BENCHMARK(BM_TickWith24BurningFlames)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kx::client::hotseat_match::engine
