// The world's turn-flow hooks.
#include "kx/client/hotseat_match/engine/turns/world_hooks.hpp"

#include <array>
#include <vector>

#include "kx/client/hotseat_match/engine/turns/environment_hosts.hpp"
#include "kx/client/hotseat_match/engine/actors/match_controls.hpp"
#include "kx/client/hotseat_match/engine/actors/match_pose.hpp"
#include "kx/client/hotseat_match/engine/tools/ninja_rope.hpp"
#include "kx/client/hotseat_match/engine/cpu/probe_canvas.hpp"
#include "kx/client/hotseat_match/engine/core/registry_collisions.hpp"
#include "kx/client/hotseat_match/engine/turns/statistics_lines.hpp"
#include "kx/client/hotseat_match/engine/tools/terrain_tools.hpp"

namespace kx::client::hotseat_match::engine {

StepResult WorldTurnFlowHooks::announce_sudden_death(TurnFlow& flow, sim::ActorTable& table) {
    // The engine:: prefix is needed here and in the hooks like it: inside the member the bare name
    // would find the member itself and hide the namespace function.
    return engine::announce_sudden_death(flow, table);
}

StepResult WorldTurnFlowHooks::forward_energy_reduction(TurnFlow& flow, sim::ActorTable& table) {
    return forward_energy_reduction_419(flow.work, table);
}

StepResult WorldTurnFlowHooks::refresh_roster(TurnFlow& flow, sim::ActorTable& table) {
    return engine::refresh_roster(flow.work, table);
}

StepResult WorldTurnFlowHooks::lower_waterline_one(TurnFlow& flow, sim::ActorTable& table, std::int32_t row) {
    return engine::lower_waterline_one(flow.work, table, row);
}

StepResult WorldTurnFlowHooks::refresh_statistics_lines(TickWork& work) {
    return engine::refresh_statistics_lines(work);
}

StepResult WorldTurnFlowHooks::record_statistics_notice(TickWork& work, const sim::Roster& roster) {
    return record_round_statistics_notice(work, roster);
}

StepResult WorldTurnFlowHooks::observe_statistics_entries(TickWork& work) {
    // Hands on only the statistics lines state, so the actor table and the journal are not passed
    // down.
    return engine::observe_statistics_entries(work.state.statistics_lines);
}

StepValue<bool> WorldTurnFlowHooks::produce_crate(TickWork& work, sim::ActorTable& table, std::uint8_t next_team) {
    // The table travels beside work because it can be a step's own table: turn_step_settle_crates
    // passes the one run_step gave it. Actor changes belong in table, not in work.actors.
    return produce_turn_crate(work, table, footprints_, next_team);
}

namespace {
// The torch exit's collisions: the match's registered bodies over the
// tick's current mask.
class CurrentRegistry : public TorchExitRegistry {
public:
    // Keeps references only, so the work, the footprints and the mask must outlive the object.
    // exit_torch_mode below builds it on the stack for a single call.
    CurrentRegistry(const TickWork& work, const ProjectileFootprints& footprints, const sim::MonoMask& current)
        : work_(work), footprints_(footprints), current_(current) {}
    [[nodiscard]] std::expected<bool, std::string> collides(const sim::ActorTable& actors, std::size_t slot,
                                                            std::int32_t x, std::int32_t y) override {
        // The actors come from the caller's table and not from work_.actors, so the test sees
        // positions the step has already changed. Projectiles and graves come from the running
        // match state.
        return registry_collision_at(RegistryInputs{actors, work_.state.projectiles, work_.state.graves, footprints_},
                                     current_, slot, pack_position(x, y));
    }

private:
    const TickWork& work_;
    const ProjectileFootprints& footprints_;
    const sim::MonoMask& current_;
};
}  // namespace

StepResult WorldTurnFlowHooks::exit_torch_mode(TickWork& work, sim::ActorTable& table, std::size_t slot,
                                               const sim::MonoMask& current) {
    // Without footprints no registry can be built, and the exit is called with a null one.
    if (registry_footprints_ == nullptr) return engine::exit_torch_mode(work, nullptr, nullptr, table, slot);
    CurrentRegistry registry(work, *registry_footprints_, current);
    return engine::exit_torch_mode(work, nullptr, &registry, table, slot);
}

StepResult WorldTurnFlowHooks::prepare_digging_provider(TickWork&, sim::ActorTable& table, std::size_t slot,
                                                        const TerrainPlanes&, std::uint32_t pose) {
    // The work and the terrain planes belong to the hook's signature but play no part in this
    // preparation.
    return engine::prepare_digging_provider(table, slot, pose);
}

StepResult WorldTurnFlowHooks::enter_idle_pose(TickWork& work, sim::ActorTable& table, std::size_t slot) {
    // The slot is checked before the poses, so a bad slot is an error even in a world that has no
    // poses loaded.
    if (slot >= sim::kActorSlots || table.slots[slot].empty())
        return std::unexpected(sim::to_string(sim::MovementSessionError::bounds("match actor slot")));
    if (poses_ == nullptr) return {};
    std::array<std::uint32_t, 6> surrendered{};
    // Index t belongs to team t + 1, and the flags of all six teams are copied, not just that of
    // the actor's own team.
    for (std::size_t t = 0; t < surrendered.size(); ++t) surrendered[t] = work.controls.teams[t].surrendered;
    auto idle = engine::enter_idle_pose(table.slots[slot], surrendered, *poses_);
    if (!idle) return std::unexpected(sim::to_string(idle.error()));
    // An empty result means there is no idle pose to take up. It counts as success, and no pose
    // request is made.
    if (idle->empty()) return {};
    if (auto r = actor_enter_match_pose(table, slot, MatchPoseRequest{101, false, *idle}); !r)
        return std::unexpected(sim::to_string(r.error()));
    return {};
}

StepResult WorldTurnFlowHooks::restore_remembered_capability(TickWork& work, std::size_t slot) {
    // Without poses the hook succeeds before it looks at the slot, unlike enter_idle_pose, which
    // checks the slot first.
    if (poses_ == nullptr) return {};
    if (auto r = controls::restore_remembered_capability(work, *poses_, slot); !r)
        return std::unexpected(sim::to_string(r.error()));
    return {};
}

StepResult WorldTurnFlowHooks::reset_team_turn_controls(TickWork& work, std::uint8_t team) {
    if (team < 1 || team > 6)
        return std::unexpected(sim::to_string(sim::MovementSessionError::bounds("inventory active team")));
    const auto active = work.state.turn.active();
    // True only if the turn's active kelbo belongs to this team and has a number from 1 to 8. The
    // range also makes the narrowing cast below lossless.
    const bool acting = active && active->team == team && active->kelbo >= 1 && active->kelbo <= 8;
    // A team whose kelbo is not acting is represented by its kelbo 1. Resetting team 3 while team
    // 2 has the turn therefore passes the slot of team 3's first kelbo with acting false.
    const std::size_t slot = sim::actor_slot(team, acting ? static_cast<std::uint8_t>(active->kelbo) : 1);
    controls::reset_team_turn_controls(work.controls, work.core.weapons, slot, acting);
    return {};
}

}  // namespace kx::client::hotseat_match::engine
