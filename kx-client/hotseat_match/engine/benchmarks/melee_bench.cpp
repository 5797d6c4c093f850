// Cost of a melee sweep: a falling-off box over the whole landscape walks
// every physical identity of a full match (18 revivo, 100 resting bodies in
// the projectile table) and hits each of them. Measured alone on fresh
// working copies, and as part of a whole tick played by the engine's phases.
#include <memory>

#include <benchmark/benchmark.h>

#include "kx/base/expected.hpp"
#include "kx/client/hotseat_match/engine/weapons/blasts.hpp"
#include "kx/client/hotseat_match/engine/weapons/melee_host.hpp"
#include "kx/client/hotseat_match/engine/weapons/weapon_commands.hpp"
#include "kx/client/hotseat_match/engine/objects/world_objects.hpp"

#include "spawned_match.hpp"

namespace kx::client::hotseat_match::engine {
namespace {

using bench::px;

// 100 resting bodies along the floor between the revivo.
void add_bodies(MatchCore& core) {
    for (std::int32_t i = 0; i < 100; ++i) {
        MatchProjectile r;
        r.state = 0;
        BallisticBody body;
        body.x = px(40 + i * 18);
        body.y = px(590);
        body.enabled = 1;
        body.sleeping = 1;
        body.fuse1 = 0x7FFF'FFFF;
        body.fuse2 = 0x7FFF'FFFF;
        body.mask = 0x442000;
        r.set_body(body);
        r.set(object_word::kKind, world_kind::kPlain);
        r.mine_state = true;
        r.set_key(core.state.world.appearance++);
        core.state.projectiles.push_back(r);
    }
}

MeleeGeometry whole_landscape(std::int32_t damage, std::int32_t push) {
    MeleeGeometry g;
    g.x = px(960);
    g.y = px(590);
    g.half_width = px(1000);
    g.half_height = px(100);
    g.damage = damage;
    g.push_x = push;
    g.push_y = -push;
    g.hit_value = 6;
    g.category_mask = 0x806600;
    g.exclusive = false;
    return g;
}

void BM_MeleeSweep18Revivo100Bodies(benchmark::State& state) {
    bench::SpawnedMatch m;
    add_bodies(*m.core);
    MatchCore& core = *m.core;
    auto actors = std::make_unique<sim::ActorTable>();
    auto buffer = std::make_unique<sim::ActorTable>();
    NoMatchPoses poses;
    BlastHooks hooks;
    TurnFlowHooks turn_hooks;
    const MeleeGeometry g = whole_landscape(10, 0x10000);
    std::uint32_t hits = 0;
    for (auto _ : state) {
        state.PauseTiming();
        copy_actor_table(*core.actors, *actors);
        MatchState working = core.state;
        MatchControls controls = core.controls;
        RequestJournal journal(core.common_registry);
        TickContext context;
        TickWork work{core, controls, *actors, working, journal, context};
        TurnFlow flow{work, m.captions, turn_hooks, *buffer};
        NormalMeleeContext melee(flow, poses, hooks);
        state.ResumeTiming();
        auto r = melee_contact_sweep(melee, 0, g);
        if (!r) {
            state.SkipWithError(r.error().c_str());
            return;
        }
        hits = *r;
        benchmark::DoNotOptimize(hits);
    }
    state.counters["hits"] = hits;
}
BENCHMARK(BM_MeleeSweep18Revivo100Bodies)->Unit(benchmark::kMicrosecond);

// The engine's phases with one melee sweep at the start of the projectile
// visit; it neither hurts nor pushes, so every tick meets the same match.
class SweepingPhases : public EngineTickPhases {
public:
    SweepingPhases(bench::SpawnedMatch& m, std::int64_t sweep)
        : EngineTickPhases(m.footprints, m.captions), m_(m), sweep_(sweep) {
        set_projectile_footprint(m.foot.mask());
    }
    std::expected<void, std::string> visit_projectiles(TickWork& work) override {
        if (sweep_ == 0) return EngineTickPhases::visit_projectiles(work);
        TurnFlowHooks hooks;
        TurnFlow flow{work, m_.captions, hooks, *buffer_};
        NormalMeleeContext melee(flow, poses_, blast_hooks_);
        MeleeGeometry g = whole_landscape(0, 0);
        if (sweep_ == 2) g.category_mask = 1u << 13;  // the bodies alone: no kelbo is knocked
        auto hits = melee_contact_sweep(melee, 0, g);
        if (!hits) return std::unexpected(std::move(hits.error()));
        return EngineTickPhases::visit_projectiles(work);
    }

private:
    bench::SpawnedMatch& m_;
    std::int64_t sweep_;
    NoMatchPoses poses_;
    BlastHooks blast_hooks_;
    // The turn flow's scratch table, made once: a fresh one each tick would
    // time the making of a whole actor table.
    std::unique_ptr<sim::ActorTable> buffer_ = std::make_unique<sim::ActorTable>();
};

// A tick of the match without the sweep (argument 0), with it (1), and with
// a sweep that hits the bodies only (2).
void BM_TickWithMeleeSweep(benchmark::State& state) {
    bench::SpawnedMatch m;
    add_bodies(*m.core);
    SweepingPhases phases(m, state.range(0));
    for (int i = 0; i < 5; ++i) (void)tick_match(*m.core, {}, 0, phases);
    for (auto _ : state) {
        auto r = tick_match(*m.core, {}, 0, phases);
        if (!r) {
            state.SkipWithError(r.error().c_str());
            return;
        }
    }
}
BENCHMARK(BM_TickWithMeleeSweep)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kx::client::hotseat_match::engine
