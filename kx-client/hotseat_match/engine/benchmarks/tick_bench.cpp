// Cost of one idle tick of a full match (18 revivo, nothing acting) and of
// the per-tick block copy of the actor table.
#include <benchmark/benchmark.h>

#include <memory>

#include "kx/client/hotseat_match/engine/tick.hpp"

namespace kx::client::hotseat_match::engine {
namespace {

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
        start.teams.push_back(TeamRecord{"Team", {}, static_cast<std::uint8_t>(team + 1)});
    }
    for (std::uint8_t w = 1; w <= 48; ++w) start.weapons.push_back(PreparedWeaponRecord{w, w});
    start.terrain = TerrainPlanes{std::vector<std::uint8_t>(1920 * 696), 1920, 696, true};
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

}  // namespace
}  // namespace kx::client::hotseat_match::engine
