// Selection pause and retirement, in the order the retirement's steps run.
#include "kx/client/hotseat_match/engine/turns/selection_pause.hpp"

#include "kx/base/expected.hpp"
#include "kx/client/hotseat_match/engine/actors/actor_requests.hpp"
#include "kx/client/hotseat_match/engine/core/entity_events.hpp"
#include "kx/client/hotseat_match/engine/actors/match_pose.hpp"
#include "kx/client/hotseat_match/engine/turns/turn_controller.hpp"
#include "kx/sim/movement_modes.hpp"

namespace kx::client::hotseat_match::engine {
namespace {

using W = sim::KelboMovementWords;

bool in_range(std::uint32_t v, std::uint32_t lo, std::uint32_t hi) { return v >= lo && v <= hi; }

// The budget is checked before the push, so a refused request leaves the journal as it was. The
// payload is the kind followed by three values; values the caller leaves out go in as 0.
[[nodiscard]] StepResult push_slot_request(RequestJournal& journal, std::uint32_t kind, std::uint32_t slot,
                                           std::array<std::uint32_t, 3> values = {}) {
    if (!journal.budget_allows(RequestJournal::kRequestBytes, RequestJournal::List::Requests))
        return std::unexpected(slot_bounds_error("match detached request budget"));
    journal.requests.push_back(JournalRequest{slot, {kind, values[0], values[1], values[2]}});
    return {};
}

// Gives no identity when nothing is selected, when the descriptor is negative, or when it points
// past the prepared weapon list. Callers treat that empty result as "not a utility weapon" and
// take their ordinary path.
std::optional<std::uint8_t> selected_identity(const TurnFlow& flow, std::uint32_t slot) {
    const SlotControls& c = flow.work.controls.slots[slot];
    if (!c.current_selection || c.descriptor < 0) return std::nullopt;
    const auto index = static_cast<std::size_t>(c.descriptor);
    if (index >= flow.work.core.weapons.size()) return std::nullopt;
    return flow.work.core.weapons[index].identity;
}

// The payload carries the kind, then team and kelbo counted from 1, then the weapon: slot 13
// becomes team 13 / 8 + 1 = 2 and kelbo 13 % 8 + 1 = 6. The turn controller reads the weapon back
// from payload[3], so this order must hold. weapon_used is raised after the push has succeeded and
// is left untouched on failure.
[[nodiscard]] StepResult weapon_use(TurnFlow& flow, std::uint32_t slot, std::int32_t weapon, bool& weapon_used) {
    if (auto r = push_slot_request(flow.work.journal, request_kind::kWeaponUse, slot,
                                   {slot / 8 + 1, slot % 8 + 1, static_cast<std::uint32_t>(weapon)});
        !r)
        return r;
    weapon_used = true;
    return {};
}

constexpr std::uint32_t kMatchPoseMode = 101;
// The turn controller ends the active turn when it finds the acting kelbo's mode word at 125, the
// same value as here.
constexpr std::uint32_t kReplacedMode = 125;
// Movement word 19 holds the kelbo's pending kind-6 value.
constexpr std::size_t kPendingContactWord = 19;

// Does nothing when movement word 19 is zero. The terrain pointer serves as a check that terrain
// exists; its contents are not read here. The aux mark is written to the table's own actor before
// the checks that can fail, so an error return does not take it back by itself.
[[nodiscard]] StepResult place_again(TurnFlow& flow, sim::ActorTable& table, std::uint32_t slot) {
    sim::PreparedControl& actor = table.slots[slot];
    if (actor.movement.words[kPendingContactWord] == 0) return {};
    actor.aux[0] = 1;  // word 1112: a recovery ran
    if (current_staged_terrain(flow) == nullptr)
        return std::unexpected(
            "Actor416 virtualEC recovery requires the current staged terrain; the complete retirement is rolled back.");
    // The mode is entered on a copy, and the table's actor is replaced after success. A refused
    // entry therefore leaves no half-changed movement in the table.
    sim::PreparedControl copy = actor;
    if (auto r = sim::enter(copy, kReplacedMode); !r)
        return std::unexpected(sim::to_string(sim::MovementSessionError{
            sim::MovementSessionError::Actor{slot, sim::PreparedControlError{sim::PreparedControlError::Movement{
                                                       sim::MovementError{sim::MovementError::Service{r.error()}}}}}}));
    actor = copy;
    return {};
}

}  // namespace

// Pauses are kept per team, not per kelbo: slot 13 writes entry 13 / 8 = 1. Seconds become
// milliseconds, so 3 is stored as 3000, and the controller's countdown then takes one tick off per
// call. Zero seconds is a success that neither queues a request nor blocks the controller.
[[nodiscard]] StepResult start_selection_pause(TurnState& turn, RequestJournal& journal, std::uint32_t slot,
                                               std::uint8_t seconds) {
    if (slot > 47) return std::unexpected(slot_bounds_error("selection pause physical owner"));
    if (seconds == 0) return {};
    // This check comes before the turn state is touched, so a full journal cannot leave the
    // controller blocked without a matching request.
    if (!journal.budget_allows(RequestJournal::kRequestBytes, RequestJournal::List::Requests))
        return std::unexpected("match detached request budget");
    journal.requests.push_back(JournalRequest{slot, {request_kind::kSelectionPauseBegins, 0, 0, 0}});
    turn.controller_blocked = 1;
    turn.selection_pause[slot / 8].a8 = static_cast<std::int32_t>(seconds) * 1000;
    return {};
}

// Turns the drain's error into the text that StepResult carries. The per-slot drained flags are
// thrown away, as no caller here needs them.
[[nodiscard]] StepResult drain_actor_requests_checked(RequestJournal& journal, sim::ActorTable& table) {
    std::array<std::uint8_t, sim::kActorSlots> drained{};
    if (auto r = drain_actor_requests(journal, table, drained); !r) return std::unexpected(sim::to_string(r.error()));
    return {};
}

// Takes one unit from the team's stock for the weapon behind the remembered entry, for example 3
// becomes 2. It has to run while remembered_entry is still set: once that is -1, the call clears
// the mark without charging anything. A second call finds the mark at zero and returns, so one use
// is not charged twice.
void settle_pending_ammunition(MatchControls& controls, std::uint32_t slot) {
    SlotControls& s = controls.slots[slot];
    if (s.pending_ammunition == 0) return;
    TeamControls& team = controls.teams[slot / 8];
    if (team.remembered_entry >= 0 && team.remembered_entry <= 48) {
        const std::int16_t weapon = controls.entry_weapons[static_cast<std::size_t>(team.remembered_entry)];
        // Weapon and entry numbers outside 0 to 48 are skipped before they can index the arrays,
        // and a stock that is already negative is left alone.
        if (weapon >= 0 && weapon <= 48 && team.stock[static_cast<std::size_t>(weapon)] >= 0)
            --team.stock[static_cast<std::size_t>(weapon)];
    }
    s.pending_ammunition = 0;
}

// The slot test stands first in the condition, so a slot above 47 is refused before it indexes the
// controls. Identity A must come with kind 14 and identity B with kind 13; a record that disagrees
// is refused rather than used with the wrong kind.
[[nodiscard]] StepValue<UtilityProfile> utility_action_profile(const TurnFlow& flow, std::uint32_t slot) {
    if (slot > 47 || !flow.work.controls.slots[slot].current_selection)
        return std::unexpected("The utility action lost its current physical selection.");
    const std::int32_t descriptor = flow.work.controls.slots[slot].descriptor;
    if (descriptor < 0 || static_cast<std::size_t>(descriptor) >= flow.work.core.weapons.size())
        return std::unexpected("The utility action lost its prepared capability.");
    const PreparedWeaponRecord& record = flow.work.core.weapons[static_cast<std::size_t>(descriptor)];
    std::uint32_t kind = 0;
    if (record.identity == kUtilityIdentityA)
        kind = 14;
    else if (record.identity == kUtilityIdentityB)
        kind = 13;
    else
        return std::unexpected("The selected physical weapon is not a utility action.");
    if (record.kind != kind) return std::unexpected("The retained utility descriptor changed.");
    return UtilityProfile{kind, static_cast<std::uint32_t>(descriptor), true};
}

// Terrain staged in the context takes precedence over the core's planes. The core's planes count
// as absent when either side is zero. The result points into the flow, so it must not outlive it
// or be kept across a change of the staged terrain.
const TerrainPlanes* current_staged_terrain(const TurnFlow& flow) {
    if (flow.work.context.staged_terrain) return &*flow.work.context.staged_terrain;
    const TerrainPlanes& planes = flow.work.core.terrain;
    if (planes.width == 0 || planes.height == 0) return nullptr;
    return &planes;
}

[[nodiscard]] StepResult leave_utility_mode(TurnFlow& flow, sim::ActorTable& table, std::uint32_t slot,
                                            bool& weapon_used) {
    KX_TRY(drain_actor_requests_checked(flow.work.journal, table));
    KX_TRY(check_actor_slot(table, slot));
    // The mode is saved here because the later test asks what the kelbo was doing before it
    // entered the match pose.
    const std::uint32_t before = table.slots[slot].movement.words[W::kMode];
    if (auto r = actor_enter_match_pose(table, slot, MatchPoseRequest{kMatchPoseMode, false, {}}); !r)
        return std::unexpected(sim::to_string(r.error()));
    SlotControls& s = flow.work.controls.slots[slot];
    s.utility_state = 0;
    s.utility_word = 0;
    const bool in_utility = in_range(before, 104, 113) && before != 112;
    // The held weapon is finished when the kelbo came from modes 104 to 113 except 112, both hold
    // words agree and the entry flag is clear. Two hold words of zero agree as well. The entry
    // flag is read after the pose change, unlike the saved mode.
    if (in_utility && s.hold_words[0] == s.hold_words[1] && table.slots[slot].movement.words[W::kEntryFlag] == 0)
        KX_TRY(finish_weapon_hold(flow, table, slot, weapon_used));
    return drain_actor_requests_checked(flow.work.journal, table);
}

// A selected utility weapon leaves through leave_utility_mode; other kelbos go through the idle
// pose hook and then the match pose. Both paths drain the actor requests before and after the
// change.
[[nodiscard]] StepResult return_actor_to_match_pose(TurnFlow& flow, sim::ActorTable& table, std::uint32_t slot) {
    KX_TRY(check_actor_slot(table, slot));
    const auto identity = selected_identity(flow, slot);
    if (identity && (*identity == kUtilityIdentityA || *identity == kUtilityIdentityB)) {
        // The utility path may finish a held weapon, which clears both
        // markers; the selection marker stays.
        const std::uint8_t marker = flow.work.controls.slots[slot].weapon_markers[1];
        // This flag stays local, so the caller does not hear through it that a weapon was used.
        // The use can still be seen as a request in the journal.
        bool weapon_used = false;
        KX_TRY(leave_utility_mode(flow, table, slot, weapon_used));
        flow.work.controls.slots[slot].weapon_markers[1] = marker;
        return {};
    }
    KX_TRY(drain_actor_requests_checked(flow.work.journal, table));
    KX_TRY(flow.hooks.enter_idle_pose(flow.work, table, slot));
    if (auto r = actor_enter_match_pose(table, slot, MatchPoseRequest{kMatchPoseMode, false, {}}); !r)
        return std::unexpected(sim::to_string(r.error()));
    flow.work.controls.slots[slot].weapon_markers[0] = 0;
    return drain_actor_requests_checked(flow.work.journal, table);
}

// Reports the held weapon as used, then clears the hold and charges the ammunition. With neither a
// held weapon nor pending ammunition it does nothing, so it may be called twice. held_weapon
// itself keeps its value here; apply_selection_pause clears it afterwards.
[[nodiscard]] StepResult finish_weapon_hold(TurnFlow& flow, sim::ActorTable& table, std::uint32_t slot,
                                            bool& weapon_used) {
    KX_TRY(check_actor_slot(table, slot));
    SlotControls& s = flow.work.controls.slots[slot];
    if (s.held_weapon == 0 && s.pending_ammunition == 0) return {};
    KX_TRY(drain_actor_requests_checked(flow.work.journal, table));
    const std::int32_t weapon = s.held_weapon;
    // The request goes first: if the journal refuses it, the hold words, the markers and the
    // ammunition mark are still intact.
    KX_TRY(weapon_use(flow, slot, weapon, weapon_used));
    s.hold_state = 0;
    s.hold_words = {};
    settle_pending_ammunition(flow.work.controls, slot);
    s.weapon_markers = {};
    return {};
}

// Runs the whole retirement as one run_step over its actor table, so an error in a late step
// leaves through the same return as one in an early step. The slot is checked outside, before it
// is used as an index.
[[nodiscard]] StepResult apply_selection_pause(TurnFlow& flow, std::uint32_t slot, bool& weapon_used) {
    if (slot > 47) return std::unexpected(slot_bounds_error("selection pause physical owner"));
    TurnState& turn = flow.work.state.turn;
    return run_step(flow, [&](sim::ActorTable& table) -> StepResult {
        MatchControls& controls = flow.work.controls;
        // 2. The pause ends.
        auto& pause = turn.selection_pause[slot / 8];
        // The controller's countdown also queues this request and zeroes a8 when the time runs
        // out. Testing a8 here keeps a pause that has already ended from being announced a second
        // time.
        if (pause.a8 != 0) {
            KX_TRY(push_slot_request(flow.work.journal, request_kind::kSelectionPauseEnds, slot));
            pause.a8 = 0;
            turn.controller_blocked = 0;
        }
        // 3. Control value and a first drain.
        KX_TRY(check_actor_slot(table, slot));
        const std::uint32_t team = slot / 8 + 1;
        if (team < 1 || team > 6) return std::unexpected(slot_bounds_error("idle surrender team identity"));
        SlotControls& s = controls.slots[slot];
        s.control_value = controls.teams[team - 1].per_turn_value;
        KX_TRY(drain_actor_requests_checked(flow.work.journal, table));
        // 4. Tools wind down.
        bool wound_down = false;
        auto& tools = s.tools;
        // A tool winds down if it is in mode 0 and has some amount left; a tool in another mode
        // keeps its state. Winding down any of the three sends step 5 into the branch that counts
        // the weapon as used.
        if (tools[0].mode == 0 && tools[0].amount >= 1) {
            tools[0].mode = 4;
            tools[0].extra = {};
            s.tool_marker = 0;
            wound_down = true;
        }
        if (tools[1].mode == 0 && tools[1].amount > 0) {
            tools[1].mode = 5;
            tools[1].progress = 0;
            wound_down = true;
        }
        bool third = false;
        if (tools[2].mode == 0 && tools[2].amount > 0) {
            tools[2].mode = 5;
            tools[2].progress = 0;
            third = true;
        }
        // 5. A held weapon: dropped quietly, or counted as used.
        const std::uint32_t state = table.slots[slot].movement.words[W::kMode];
        // The weapon is dropped without a use when no tool was wound down and no hold is under
        // way. Otherwise the use is journaled, even if held_weapon is 0 at that point.
        if (!third && s.hold_state == 0 && !wound_down) {
            if (s.held_weapon != 0) {
                if (state == 115 || in_range(state, 103, 113)) {
                    KX_TRY(return_actor_to_match_pose(flow, table, slot));
                }
                s.held_weapon = 0;
                s.weapon_markers[0] = 0;
            }
        } else {
            // The weapon number is copied out first, because held_weapon is cleared before the
            // request that reports it.
            const std::int32_t weapon = s.held_weapon;
            s.hold_state = 0;
            s.hold_words = {};
            s.held_weapon = 0;
            s.aim = 0;
            settle_pending_ammunition(controls, slot);
            KX_TRY(weapon_use(flow, slot, weapon, weapon_used));
        }
        // 6. Control markers.
        if (table.slots[slot].movement.words[W::kMode] == 103) {
            KX_TRY(return_actor_to_match_pose(flow, table, slot));
        }
        s.hold_words[1] = 0;
        s.pending_event = 0;
        s.mark = 0;
        s.scale = {65536, 65536};
        // The remembered entry is dropped after step 5, which still needs it to find the stock to
        // charge.
        controls.teams[team - 1].remembered_entry = -1;
        // 7. A kelbo with a pending contact value is placed again.
        KX_TRY(place_again(flow, table, slot));
        // 8. Activity words and a last drain.
        s.activity = {};
        KX_TRY(drain_actor_requests_checked(flow.work.journal, table));
        // 9. Accounting.
        if (!s.activation.set)
            return std::unexpected(
                "Actor416 accounting requires its actual413 activation stamp; the retirement is rolled back.");
        const std::int64_t now = flow.work.context.milliseconds;
        s.retirement = ControlStamp{true, now};
        // Part of a second counts as a whole one: 2500 ms gives (2500 + 999) / 1000 = 3, and 1000
        // ms gives 1. No elapsed time adds 0.
        s.active_seconds += static_cast<std::int32_t>((now - s.activation.ms + 999) / 1000);
        return {};
    });
}

// Returns success without a change unless the slot belongs to the active kelbo, that kelbo is also
// its team's selected one, and its weapon is one of the two utility identities. A caller therefore
// cannot tell from the result whether the turn ended; turn.phase shows it.
[[nodiscard]] StepResult end_turn_by_utility(TurnFlow& flow, std::uint32_t slot, bool& weapon_used) {
    TurnState& turn = flow.work.state.turn;
    if (turn.active_owner == 0 || slot > 47) return {};
    const std::size_t active = sim::actor_slot(turn.active_team, turn.active_kelbo);
    if (active != slot || flow.work.controls.teams[turn.active_team - 1].selected_kelbo != turn.active_kelbo) return {};
    const auto identity = selected_identity(flow, slot);
    if (!identity || (*identity != kUtilityIdentityA && *identity != kUtilityIdentityB)) return {};
    KX_TRY(apply_selection_pause(flow, slot, weapon_used));
    settle_pending_ammunition(flow.work.controls, slot);
    flow.work.controls.teams[slot / 8].remembered_entry = -1;
    // The owner is cleared after the retirement, once the checks above have finished with
    // active_team and active_kelbo. The words reset below are the same ones the controller resets
    // when it retires a turn.
    turn.set_active(std::nullopt);
    turn.shooting_acknowledgement = 0;
    turn.retreat = 0;
    turn.controls_ended = 0;
    turn.retirement_ready = 0;
    turn.phase = sim::turn_phase::kTurnOver;
    return {};
}

}  // namespace kx::client::hotseat_match::engine
