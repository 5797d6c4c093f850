// Cost of a tick in which the active kelbo hangs on the Bungee (its spring
// and steering, held right), and of one in which it digs with the Pneumatic
// Drill, biting the landscape every tick, beside 17 idle revivo.
// BM_IdleTick18RevivoController (tick_bench.cpp) is the same match with
// nobody busy.
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "kx/client/hotseat_match/engine/core/commands.hpp"
#include "kx/client/hotseat_match/engine/core/engine_phases.hpp"
#include "kx/client/hotseat_match/engine/tools/mobility_tools.hpp"
#include "kx/client/hotseat_match/engine/actors/synchronous_visits.hpp"
#include "kx/client/hotseat_match/engine/tools/terrain_tools.hpp"
#include "kx/client/hotseat_match/engine/core/tick.hpp"
#include "kx/sim/roster.hpp"

#include "spawned_match.hpp"

namespace kx::client::hotseat_match::engine {
namespace {

using W = sim::KelboMovementWords;

// The active kelbo of a spawned match in its first turn, holding `record`.
std::size_t start_turn(benchmark::State& state, bench::SpawnedMatch& m, EngineTickPhases& phases,
                       const PreparedWeaponRecord& record) {
    // The record goes to the end of the weapon table, and the descriptor set below depends on
    // that: with n weapons before the call it lands at index n, and size() - 1 gives n again.
    // Another weapon pushed in between would make the slot select the wrong record.
    m.core->weapons.push_back(record);
    while (m.core->state.turn.phase != 1)
        if (!tick_match(*m.core, {}, 0, phases)) state.SkipWithError("tick failed");
    m.core->drowning = DrowningProvider{true, {120, 0x10000, 1}};
    // Read after the loop has brought the turn to phase 1, because the next line dereferences the
    // result and needs an active kelbo.
    const auto active = m.core->state.turn.active();
    const std::size_t slot = sim::actor_slot(active->team, active->kelbo);
    SlotControls& s = m.core->controls.slots[slot];
    s.current_selection = true;
    s.descriptor = static_cast<std::int32_t>(m.core->weapons.size() - 1);
    s.animal[0] = record.weapon_number;
    // Slots lie in blocks of eight per team, so slot 9 belongs to team 1. The stock row is the
    // index of the weapon record, the same number as the descriptor.
    m.core->controls.teams[slot / 8].stock[static_cast<std::size_t>(s.descriptor)] = -1;
    return slot;
}

// Puts the kelbo straight into the hanging state by writing its movement words, rope and mobility
// record, so no measured tick is spent on launching the rope.
void BM_TickOnTheBungee(benchmark::State& state) {
    bench::SpawnedMatch m;
    EngineTickPhases phases(m.footprints, m.captions);
    PreparedWeaponRecord bungee{30, 30, 0, 2000};
    bungee.tool_kind = mobility_kind::kBungee;
    const std::size_t slot = start_turn(state, m, phases, bungee);
    // 300 pixels below an anchor, 200 pixels above the floor.
    sim::PreparedControl& k = m.core->actors->slots[slot];
    auto& w = k.movement.words;
    const auto x = static_cast<std::int32_t>(w[W::kX]);
    // Positions are 16.16 fixed point: this is row 400 with no fraction.
    const std::int32_t y = 400 << 16;
    w[W::kY] = static_cast<std::uint32_t>(y);
    w[W::kMode] = 121;
    w[W::kRopeAttached] = 1;
    w[W::kPendingValue] = 1;
    w[W::kVx] = 0;
    w[W::kVy] = 0;
    // The first two words keep the kelbo's own x and give row 400 - 296 = 104, so the rope runs
    // straight up. The third word is the same 296 pixels and has to change together with the
    // offset.
    k.rope_words = {static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y - (296 << 16)), 296u << 16, 37};
    // Cleared before entry 1 is written; in the other order the clearing would wipe that entry.
    k.rope_segments = {};
    k.rope_segments[1] = 0x8000;
    k.rope_reach_cache().flag = 1;
    MobilityRecord& record = m.core->controls.slots[slot].mobility;
    record.phase = 3;
    record.rest1d4 = 250 << 16;
    MatchCommand right;
    right.kind = 0;
    right.payload[0] = 1024;
    right.slot = slot;
    // The same list goes into every measured tick, which is what keeps the direction held. The
    // command carries the slot, so it steers this kelbo.
    const std::vector<MatchCommand> held{right};
    // Nothing is restored between iterations: each tick goes on from where the last one left the
    // swing.
    for (auto _ : state) {
        auto outcome = tick_match(*m.core, held, 0, phases);
        if (!outcome) state.SkipWithError(outcome.error().c_str());
        benchmark::DoNotOptimize(outcome);
    }
    // A kelbo that dropped off the rope would leave the loop timing some other kind of tick, so
    // the run then ends in an error and not in a plausible figure.
    if (m.core->actors->slots[slot].movement.words[W::kMode] != 121) state.SkipWithError("the kelbo left the Bungee");
}
BENCHMARK(BM_TickOnTheBungee);

// The drill's work as the stamps see it: one bite under the kelbo a tick.
class BitingDrill : public TerrainToolRule {
public:
    [[nodiscard]] std::expected<bool, std::string> advance(TerrainToolHost& host, std::size_t slot,
                                                           const TerrainToolProfile&,
                                                           std::array<std::int32_t, 4>& words) override {
        // The position is asked for anew on every call, so the bite follows the kelbo as it sinks.
        // The shift drops the fraction: a kelbo at row 598.5 is bitten at row 598 + 8 = 606.
        auto v = host.view(slot);
        if (!v) return std::unexpected(std::move(v.error()));
        if (auto r = host.erase(0, v->x >> 16, (v->y >> 16) + 8); !r) return std::unexpected(std::move(r.error()));
        // Reached only when the erase succeeded, so this word counts completed bites.
        words[1] += 1;
        return false;
    }
};

void BM_TickDiggingWithTheDrill(benchmark::State& state) {
    bench::SpawnedMatch m;
    auto resources = std::make_shared<StampResources>();
    StampResources::Tool tool;
    // All seven entries get the same pair of stamps, so the size of a bite does not depend on
    // which entry is used.
    for (std::size_t i = 0; i < 7; ++i) {
        tool.mask[i] = bench::square_stamp(12);
        tool.ring[i] = bench::square_stamp(14);
    }
    resources->tool = tool;
    m.core->stamp_resources = resources;
    // The bites cut the retained planes beside the mask, and the theme.
    TerrainPlanes& land = m.core->terrain;
    // One byte for each pixel, with the width widened to size_t before the multiplication. The
    // material plane is sized by byte_length instead.
    land.indexed.assign(std::size_t{land.width} * land.height, 7);
    land.material.assign(land.byte_length, 0xFF);
    land.theme =
        std::make_shared<const std::vector<std::uint8_t>>(TerrainPlanes::kThemeSide * TerrainPlanes::kThemeSide, 3);
    EngineTickPhases phases(m.footprints, m.captions);
    SynchronousPrincipals principals;
    BitingDrill drill;
    // The rule and the principals are handed over by address, so both locals must outlive the
    // ticks. They are installed before start_turn, which already plays ticks with these phases.
    principals.set_terrain_tool_rule(&drill);
    phases.set_synchronous_principals(&principals);
    PreparedWeaponRecord record{26, 26, 0, 2000};
    record.commands.terrain_tool = 1;
    record.commands.actions = 1;
    record.terrain_tool = TerrainToolProfile{1, 10, 20, 45, 60000, 1, 2000, 0};
    const std::size_t slot = start_turn(state, m, phases, record);
    // Mode and phase are written by hand because the ticks carry no commands that could start the
    // drill.
    m.core->actors->slots[slot].movement.words[W::kMode] = 110;
    TerrainToolRecord& use = m.core->controls.slots[slot].terrain_tool;
    use.phase = 2;
    use.remaining_ms250 = 60000;
    for (auto _ : state) {
        auto outcome = tick_match(*m.core, {}, 0, phases);
        if (!outcome) state.SkipWithError(outcome.error().c_str());
        benchmark::DoNotOptimize(outcome);
    }
    // Phase 2 must have lasted through the whole run; otherwise part of the measured ticks had no
    // digging in them.
    if (m.core->controls.slots[slot].terrain_tool.phase != 2) state.SkipWithError("the drill stopped");
}
BENCHMARK(BM_TickDiggingWithTheDrill);

}  // namespace
}  // namespace kx::client::hotseat_match::engine
