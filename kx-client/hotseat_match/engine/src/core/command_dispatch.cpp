// The command dispatch in the order of its steps: slot check, the active
// kelbo's preamble, manual selection, the action notice, skip and surrender,
// then the four stages.
#include "kx/client/hotseat_match/engine/core/command_dispatch.hpp"

#include "kx/client/hotseat_match/engine/actors/actor_requests.hpp"
#include "kx/client/hotseat_match/engine/turns/controller_replies.hpp"
#include "kx/client/hotseat_match/engine/core/entity_events.hpp"
#include "kx/client/hotseat_match/engine/core/error_context.hpp"
#include "kx/client/hotseat_match/engine/actors/match_controls.hpp"
#include "kx/client/hotseat_match/engine/core/match_random.hpp"
#include "kx/client/hotseat_match/engine/weapons/projectile_control.hpp"
#include "kx/client/hotseat_match/engine/turns/selection_pause.hpp"
#include "kx/client/hotseat_match/engine/core/targets_stage.hpp"
#include "kx/sim/movement_step.hpp"

namespace kx::client::hotseat_match::engine {
namespace {

using W = sim::KelboMovementWords;
using sim::MovementSessionError;
namespace kind = command_kind;

using DispatchResult = std::expected<void, MovementSessionError>;

constexpr std::size_t kToolEnableWord = 1;  // actor word 419
constexpr std::size_t kSelectionWord = 3;   // actor word 421
constexpr std::size_t kAimGate = 5;         // animal word 5
// The value 1.0 in 16.16 fixed point.
constexpr std::int32_t kOne = 0x10000;

bool in(std::uint32_t v, std::uint32_t lo, std::uint32_t hi) { return v >= lo && v <= hi; }

// Health counts only when bit 0 of binding_present is set, so an actor without that binding is not
// alive, whatever its health field holds.
bool alive(const sim::PreparedControl& c) {
    return !c.empty() && (c.binding_present & 1u) != 0 && c.binding.health > 0;
}

bool turn_running(const TurnState& turn) {
    return turn.phase == sim::turn_phase::kActive || turn.phase == sim::turn_phase::kRetreat;
}

// Checks team 1 to 6 and kelbo 1 to 8 before sim::actor_slot is called, so the slot formula never
// sees a number outside those ranges.
std::optional<std::size_t> active_slot(const TurnState& turn) {
    if (turn.active_owner == 0 || turn.active_team < 1 || turn.active_team > 6 || turn.active_kelbo < 1 ||
        turn.active_kelbo > 8)
        return std::nullopt;
    return sim::actor_slot(turn.active_team, turn.active_kelbo);
}

// An aim with both words zero. The checks below treat it as no action: it neither interrupts,
// extends the activity box nor counts as a notice.
bool empty_aim(const MatchCommand& c) { return c.payload[0] == 0 && c.payload[1] == 0; }

// Other kinds yield 0, which lies outside every code range tested below, so their payload can't be
// mistaken for an input code.
std::uint32_t input_code(const MatchCommand& c) { return c.kind == kind::kInput ? c.payload[0] : 0; }

// Which capability the slot has selected, by weapon id; none without a selection.
std::optional<std::uint8_t> selected_weapon(const TickWork& work, std::size_t slot) {
    const SlotControls& s = work.controls.slots[slot];
    // A selection needs both the flag and a descriptor of 0 or more. The descriptor is an index
    // into the match's weapon records, not the weapon number that is returned.
    if (!s.current_selection || s.descriptor < 0) return std::nullopt;
    const auto index = static_cast<std::size_t>(s.descriptor);
    if (index >= work.core.weapons.size()) return std::nullopt;
    return work.core.weapons[index].weapon_number;
}

// Requests of the dispatch, checked for all of them before the first goes in.
[[nodiscard]] DispatchResult push_requests(RequestJournal& journal, std::span<const JournalRequest> requests) {
    // Both the byte budget and the request count are tested before the insert, so a refused batch
    // leaves the journal's request list as it was and a pair of requests is never split.
    const std::size_t bytes = requests.size() * RequestJournal::kRequestBytes;
    if (!journal.budget_allows(bytes, RequestJournal::List::Requests) ||
        journal.requests.size() + requests.size() > RequestJournal::kMaxRequests)
        return bounds_failure("match detached request budget");
    journal.requests.insert(journal.requests.end(), requests.begin(), requests.end());
    return {};
}

JournalRequest pause_end_request(std::size_t slot) {
    return JournalRequest{slot, {request_kind::kSelectionPauseEnds, 0, 0, 0}};
}

// Closes the team's selection window when it is open.
[[nodiscard]] DispatchResult close_selection_window(TickWork& work, std::size_t slot) {
    // The pause entries are per team, and slot / 8 is the team counted from 0: slot 10 belongs to
    // entry 1.
    auto& pause = work.state.turn.selection_pause[slot / 8];
    // A closed window sends nothing, so a second call for the same team adds no second request.
    if (pause.a8 == 0) return {};
    const JournalRequest request = pause_end_request(slot);
    if (auto r = push_requests(work.journal, std::span(&request, 1)); !r) return r;
    // The window closes only after its request is in the journal. If the journal refuses, the
    // window and the controller block stay as they were.
    pause.a8 = 0;
    work.state.turn.controller_blocked = 0;
    return {};
}

// Turns a text error into a session error: the detailed text is parked in the error slot and the
// label becomes the returned failure. A good result gives success, so a caller that reads .error()
// of the answer must pass in a failed one.
template <class T>
[[nodiscard]] DispatchResult labelled(TickWork& work, const std::expected<T, std::string>& result,
                                      std::string_view label) {
    if (result) return {};
    work.context.error_slot.park(result.error());
    return bounds_failure(label);
}

// Decides whether a command clears the slot's input pair and idle count. Some inputs depend on the
// aim gate, others on the tool word, and fire counts regardless of both.
bool interrupts(const MatchCommand& c, const SlotControls& controls, const sim::PreparedControl& actor,
                bool capability_changed) {
    const bool aim_gate = controls.animal[kAimGate] != 0;
    const bool tool_enabled = actor.movement.words[kToolEnableWord] != 0;
    const std::uint32_t code = input_code(c);
    switch (c.kind) {
        case kind::kInput:
            if (code == 1023 || code == 1024 || in(code, 1027, 1032)) return true;
            if (code == 1025 || code == 1026) return aim_gate;
            return in(code, 1038, 1041) && tool_enabled;
        case kind::kSelectCapability: return tool_enabled;
        case kind::kInventoryChange: return capability_changed;
        case kind::kAim: return !empty_aim(c) && aim_gate;
        case kind::kFirePressed:
        case kind::kFireReleased: return true;
        // This range relies on the numeric order of the kinds. A new kind placed between kFuseStep
        // and kSettingFlag would interrupt too, unless it has its own case above.
        default: return in(c.kind, kind::kFuseStep, kind::kSettingFlag) && tool_enabled;
    }
}

// Narrower than interrupts: codes 1031 and 1032 and the fire kinds interrupt but don't stretch the
// activity box.
bool extends_activity(const MatchCommand& c, const SlotControls& controls) {
    const bool aim_gate = controls.animal[kAimGate] != 0;
    if (c.kind == kind::kAim) return !empty_aim(c) && aim_gate;
    if (c.kind != kind::kInput) return false;
    const std::uint32_t code = c.payload[0];
    return code == 1023 || code == 1024 || in(code, 1027, 1030) || ((code == 1025 || code == 1026) && aim_gate);
}

// Step 3: what a command of the active kelbo does before anything else.
[[nodiscard]] DispatchResult active_preamble(TickWork& work, const MatchCommand& c, std::size_t slot) {
    // Turn and controls are references to the live state, so what changes here is already in force
    // when the later steps of the same command run.
    TurnState& turn = work.state.turn;
    MatchControls& controls = work.controls;
    const sim::PreparedControl& actor = work.actors.slots[slot];
    const std::uint32_t team_word = actor.movement.words[W::kIdentity1];
    bool capability_changed = false;
    if (turn_running(turn) && (c.kind == kind::kSelectCapability || c.kind == kind::kInventoryChange)) {
        // An inventory change that lands on the current capability changes
        // nothing; the player controls decide that, and until they are built
        // every change counts.
        capability_changed = true;
        work.journal.input_flag = true;
        // The team comes from the actor's own identity word, so it is range-checked before it is
        // used as an index. A word outside 1 to 6 skips the reset.
        if (team_word >= 1 && team_word <= 6) controls.teams[team_word - 1].homing_announced = 0;
    }
    // A fire press clears the team's turn flag only while the computer controller is active and
    // the team has a selected kelbo.
    if (c.kind == kind::kFirePressed && controls.teams[slot / 8].selected_kelbo != 0 &&
        work.state.cpu.controller.active)
        work.state.cpu.controller.turn_flags[slot / 8] = 0;
    SlotControls& s = controls.slots[slot];
    if (interrupts(c, s, actor, capability_changed)) {
        s.input_pair = {};
        // A kelbo told to move no longer stands idle: it neither draws its
        // weapon again nor asks for the idle prompt until it has stood still
        // anew.
        work.state.indicators[slot].idle_ticks = 0;
        // The input pair and idle count have already been reset when this fails, so a failure here
        // does not undo them.
        if (!push_entity_event(work.journal, RegistryEntity::actor(static_cast<std::uint8_t>(slot))))
            return bounds_failure("actor input prefix rank");
    }
    // The box takes in where the kelbo stands now, before this command has moved it, and only
    // while the turn is active or in retreat.
    if (turn_running(turn) && extends_activity(c, s))
        work.state.activity.box.extend(static_cast<std::int32_t>(actor.movement.words[W::kX]),
                                       static_cast<std::int32_t>(actor.movement.words[W::kY]));
    return {};
}

// The next living kelbo of the team after its current one, wrapping, among
// at most eight.
[[nodiscard]] std::expected<std::optional<std::size_t>, MovementSessionError> next_selectable_kelbo(
    const TickWork& work, std::uint8_t team) {
    const std::uint8_t current = work.controls.teams[team - 1].selected_kelbo;
    const std::uint8_t n = work.core.team_kelbo_counts[team - 1];
    // The current kelbo must be one of the team's own, 1 to n. The wrap below depends on that, and
    // n also serves as its divisor.
    if (n < 1 || n > 8 || current < 1 || current > n) return bounds_failure("manual selection physical kelbo");
    // With four kelbos and the third current, the order is 4, 1, 2, 3. The last step comes back to
    // the current kelbo, so a sole survivor finds itself and the result is empty only when none is
    // alive.
    for (std::uint8_t step = 1; step <= n; ++step) {
        const std::uint8_t kelbo = static_cast<std::uint8_t>((current - 1 + step) % n + 1);
        const std::size_t s = sim::actor_slot(team, kelbo);
        if (alive(work.actors.slots[s])) return std::optional(s);
    }
    return std::optional<std::size_t>{};
}

// The computer's search: the same walk from the turn's kelbo.
[[nodiscard]] std::expected<std::optional<std::size_t>, MovementSessionError> computer_selection(const TickWork& work) {
    // Starts from the turn's active kelbo and also runs in retreat, which the human path does not
    // allow.
    const TurnState& turn = work.state.turn;
    if (turn.active_owner == 0 || !turn_running(turn) || turn.active_team < 1 || turn.active_team > 6)
        return std::optional<std::size_t>{};
    // If the team's selected kelbo isn't the turn's kelbo, there is no choice, and
    // manual_selection then ends without a change.
    if (work.controls.teams[turn.active_team - 1].selected_kelbo != turn.active_kelbo)
        return std::optional<std::size_t>{};
    const std::uint8_t n = work.core.team_kelbo_counts[turn.active_team - 1];
    if (n < 1 || n > 8 || turn.active_kelbo > n) return bounds_failure("manual selection physical kelbo");
    for (std::uint8_t step = 1; step <= n; ++step) {
        const std::uint8_t kelbo = static_cast<std::uint8_t>((turn.active_kelbo - 1 + step) % n + 1);
        const std::size_t s = sim::actor_slot(turn.active_team, kelbo);
        if (alive(work.actors.slots[s])) return std::optional(s);
    }
    return std::optional<std::size_t>{};
}

// A human may switch only in the active phase, with selection mode 2, and before any counted
// action: once note_match_action has set action_flag, this refuses until the flag is cleared
// elsewhere.
bool human_selection_allowed(const TickWork& work) {
    const TurnState& turn = work.state.turn;
    const auto active = active_slot(turn);
    if (!active || turn.phase != sim::turn_phase::kActive) return false;
    const sim::PreparedControl& actor = work.actors.slots[*active];
    return alive(actor) && work.state.kelbo_selection_mode == 2 && !work.controls.action_flag && actor.aux[2] == 0;
}

// The activation of a manually selected kelbo, as a turn start activates one.
[[nodiscard]] DispatchResult activate_selected(TurnFlow& flow, std::size_t s) {
    // Called by manual_selection after the turn already names the new kelbo. It opens the kelbo's
    // controls, announces it and restores its remembered capability. An error part way leaves the
    // earlier changes in place.
    TickWork& work = flow.work;
    MatchControls& controls = work.controls;
    sim::ActorTable& table = work.actors;
    // Only slots before the chosen one are touched, and only those whose first input word is zero.
    // For slot 10 that means slots 0 to 9.
    for (std::size_t earlier = 0; earlier < s; ++earlier)
        if (controls.slots[earlier].input_pair[0] == 0) controls.slots[earlier].input_pair = {kOne, 0};
    SlotControls& selected = controls.slots[s];
    selected.input_pair = {kOne, kOne};
    sim::PreparedControl& actor = table.slots[s];
    work.journal.camera_focus = CameraFocus{static_cast<std::int32_t>(actor.movement.words[W::kX]),
                                            static_cast<std::int32_t>(actor.movement.words[W::kY])};
    selected.animal[3] = 0;
    selected.animal[4] = 0;
    // Opening the aim gate here and the tool word just below lets the gated inputs and settings of
    // the new kelbo count in interrupts and note_match_action.
    selected.animal[kAimGate] = 1;
    actor.movement.words[kToolEnableWord] = 1;
    actor.aux[0] = 0;
    const std::uint32_t team = actor.movement.words[W::kIdentity1];
    const std::uint32_t kelbo = actor.movement.words[W::kIdentity2];
    // The identity words become array indices from here on, so a team outside 1 to 6 stops the
    // activation.
    if (team < 1 || team > 6) return bounds_failure("inventory active team");
    if (kelbo > 8) return bounds_failure("inventory active kelbo");
    controls.teams[team - 1].selected_kelbo = static_cast<std::uint8_t>(kelbo);
    // Drawn once and used twice: the caption and the selection record get the same low byte, so a
    // draw of 0x1234 gives both 0x34. A second draw would let them differ.
    const std::uint32_t draw = draw_match_random(table);
    if (auto r = push_dispatched_activation_caption(work, flow.captions, s, RootHud::kActivationStyle,
                                                    static_cast<std::uint8_t>(draw & 0xFFu));
        !r)
        return labelled(work, r, "manual selection activation caption");
    work.state.indicators[s].idle_ticks = 0;
    if (table.slots[s].empty()) return bounds_failure("match actor slot");
    table.slots[s].movement.words[kSelectionWord] = 1;
    selected.selection_entry = {1, controls.selection_stamp};
    work.journal.selection = SelectionRecord{true, static_cast<std::uint8_t>(team), static_cast<std::uint8_t>(kelbo),
                                             static_cast<std::uint8_t>(draw & 0xFFu)};
    // The effects list has its own budget, which is tested before the sound is added.
    if (!work.journal.budget_allows(RequestJournal::kFireEffectBytes, RequestJournal::List::FireEffects))
        return bounds_failure("match detached request budget");
    work.journal.fire_effects.push_back(
        FireEffect{static_cast<std::uint32_t>(s), request_kind::kTimedSound, kOne, {82, 8}});
    if (auto r = flow.hooks.restore_remembered_capability(work, s); !r)
        return labelled(work, r, "remembered physical capability");
    // Read after the hook, so that a capability the hook has just restored is seen.
    if (selected.current_selection) controls.teams[team - 1].homing_announced = 0;
    std::array<std::uint8_t, sim::kActorSlots> drained{};
    return drain_actor_requests(work.journal, table, drained);
}

// Kind 7 of the active kelbo.
[[nodiscard]] DispatchResult manual_selection(TurnFlow& flow, std::size_t a, bool computer) {
    // Moves the turn from slot a to another living kelbo of the same team. Computer and human
    // differ in how the kelbo is chosen and in which phases are allowed; the hand-over is shared.
    TickWork& work = flow.work;
    TurnState& turn = work.state.turn;
    std::optional<std::size_t> chosen;
    if (computer) {
        auto found = computer_selection(work);
        if (!found) return std::unexpected(found.error());
        chosen = *found;
    } else {
        // A human request that isn't allowed is dropped quietly. It counts as success and changes
        // nothing in this function.
        if (!human_selection_allowed(work)) return {};
        auto found = next_selectable_kelbo(work, turn.active_team);
        if (!found) return std::unexpected(found.error());
        chosen = *found;
    }
    if (!chosen) return {};
    const std::size_t s = *chosen;

    // 3. The hand-over.
    work.journal.input_flag = true;
    // The chosen slot is checked before its position is read for the camera focus.
    if (s >= sim::kActorSlots || work.actors.slots[s].empty()) return bounds_failure("match actor slot");
    const auto& words = work.actors.slots[s].movement.words;
    work.journal.camera_focus =
        CameraFocus{static_cast<std::int32_t>(words[W::kX]), static_cast<std::int32_t>(words[W::kY])};
    if (auto r = close_selection_window(work, a); !r) return r;
    // A team with one living kelbo chooses itself. The camera focus and the closed window still
    // take effect, but the kelbo is neither retired nor activated again.
    if (s == a) return {};

    // 4. The old kelbo retires.
    bool weapon_used = false;
    // The old kelbo has to retire while the turn still names it, so this comes before set_active.
    // The call also reports whether its weapon was used, which completes the action.
    if (auto r = apply_selection_pause(flow, static_cast<std::uint32_t>(a), weapon_used); !r)
        return labelled(work, r, context_label::kManualSelectionActor416);
    if (weapon_used) work.context.action_complete = true;

    // 5. The turn's new kelbo.
    const bool phase_ok = computer ? turn_running(turn) : turn.phase == sim::turn_phase::kActive;
    // The turn is a reference to live state, so this tests the phase and team as they stand after
    // the pause step, not as they were when the kelbo was chosen.
    if (!phase_ok || turn.active_owner == 0 || turn.active_team < 1 || turn.active_team > 6)
        return bounds_failure("manual selection active team");
    // The flat slot goes back to a 1-based kelbo: slot 10 gives 10 % 8 + 1 = 3. The team stays the
    // same.
    const auto kelbo = static_cast<std::uint8_t>(s % 8 + 1);
    turn.set_active(sim::TurnOwner{turn.active_team, kelbo});
    turn.previous_kelbo[turn.active_team - 1] = kelbo;
    // The entry stores how many task events exist so far, which fixes the switch's place among
    // them.
    work.journal.selection_history.push_back(
        SelectionHistoryEntry{work.journal.task_events.size(), static_cast<std::uint8_t>(s / 8 + 1), kelbo});

    // 6. Activation.
    return activate_selected(flow, s);
}

// Step 5: an action of the active kelbo is journalled and closes the
// selection window; the controller's countdown starts.
[[nodiscard]] DispatchResult action_notice(TickWork& work, const MatchCommand& c, std::size_t a) {
    // The call does more than test: it also sets action_flag, and that ends manual selection for a
    // human.
    if (!note_match_action(work.controls, work.actors.slots[a], c, a)) return {};
    auto& pause = work.state.turn.selection_pause[a / 8];
    std::array<JournalRequest, 2> requests{JournalRequest{a,
                                                          {request_code::kAction, static_cast<std::uint32_t>(a / 8 + 1),
                                                           static_cast<std::uint32_t>(a % 8 + 1), 0}},
                                           pause_end_request(a)};
    // Both requests are prepared, but the second is sent only with an open window. They go in as
    // one batch, so the action is never journalled without the end of the pause that belongs to
    // it.
    if (auto r = push_requests(work.journal, std::span(requests.data(), pause.a8 != 0 ? 2 : 1)); !r) return r;
    if (pause.a8 != 0) {
        // Cleared here after the batch is accepted, as close_selection_window does. That function
        // isn't called because it would send its request on its own.
        pause.a8 = 0;
        work.state.turn.controller_blocked = 0;
    }
    auto& countdown = work.state.controller.hud.timer;
    // Only a stopped countdown starts at 50. With 30 left, another action leaves it at 30, so
    // repeated actions can't prolong it.
    if (countdown == 0) countdown = 50;
    return {};
}

// Carries the command on to the stages, perhaps rewritten from surrender to skip. When ignored is
// set, dispatch_one stops without running a stage.
struct TurnCommand {
    MatchCommand command;
    bool ignored = false;
};

// Step 6: skip and surrender.
[[nodiscard]] std::expected<TurnCommand, MovementSessionError> skip_and_surrender(TurnFlow& flow, MatchCommand c,
                                                                                  std::size_t a, bool active) {
    TickWork& work = flow.work;
    TurnState& turn = work.state.turn;
    MatchControls& controls = work.controls;
    // Read before anything changes. With the skip or surrender weapon selected, neither the
    // controller's skip reply nor the skip handling in this function runs.
    const auto weapon = selected_weapon(work, a);
    const bool utility = weapon && (*weapon == kSkipGoWeapon || *weapon == kSurrenderWeapon);
    // Noted before a surrender is rewritten as a skip, so a surrender doesn't also draw the reply
    // meant for a plain skip.
    const bool sent_as_skip = c.kind == kind::kSkip;

    // 1. Surrender.
    bool first_surrender = false;
    if (c.kind == kind::kSurrender) {
        // A surrender from a kelbo that isn't active, or outside a running turn, is ignored and no
        // later stage sees it.
        if (!active || !turn_running(turn)) return TurnCommand{c, true};
        const std::uint32_t team = work.actors.slots[a].movement.words[W::kIdentity1];
        if (team < 1 || team > 6) return bounds_failure("utility team identity");
        // The old value is read before the mark is set, so only the team's first surrender gets a
        // reply.
        first_surrender = controls.teams[team - 1].surrendered == 0;
        controls.teams[team - 1].surrendered = 1;
        // From here a surrender takes the path of a skip, both in step 3 and in the later stages.
        c.kind = kind::kSkip;
    }

    // 2. The controller's reply to a skip before any attack.
    const bool attack_mark = (sent_as_skip && active) ? turn.attacked != 0 : true;
    const MatchCore& core = work.core;
    // The mark is false only for a plain skip by the active kelbo with no attack made this turn.
    // In every other case it is true and no reply is made.
    if (turn.active_owner != 0 && !attack_mark && !utility) {
        auto reply = controller_command_reply(work.state.controller.controller_position, turn.active_team, work.journal,
                                              work.actors, core.team_kelbo_counts, core.team_count);
        if (!reply) return std::unexpected(labelled(work, reply, context_label::kNormalSkipReply).error());
    }

    // 3. The skip itself.
    const std::size_t team_index = a / 8;
    // The team's selected kelbo must also be the turn's kelbo, otherwise the pause and the
    // ammunition are left alone.
    if (active && c.kind == kind::kSkip && !utility && controls.teams[team_index].selected_kelbo == turn.active_kelbo) {
        bool weapon_used = false;
        if (auto r = apply_selection_pause(flow, static_cast<std::uint32_t>(a), weapon_used); !r)
            return std::unexpected(labelled(work, r, context_label::kOrdinarySkipActor416).error());
        // Follows the selection pause, which must succeed first. A failure there returns before
        // ammunition is settled or the remembered entry is dropped.
        settle_pending_ammunition(controls, static_cast<std::uint32_t>(a));
        controls.teams[team_index].remembered_entry = -1;
        if (weapon_used) work.context.action_complete = true;
    }

    // 4. The reply to a first surrender.
    if (first_surrender) {
        auto reply = surrender_reply(work.state.controller.controller_position,
                                     work.actors.slots[a].movement.words[W::kIdentity1], work.journal, work.actors,
                                     core.team_kelbo_counts, core.team_count);
        // Taking .error() is valid because labelled gets a failed reply here and so returns an
        // error.
        if (!reply) return std::unexpected(labelled(work, reply, "normal Surrender reply").error());
    }
    return TurnCommand{c, false};
}

// Runs one command through the numbered steps. The first stage that handles it ends the work, so
// the order of the stages decides who gets a command that several could take.
[[nodiscard]] DispatchResult dispatch_one(TurnFlow& flow, CommandStages& stages, const MatchCommand& original,
                                          bool computer, bool& restarted) {
    TickWork& work = flow.work;
    // The slot is compared at 64 bits before it is narrowed, so a large number can't be cut down
    // to a valid slot.
    const std::uint64_t a64 = original.slot;
    // 1. The slot.
    if (a64 >= sim::kActorSlots || work.actors.slots[a64].empty()) return bounds_failure("match actor slot");
    const auto a = static_cast<std::size_t>(a64);
    // A copy, not a reference: the stages receive the actor as it was before this command, even
    // though the preamble and the skip step may already have changed the live one.
    const sim::PreparedControl snapshot = work.actors.slots[a];
    // 2. Analogue aim reads as held aim.
    MatchCommand c = original;
    if (c.kind == kind::kAnalogueAim) c.kind = kind::kAim;

    const TurnState& turn = work.state.turn;
    const auto active_kelbo = active_slot(turn);
    // Settled once, from the snapshot, and used by all the steps below, so a change of turn inside
    // the command does not alter it.
    const bool active = active_kelbo && *active_kelbo == a && alive(snapshot);

    // 3. The active kelbo's preamble.
    if (active) {
        if (auto r = active_preamble(work, c, a); !r) return r;
    }
    // 4. Manual selection.
    if (c.kind == kind::kManualSelection) {
        // Manual selection ends here for every sender and never reaches the action notice or the
        // stages. From a kelbo that isn't active it has no effect.
        if (!active) return {};
        return manual_selection(flow, a, computer);
    }
    // 5. Action notice.
    if (active) {
        if (auto r = action_notice(work, c, a); !r) return r;
    }
    // 6. Skip and surrender.
    auto turned = skip_and_surrender(flow, c, a, active);
    if (!turned) return std::unexpected(turned.error());
    if (turned->ignored) return {};
    // The stages must see the rewritten command, so that a surrender reaches them as a skip.
    c = turned->command;

    StageCommand stage{work, c, snapshot, active, computer};
    // 7. Projectiles under the team's control.
    if (active) {
        // Projectile control comes first, so a command it consumes never reaches the tools or
        // weapons.
        auto consumed = stages.projectile_control(stage);
        if (!consumed) return std::unexpected(consumed.error());
        if (*consumed) return {};
    }
    // 8. Tools.
    if (work.controls.slots[a].current_selection) {
        // Tools are asked only when the slot has a current selection. Without one the command goes
        // straight to the weapons stage.
        auto handled = stages.tool_commands(stage);
        if (!handled) return std::unexpected(handled.error());
        if (*handled) {
            restarted = restarted || stage.restarted;
            return {};
        }
    }
    // 9. Weapons.
    auto handled = stages.weapon_commands(stage);
    if (!handled) return std::unexpected(handled.error());
    if (*handled) {
        restarted = restarted || stage.restarted;
        return {};
    }
    // 10. Targets and controls.
    if (auto r = stages.targets_and_controls(stage); !r) return r;
    // The flag is only ever added to, so a restart that is already marked is not lost.
    restarted = restarted || stage.restarted;
    return {};
}

}  // namespace

// Checks a command's slot and payload against fixed limits, without looking at the match. Whether
// the command makes sense for the current turn is decided later, in the dispatch.
[[nodiscard]] std::expected<void, std::string> precheck_match_command(const MatchCommand& c) {
    if (c.slot >= sim::kActorSlots) return std::unexpected("The match command targets an unavailable kelbo.");
    const auto flag = [](std::uint32_t v) { return v <= 1; };
    bool valid = true;
    switch (c.kind) {
        case kind::kCpuTarget: valid = c.payload[4] == 0; break;
        case kind::kStrikeDirection: {
            // The payload word is unsigned, so direction -1 arrives as 0xFFFFFFFF and is read back
            // as signed. Zero is refused.
            const auto d = static_cast<std::int32_t>(c.payload[0]);
            valid = d == -1 || d == 1;
            break;
        }
        // The same limit of 17 that the girder lookups apply to their bank index.
        case kind::kGirderVariant: valid = c.payload[0] <= 17; break;
        case kind::kAim:
        case kind::kAnalogueAim: valid = flag(c.payload[0]) && flag(c.payload[1]); break;
        case kind::kFuseSet: valid = c.payload[0] <= 4; break;
        case kind::kSecondSetting: valid = c.payload[0] >= 1 && c.payload[0] <= 5; break;
        case kind::kSettingFlag: valid = flag(c.payload[0]); break;
        // The remaining kinds have no payload limits here. A kind number above kSurrender is
        // refused as unknown.
        default: valid = c.kind <= kind::kSurrender; break;
    }
    if (!valid) return std::unexpected("The match command carries a value outside its kind's range.");
    return {};
}

HandledResult CommandStages::projectile_control(StageCommand& stage) { return control_team_projectiles(stage); }

// Uses the player controls held by the stages if there are any. Otherwise it builds a set for this
// one call, and that set is gone when the call returns.
StageResult CommandStages::targets_and_controls(StageCommand& stage) {
    if (player_controls_ != nullptr) return apply_targets_and_controls(stage, *player_controls_, aim_poses_);
    controls::MatchPlayerControls match_controls(aim_poses_, close_weapon_starts());
    return apply_targets_and_controls(stage, match_controls, aim_poses_);
}

// Decides whether a command counts as an action and, if so, sets action_flag. It never clears the
// flag, so one counted command is enough. The caller must pass a valid slot.
bool note_match_action(MatchControls& controls, const sim::PreparedControl& actor, const MatchCommand& c,
                       std::size_t slot) {
    const bool aim_gate = controls.slots[slot].animal[kAimGate] != 0;
    const bool tool_enabled = actor.movement.words[kToolEnableWord] != 0;
    bool counts = false;
    switch (c.kind) {
        case kind::kInput: {
            const std::uint32_t code = c.payload[0];
            counts = code == 1023 || code == 1024 || in(code, 1027, 1032) ||
                     ((code == 1025 || code == 1026) && aim_gate) || (in(code, 1038, 1041) && tool_enabled);
            break;
        }
        case kind::kCpuTarget: counts = tool_enabled; break;
        // Unlike in interrupts, the aim gate plays no part: any aim with a non-zero word counts as
        // an action even while the gate is shut.
        case kind::kAim: counts = !empty_aim(c); break;
        case kind::kFirePressed:
        case kind::kFireReleased: counts = true; break;
        default: counts = in(c.kind, kind::kFuseStep, kind::kSettingFlag) && tool_enabled; break;
    }
    if (counts) controls.action_flag = true;
    return counts;
}

// Runs the commands in order, the first cpu_commands of them as the computer's. With 5 commands
// and cpu_commands 2, entries 0 and 1 are the computer's. The first error stops the run, and the
// effects of earlier commands remain.
[[nodiscard]] std::expected<void, MovementSessionError> dispatch_command(
    TurnFlow& flow, CommandStages& stages, std::span<const MatchCommand> commands, std::size_t cpu_commands,
    std::array<bool, sim::kActorSlots>& restarted) {
    for (std::size_t i = 0; i < commands.size(); ++i) {
        bool slot_restarted = false;
        if (auto r = dispatch_one(flow, stages, commands[i], i < cpu_commands, slot_restarted); !r) return r;
        // The index is in range because dispatch_one has already refused slots beyond the table.
        // Entries are only set to true, so marks already in the array stay.
        if (slot_restarted) restarted[commands[i].slot] = true;
    }
    return {};
}

}  // namespace kx::client::hotseat_match::engine
