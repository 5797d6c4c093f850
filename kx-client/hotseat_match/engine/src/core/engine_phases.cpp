// The engine's turn-controller host and tick phases.
#include "kx/client/hotseat_match/engine/core/engine_phases.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "kx/base/expected.hpp"
#include "kx/client/hotseat_match/engine/turns/controller_replies.hpp"
#include "kx/client/hotseat_match/engine/objects/crate_pickups.hpp"
#include "kx/client/hotseat_match/engine/turns/drowning.hpp"
#include "kx/client/hotseat_match/engine/core/entity_events.hpp"
#include "kx/client/hotseat_match/engine/turns/environment_hosts.hpp"
#include "kx/client/hotseat_match/engine/core/error_context.hpp"
#include "kx/client/hotseat_match/engine/weapons/fire_children.hpp"
#include "kx/client/hotseat_match/engine/weapons/firearm_world.hpp"
#include "kx/client/hotseat_match/engine/actors/match_controls.hpp"
#include "kx/client/hotseat_match/engine/tools/ninja_rope.hpp"
#include "kx/client/hotseat_match/engine/weapons/projectile_root.hpp"
#include "kx/client/hotseat_match/engine/turns/round_environment.hpp"
#include "kx/client/hotseat_match/engine/turns/selection_pause.hpp"
#include "kx/client/hotseat_match/engine/actors/synchronous_visits.hpp"
#include "kx/client/hotseat_match/engine/turns/turn_start.hpp"
#include "kx/client/hotseat_match/engine/weapons/utility_actions.hpp"
#include "kx/client/hotseat_match/engine/objects/world_objects.hpp"

