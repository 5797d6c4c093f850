// Cost of the body physics step with 100 bodies in the projectile table
// (mines with an empty proximity mask), 90 of them resting on the floor and
// 10 falling, beside 18 revivo: a resting
// body costs work only on its check tick, one in 13. Beside it the whole
// tick of the same match played by the engine's phases.
#include "kx/client/hotseat_match/engine/actors/body_physics.hpp"

#include <benchmark/benchmark.h>

#include "kx/client/hotseat_match/engine/core/draw_tasks.hpp"
#include "kx/client/hotseat_match/engine/core/tick.hpp"

#include "spawned_match.hpp"

namespace kx::client::hotseat_match::engine {
namespace {

struct BodyMatch {
    bench::SpawnedMatch m;
    sim::MaskLayout layout = sim::MaskLayout::packed(4, 4);
    std::vector<std::uint8_t> bits = std::vector<std::uint8_t>(layout.storage_length, 0xFF);
    sim::FootprintMask body{sim::MonoMask{bits, layout}, 4, 4, -2, -2};
    ProjectileFootprints footprints;

    BodyMatch() {
        footprints.projectile = &body;
        footprints.grave = &body;
        for (std::size_t i = 0; i < 100; ++i) {
            MatchProjectile r;
            r.state = 0;
            r.serial = i + 1;
            BallisticBody b;
            b.contact.present = 0;
            b.enabled = 1;
            b.mask = (1u << 18) | (1u << 13);
            b.motion.a0 = b.motion.a4 = b.motion.a8 = 0x10000;
            b.motion.b4 = b.motion.b8 = 39321;
            b.motion.bc = 0x10000;
            b.x = static_cast<std::int32_t>(20 + i * 18) << 16;
            b.y = 598 << 16;  // two pixels above the floor: the footprint rests on it
            b.sleeping = 1;
            if (i % 10 == 0) {
                b.y = 300 << 16;
                b.sleeping = 0;
            }
            r.set_body(b);
            r.set(object_word::kKind, world_kind::kMine);
            // Mines that sense nothing: they arm, rest and fall, and one
            // that leaves the landscape drowns, but none goes off.
            r.mine = MineFamilyState{};
            m.core->state.projectiles.push_back(r);
        }
        // Registered as the match registers its world objects, so that a
        // record the visit drops (a mine that drowns) leaves its task.
        std::vector<TaskOperation> tasks;
        for (std::size_t i = 0; i < m.core->state.projectiles.size(); ++i) {
            const auto entity =
                RegistryEntity::projectile(static_cast<std::uint16_t>(i), m.core->state.projectiles[i].key());
            const auto slot = m.core->common_registry.append(entity);
            if (!slot) std::abort();
            m.core->common_registry.raise(*slot);
            tasks.push_back(TaskOperation::construct(entity, ParentAddress{6, 0}, 1));
        }
        if (!apply_task_operations(m.core->state.draw_tasks, tasks)) std::abort();
        m.core->state.world.appearance = m.core->state.projectiles.size() + 1;
    }
};

void BM_BodyPhysicsStep(benchmark::State& state) {
    BodyMatch b;
    auto actors = std::make_unique<sim::ActorTable>();
    copy_actor_table(*b.m.core->actors, *actors);
    MatchState match_state = b.m.core->state;
    MatchControls controls = b.m.core->controls;
    RequestJournal journal(b.m.core->common_registry);
    TickContext context;
    TickWork work{*b.m.core, controls, *actors, match_state, journal, context};
    BodyPhysicsHost host;
    std::uint64_t tick = 0;
    for (auto _ : state) {
        // The falling bodies start again from their height.
        for (std::size_t i = 0; i < match_state.projectiles.size(); i += 10) {
            BallisticBody body = match_state.projectiles[i].body();
            body.y = 300 << 16;
            body.vy = 0;
            body.sleeping = 0;
            match_state.projectiles[i].set_body(body);
        }
        actors->set_tick_counter(tick++);
        StagedContacts contacts(b.footprints);
        auto r = step_projectile_physics(work, *actors, b.footprints, {}, contacts, host);
        if (!r) state.SkipWithError(sim::to_string(r.error()).c_str());
        benchmark::DoNotOptimize(match_state.projectiles.data());
    }
}
BENCHMARK(BM_BodyPhysicsStep);

void BM_TickWithBodies(benchmark::State& state) {
    BodyMatch b;
    EngineTickPhases phases(b.m.footprints, b.m.captions);
    phases.set_projectile_footprint(b.body);
    for (auto _ : state) {
        auto outcome = tick_match(*b.m.core, {}, 0, phases);
        if (!outcome) state.SkipWithError(outcome.error().c_str());
    }
}
BENCHMARK(BM_TickWithBodies);

}  // namespace
}  // namespace kx::client::hotseat_match::engine
