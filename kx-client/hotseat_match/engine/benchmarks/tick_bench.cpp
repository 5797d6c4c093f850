// Cost of one idle tick of a full match (18 revivo, nothing acting), of the
// same tick with the actor step and the turn controller wired, of a tick
// that settles a health change between turns, and of the per-tick block
// copy of the actor table.
#include "kx/client/hotseat_match/engine/core/tick.hpp"

#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "kx/client/hotseat_match/engine/core/engine_phases.hpp"
#include "kx/client/hotseat_match/engine/core/root_captions.hpp"
#include "kx/sim/spawn.hpp"
#include "kx/testkit/kelbo.hpp"

#include "spawned_match.hpp"

namespace kx::client::hotseat_match::engine {
namespace {

using bench::SpawnedMatch;

std::unique_ptr<MatchCore> eighteen_revivo_match() {
    PreparedHotseatStart start;
    start.actors = std::make_unique<sim::ActorTable>();
    sim::ActorTable::clear(*start.actors);
    start.actors->shared[sim::shared_word::kWaterline] = 696;
    start.actors->shared[sim::shared_word::kRegistryForce] = 0x10000;
    start.team_count = 6;
    for (std::size_t team = 0; team < 6; ++team) {
        for (std::size_t k = 0; k < 3; ++k) {
            auto& control = start.actors->slots[team * 8 + k];
            control = sim::PreparedControl{};
            control.binding_present = 1;
            control.binding.health = 100;
        }
        start.teams.push_back(TeamRecord{"Team", {}, static_cast<std::uint8_t>(team + 1), {}});
    }
    for (std::uint8_t w = 1; w <= 48; ++w) start.weapons.push_back(PreparedWeaponRecord{w, w});
    start.terrain = TerrainPlanes::blank(1920, 696, true);
    return MatchCore::create(std::move(start));
}

void BM_IdleTick18Revivo(benchmark::State& state) {
    auto core = eighteen_revivo_match();
    core->state.turn.phase = 1;
    core->state.turn.set_active(kx::sim::TurnOwner{1, 1});  // slot 0 acts
    IdleTickPhases phases;
    for (auto _ : state) {
        auto outcome = tick_match(*core, {}, 0, phases);
        benchmark::DoNotOptimize(outcome);
    }
}
BENCHMARK(BM_IdleTick18Revivo);

// The steady idle tick of an active turn with the actor step and the turn
// controller wired.
void BM_IdleTick18RevivoController(benchmark::State& state) {
    SpawnedMatch m;
    EngineTickPhases phases(m.footprints, m.captions);
    while (m.core->state.turn.phase != 1)
        if (!tick_match(*m.core, {}, 0, phases)) state.SkipWithError("tick failed");
    for (auto _ : state) {
        auto outcome = tick_match(*m.core, {}, 0, phases);
        benchmark::DoNotOptimize(outcome);
    }
}
BENCHMARK(BM_IdleTick18RevivoController);

// A tick between turns that settles a health change: the acknowledgement
// step copies the actor table in and back.
void BM_TickSettlesTurn(benchmark::State& state) {
    SpawnedMatch m;
    EngineTickPhases phases(m.footprints, m.captions);
    m.core->state.controller.bars.fade_current = 65536;
    m.core->state.controller.bars.fade_target = 65536;
    benchmark::IterationCount acknowledged = 0;
    for (auto _ : state) {
        // Each tick settles a fresh change: the notice the last one raised is
        // over, so the controller does not wait for it to run out.
        m.core->actors->slots[8].binding.damage_total = 10;
        m.core->actors->slots[8].binding.reset_b = 0;
        auto outcome = tick_match(*m.core, {}, 0, phases);
        benchmark::DoNotOptimize(outcome);
        acknowledged += m.core->actors->slots[8].binding.damage_total == 0;
    }
    if (acknowledged != state.iterations()) state.SkipWithError("the tick did not settle the health change");
}
BENCHMARK(BM_TickSettlesTurn);

void BM_ActorTableCopy(benchmark::State& state) {
    auto from = std::make_unique<sim::ActorTable>();
    auto to = std::make_unique<sim::ActorTable>();
    sim::ActorTable::clear(*from);
    for (auto _ : state) {
        copy_actor_table(*from, *to);
        benchmark::DoNotOptimize(to.get());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(sizeof(sim::ActorTable)));
}
BENCHMARK(BM_ActorTableCopy);

// The idle tick and the copy it makes, done bare: a memcpy of each of the
// 18 slots in use and of the shared words between the same two tables (the
// slots found once, before timing), timed in turns within one loop so that
// both see the same machine; the counters are the mean nanoseconds of each
// and their ratio.
void BM_IdleTickAgainstTableCopy(benchmark::State& state) {
    auto core = eighteen_revivo_match();
    core->state.turn.phase = 1;
    core->state.turn.set_active(kx::sim::TurnOwner{1, 1});
    IdleTickPhases phases;
    std::vector<std::size_t> in_use;
    for (std::size_t s = 0; s < sim::kActorSlots; ++s)
        if (!core->actors->slots[s].empty()) in_use.push_back(s);
    if (in_use.size() != 18) state.SkipWithError("the match does not use 18 slots");
    using Clock = std::chrono::steady_clock;
    Clock::duration tick_time{}, copy_time{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        auto outcome = tick_match(*core, {}, 0, phases);
        benchmark::DoNotOptimize(outcome);
        const auto t1 = Clock::now();
        sim::ActorTable& to = *core->working_actors;
        const sim::ActorTable& from = *core->actors;
        for (const std::size_t s : in_use)
            std::memcpy(static_cast<void*>(&to.slots[s]), static_cast<const void*>(&from.slots[s]),
                        sizeof(sim::PreparedControl));
        std::memcpy(static_cast<void*>(&to.shared), static_cast<const void*>(&from.shared), sizeof(from.shared));
        benchmark::DoNotOptimize(core->working_actors.get());
        benchmark::ClobberMemory();
        const auto t2 = Clock::now();
        tick_time += t1 - t0;
        copy_time += t2 - t1;
    }
    const auto n = static_cast<double>(state.iterations());
    const double tick_ns = std::chrono::duration<double, std::nano>(tick_time).count() / n;
    const double copy_ns = std::chrono::duration<double, std::nano>(copy_time).count() / n;
    state.counters["tick_ns"] = tick_ns;
    state.counters["memcpy_ns"] = copy_ns;
    state.counters["ratio"] = tick_ns / copy_ns;
    state.counters["copied_bytes"] = static_cast<double>(in_use.size() * sizeof(sim::PreparedControl) +
                                                         sizeof(core->actors->shared));
}
BENCHMARK(BM_IdleTickAgainstTableCopy);

}  // namespace
}  // namespace kx::client::hotseat_match::engine
