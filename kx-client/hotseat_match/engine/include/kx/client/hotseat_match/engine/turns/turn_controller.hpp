// The turn controller: the part of each engine tick that owns the flow of
// turns. It animates the team health bars and the caption ring, counts down
// the selection pauses, starts retreats, settles the world between turns
// (health changes, dying revivo, eliminated teams, kill captions, crates),
// lets the turn state machine step when the world allows, and carries out
// what it returns: new turns, ended turns and the end of the match.
//
// Everything the controller asks of the rest of the engine (turn start,
// turn steps, selection pause, cues, crates, statistics, the round
// environment, the computer player) goes through `TurnControllerHost`, so
// the flow here stays one readable sequence and can be driven in tests.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "kx/client/hotseat_match/engine/core/tick.hpp"
#include "kx/client/hotseat_match/engine/turns/turn_controller_state.hpp"
#include "kx/sim/prepared_control.hpp"
#include "kx/sim/roster.hpp"
#include "kx/sim/turn_state.hpp"

namespace kx::client::hotseat_match::engine {

// A sound cue as the controller asks for it (bank 8).
struct ControllerCue {
    static constexpr std::uint8_t kTeamCue = 1;
    static constexpr std::uint8_t kEnvironmentCue = 3;
    std::uint8_t kind = kTeamCue;
    std::uint32_t team = 0;  // team cues
    std::uint32_t cue = 0;
    std::uint32_t bank = 8;
    std::int32_t pitch = 65536;
    std::int32_t volume = 65536;  // an impact cue carries its strength here
    std::uint8_t marker = 1;
    bool operator==(const ControllerCue&) const = default;
};

// Request kinds of the journal the controller reads and writes. A weapon use
// carries (team, kelbo, weapon) after its kind; the owner is the slot.
namespace request_kind {
inline constexpr std::uint32_t kTimedSound = 13;
inline constexpr std::uint32_t kWeaponUse = 1061;
inline constexpr std::uint32_t kSelectionPauseBegins = 1075;
inline constexpr std::uint32_t kSelectionPauseEnds = 1076;
}  // namespace request_kind

// The controller's per-tick flags that the round environment reads.
struct RoundEnvironmentFlags {
    bool retreat_started = false;
    bool world_moving = false;
    bool teams_settled = false;
    std::uint8_t phase = 0;
    std::uint32_t teams_alive = 0;
};

using ControllerResult = std::expected<void, std::string>;
template <class T>
using ControllerValue = std::expected<T, std::string>;

// The operations the controller calls. The engine's implementation works on
// the tick's working copies and keeps the step discipline (copy the actor
// table, change the copy, commit on success) inside each operation.
class TurnControllerHost {
public:
    virtual ~TurnControllerHost() = default;

    // A tick sound (request kind 13, payload 60, 8, pitch, 65536) for a slot.
    [[nodiscard]] virtual ControllerResult push_tick_sound(std::uint32_t slot, std::int32_t pitch) = 0;
    [[nodiscard]] virtual ControllerResult queue_cue(const ControllerCue& cue) = 0;

    // Weapons: the retreat time of a weapon's prepared descriptor (absent
    // without one), and the weapon the active kelbo has selected, if any.
    virtual std::optional<std::int32_t> weapon_retreat_time(std::uint32_t weapon) = 0;
    virtual std::optional<std::uint32_t> selected_weapon(std::uint32_t slot) = 0;

    // World state.
    virtual bool control_work_pending(std::uint32_t slot) = 0;
    virtual bool any_actor_work_pending() = 0;
    virtual bool world_objects_idle() = 0;
    virtual bool world_object_projectile_busy() = 0;
    // Moving graves, busy projectiles or world objects with work left.
    virtual bool world_bodies_busy() = 0;

    // Player controls.
    virtual std::uint32_t selected_kelbo(std::uint8_t team) = 0;
    virtual void clear_selected_kelbo(std::uint8_t team) = 0;
    [[nodiscard]] virtual ControllerResult clear_team_selection(std::uint8_t team) = 0;

    // Retirement of the active kelbo; then the slot's pending ammunition is
    // settled and its team's remembered entry cleared.
    [[nodiscard]] virtual ControllerResult apply_selection_pause(std::uint32_t slot) = 0;
    virtual void settle_remembered_ammunition(std::uint32_t slot) = 0;

    // Actor requests and statistics.
    [[nodiscard]] virtual ControllerResult drain_actor_requests() = 0;
    [[nodiscard]] virtual ControllerResult refresh_statistics_lines() = 0;
    [[nodiscard]] virtual ControllerResult record_statistics_notice(const sim::Roster& roster) = 0;
    // Drains the actor requests and adds the new statistics entries.
    [[nodiscard]] virtual ControllerResult attribute_statistics() = 0;
    [[nodiscard]] virtual ControllerValue<std::int64_t> received_damage(std::uint8_t team) = 0;

