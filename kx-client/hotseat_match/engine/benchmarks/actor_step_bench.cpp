// 1,000 ticks of 18 revivo walking and falling on a full 1920 × 696 landscape.
#include "kx/client/hotseat_match/engine/actors/actor_step.hpp"

#include <memory>

#include <benchmark/benchmark.h>

#include "kx/sim/movement_step.hpp"
#include "kx/testkit/kelbo.hpp"

namespace kx::client::hotseat_match::engine {
namespace {

// Gives the command kind a local name for the walking commands built below.
constexpr std::uint8_t kInputCommand = kMovementInputCommand;

// Adds nothing to the base class, so the actors run with the host's default behaviour.
class InputHost : public ActorStepHost {};

// Terraces: each 160-pixel band drops 24 pixels, so walkers fall off every edge.
TerrainPlanes terraces() {
    TerrainPlanes planes = TerrainPlanes::blank(1920, 696, true);
    for (int x = 0; x < 1920; ++x) {
        // Integer division makes the bands: x = 500 is in band 3, with its surface at 300 + 72 =
        // 372. The last of the 12 bands starts at 564, still above the waterline of 690.
        const int top = 300 + (x / 160) * 24;
        for (int y = top; y < 696; ++y) planes.set_solid(x, y, true);
    }
    return planes;
}

std::unique_ptr<MatchCore> walking_match() {
    PreparedHotseatStart start;
    start.actors = std::make_unique<sim::ActorTable>();
    sim::ActorTable::clear(*start.actors);
    auto& shared = start.actors->shared;
    shared[sim::shared_word::kWaterline] = 690;
    shared[sim::shared_word::kRegistryForce] = 0x6000;
    shared[sim::shared_word::kMatchFlags] = 1;
    start.team_count = 6;
    for (std::size_t team = 0; team < 6; ++team) {
        for (std::size_t k = 0; k < 3; ++k) {
            const auto x = static_cast<std::int32_t>(20 + (team * 3 + k) * 30);
            // Each team owns eight slots and fills the first three, so the slot is team * 8 + k.
            // The x positions run from 20 to 20 + 17 * 30 = 530. Team and member numbers count
            // from 1, slots from 0.
            start.actors->slots[team * 8 + k] =
                testkit::spawned_kelbo(x, 250, static_cast<std::uint32_t>(team + 1), static_cast<std::uint32_t>(k + 1));
        }
        start.teams.push_back(TeamRecord{"Team", {}, static_cast<std::uint8_t>(team + 1), {}});
    }
    start.weapons.push_back(PreparedWeaponRecord{1, PreparedWeaponRecord::kRopeOnlyKind});
    start.terrain = terraces();
    return MatchCore::create(std::move(start));
}

void BM_ThousandTicks18RevivoWalkingAndFalling(benchmark::State& state) {
    testkit::KelboFootprint foot;
    sim::KelboFootprints footprints;
    for (auto& m : footprints.by_class) m = foot.mask();
    // Built once and sent again on every tick; its slots must follow the same team * 8 + k rule as
    // the match.
    std::vector<MatchCommand> walk;
    for (std::size_t team = 0; team < 6; ++team)
        for (std::size_t k = 0; k < 3; ++k) {
            MatchCommand c;
            c.kind = kInputCommand;
            c.slot = team * 8 + k;
            c.payload[0] = sim::input_code::kWalkRight;
            walk.push_back(c);
        }
    for (auto _ : state) {
        state.PauseTiming();
        // A thousand ticks change the match, so each iteration builds a new one while the clock is
        // stopped.
        auto core = walking_match();
        InputHost host;
        // The phases keep a pointer to the host, so the host is declared first and outlives them.
        MovementTickPhases phases(footprints, &host);
        state.ResumeTiming();
        for (int t = 0; t < 1000; ++t) {
            auto outcome = tick_match(*core, walk, 0, phases);
            if (!outcome) {
                state.SkipWithError(outcome.error().c_str());
                break;
            }
            benchmark::DoNotOptimize(outcome);
        }
    }
}
// One iteration is 1,000 ticks, so a result in milliseconds reads directly as microseconds per
// tick.
BENCHMARK(BM_ThousandTicks18RevivoWalkingAndFalling)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kx::client::hotseat_match::engine
