// The turn flow's hooks as the engine's world carries them out: sudden death
// and the water rising on the world, and the crate production at the end of
// a turn. The other hooks keep their defaults.
#pragma once

#include "kx/client/hotseat_match/engine/crate_drops.hpp"
#include "kx/client/hotseat_match/engine/turn_steps.hpp"

namespace kx::client::hotseat_match::engine {

class WorldTurnFlowHooks : public TurnFlowHooks {
public:
    explicit WorldTurnFlowHooks(const WorldFootprints& footprints) : footprints_(footprints) {}

    [[nodiscard]] StepResult announce_sudden_death(TurnFlow& flow, sim::ActorTable& table) override;
    [[nodiscard]] StepResult forward_energy_reduction(TurnFlow& flow, sim::ActorTable& table) override;
    [[nodiscard]] StepResult refresh_roster(TurnFlow& flow, sim::ActorTable& table) override;
    [[nodiscard]] StepResult lower_waterline_one(TurnFlow& flow, sim::ActorTable& table, std::int32_t row) override;
    [[nodiscard]] StepValue<bool> produce_crate(TickWork& work, sim::ActorTable& table,
                                                std::uint8_t next_team) override;

private:
    const WorldFootprints& footprints_;
};

}  // namespace kx::client::hotseat_match::engine
