// Cost of a tick in which the active kelbo swings on a 256-segment rope (the
// longest the constraint keeps) beside 17 idle revivo, held right so the
// swing goes on: the dry-motion swing, the rope stage and the hang steering.
// BM_IdleTick18RevivoController (tick_bench.cpp) is the same match with
// nobody on a rope.
#include <memory>

#include <benchmark/benchmark.h>

#include "kx/client/hotseat_match/engine/core/commands.hpp"
#include "kx/client/hotseat_match/engine/core/engine_phases.hpp"
#include "kx/client/hotseat_match/engine/tools/ninja_rope.hpp"
#include "kx/client/hotseat_match/engine/core/tick.hpp"
#include "kx/sim/roster.hpp"

#include "spawned_match.hpp"

namespace kx::client::hotseat_match::engine {
namespace {

using W = sim::KelboMovementWords;

void BM_TickSwingingOnTheLongestRope(benchmark::State& state) {
    bench::SpawnedMatch m;
    EngineTickPhases phases(m.footprints, m.captions);
    while (m.core->state.turn.phase != 1)
        if (!tick_match(*m.core, {}, 0, phases)) state.SkipWithError("tick failed");
    // A swinging kelbo falls: the drowning check wants the water's sprite prepared.
    m.core->drowning = DrowningProvider{true, {120, 0x10000, 1}};
    const auto active = m.core->state.turn.active();
    const std::size_t slot = sim::actor_slot(active->team, active->kelbo);
    // 2040 pixels straight down from far above the world to 40 pixels above the floor.
    sim::PreparedControl& k = m.core->actors->slots[slot];
    auto& w = k.movement.words;
    const auto x = static_cast<std::int32_t>(w[W::kX]);
    const std::int32_t y = 560 << 16;
    w[W::kY] = static_cast<std::uint32_t>(y);
    w[W::kMode] = kRopeHangMode;
    w[W::kRopeAttached] = 1;
    w[W::kPendingValue] = 1;  // the segment storage
    w[W::kVx] = 3 << 16;
    w[W::kVy] = 0;
    k.rope_words = {static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y - (kDefaultRopeLength << 16)),
                    static_cast<std::uint32_t>(kDefaultRopeLength << 16), 256};
    k.rope_segments = {};
    k.rope_segments[1] = 0x8000;
    m.core->controls.slots[slot].rope[1] = kDefaultRopeLength;
    MatchCommand right;
    right.kind = 0;
    right.payload[0] = 1024;
    right.slot = slot;
    const std::vector<MatchCommand> held{right};
    for (auto _ : state) {
        auto outcome = tick_match(*m.core, held, 0, phases);
        if (!outcome) state.SkipWithError(outcome.error().c_str());
        benchmark::DoNotOptimize(outcome);
    }
    if (m.core->actors->slots[slot].movement.words[W::kMode] != kRopeHangMode)
        state.SkipWithError("the kelbo left the rope");
}
BENCHMARK(BM_TickSwingingOnTheLongestRope);

}  // namespace
}  // namespace kx::client::hotseat_match::engine
