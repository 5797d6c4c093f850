// The turn flow's hooks as the engine's world carries them out: sudden death
// and the water rising on the world, and the crate production at the end of
// a turn, the torch exit, the digging and idle poses, the round statistics.
// The other hooks keep their defaults.
#pragma once

#include "kx/client/hotseat_match/engine/objects/crate_drops.hpp"
#include "kx/client/hotseat_match/engine/turns/turn_steps.hpp"

namespace kx::client::hotseat_match::engine {

struct ProjectileFootprints;
class MatchPoses;

class WorldTurnFlowHooks : public TurnFlowHooks {
public:
    explicit WorldTurnFlowHooks(const WorldFootprints& footprints) : footprints_(footprints) {}

    [[nodiscard]] StepResult announce_sudden_death(TurnFlow& flow, sim::ActorTable& table) override;
    [[nodiscard]] StepResult forward_energy_reduction(TurnFlow& flow, sim::ActorTable& table) override;
    [[nodiscard]] StepResult refresh_roster(TurnFlow& flow, sim::ActorTable& table) override;
    [[nodiscard]] StepResult lower_waterline_one(TurnFlow& flow, sim::ActorTable& table, std::int32_t row) override;
    [[nodiscard]] StepValue<bool> produce_crate(TickWork& work, sim::ActorTable& table,
                                                std::uint8_t next_team) override;
    // The torch's exit and the digging tool's idle provider.
    [[nodiscard]] StepResult exit_torch_mode(TickWork& work, sim::ActorTable& table, std::size_t slot,
                                             const sim::MonoMask& current) override;
    [[nodiscard]] StepResult prepare_digging_provider(TickWork& work, sim::ActorTable& table, std::size_t slot,
                                                      const TerrainPlanes& staged, std::uint32_t pose) override;
    // The idle pose of the sprite the kelbo holds, chosen with the teams'
    // surrendered flags (a surrendered team idles with the surrender
    // sprite): the kelbo enters 101 with it. Nothing happens when the held
    // sprite has no idle row, or without prepared poses.
    [[nodiscard]] StepResult enter_idle_pose(TickWork& work, sim::ActorTable& table, std::size_t slot) override;
    // The player controls' lifecycle: the kelbo taking up its remembered
    // weapon (nothing without prepared poses), and the per-kelbo use state
    // of a team (1 to 6) cleared at its turn start, the active kelbo's action
    // code set from the weapon it holds.
    [[nodiscard]] StepResult restore_remembered_capability(TickWork& work, std::size_t slot) override;
    [[nodiscard]] StepResult reset_team_turn_controls(TickWork& work, std::uint8_t team) override;
    // The attribution of the turn's damage and the round's statistics notices.
    [[nodiscard]] StepResult refresh_statistics_lines(TickWork& work) override;
    [[nodiscard]] StepResult record_statistics_notice(TickWork& work, const sim::Roster& roster) override;
    [[nodiscard]] StepResult observe_statistics_entries(TickWork& work) override;
    void set_poses(const MatchPoses* poses) { poses_ = poses; }
    // The footprints the torch exit's collision queries resolve bodies with;
    // none: the revivo's body alone.
    void set_registry_footprints(const ProjectileFootprints* footprints) { registry_footprints_ = footprints; }

private:
    const WorldFootprints& footprints_;
    const ProjectileFootprints* registry_footprints_ = nullptr;
    const MatchPoses* poses_ = nullptr;
};

}  // namespace kx::client::hotseat_match::engine