namespace kx::client::hotseat_match::engine {

// The budget is asked before anything is appended, so a refused sound leaves the journal as it was
// and comes back as an error. The caller has to pass that error on, since the sound is then lost
// for this tick. The record is charged as one entry of kFireEffectBytes in the FireEffects list.
ControllerResult EngineTurnHost::push_tick_sound(std::uint32_t slot, std::int32_t pitch) {
    RequestJournal& journal = flow_.work.journal;
    if (!journal.budget_allows(RequestJournal::kFireEffectBytes, RequestJournal::List::FireEffects))
        return std::unexpected(slot_bounds_error("match detached request budget"));
    journal.fire_effects.push_back(FireEffect{slot, request_kind::kTimedSound, pitch, {60, 8}});
    return {};
}

// Turns the controller's cue into the common form first, then queues it with the core's kelbo
// counts and team count, so the host keeps no cue list of its own.
ControllerResult EngineTurnHost::queue_cue(const ControllerCue& cue) {
    const MatchCore& core = flow_.work.core;
    return queue_common_cue(flow_.work.journal, common_cue_of(cue), core.team_kelbo_counts, core.team_count);
}

// Weapons are looked up by weapon_number, not by their position in core.weapons. The scan stops at
// the first match, and a number that no record carries gives nullopt rather than a time of zero.
std::optional<std::int32_t> EngineTurnHost::weapon_retreat_time(std::uint32_t weapon) {
    for (const PreparedWeaponRecord& record : flow_.work.core.weapons)
        if (record.weapon_number == weapon) return record.retreat_time;
    return std::nullopt;
}

// The reverse of the lookup in weapon_retreat_time: selected_record yields a position in
// core.weapons, and this translates it to the weapon's number. Don't use the returned number as an
// index. A slot out of range and a slot with nothing selected both give nullopt.
std::optional<std::uint32_t> EngineTurnHost::selected_weapon(std::uint32_t slot) {
    if (slot >= sim::kActorSlots) return std::nullopt;
    const auto record = selected_record(flow_.work, slot);
    if (!record) return std::nullopt;
    return flow_.work.core.weapons[*record].weapon_number;
}

// Idle means that no non-empty record carries a hold in either of its two counters. The counters
// are added up in 64 bits so that large values cannot wrap round to zero and pass for idle.
bool EngineTurnHost::world_objects_idle() {
    std::uint64_t holds = 0;
    for (const MatchProjectile& record : flow_.work.state.projectiles)
        if (!record.empty()) holds += std::uint64_t{record.hold[0]} + record.hold[1];
    return holds == 0;
}

// Asks a different question from world_objects_idle: this one goes by projectile_is_busy and does
// not read the hold counters here. world_bodies_busy builds on it.
bool EngineTurnHost::world_object_projectile_busy() {
    for (const MatchProjectile& record : flow_.work.state.projectiles)
        if (!record.empty() && projectile_is_busy(record)) return true;
    return false;
}

// A slot out of range or without a kelbo counts as having no work, so any_actor_work_pending can
// run over the whole table without sorting out the empty slots first.
bool EngineTurnHost::control_work_pending(std::uint32_t slot) {
    if (slot >= sim::kActorSlots || flow_.work.actors.slots[slot].empty()) return false;
    return controls::control_work_pending(flow_.work.controls, slot);
}

bool EngineTurnHost::any_actor_work_pending() {
    for (std::uint32_t s = 0; s < sim::kActorSlots; ++s)
        if (control_work_pending(s)) return true;
    return false;
}

// Graves are kept apart from the projectiles, so they are checked on their own. One present grave
// that still moves is enough to answer true, and the projectiles are then not looked at.
bool EngineTurnHost::world_bodies_busy() {
    for (const MatchGrave& grave : flow_.work.state.graves)
        if (grave.present() && grave.body.moving()) return true;
    return world_object_projectile_busy();
}

// Teams count from 1 while the array counts from 0, so team 3 reads teams[2]. A team outside 1 to
// 6 answers 0, the same value that clear_selected_kelbo writes, so a caller cannot tell a bad team
// from a cleared selection.
std::uint32_t EngineTurnHost::selected_kelbo(std::uint8_t team) {
    return team >= 1 && team <= 6 ? flow_.work.controls.teams[team - 1].selected_kelbo : 0;
}

// A team outside 1 to 6 is ignored without an error, unlike in clear_team_selection, which reports
// it.
void EngineTurnHost::clear_selected_kelbo(std::uint8_t team) {
    if (team >= 1 && team <= 6) flow_.work.controls.teams[team - 1].selected_kelbo = 0;
}

// Resets the remembered inventory entry to -1 and leaves selected_kelbo alone. Zero would not do
// as the cleared value, because settle_remembered_ammunition writes the same -1 and the two must
// agree.
ControllerResult EngineTurnHost::clear_team_selection(std::uint8_t team) {
    if (team < 1 || team > 6) return std::unexpected(slot_bounds_error("inventory active team"));
    flow_.work.controls.teams[team - 1].remembered_entry = -1;
    return {};
}

// Dereferences weapon_used_, so bind_weapon_used has to come before the controller can reach this
// call. EngineTickPhases::run_turn_controller binds it right after building the context.
ControllerResult EngineTurnHost::apply_selection_pause(std::uint32_t slot) {
    return engine::apply_selection_pause(flow_, slot, *weapon_used_);
}

// Settles the slot's pending ammunition and then drops the remembered entry of the whole team, not
// just of this kelbo. Slots lie eight to a team, so slot 19 belongs to teams[2], the third team. A
// slot out of range changes nothing.
void EngineTurnHost::settle_remembered_ammunition(std::uint32_t slot) {
    if (slot >= sim::kActorSlots) return;
    settle_pending_ammunition(flow_.work.controls, slot);
    flow_.work.controls.teams[slot / 8].remembered_entry = -1;
}

ControllerResult EngineTurnHost::drain_actor_requests() { return turn_step_actor_control(flow_); }

ControllerResult EngineTurnHost::refresh_statistics_lines() { return flow_.hooks.refresh_statistics_lines(flow_.work); }

ControllerResult EngineTurnHost::record_statistics_notice(const sim::Roster& roster) {
    return flow_.hooks.record_statistics_notice(flow_.work, roster);
}

// The actor control step runs first, so the statistics hook observes the entries as that step left
// them. If the step fails, the hook is not called.
ControllerResult EngineTurnHost::attribute_statistics() {
    KX_TRY(turn_step_actor_control(flow_));
    return flow_.hooks.observe_statistics_entries(flow_.work);
}

ControllerValue<std::int64_t> EngineTurnHost::received_damage(std::uint8_t team) {
    auto damage = received_damage_query(flow_.work.state.statistics, team);
    if (!damage) return std::unexpected(std::move(damage.error()));
    return *damage;
}

ControllerValue<std::pair<std::int32_t, std::int32_t>> EngineTurnHost::actor_event(std::uint32_t slot) {
    return turn_step_actor_event(flow_, slot);
}

ControllerResult EngineTurnHost::acknowledge_health() { return turn_step_acknowledge_health(flow_); }

ControllerResult EngineTurnHost::caption_event(std::uint8_t team, std::int32_t count) {
    return turn_step_caption_event(flow_, team, count);
}

ControllerResult EngineTurnHost::caption_team_elimination(std::uint8_t team) { return turn_step_caption(flow_, team); }

// The caption step takes the group as eight bits, so a group passed in here has to fit in 0 to
// 255. The last argument is fixed at 0 for captions that come through the host.
ControllerResult EngineTurnHost::caption_team(std::uint32_t group, std::uint8_t team, std::uint32_t value) {
    return turn_step_caption_team(flow_, static_cast<std::uint8_t>(group), team, value, 0);
}

ControllerResult EngineTurnHost::actor_refresh(std::uint32_t slot) { return turn_step_actor_refresh(flow_, slot); }

// Whether a team spoke is read off the journal: the result is true when the notice hook changed
// the number of common cues. With 3 cues before and 4 after, the answer is true; with 3 and 3 it
// is false. The hook itself reports nothing but success or failure.
ControllerValue<bool> EngineTurnHost::settle_teams(const sim::Roster& roster) {
    // The settlement's end-of-shot notice. The teams have changed when it
    // gave one of them its say about the turn: the speech holds the next
    // turn back while it plays.
    if (flow_.work.core.team_count > 6) return std::unexpected(slot_bounds_error("settled team count"));
    // Has to be taken before the hook runs, or there would be nothing to compare the new size
    // with.
    const std::size_t cues = flow_.work.journal.common_cues.size();
    KX_TRY(flow_.hooks.record_statistics_notice(flow_.work, roster));
    return flow_.work.journal.common_cues.size() != cues;
}

// Marks are needed during an owned turn of a valid team that the computer does not play. When the
// configuration carries no team list, the team counts as played by hand and the answer is true.
// The range check comes first because active_team - 1 is used as an index.
bool EngineTurnHost::actors_need_marks() {
    const TurnState& turn = flow_.work.state.turn;
    if (turn.active_owner == 0 || turn.active_team < 1 || turn.active_team > 6) return false;
    const auto& teams = flow_.work.core.configuration.teams;
    return !(teams && (*teams)[turn.active_team - 1].computer_controlled);
}

ControllerValue<bool> EngineTurnHost::settle_crates(std::uint8_t team) { return turn_step_settle_crates(flow_, team); }

// The draw comes from the caller and is passed on unchanged. The drop is tested against the live
// actors and the footprints this host was built with.
ControllerValue<bool> EngineTurnHost::drop_special_crate(std::uint32_t draw) {
    return drop_owed_special_crate(flow_.work, flow_.work.actors, footprints_, draw);
}

ControllerResult EngineTurnHost::mark_actors(std::uint32_t slot) { return turn_step_mark_actors(flow_, true, slot, 1); }

ControllerResult EngineTurnHost::actor_control_pair() { return turn_step_actor_control_pair(flow_); }

// The engine:: prefix is needed here and in the other methods that share a name with a free
// function. Without it the lookup would stop at the member itself and not find the function.
ControllerResult EngineTurnHost::water_rise_step() { return engine::water_rise_step(flow_); }

ControllerValue<bool> EngineTurnHost::round_environment(const RoundEnvironmentFlags& flags) {
    // The round clock waits while the active kelbo's control has work.
    const TurnState& turn = flow_.work.state.turn;
    // The range checks stand before actor_slot, and && stops at the first one that fails, so a
    // slot is worked out only from a team of 1 to 6 and a kelbo of 1 to 8. Without an active
    // owner, pending is false and this condition does not hold the clock back.
    const bool pending = turn.active_owner != 0 && turn.active_team >= 1 && turn.active_team <= 6 &&
                         turn.active_kelbo >= 1 && turn.active_kelbo <= 8 &&
                         control_work_pending(static_cast<std::uint32_t>(sim::actor_slot(turn.active_team, turn.active_kelbo)));
    return turn_step_round_environment(flow_, flags, pending);
}

// The countdown state lives in the match state, not in this host, which run_turn_controller builds
// anew for each call. A field here would forget the countdown between calls.
ControllerValue<std::optional<ControllerCue>> EngineTurnHost::controller_countdown(std::uint8_t team,
                                                                                   std::int32_t time_left) {
    return engine::controller_countdown(flow_.work.state.countdown, team, time_left);
}

ControllerValue<ControllerCue> EngineTurnHost::answer_turn_timeout(std::uint8_t team) {
    return engine::answer_turn_timeout(flow_.work.state.controller.controller_position, team,
                                       flow_.work.journal.registry, flow_.work.actors);
}

// The crate is marked due after the start has succeeded, so a failed start leaves the crate state
// untouched by this method.
ControllerResult EngineTurnHost::start_turn(std::uint8_t team, std::uint8_t kelbo) {
    auto started = engine::start_turn(flow_, team, kelbo);
    if (!started) return std::unexpected(std::move(started.error()));
    // Every turn makes a crate due for the settlement after it, while crates drop at all.
    CrateState& crates = flow_.work.state.crates;
    // With a chance of 0 the flag is left as it was, not cleared: a crate already due from before
    // stays due.
    if (crates.crate_chance > 0) crates.due = true;
    return {};
}

bool EngineTurnHost::finish_idle_cpu_turn_task() { return flow_.hooks.finish_idle_cpu_turn_task(flow_.work); }

void EngineTurnHost::finish_cpu_turn_task() { flow_.hooks.finish_cpu_turn_task(flow_.work); }

// Runs the controls of one slot and hands back a weapon use when they released a shot. An outcome
// of another kind gives an empty optional, which means success without a shot and must not be
// taken for a failure.
std::expected<std::optional<WeaponUse>, std::string> EngineActorStepServices::control(TickWork& work,
                                                                                      std::size_t slot) {
    static const NoMatchPoses unprepared;
    auto outcome = controls::control(work, poses_.poses != nullptr ? *poses_.poses : unprepared, slot);
    // The step parks the text handed back, so a text the controls parked
    // themselves (a missing sprite) stays the tick's failure.
    if (!outcome) return std::unexpected(convert_step_error(work.context.error_slot, outcome.error()));
    if (const auto* shot = std::get_if<controls::ShotRelease>(&*outcome)) return released_weapon_use(work, slot, *shot);
    return std::nullopt;
}

// The record stays with the presented actors until take_presented_actor fetches it for the same
// slot.
void EngineActorStepServices::present(TickWork& work, std::size_t slot, const sim::PreparedControl& record) {
    work.state.presented_actors.present(slot, record);
}

// With nothing selected, plain_weapon_record is asked with a null record, so the answer for empty
// hands is decided there and not here. Only a slot out of range is answered here, with false.
bool EngineActorStepServices::plain_weapon_selected(TickWork& work, std::size_t slot) {
    if (slot >= sim::kActorSlots) return false;
    const auto record = selected_record(work, slot);
    return plain_weapon_record(record ? &work.core.weapons[*record] : nullptr);
}

std::expected<DrowningOutcome, std::string> EngineActorStepHost::check_actor_drowning(TickWork& work,
                                                                                      sim::ActorTable& table,
                                                                                      std::size_t slot) {
    TurnFlow flow{work, captions_, hooks_, buffer_};
    // The waterline is read from the table handed to the step, not from work.actors, so that it
    // belongs to the same set of actors whose drowning is checked.
    const auto waterline = static_cast<std::int32_t>(table.shared[sim::shared_word::kWaterline]);
    return engine::check_actor_drowning(flow, table, static_cast<std::uint32_t>(slot), waterline);
}

// TurnFlow takes its actors from the TickWork inside it. The work is therefore put together again
// with the step's table in place of work.actors, while core, controls, state, journal and context
// are the caller's. With the plain work the turn steps would look at another table than the
// dispatch.
std::expected<void, sim::MovementSessionError> EngineActorStepHost::dispatch_command(
    TickWork& work, sim::ActorTable& table, std::span<const MatchCommand> commands, std::size_t cpu_commands,
    std::array<bool, sim::kActorSlots>& restarted) {
    // The dispatch works on the step's table, so its turn steps do too.
    TickWork step{work.core, work.controls, table, work.state, work.journal, work.context};
    TurnFlow flow{step, captions_, hooks_, buffer_};
    return engine::dispatch_command(flow, *stages_, commands, cpu_commands, restarted);
}

// Checks the slot itself and reports a bad one as a bounds error, whereas
// EngineTurnHost::settle_remembered_ammunition passes over it in silence.
std::expected<void, sim::MovementSessionError> EngineActorStepHost::consume_pending_ammunition(TickWork& work,
                                                                                              std::size_t slot) {
    if (slot >= sim::kActorSlots) return std::unexpected(sim::MovementSessionError::bounds("match actor slot"));
    controls::consume_pending_ammunition(work.controls, slot);
    return {};
}

std::expected<void, std::string> EngineActorStepHost::automatic_crate_pickup(TickWork& work, sim::ActorTable& table,
                                                                             std::size_t slot) {
    return collect_crates_for_actor(work, table, slot);
}

// The arguments change places on the way: identity comes first, then the damage, and the rank goes
// last. Most of them are plain integers that convert into each other, so a swap would not be
// caught by the compiler.
std::expected<void, std::string> EngineActorStepHost::removed_damage_text(TickWork& work, std::uint32_t rank,
                                                                          std::uint32_t damage,
                                                                          std::array<std::uint32_t, 2> identity) {
    return push_damage_text(work, identity[0], static_cast<std::int32_t>(identity[1]), damage,
                            static_cast<std::int32_t>(rank));
}

// What the step finds is gathered in work.context.actor_steps, the same record that ordinary_death
// and visit_synchronous_actors read and extend later.
std::expected<void, sim::MovementSessionError> EngineActorStepHost::actor_prefix(TickWork& work, sim::ActorTable& table,
                                                                                 std::size_t slot,
                                                                                 const sim::MovementTerrain& terrain) {
    return step_actor_prefix(work, table, slot, terrain, poses_, work.context.actor_steps);
}

// The order matters: the busy flag and the standing pose are brought up to date before the
// ordinary step, and shots are fired after it, because that step may add the weapon uses they come
// from. The result of the step is returned unchanged once the shots are out.
std::expected<bool, sim::MovementSessionError> EngineActorStepHost::ordinary_death(
    TickWork& work, sim::ActorTable& table, std::size_t slot, const sim::MovementTerrain& terrain) {
    // A kelbo busy with a weapon or tool is handed over to the synchronous visits.
    if (slot < sim::kActorSlots && !table.slots[slot].empty())
        work.state.actor_steps.attached_tool[slot] = busy_with_weapon_or_tool(table.slots[slot]);
    // A standing kelbo's pose follows the weapon in its hands.
    if (auto r = refresh_standing_pose(work, table, slot, poses_.poses); !r) return std::unexpected(r.error());
    // A count is kept rather than an iterator, since the list may grow during the step and growth
    // would invalidate an iterator.
    const std::size_t uses_before = work.context.actor_steps.weapon_uses.size();
    auto goes_on = step_actor_ordinary(work, table, slot, terrain, poses_, work.context.actor_steps, *services_);
    // This tests for an error, not for the value false. A step that succeeds with false still goes
    // on to fire the shots it released.
    if (!goes_on) return goes_on;
    if (auto r = fire_released_shots(work, table, slot, uses_before); !r) return std::unexpected(r.error());
    return goes_on;
}

// Fires the weapon uses added since the caller noted the list's size. With from at 2 and three
// uses in the list, just the third is fired; earlier ones were there before the step and would
// otherwise go off twice. The value of from must not exceed the list's size.
std::expected<void, sim::MovementSessionError> EngineActorStepHost::fire_released_shots(TickWork& work,
                                                                                        sim::ActorTable& table,
                                                                                        std::size_t slot,
                                                                                        std::size_t from) {
    // Copied: a launch may add weapon uses of its own.
    const std::vector<WeaponUse> uses(work.context.actor_steps.weapon_uses.begin() + static_cast<std::ptrdiff_t>(from),
                                      work.context.actor_steps.weapon_uses.end());
    for (const WeaponUse& use : uses) {
        // Weapon uses that are not firing, or that carry no released shot, need no projectile and
        // are passed over. They are no error.
        if (!use.firing || !use.shot) continue;
        // A missing launcher is an error only once there is a shot to fire, so a match without one
        // can still step its actors. The readable text is parked in the error slot because the
        // returned error carries just a short label.
        if (launch_ == nullptr) {
            work.context.error_slot.park("The released shot has no root projectile launcher.");
            return std::unexpected(sim::MovementSessionError::bounds("match root projectile"));
        }
        // Checked again for each use, since an earlier launch works on this same table and may
        // have changed the slot. The identity words below are read afresh for the same reason.
        if (slot >= sim::kActorSlots || table.slots[slot].empty())
            return std::unexpected(sim::MovementSessionError::bounds("match actor slot"));
        const auto& words = table.slots[slot].movement.words;
        const ReleasedShot& s = *use.shot;
        LaunchRequest shot{words[sim::KelboMovementWords::kIdentity1],
                           words[sim::KelboMovementWords::kIdentity2],
                           s.x,
                           s.y,
                           s.vx,
                           s.vy,
                           s.target_x,
                           s.target_y,
                           0,
                           s.extra};
        TickWork step{work.core, work.controls, table, work.state, work.journal, work.context};
        TurnFlow flow{step, captions_, hooks_, buffer_};
        if (auto r = emit_projectile_root(flow, *launch_, work.context.root_launches, RootFire{slot, use.record, shot});
            !r) {
            // The launcher's own text is moved into the error slot before the session error is
            // returned; otherwise the reason for the refusal would be lost behind the fixed label.
            work.context.error_slot.park(std::move(r.error()));
            return std::unexpected(sim::MovementSessionError::bounds("match root projectile"));
        }
    }
    return {};
}

// Without projectile footprints there are no bodies to move, and the step counts as done. The
// staged contacts are made for this one call and are gone when it returns, while the pending
// velocities come from the tick's context.
std::expected<void, sim::MovementSessionError> EngineActorStepHost::world_physics(TickWork& work,
                                                                                  sim::ActorTable& table) {
    if (projectile_footprints_ == nullptr) return {};
    StagedContacts contacts(*projectile_footprints_);
    return step_projectile_physics(work, table, *projectile_footprints_, work.context.pending_body_velocities, contacts,
                                   *physics_);
}

// Lists the loose crates and oil drums as obstacles for the actors' movement. The span points into
// world_bodies_, which the next call clears and fills again, so a caller must be done with it by
// then. Without footprints the list is empty.
std::span<const sim::ObstacleBody> EngineActorStepHost::world_bodies(TickWork& work) {
    world_bodies_.clear();
    if (projectile_footprints_ == nullptr) return {};
    const std::vector<MatchProjectile>& records = work.state.projectiles;
    // Records from kMaxTaskSlots on are not offered as obstacles, even when they are live.
    const std::size_t count = std::min(records.size(), kMaxTaskSlots);
    for (std::size_t slot = 0; slot < count; ++slot) {
        const MatchProjectile& r = records[slot];
        if (!r.live() || r.held()) continue;
        const bool crate = r.kind() == world_kind::kCrate;
        if (!crate && r.kind() != world_kind::kOilDrum) continue;
        // The footprint and category the body physics gives them.
        auto footprint = projectile_footprint(*projectile_footprints_, crate ? 4 : 6);
        // A kind whose footprint is not available is left out rather than failing the step, so the
        // actors pass through it.
        if (!footprint) continue;
        const BallisticBody body = r.body();
        sim::ObstacleBody o;
        o.kind = 1;
        // This is the record's position in the projectiles, not in the returned list. If the first
        // crate sits in record 5, it is element 0 of the span with index 5.
        o.index = slot;
        o.mask = **footprint;
        o.x = body.x;
        o.y = body.y;
        o.vx = body.vx;
        o.vy = body.vy;
        // The momentum exchange weighs the body as the body physics does.
        o.motion_scale = body.impulse94;
        o.retention = body.motion.bc;
        // Only the value 1 counts as enabled; another non-zero value makes the body inactive.
        o.active = body.enabled == 1 ? 1 : 0;
        o.pushable = 1;
        o.body_class = crate ? 14 : 23;
        world_bodies_.push_back(o);
    }
    return world_bodies_;
}

namespace {
// Without prepared poses every utility pose the visits ask for is refused.
class UnpreparedPoses : public MatchPoses {
public:
    [[nodiscard]] std::expected<sim::PoseRecord, std::string> pose(std::uint32_t number) const override {
        return std::unexpected(fmt::format("The match has no prepared pose {}.", number));
    }
};
}  // namespace

// Like ordinary_death, this notes the number of weapon uses, does its work and then fires what was
// added, so a shot released in a visit is not left lying. The fall and mobility flags come from
// the tick's actor step record, and a slot out of range reads both as false.
std::expected<bool, sim::MovementSessionError> EngineActorStepHost::visit_synchronous_actors(
    TickWork& work, sim::ActorTable& table, std::size_t slot, const sim::MovementTerrain& terrain) {
    // The visits work on the step's table, so their turn steps do too.
    TickWork step{work.core, work.controls, table, work.state, work.journal, work.context};
    TurnFlow flow{step, captions_, hooks_, buffer_};
    static const UnpreparedPoses unprepared;
    const MatchPoses& poses = poses_.poses != nullptr ? *poses_.poses : unprepared;
    const bool mobility = slot < sim::kActorSlots && work.context.actor_steps.mobility[slot];
    const bool fast = slot < sim::kActorSlots && work.context.actor_steps.fast_fall[slot];
    // The projectiles are optional: the visit gets a pointer to the ones held here, or null when
    // none were set.
    const SynchronousVisit visit{poses, *principals_, *services_, terrain,
                                 fast,  false,        mobility,   projectiles_ ? &*projectiles_ : nullptr};
    // A shot the shooting step of the visit released is fired like every
    // other: its root projectile, after the visit.
    const std::size_t uses_before = work.context.actor_steps.weapon_uses.size();
    auto finished = engine::visit_synchronous_actors(flow, visit, slot);
    if (!finished) return finished;
    if (auto r = fire_released_shots(work, table, slot, uses_before); !r) return std::unexpected(r.error());
    return finished;
}

namespace {
// The prepared poses, or none at all.
const MatchPoses& prepared_poses(const ActorPoses& poses) {
    // Static because the function returns a reference: a local object would be gone by the time
    // the rope or weapon code uses the poses.
    static const UnpreparedPoses unprepared;
    return poses.poses != nullptr ? *poses.poses : unprepared;
}
}  // namespace

// Boils the kRopeAttached word down to 0 or 1, so a word of 5 reads as 1, and adds whether the
// slot holds a weapon record. A slot out of range or without a kelbo gives the default RopeSlot.
RopeSlot EngineActorStepHost::rope_slot(TickWork& work, const sim::ActorTable& table, std::size_t slot) {
    if (slot >= sim::kActorSlots || table.slots[slot].empty()) return {};
    return RopeSlot{table.slots[slot].movement.words[sim::KelboMovementWords::kRopeAttached] != 0 ? 1u : 0u,
                    held_weapon_record(work, slot) != nullptr};
}

std::expected<bool, sim::MovementSessionError> EngineActorStepHost::rope_flight(TickWork& work, sim::ActorTable& table,
                                                                                std::size_t slot,
                                                                                const sim::MovementTerrain& terrain) {
    TickWork step{work.core, work.controls, table, work.state, work.journal, work.context};
    TurnFlow flow{step, captions_, hooks_, buffer_};
    // The flight needs the terrain and the projectiles, so both go in here. The idle draw in
    // rope_idle_weapon_draw builds its RopeWork from the flow and the poses alone.
    RopeWork rope{flow, prepared_poses(poses_), &terrain, nullptr, nullptr, projectiles_ ? &*projectiles_ : nullptr};
    return step_rope_flight(rope, slot);
}

// The index is checked before the record is read, so a record past the end simply has no rope.
bool EngineActorStepHost::weapon_has_rope(TickWork& work, std::size_t record) {
    return record < work.core.weapons.size() && work.core.weapons[record].rope.has_value();
}

// The last argument, unnamed here, is not used; the draw is given the slot and finds the weapon
// for itself. The same holds for controls_idle_weapon_draw.
std::expected<void, sim::MovementSessionError> EngineActorStepHost::rope_idle_weapon_draw(TickWork& work,
                                                                                          sim::ActorTable& table,
                                                                                          std::size_t slot,
                                                                                          std::size_t) {
    TickWork step{work.core, work.controls, table, work.state, work.journal, work.context};
    TurnFlow flow{step, captions_, hooks_, buffer_};
    RopeWork rope{flow, prepared_poses(poses_)};
    return engine::rope_idle_weapon_draw(rope, slot);
}

std::expected<void, sim::MovementSessionError> EngineActorStepHost::controls_idle_weapon_draw(TickWork& work,
                                                                                              sim::ActorTable& table,
                                                                                              std::size_t slot,
                                                                                              std::size_t) {
    // The selection gets the step's table as its actors, so a change it makes to the kelbo shows
    // up in the running step.
    TickWork step{work.core, work.controls, table, work.state, work.journal, work.context};
    return controls::current_weapon_selection(step, prepared_poses(poses_), slot);
}

// The pair is the same for each slot, and the optional is filled on each call.
std::optional<std::pair<std::int32_t, std::int32_t>> EngineActorStepHost::rope_swing_coefficients(TickWork&,
                                                                                                  std::size_t) {
    return std::pair{kRopeSwingC0, kRopeSwingC8};
}

// Both enable flags are worked out again on each call, from the rope word and the current
// selection, so the smoothing does not run on values from an earlier tick. The pointer leads into
// work.controls, and what the caller changes through it is kept there. A slot without a kelbo
// gives null.
RopeSmoothing* EngineActorStepHost::rope_smoothing(TickWork& work, std::size_t slot) {
    if (slot >= sim::kActorSlots || work.actors.slots[slot].empty()) return nullptr;
    SlotControls& controls = work.controls.slots[slot];
    RopeSmoothing& smoothing = controls.rope_smoothing;
    smoothing.enable_a = work.actors.slots[slot].movement.words[sim::KelboMovementWords::kRopeAttached] != 0 ? 1 : 0;
    smoothing.enable_b = controls.current_selection ? 1 : 0;
    return &smoothing;
}

// The aim is handed out as a signed number; a slot out of range reads as 0, which looks the same
// as an aim of 0.
std::int32_t EngineActorStepHost::control_value(TickWork& work, std::size_t slot) {
    return slot < sim::kActorSlots ? static_cast<std::int32_t>(work.controls.slots[slot].aim) : 0;
}

bool EngineActorStepHost::aim_provider_allowed(TickWork&, std::uint32_t provider, std::int32_t value) {
    return pose_provider_accepts(provider, value);
}

void EngineActorStepHost::reset_control_records(TickWork& work, std::size_t slot, std::uint32_t mode) {
    controls::finish_use_records(work.controls, slot, mode);
}

std::optional<sim::PreparedControl> EngineActorStepHost::take_presented_actor(TickWork& work, std::size_t slot) {
    return work.state.presented_actors.take(slot);
}

std::optional<std::size_t> EngineActorStepHost::idle_weapon_decision(TickWork& work, std::size_t slot,
                                                                     std::uint32_t mode, bool standing_still) {
    return rope_tool_ready(work, slot, mode, standing_still);
}

// Sets off the death effects of one kelbo. The identity is copied out and the burst takes the
// kelbo's position before the visit starts, so later changes to the table do not move the burst or
// change whom it is credited to.
std::expected<void, std::string> EngineActorStepHost::visit_fire_children(TickWork& work, sim::ActorTable& table,
                                                                          std::size_t slot, const TerrainPlanes*) {
    if (slot >= sim::kActorSlots || table.slots[slot].empty())
        return std::unexpected(slot_bounds_error("match actor slot"));
    const auto& words = table.slots[slot].movement.words;
    const std::uint32_t team = words[sim::KelboMovementWords::kIdentity1];
    const std::uint32_t kelbo = words[sim::KelboMovementWords::kIdentity2];
    std::string_view name;
    // Team and kelbo count from 1: team 2, kelbo 3 reads teams[1].kelbo_names[2]. An identity out
    // of range leaves the name empty instead of stopping the effects. The name is a view into the
    // core's text, not a copy.
    if (team >= 1 && team <= work.core.teams.size() && kelbo >= 1 && kelbo <= 8)
        name = work.core.teams[team - 1].kelbo_names[kelbo - 1];
    TickWork step{work.core, work.controls, table, work.state, work.journal, work.context};
    TurnFlow flow{step, captions_, hooks_, buffer_};
    NormalFireContext context(flow, death_blast_hooks_, FireSource::actor(team, kelbo));
    const fire_event::ActorBurst burst{static_cast<std::int32_t>(words[sim::KelboMovementWords::kX]),
                                       static_cast<std::int32_t>(words[sim::KelboMovementWords::kY]), name};
    // If the visit fails, the method ends here: the effects owner stays set and no kelbo is marked
    // as dying. Both are changed after a visit that went through.
    KX_TRY(engine::visit_fire_children(context, burst));
    // The effects go off once; the kelbo then leaves for its grave.
    work.state.actor_steps.effects_owner = {};
    work.context.dying_actor = slot;
    return {};
}

// Gives the slot whose death effects are still owed. visit_fire_children resets the owner, so
// after a successful visit this answers nullopt until another owner is set.
std::optional<std::size_t> EngineActorStepHost::death_effects_owner(TickWork& work) {
    const auto& owner = work.state.actor_steps.effects_owner;
    if (!owner.present) return std::nullopt;
    return owner.slot;
}

// Reports stamps and blasts separately and leaves both lists as they are, so asking does not use
// the changes up.
PendingTerrain EngineActorStepHost::pending_terrain(TickWork& work) {
    const PendingTerrainChanges& changes = work.context.terrain_changes;
    return PendingTerrain{!changes.stamps().empty(), !changes.blasts().empty()};
}

std::expected<TerrainPlanes, std::string> EngineActorStepHost::stage_terrain_edits(TickWork& work) {
    return work.context.terrain_changes.stage_terrain_edits(landscape_of(work.core));
}

// Does the same work as stage_terrain_edits above, on the same pending changes and landscape. A
// change to one of the two most likely belongs in the other as well.
std::expected<TerrainPlanes, std::string> EngineActorStepHost::apply_terrain_change(TickWork& work) {
    return work.context.terrain_changes.stage_terrain_edits(landscape_of(work.core));
}

// The tick's own pending changes are committed first. If that fills the planes, they are returned
// and the movement is not asked; if it leaves them empty without an error, the movement's staging
// decides the result.
std::expected<std::optional<TerrainPlanes>, std::string> EngineTickPhases::stage_terrain_edits(TickWork& work) {
    std::optional<TerrainPlanes> slot;
    if (auto r = work.context.terrain_changes.commit_terrain_edits(slot, landscape_of(work.core)); !r)
        return std::unexpected(std::move(r.error()));
    if (slot) return slot;
    return movement_.stage_terrain_edits(work);
}

// Several members point at others: the footprint sets into kelbo_footprints_, hooks_ possibly at
// default_hooks_, and actor_host_ at the hooks and the buffer. Members are built in the order of
// their declaration, not of this list, so the declarations have to keep the same order. Copying or
// moving the object would leave those pointers on the old one. Hooks passed in are borrowed and
// must outlive the phases.
EngineTickPhases::EngineTickPhases(sim::KelboFootprints footprints, const RootCaptionSource& captions,
                                   TurnFlowHooks* hooks)
    : captions_(captions),
      kelbo_footprints_(footprints),
      world_footprints_{&kelbo_footprints_.by_class[0], nullptr},
      projectile_footprints_{&kelbo_footprints_.by_class[0], nullptr, nullptr, nullptr, nullptr},
      default_hooks_(world_footprints_),
      hooks_(hooks != nullptr ? hooks : &default_hooks_),
      buffer_(std::make_unique<sim::ActorTable>()),
      actor_host_(captions, *hooks_, *buffer_),
      movement_(footprints, &actor_host_),
      cpu_(footprints) {
    // Graves move with the kelbo's body until the match prepares one of their own.
    projectile_footprints_.grave = &kelbo_footprints_.by_class[0];
    // The host gets the address, not a copy, so footprints set later through the setters below
    // reach it without another call.
    actor_host_.set_projectile_footprints(&projectile_footprints_);
    default_hooks_.set_registry_footprints(&projectile_footprints_);
    attached_launch_ = std::make_unique<PhasesAttachedLaunch>(*this);
    actor_host_.set_attached_launch(attached_launch_.get());
}

// The launcher is put together afresh for each call from what the phases hold at that moment, so
// profiles, blast hooks and kinds may be set after construction, but must be set before the first
// shot is launched.
StepValue<std::size_t> EngineTickPhases::PhasesAttachedLaunch::launch_projectile(TickWork& work, std::size_t weapon,
                                                                                 const LaunchRequest& request,
                                                                                 std::string_view refusal) {
    EngineAttachedLaunch launch(*phases_.profiles_, phases_.projectile_footprints_, *phases_.blast_hooks_,
                                *phases_.kinds_);
    return launch.launch_projectile(work, weapon, request, refusal);
}

StepResult EngineTickPhases::PhasesAttachedLaunch::explode_flagged_projectiles(TurnFlow& flow,
                                                                               std::string_view refusal) {
    EngineAttachedLaunch launch(*phases_.profiles_, phases_.projectile_footprints_, *phases_.blast_hooks_,
                                *phases_.kinds_);
    return launch.explode_flagged_projectiles(flow, refusal);
}

// The clock is set before the computer player runs. It is derived from the tick counter and not
// from real time, so the same tick gives the same milliseconds. The counter is widened to 64 bits
// before the multiplication, so a long match does not overflow it.
std::expected<std::vector<CpuPacket>, std::string> EngineTickPhases::computer_player(TickWork& work) {
    // The player controls' clock follows the tick counter.
    work.context.milliseconds = static_cast<std::int64_t>(work.actors.tick_counter()) * sim::kTickMilliseconds;
    return cpu_.run(work);
}

std::expected<void, std::string> EngineTickPhases::footprint_contacts(TickWork& work) {
    KX_TRY(movement_.footprint_contacts(work));
    // Cleared before the check below, so that contacts from an earlier tick do not linger when the
    // footprints are missing. The objects need both the projectile and the world-object footprint;
    // with one of them unset, the movement's contacts stand alone.
    object_contacts_.clear();
    if (projectile_footprints_.projectile == nullptr || projectile_footprints_.world_object == nullptr) return {};
    auto contacts = actor_footprint_contacts(work.state.projectiles, SelectorFootprints(projectile_footprints_));
    if (!contacts) return std::unexpected(std::move(contacts.error()));
    object_contacts_ = std::move(*contacts);
    // The context keeps a plain pointer to this member. It is good until the next call replaces
    // the selector, so nothing may hold on to it past the tick.
    object_selector_.emplace(projectile_footprints_);
    work.context.object_footprints = &*object_selector_;
    return {};
}

// Answers where a teleport or girder would land without touching the match, which comes in as
// const. A refusal text goes to the caller's error slot rather than the tick's.
std::optional<WorldPoint> EngineTickPhases::preview_target(const MatchCore& match, WorldPoint point, bool teleport,
                                                           bool girder, std::optional<std::string>& error_slot) const {
    // The objects block a girder only when the match prepared their bodies,
    // as in the tick's own admission.
    std::optional<SelectorFootprints> objects;
    if (projectile_footprints_.projectile != nullptr && projectile_footprints_.world_object != nullptr)
        objects.emplace(projectile_footprints_);
    MatchTargetWorld world(match, projectile_footprints_, objects ? &*objects : nullptr);
    return target_cursor_preview(match, world, point, teleport, girder, error_slot);
}

// Passes no object footprints, so unlike preview_target it does not bring the objects' bodies into
// the answer.
std::optional<WorldPoint> EngineTickPhases::cursor_target(const MatchCore& match, WorldPoint point) const {
    MatchTargetWorld world(match, projectile_footprints_, nullptr);
    return target_cursor_position(match, world, point);
}

// The mask is copied into the phases first and the pointers are aimed at that copy, so the
// caller's mask need not live on. The world and projectile footprint sets are updated together; if
// one were left out, the crate visits and the physics would disagree about the body.
void EngineTickPhases::set_object_footprint(const sim::FootprintMask& footprint) {
    object_footprint_ = footprint;
    world_footprints_.object = &*object_footprint_;
    projectile_footprints_.world_object = &*object_footprint_;
    // Crates, drums and mines share the match's one world-object body.
    projectile_footprints_.second_world_object = &*object_footprint_;
}

// The second of the two footprints that footprint_contacts and preview_target wait for. Until both
// this and set_object_footprint have been called, those two leave the objects out.
void EngineTickPhases::set_projectile_footprint(const sim::FootprintMask& footprint) {
    projectile_footprint_ = footprint;
    projectile_footprints_.projectile = &*projectile_footprint_;
}

// Projectiles are visited before crates and drums, so the latter see what the projectiles did in
// this tick. If the projectile visit fails, crates and drums are not visited.
std::expected<void, std::string> EngineTickPhases::visit_projectiles(TickWork& work) {
    TurnFlow flow{work, captions_, *hooks_, *buffer_};
    ProjectileVisit visit{flow, *blast_hooks_, *profiles_, projectile_footprints_, *kinds_};
    KX_TRY(engine::visit_projectiles(visit));
    EngineFireHost engine_fire(flow, *blast_hooks_, world_footprints_);
    // A fire host set from outside takes precedence; otherwise the engine's own, built on the same
    // flow, serves for this call.
    return visit_crates_and_drums(work, work.actors, world_footprints_, fire_ != nullptr ? *fire_ : engine_fire);
}

// Host and context are made anew for each call, so weapon_used starts as false each time. The host
// has to exist before the context that refers to it, and the flag is bound to the host once the
// context exists, before the controller starts.
std::expected<void, std::string> EngineTickPhases::run_turn_controller(TickWork& work) {
    TurnFlow flow{work, captions_, *hooks_, *buffer_};
    EngineTurnHost host(flow, world_footprints_);
    TurnControllerContext context{work, host, false};
    host.bind_weapon_used(context.weapon_used);
    return engine::run_turn_controller(context);
}

}  // namespace kx::client::hotseat_match::engine
