// A match of one team whose kelbo holds a mobility tool, with the
// synchronous visits over it, for the mobility and attached-tool tests.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "kx/client/hotseat_match/engine/actors/actor_steps.hpp"
#include "kx/client/hotseat_match/engine/tools/mobility_tools.hpp"
#include "kx/client/hotseat_match/engine/actors/synchronous_visits.hpp"

#include "turn_match.hpp"

namespace kx::client::hotseat_match::engine::testing {

// Every lookup succeeds and returns a record carrying the requested number, so a test needs no
// pose table and cannot fail on a missing pose.
struct AnyPose : MatchPoses {
    [[nodiscard]] std::expected<sim::PoseRecord, std::string> pose(std::uint32_t number) const override {
        return sim::PoseRecord{0, number, 0, 0, 1};
    }
};

// Counts the calls to present and draws nothing, so a test can tell how many steps were shown.
struct CountingSteps : ActorStepServices {
    int steps = 0;
    void present(TickWork&, std::size_t, const sim::PreparedControl&) override { ++steps; }
};

// Slot 0 (team 1) standing on a floor at row 600, the active kelbo of a
// running turn, holding the tool `kind` (its weapon record selected); slot 1
// is empty.
struct MobilityMatch : WorkingMatch<> {
    AnyPose poses;
    SynchronousPrincipals principals;
    CountingSteps services;
    sim::MovementTerrain terrain;
    std::int32_t floor_y = 0;  // the kelbo's standing position

    // The setup writes through core, while the helpers below read actors and controls, so reset()
    // comes after the last of those writes. The terrain is filled last, from the floors that
    // begin() laid.
    explicit MobilityMatch(std::uint32_t kind = mobility_kind::kTeleport,
                           std::initializer_list<Floor> floors = {{0, 256, 600}}, std::int32_t x = 100) {
        begin(1, floors, {{0, x}});
        core->state.turn.phase = sim::turn_phase::kActive;
        core->state.turn.set_active(sim::TurnOwner{1, 1});
        PreparedWeaponRecord tool{static_cast<std::uint8_t>(kind), 14, 0, 1500};
        tool.tool_kind = static_cast<std::int32_t>(kind);
        core->weapons.push_back(tool);
        SlotControls& s = core->controls.slots[0];
        s.current_selection = true;
        // The index of the record just pushed. The entry table and the team's stock use the same
        // index, so the push has to come first and all three must stay in step.
        s.descriptor = static_cast<std::int32_t>(core->weapons.size() - 1);
        s.animal[0] = static_cast<std::int32_t>(kind);
        core->controls.teams[0].remembered_entry = 0;
        core->controls.entry_weapons[0] = static_cast<std::int16_t>(s.descriptor);
        core->controls.teams[0].stock[static_cast<std::size_t>(s.descriptor)] = 3;
        sim::PreparedControl& k = core->actors->slots[0];
        k.movement.words[sim::KelboMovementWords::kContinuationLock] = 1;  // tools enabled
        k.rope_reach_cache() = sim::OptionalWord{1, 40};
        // 90 rows below the default floor at 600, so the standing kelbo is clear of the water.
        core->actors->shared[sim::shared_word::kWaterline] = 690;
        floor_y = static_cast<std::int32_t>(k.movement.words[sim::KelboMovementWords::kY]);
        reset();
        terrain = sim::MovementTerrain{};
        terrain.terrain = core->terrain.mask();
        terrain.footprint = m.foot.mask();
        terrain.class_mask = ~0u;
    }
    // The kind is not remembered from the constructor: a match built with another tool must pass
    // that kind here again. The 1500 repeats the last value of the tool's weapon record.
    NormalMobilityContext host(std::uint32_t kind = mobility_kind::kTeleport) {
        return NormalMobilityContext(*flow, poses, &terrain, 0, kind, 1500);
    }
    // The synchronous visits of slot 0 in a mobility tick.
    [[nodiscard]] std::expected<bool, sim::MovementSessionError> visit(bool fast_fall = false) {
        const SynchronousVisit v{poses, principals, services, terrain, fast_fall, false, true};
        return visit_synchronous_actors(*flow, v, 0);
    }
    sim::PreparedControl& kelbo() { return actors->slots[0]; }
    // Returns a reference, so tests can also set a word through it; mode() returns only a copy.
    std::uint32_t& w(std::size_t i) { return kelbo().movement.words[i]; }
    std::uint32_t mode() { return w(sim::KelboMovementWords::kMode); }
    MobilityRecord& record() { return controls.slots[0].mobility; }
    // Empty when no error text was recorded.
    std::string detail() { return context.error_slot.take().value_or(""); }
    // Keeps the journal's order and drops requests whose first payload word is below 1000: 999 is
    // left out, 1000 is kept.
    std::vector<std::uint32_t> codes() const {
        std::vector<std::uint32_t> out;
        for (const auto& r : journal->requests)
            if (r.payload[0] >= 1000) out.push_back(r.payload[0]);
        return out;
    }
};

}  // namespace kx::client::hotseat_match::engine::testing
