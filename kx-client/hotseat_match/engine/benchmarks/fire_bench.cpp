// Cost of a tick of a full match (18 revivo) with 24 burning flames and their
// sparks: each flame rests or falls, throws its sparks, looks for a body to
// touch, burns the ground under it now and then, and the projectile visit
// steps it. Every tick changes the match (the flames burn holes and sink into
// them, sparks come and go), so every measured tick starts again from one
// prepared copy of the burning match.
#include <string>

#include <benchmark/benchmark.h>

#include "kx/client/hotseat_match/engine/core/draw_tasks.hpp"
#include "kx/client/hotseat_match/engine/core/entity_events.hpp"
#include "kx/client/hotseat_match/engine/weapons/fire_host.hpp"
#include "kx/client/hotseat_match/engine/core/request_journal.hpp"
#include "kx/client/hotseat_match/engine/core/terrain_changes.hpp"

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

// What a tick changes of the match, kept to start each measured tick from.
struct MatchCopy {
    explicit MatchCopy(const MatchCore& core)
        : actors(std::make_unique<sim::ActorTable>(*core.actors)),
          state(core.state),
          controls(core.controls),
          terrain(core.terrain),
          registry(core.common_registry),
          revision(core.landscape_revision) {}
    void restore(MatchCore& core) const {
        copy_actor_table(*actors, *core.actors);
        core.state = state;
        core.controls = controls;
        core.terrain = terrain;
        core.common_registry = registry;
        core.landscape_revision = revision;
    }
    std::unique_ptr<sim::ActorTable> actors;
    MatchState state;
    MatchControls controls;
    TerrainPlanes terrain;
    CommonRegistry registry;
    std::uint64_t revision;
};

std::size_t live_flames(const MatchCore& core) {
    std::size_t n = 0;
    for (const MatchProjectile& r : core.state.projectiles) n += r.live() && r.flame ? 1 : 0;
    return n;
}

std::size_t live_sparks(const MatchCore& core) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < core.state.sprites.count; ++i)
        n += core.state.sprites.records[i].kind == FireParticle::kSparkKind ? 1 : 0;
    return n;
}

// Every measured tick is the tick after `copy`.
void run_ticks(benchmark::State& state, bench::SpawnedMatch& m, EngineTickPhases& phases) {
    const MatchCopy copy(*m.core);
    std::size_t flames = 0, sparks = 0;
    for (auto _ : state) {
        state.PauseTiming();
        copy.restore(*m.core);
        state.ResumeTiming();
        auto outcome = tick_match(*m.core, {}, 0, phases);
        if (!outcome) {
            state.SkipWithError(outcome.error().c_str());
            break;
        }
        benchmark::DoNotOptimize(outcome);
        state.PauseTiming();
        flames = live_flames(*m.core);
        sparks = live_sparks(*m.core);
        state.ResumeTiming();
    }
    state.counters["live_flames"] = static_cast<double>(flames);
    state.counters["sparks"] = static_cast<double>(sparks);
    state.counters["sprites"] = static_cast<double>(m.core->state.sprites.count);
}

// The same match with no flames, for the difference the flames make.
void BM_TickWithoutFlames(benchmark::State& state) {
    bench::SpawnedMatch m;
    prepare_burns(m);
    EngineTickPhases phases(m.footprints, m.captions);
    if (!reach_the_turn(state, m, phases)) return;
    run_ticks(state, m, phases);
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
    std::move(journal.registry).commit_to(m.core->common_registry);
    // A hundred ticks first: the airborne half has landed and the flames'
    // sparks are up to their bound of 24 live ones; all 24 flames must still
    // burn.
    for (int tick = 0; tick < 100; ++tick) {
        if (auto r = tick_match(*m.core, {}, 0, phases); !r) {
            state.SkipWithError(r.error().c_str());
            return;
        }
    }
    if (live_flames(*m.core) != flames.size() || live_sparks(*m.core) == 0) {
        const std::string text = "the prepared flames no longer all burn: " + std::to_string(live_flames(*m.core)) +
                                 " flames, " + std::to_string(live_sparks(*m.core)) + " sparks";
        state.SkipWithError(text.c_str());
        return;
    }
    run_ticks(state, m, phases);
}
BENCHMARK(BM_TickWith24BurningFlames)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kx::client::hotseat_match::engine
