// Cost of one tick of a full match (18 revivo) with two animals walking on
// the floor, played by the engine's phases.
#include <benchmark/benchmark.h>

#include "kx/client/hotseat_match/engine/animals.hpp"
#include "kx/client/hotseat_match/engine/engine_phases.hpp"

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

    // Weapon record 18 (the Sheep) gets its animal profile and body.
    PreparedWeaponRecord& sheep = m.core->weapons[18];
    sheep.commands.animal = true;
    sheep.animal = default_animal_profile();
    ProjectileDescriptor body;
    body.animal_body = true;
    body.primary.body = BodyProfile{100, 0, 0, 100, 0, 100, 0x40000, 0, 1'000'000, 0, 0};
    body.primary.blast = 30;
    sheep.projectile = body;

    // Two sheep of team 1 standing on the floor between the revivo.
    for (const std::int32_t x : {250, 1150}) {
        MatchProjectile p;
        p.state = 0;
        p.weapon = 18;
        p.owner_team = 1;
        p.request.team = 1;
        p.request.kelbo = 1;
        p.part = ProjectilePart::kAnimal;
        p.animal = std::array<std::int32_t, 3>{1, 0, 0x10000};
        p.set(object_word::kKind, world_kind::kPlain);
        BallisticBody b;
        b.x = px(x);
        b.y = px(598);
        b.mask = 0x40000;
        b.enabled = 1;
        b.impulse94 = 0x10000;
        b.fuse1 = 1'000'000;
        b.profile.gravity = 100;
        b.motion.a0 = 0x10000;
        b.motion.a8 = 0x10000;
        p.set_body(b);
        p.set_key(m.core->state.world.appearance++);
        m.core->state.projectiles.push_back(p);
    }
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
