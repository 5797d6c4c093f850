// The small steps through which the turn flow (controller, turn start,
// retirement, round environment) changes a match. A failed step leaves the
// slots and the random source as they were: a step that may change the actor
// table copies it with its shared words into one reused buffer, changes the
// copy and writes it back only when it succeeded; a step that only reads the
// table, or fails before it changes it, works on the table itself.
//
// What the steps call of parts the engine does not hold yet (crate
// production, the sudden-death and water-rise effects on the world, the
// computer player's turn task, the statistics lines, the player controls'
// tool exits) goes through `TurnFlowHooks`, whose defaults do nothing.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "kx/client/hotseat_match/engine/core/root_captions.hpp"
#include "kx/client/hotseat_match/engine/core/tick.hpp"
#include "kx/sim/movement_errors.hpp"
#include "kx/sim/roster.hpp"

namespace kx::client::hotseat_match::engine {

struct TurnFlow;

using StepResult = std::expected<void, std::string>;
template <class T>
using StepValue = std::expected<T, std::string>;

class TurnFlowHooks {
public:
    virtual ~TurnFlowHooks() = default;
    // Sudden death and the environment's progress on the world, on the
    // step's copy of the actor table.
    [[nodiscard]] virtual StepResult announce_sudden_death(TurnFlow&, sim::ActorTable&) { return {}; }
    [[nodiscard]] virtual StepResult forward_energy_reduction(TurnFlow&, sim::ActorTable&) { return {}; }
    [[nodiscard]] virtual StepResult refresh_roster(TurnFlow&, sim::ActorTable&) { return {}; }
    // The water has risen to `row`: the world's part of one row.
    [[nodiscard]] virtual StepResult lower_waterline_one(TurnFlow&, sim::ActorTable&, std::int32_t /*row*/) {
        return {};
    }
    // Crate production between turns for the next team: whether a crate was
    // built. Called only when a crate is due; the default builds none.
    [[nodiscard]] virtual StepValue<bool> produce_crate(TickWork&, sim::ActorTable&, std::uint8_t /*next_team*/) {
        return false;
    }
    // The computer player's turn task, on the tick's working computer state.
    [[nodiscard]] virtual StepResult start_cpu_turn_task(TickWork& work, std::uint8_t team, std::uint32_t living,
                                                         std::uint32_t random);
    virtual bool finish_idle_cpu_turn_task(TickWork& work);
    virtual void finish_cpu_turn_task(TickWork& work);
    // Statistics lines and notices of the round.
    [[nodiscard]] virtual StepResult refresh_statistics_lines(TickWork&) { return {}; }
    [[nodiscard]] virtual StepResult record_statistics_notice(TickWork&, const sim::Roster&) { return {}; }
    // The tick's attribution entries past the observed prefix into the lines.
    [[nodiscard]] virtual StepResult observe_statistics_entries(TickWork&) { return {}; }
    // Player controls: the terrain tool's exit (called with the checked
    // current mask through `exit_torch_over_current_mask`), the kelbo's
    // remembered weapon or tool, the per-kelbo controls of a team at a turn
    // start.
    [[nodiscard]] virtual StepResult exit_torch_mode(TickWork&, sim::ActorTable&, std::size_t /*slot*/,
                                                     const sim::MonoMask& /*current*/) {
        return {};
    }
    [[nodiscard]] virtual StepResult restore_remembered_capability(TickWork&, std::size_t /*slot*/) { return {}; }
    [[nodiscard]] virtual StepResult reset_team_turn_controls(TickWork&, std::uint8_t /*team*/) { return {}; }
    // The idle pose of a kelbo whose descriptor has no idle animation.
    [[nodiscard]] virtual StepResult enter_idle_pose(TickWork&, sim::ActorTable&, std::size_t /*slot*/) { return {}; }
    // The digging tool's idle provider for a kelbo that closes its tool with
    // `pose`, placed against the staged terrain.
    [[nodiscard]] virtual StepResult prepare_digging_provider(TickWork&, sim::ActorTable&, std::size_t /*slot*/,
                                                              const TerrainPlanes& /*staged*/, std::uint32_t /*pose*/) {
        return {};
    }
};

// Everything a turn step works with: the tick's working copies, the match's
// captions, the hooks and the reused step buffer.
struct TurnFlow {
    TickWork& work;
    const RootCaptionSource& captions;
    TurnFlowHooks& hooks;
    sim::ActorTable& buffer;
};

// The commit rule: one copy into the buffer, the step on the copy, one copy
// back on success.
template <class Step>
auto run_step(TurnFlow& flow, Step&& step) -> decltype(step(flow.buffer)) {
    copy_actor_table(flow.work.actors, flow.buffer);
    auto result = step(flow.buffer);
    if (result) copy_actor_table(flow.buffer, flow.work.actors);
    return result;
}

std::string slot_bounds_error(std::string_view name);
// The occupied slot 0..47, else the "match actor slot" error.
[[nodiscard]] StepResult check_actor_slot(const sim::ActorTable& table, std::uint64_t slot);

// The steps.
[[nodiscard]] StepValue<std::pair<std::int32_t, std::int32_t>> turn_step_actor_event(TurnFlow& flow,
                                                                                     std::uint32_t slot);
[[nodiscard]] StepResult turn_step_acknowledge_health(TurnFlow& flow);
[[nodiscard]] StepResult turn_step_actor_control(TurnFlow& flow);
[[nodiscard]] StepResult turn_step_mark_actors(TurnFlow& flow, bool enable, std::uint32_t slot, std::uint32_t value);
[[nodiscard]] StepResult turn_step_actor_control_pair(TurnFlow& flow);
[[nodiscard]] StepResult turn_step_activate_inventory(TurnFlow& flow, std::uint8_t team);
[[nodiscard]] StepResult turn_step_apply_selection(TurnFlow& flow, std::uint32_t slot);
[[nodiscard]] StepResult turn_step_caption_event(TurnFlow& flow, std::uint8_t team, std::int32_t count);
[[nodiscard]] StepResult turn_step_caption(TurnFlow& flow, std::uint8_t team);
[[nodiscard]] StepResult turn_step_actor_refresh(TurnFlow& flow, std::uint32_t slot);
[[nodiscard]] StepValue<bool> turn_step_settle_crates(TurnFlow& flow, std::uint8_t current_team);
[[nodiscard]] StepResult turn_step_caption_team(TurnFlow& flow, std::uint8_t group, std::uint8_t team,
                                                std::uint32_t value, std::uint32_t argument);
[[nodiscard]] StepResult turn_step_draw_wind(TurnFlow& flow, std::uint32_t slot, std::uint8_t wind_percent);
[[nodiscard]] StepResult turn_step_caption_turn_start(TurnFlow& flow);

// The wind the draw rule settles on for a kelbo at whole pixel x with the
// current (stored, scaled) wind; advances `random` once per candidate.
std::int32_t draw_turn_wind(std::int32_t x, std::int32_t current_wind, std::uint8_t wind_percent,
                            std::uint32_t& random);

// The entries after the observed prefix, with the prefix subtracted.
[[nodiscard]] StepValue<std::vector<StatisticsEntry>> statistics_observed_delta(
    std::span<const StatisticsEntry> entries, std::uint64_t observed_prefix);

}  // namespace kx::client::hotseat_match::engine
