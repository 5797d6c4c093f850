// Cost of what the presentation runs every frame over a full match (18
// revivo and 100 world bodies): the draw-task visit and one draw key per
// visited identity; and of one environment base event over the same match.
#include "kx/client/hotseat_match/engine/core/observe.hpp"

#include <memory>

#include <benchmark/benchmark.h>

#include "kx/client/hotseat_match/engine/turns/environment_event.hpp"

namespace kx::client::hotseat_match::engine {
namespace {

// Builds the match directly from a prepared start, with no ticks played. Each of the six teams
// fills the first three of its eight slots, so the 18 revivo sit in slots 0 to 2, 8 to 10 and so
// on up to 40 to 42.
std::unique_ptr<MatchCore> crowded_match() {
    PreparedHotseatStart start;
    start.actors = std::make_unique<sim::ActorTable>();
    sim::ActorTable::clear(*start.actors);
    start.actors->shared[sim::shared_word::kWaterline] = 696;
    start.team_count = 6;
    for (std::size_t team = 0; team < 6; ++team) {
        for (std::size_t k = 0; k < 3; ++k) {
            auto& control = start.actors->slots[team * 8 + k];
            control = sim::PreparedControl{};
            control.binding_present = 1;
            control.binding.health = 100;
        }
        // Team numbers count from 1 while the slot blocks count from 0: the team in slots 0 to 7
        // is number 1.
        start.teams.push_back(TeamRecord{"Team", {}, static_cast<std::uint8_t>(team + 1), {}});
    }
    start.weapons.push_back(PreparedWeaponRecord{1, 1});
    for (std::uint16_t i = 0; i < 100; ++i) {
        MatchProjectile p;
        p.state = 0;
        // The serial is i + 1, and the entity registered below carries the same number beside the
        // index. The two must stay equal, since together they tie the draw task to this record.
        p.serial = i + 1u;
        p.words[projectile_word::kBodyKind] = 2;  // crates
        p.words[projectile_word::kBallisticByte] = 2;
        start.projectiles.push_back(p);
        start.initial_world_objects.push_back(
            TaskOperation::construct(RegistryEntity::projectile(i, i + 1u), ParentAddress{6, 0}, 0));
    }
    return MatchCore::create(std::move(start));
}

// Times the visit and the key collection together, as one frame's work; the match is built once,
// outside the loop.
void BM_ObserveDrawTasksAndRanks(benchmark::State& state) {
    auto core = crowded_match();
    const ProjectileSide side;
    std::size_t keys = 0;
    for (auto _ : state) {
        auto visits = observe_draw_tasks(*core);
        for (const auto& v : *visits) {
            // Visits of other kinds name no entity, so there is nothing to collect a key for.
            if (v.kind != DrawTaskVisit::kEntity) continue;
            // An actor is rebuilt from its index in a alone; any other entity also needs b, which
            // the visit carries beside the index.
            RegistryEntity e = v.value == RegistryEntity::kActor ? RegistryEntity::actor(static_cast<std::uint8_t>(v.a))
                                                                 : RegistryEntity{static_cast<std::uint8_t>(v.value), 0,
                                                                                  static_cast<std::uint16_t>(v.a), v.b};
            auto key = collect_draw_ranks(*core, core->common_registry, e, side);
            // Counts a key only if the call succeeded and its result holds one.
            keys += key && *key;
            benchmark::DoNotOptimize(key);
        }
    }
    // The total runs over all iterations, so it is divided back to keys per frame: 5,000 keys in
    // 100 iterations are reported as 50.
    state.counters["keys"] = static_cast<double>(keys) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ObserveDrawTasksAndRanks);

void BM_EnvironmentBaseEvent(benchmark::State& state) {
    auto core = crowded_match();
    // Marks every slot, the empty ones included, once before timing starts; the loop does not set
    // the marks again.
    for (auto& s : core->controls.slots) s.mark = 1;
    for (auto _ : state) {
        auto outcome = environment_base_event(*core, {1, 0x100000, 0, 0}, true, false);
        benchmark::DoNotOptimize(outcome);
    }
}
BENCHMARK(BM_EnvironmentBaseEvent);

}  // namespace
}  // namespace kx::client::hotseat_match::engine
