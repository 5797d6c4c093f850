// The world's turn-flow hooks.
#include "kx/client/hotseat_match/engine/world_hooks.hpp"

#include "kx/client/hotseat_match/engine/environment_hosts.hpp"

namespace kx::client::hotseat_match::engine {

StepResult WorldTurnFlowHooks::announce_sudden_death(TurnFlow& flow, sim::ActorTable& table) {
    // The engine:: qualifier is needed: a bare name would find this member, which takes the same
    // arguments, and call itself without end.
    return engine::announce_sudden_death(flow, table);
}

StepResult WorldTurnFlowHooks::forward_energy_reduction(TurnFlow& flow, sim::ActorTable& table) {
    return forward_energy_reduction_419(flow.work, table);
}

StepResult WorldTurnFlowHooks::refresh_roster(TurnFlow& flow, sim::ActorTable& table) {
    // The qualifier reaches past the member of the same name, and the free function takes the
    // flow's work, not the flow.
    return engine::refresh_roster(flow.work, table);
}

StepResult WorldTurnFlowHooks::lower_waterline_one(TurnFlow& flow, sim::ActorTable& table, std::int32_t row) {
    return engine::lower_waterline_one(flow.work, table, row);
}

StepValue<bool> WorldTurnFlowHooks::produce_crate(TickWork& work, sim::ActorTable& table, std::uint8_t next_team) {
    // Adds the footprints kept by the hooks object, which the caller does not pass.
    return produce_turn_crate(work, table, footprints_, next_team);
}

}  // namespace kx::client::hotseat_match::engine
