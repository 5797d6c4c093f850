// Cost of the heaviest computer tick: the task step that searches where the
// kelbo can go on a full 1,920 × 696 landscape and chooses a weapon, here
// over the Grenade, the Handgun, the Uzi and the Dynamite. It runs inside one
// tick on the main thread, whose frame allows about 4 ms for all its ticks.
#include <memory>

#include <benchmark/benchmark.h>

#include "kx/client/hotseat_match/engine/cpu/cpu_phase.hpp"
#include "kx/client/hotseat_match/engine/core/match_core.hpp"
#include "kx/client/hotseat_match/engine/core/request_journal.hpp"
#include "kx/client/hotseat_match/engine/core/tick.hpp"
#include "kx/testkit/kelbo.hpp"

namespace kx::client::hotseat_match::engine {
namespace {

using Words = sim::KelboMovementWords;
constexpr std::uint16_t kWidth = 1920;
constexpr std::uint16_t kHeight = 696;

// Rolling ground: a triangle wave of 40 rows over 160 columns, from row 520.
std::int32_t ground_row(std::int32_t x) {
    const std::int32_t phase = x % 160;
    return 520 + (phase < 80 ? phase : 160 - phase) / 2;
}

// `crowded`: every enemy stands beside a kelbo of the computer's own team and
// the weapons are the Grenade, the Cluster Bomb, the Zadoda Vero and the
// Dynamite, so no plan is accepted and every try is evaluated in full.
std::unique_ptr<MatchCore> rolling_match(bool crowded) {
    PreparedHotseatStart start;
    start.actors = std::make_unique<sim::ActorTable>();
    sim::ActorTable::clear(*start.actors);
    start.actors->shared[sim::shared_word::kWaterline] = 680;
    start.actors->shared[sim::shared_word::kRegistryForce] = 0x1999;
    start.team_count = 2;
    start.terrain = TerrainPlanes::blank(kWidth, kHeight, true);
    for (std::int32_t x = 0; x < kWidth; ++x)
        for (std::int32_t y = ground_row(x); y < kHeight; ++y) start.terrain.set_solid(x, y, true);
    const std::int32_t open[] = {300, 700, 1100, 1500};
    const std::int32_t close[] = {300, 700, 690, 712};
    const std::int32_t* xs = crowded ? close : open;
    const std::array<std::uint8_t, 4> weapons =
        crowded ? std::array<std::uint8_t, 4>{5, 6, 7, 17} : std::array<std::uint8_t, 4>{5, 10, 11, 17};
    for (std::size_t i = 0; i < 4; ++i) {
        const std::size_t slot = (i % 2) * 8 + i / 2;
        auto& c = start.actors->slots[slot];
        c = sim::PreparedControl{};
        c.binding_present = 1;
        c.binding.health = 100;
        c.movement.words[Words::kX] = static_cast<std::uint32_t>(xs[i]) << 16;
        c.movement.words[Words::kY] = static_cast<std::uint32_t>(ground_row(xs[i]) - 6) << 16;
        c.movement.words[Words::kMode] = 101;
        c.movement.words[Words::kFacing] = 1;
        c.movement.words[Words::kPhysicsOn] = 1;
    }
    for (std::uint8_t t = 1; t <= 2; ++t) start.teams.push_back(TeamRecord{"Team", {}, t, {}});
    for (const std::uint8_t w : weapons) start.weapons.push_back(PreparedWeaponRecord{w, 1, 0, 2000});
    std::array<TeamRules, 6> rules{};
    rules[0] = {2, true, 100};
    rules[1] = {2, false, 0};
    start.configuration.teams = rules;
    auto core = MatchCore::create(std::move(start));
    core->team_kelbo_counts = {2, 2, 0, 0, 0, 0};
    auto table = std::make_shared<ai::CpuWeaponTable>();
    ai::CpuWeaponParameters grenade;
    grenade.slot = 5;
    grenade.cells.set(136, 50);
    grenade.cells.set(176, 100);
    grenade.cells.set(184, 100);
    grenade.cells.set(192, 3000);
    grenade.words[19] = 10;
    ai::CpuWeaponParameters handgun;
    handgun.slot = 10;
    handgun.words[5] = 5;
    handgun.words[7] = 10;
    handgun.words[9] = 600;
    handgun.words[19] = 10;
    ai::CpuWeaponParameters uzi = handgun;
    uzi.slot = 11;
    ai::CpuWeaponParameters dynamite;
    dynamite.slot = 17;
    dynamite.words[3] = 1;
    dynamite.words[6] = 30;
    dynamite.words[19] = 10;
    ai::CpuWeaponParameters cluster = grenade;
    cluster.slot = 6;
    ai::CpuWeaponParameters zadoda = grenade;
    zadoda.slot = 7;
    table->weapons = {grenade, handgun, uzi, dynamite, cluster, zadoda};
    core->state.cpu.weapons = table;
    for (std::size_t row = 0; row < weapons.size(); ++row) core->controls.teams[0].stock[row] = -1;
    core->state.turn.phase = sim::turn_phase::kActive;
    core->state.turn.set_active(sim::TurnOwner{1, 1});
    auto started = ai::start_cpu_turn_task(core->state.cpu, core->configuration.teams, 1, 0x1234, 2);
    if (!started) std::abort();
    core->state.cpu.task->player.execution.delay = 0;  // `{` runs now
    return core;
}

// Picks no walk, so that `{` goes on to the weapon choice.
class NoWalk : public ai::world::CpuTerrainProbe {
public:
    [[nodiscard]] std::expected<std::optional<std::size_t>, std::string> cpu_terrain_probe(
        const ai::world::World&, std::span<const sim::CpuCandidate>, std::uint32_t, std::uint32_t, std::uint8_t,
        std::int32_t, std::int32_t) override {
        return std::nullopt;
    }
};

// Argument 0: open ground, a plan is accepted; 1: crowded, every try is
// evaluated. Argument 2 (second): 1 when the walk choice picks nothing, so the
// tick runs the full navigation and then the weapon choice.
void BM_CpuLookAroundTick(benchmark::State& state) {
    auto core = rolling_match(state.range(0) != 0);
    testkit::KelboFootprint foot;
    sim::KelboFootprints footprints;
    for (auto& f : footprints.by_class) f = foot.mask();
    ai::CpuPhase phase(footprints);
    NoWalk no_walk;
    if (state.range(1) != 0) phase.set_terrain_probe(&no_walk);
    const ai::CpuTask prepared = *core->state.cpu.task;
    MatchControls controls = core->controls;
    MatchState match_state = core->state;
    std::size_t candidates = 0;
    for (auto _ : state) {
        match_state.cpu.task = prepared;
        RequestJournal journal(core->common_registry);
        TickContext context;
        TickWork work{*core, controls, *core->actors, match_state, journal, context};
        auto packets = phase.run(work);
        if (!packets) state.SkipWithError(packets.error().c_str());
        candidates = match_state.cpu.task->player.navigation.candidates.count;
        benchmark::DoNotOptimize(packets);
    }
    state.counters["candidates"] = static_cast<double>(candidates);
    const auto& best = match_state.cpu.task->best;
    state.counters["weapon"] = best ? static_cast<double>(best->aim.weapon) : 0.0;
    state.counters["tries"] = static_cast<double>(match_state.cpu.task->weapon_tries);
    state.counters["visited"] = static_cast<double>(match_state.cpu.task->player.navigation.visited_count);
}
BENCHMARK(BM_CpuLookAroundTick)->Args({0, 0})->Args({0, 1})->Args({1, 1})->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kx::client::hotseat_match::engine