    // Turn steps.
    [[nodiscard]] virtual ControllerValue<std::pair<std::int32_t, std::int32_t>> actor_event(std::uint32_t slot) = 0;
    [[nodiscard]] virtual ControllerResult acknowledge_health() = 0;
    [[nodiscard]] virtual ControllerResult caption_event(std::uint8_t team, std::int32_t count) = 0;
    [[nodiscard]] virtual ControllerResult caption_team_elimination(std::uint8_t team) = 0;
    [[nodiscard]] virtual ControllerResult caption_team(std::uint32_t group, std::uint8_t team,
                                                        std::uint32_t value) = 0;
    [[nodiscard]] virtual ControllerResult actor_refresh(std::uint32_t slot) = 0;
    [[nodiscard]] virtual ControllerValue<bool> settle_teams(const sim::Roster& roster) = 0;
    [[nodiscard]] virtual ControllerValue<bool> settle_crates(std::uint8_t team) = 0;
    [[nodiscard]] virtual ControllerResult mark_actors(std::uint32_t slot) = 0;
    virtual bool actors_need_marks() = 0;
    [[nodiscard]] virtual ControllerResult actor_control_pair() = 0;

    // Crates: how many special crates are owed, and one drop of them with the
    // given draw of the random source (the host clears the debt when nothing
    // can be dropped). Returns whether a crate was built.
    virtual std::uint32_t special_crates_owed() = 0;
    [[nodiscard]] virtual ControllerValue<bool> drop_special_crate(std::uint32_t draw) = 0;

    // Round environment: the per-tick water rise and the round clock step.
    [[nodiscard]] virtual ControllerResult water_rise_step() = 0;
    [[nodiscard]] virtual ControllerValue<bool> round_environment(const RoundEnvironmentFlags& flags) = 0;

    // Countdown cue of the last seconds, and the reply to a timed-out turn.
    [[nodiscard]] virtual ControllerValue<std::optional<ControllerCue>> controller_countdown(
        std::uint8_t team, std::int32_t time_left) = 0;
    [[nodiscard]] virtual ControllerValue<ControllerCue> answer_turn_timeout(std::uint8_t team) = 0;

    // Turn start for the machine's choice.
    [[nodiscard]] virtual ControllerResult start_turn(std::uint8_t team, std::uint8_t kelbo) = 0;

    // Computer players.
    virtual bool finish_idle_cpu_turn_task() = 0;
    virtual void finish_cpu_turn_task() = 0;
};

struct TurnControllerContext {
    TickWork& work;  // the tick's working copies and journal
    TurnControllerHost& host;
    bool weapon_used = false;  // the tick's weapon-used flag
};

// One call per tick, after the actor step and the projectile visit. Returns
// the first failing step's text; changes committed before it remain.
[[nodiscard]] ControllerResult run_turn_controller(TurnControllerContext& context);

// Ends the active turn of a team whose kelbo was lost.
[[nodiscard]] ControllerResult end_active_turn(TurnControllerContext& context, std::uint8_t team, bool& turn_ended);

// Retirement of a slot: the selection pause and the pending ammunition.
[[nodiscard]] ControllerResult run_selection_pause(TurnControllerContext& context, std::uint32_t slot);

// The teams whose health no longer counts: those the environment excludes
// and those that surrendered. Such a team gets no further turn, and the round
// is over once fewer than two teams count.
std::array<std::uint8_t, 6> excluded_teams(const TurnControllerState& controller, const MatchControls& controls);

// Settlement helpers over the root HUD team list.
std::array<std::int32_t, 6> team_health_totals(const std::array<std::uint8_t, 6>& excluded, const sim::Roster& roster);
bool settlement_has_unmarked_team(std::span<const std::uint32_t> teams, const std::array<std::int32_t, 6>& totals);
void settlement_scan_team_pairs(TeamBars& bars, std::span<const std::uint32_t> teams,
                                const std::array<std::int32_t, 6>& totals);
struct ClearedBar {
    std::int32_t index;
    std::uint32_t team;
};
std::optional<ClearedBar> settlement_clear_unmarked(TeamBars& bars, std::span<const std::uint32_t> teams,
                                                    const std::array<std::int32_t, 6>& totals);

// The presentation's per-frame model of the team health bars.
struct TeamBarItem {
    std::uint32_t team;
    std::int32_t horizontal;  // 16.16 bar units
    std::int32_t vertical;
    bool operator==(const TeamBarItem&) const = default;
};
struct TeamBarView {
    sim::Roster roster;
    std::vector<TeamBarItem> items;
    std::uint8_t wind_class = 1;  // 0 wind negative, 1 none, 2 positive
};
TeamBarView team_bar_view(const MatchCore& match);

}  // namespace kx::client::hotseat_match::engine
