// Projecting a busy tick of 64 committed cue markers (a mix of queued actor,
// raw actor, entity and common cues) over a six-team roster, beside copying
// the same markers and sidecars, the least a tick's commit does with them.
#include <benchmark/benchmark.h>

#include "kx/client/hotseat_match/preparation/cue_projection.hpp"
#include "kx/sim/prepared_control.hpp"

namespace {

namespace prep = kx::client::hotseat_match::preparation;
namespace engine = kx::client::hotseat_match::engine;
namespace kind = engine::cue_kind;

// The shared input of both benchmarks: 48 actors, their audio roster and 64 markers, from 16
// rounds of four kinds. It is built once, outside the timed loops.
struct Tick {
    std::unique_ptr<kx::sim::ActorTable> actors = std::make_unique<kx::sim::ActorTable>();
    prep::AudioRoster roster;
    engine::CommittedCues cues;

    Tick() {
        kx::sim::ActorTable::clear(*actors);
        using W = kx::sim::KelboMovementWords;
        std::vector<prep::ActorBankBinding> banks;
        for (std::uint32_t team = 1; team <= 6; ++team)
            for (std::uint32_t kelbo = 1; kelbo <= 8; ++kelbo) {
                // Slots are filled team by team, eight to a team: team 3, kelbo 5 lands in slot 2
                // * 8 + 5 - 1 = 20. The marker loop's slot / 8 + 1 relies on this order.
                auto& slot = actors->slots[(team - 1) * 8 + kelbo - 1];
                slot.messages[0].present = 0;
                slot.movement.words[W::kIdentity1] = team;
                slot.movement.words[W::kIdentity2] = kelbo;
                banks.push_back({team % 2 ? "English" : "", team, kelbo});
            }
        // The roster is projected from the actor table, so the identities must be written first. A
        // failed projection throws here instead of leaving an empty roster to be timed.
        roster = prep::project_audio_roster(*actors, nullptr, std::move(banks)).value();
        const engine::CueRequestWords words{37, 4, 0x10000, 0x10000, 0};
        // Markers of the last three kinds carry the index of their sidecar, taken from the
        // vector's size. Each marker must therefore be pushed before its sidecar, or it would
        // point one past it. With 16 rounds the sources are slots 0 to 15, so teams 1 and 2.
        for (std::uint32_t i = 0; i < 16; ++i) {
            const std::uint64_t slot = i % 48;
            const std::uint32_t team = static_cast<std::uint32_t>(slot / 8 + 1);
            cues.markers.push_back({slot, kind::kActorCue, team, 20, 1});
            cues.markers.push_back({slot, kind::kRawActorEffect, team, 60, static_cast<std::uint32_t>(cues.raw_actor.size())});
            cues.raw_actor.push_back({{60, 8, 0x10000, 0x10000, 0}});
            cues.markers.push_back({100 + i, kind::kEntityEffect, static_cast<std::uint32_t>(cues.entity.size()), i, 0});
            cues.entity.push_back({100 + i, i, 0, words});
            cues.markers.push_back({engine::kNoCueSource, kind::kCommonCue, static_cast<std::uint32_t>(cues.common.size()), 0, 0});
            cues.common.push_back({{engine::CueSource::kTeam, 2, {}}, words, 1, 0, 0});
        }
    }
};

// The projected result is destroyed inside the loop, so freeing it is part of the time, as it is
// for the copy below.
void BM_ProjectSixtyFourMarkers(benchmark::State& state) {
    const Tick tick;
    for (auto _ : state) {
        auto projected = prep::project_committed_cues(tick.roster, *tick.actors, 9, tick.cues);
        benchmark::DoNotOptimize(projected.emissions.data());
    }
}
BENCHMARK(BM_ProjectSixtyFourMarkers)->Unit(benchmark::kMicrosecond);

// Copies the markers and their three sidecar vectors only; the roster and the actor table stay out
// of this baseline.
void BM_CopySixtyFourMarkersAndSidecars(benchmark::State& state) {
    const Tick tick;
    for (auto _ : state) {
        engine::CommittedCues copy = tick.cues;
        benchmark::DoNotOptimize(copy.markers.data());
    }
}
BENCHMARK(BM_CopySixtyFourMarkersAndSidecars)->Unit(benchmark::kMicrosecond);

}  // namespace
