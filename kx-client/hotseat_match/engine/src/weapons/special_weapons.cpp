// The Nuclear Bomb's use, its host operations and the end of its action.
#include "kx/client/hotseat_match/engine/weapons/special_weapons.hpp"

#include <algorithm>
#include <array>
#include <vector>

#include "kx/base/expected.hpp"
#include "kx/client/hotseat_match/engine/tools/constraint_host.hpp"
#include "kx/client/hotseat_match/engine/actors/match_pose.hpp"
#include "kx/client/hotseat_match/engine/turns/selection_pause.hpp"
#include "kx/client/hotseat_match/engine/turns/turn_controller.hpp"
#include "kx/client/hotseat_match/engine/weapons/utility_actions.hpp"
#include "kx/sim/actor_messages.hpp"

namespace kx::client::hotseat_match::engine {
namespace {

using W = sim::KelboMovementWords;

constexpr std::uint32_t kSoundKind = 3;
// Written both as the water coefficient and as the environmental value, so the two stay equal for
// the whole rise.
constexpr std::int32_t kRiseSeconds = 10;
constexpr std::size_t kReleaseOverride = 0;  // actor word 1122
constexpr std::uint8_t kNuclearBomb = 47;

std::string session_bounds(std::string_view name) { return to_string(sim::MovementSessionError::bounds(name)); }

bool has_actor(const sim::ActorTable& table, std::size_t slot) {
    return slot < sim::kActorSlots && !table.slots[slot].empty();
}

[[nodiscard]] StepResult occupied_or_fail(const sim::ActorTable& table, std::size_t slot) {
    if (!has_actor(table, slot)) return std::unexpected(session_bounds("match actor slot"));
    return {};
}

// The use states the special action ends from, and those it stays in.
bool special_state(std::uint32_t state) {
    // State 112 is left out here but kept below. Going from 105 to 112 keeps the action, and a
    // later change from 112 to an ordinary state does not end it through this test.
    return state == kNuclearActionState || (state >= 104 && state <= 113 && state != 112);
}
bool kept_state(std::uint32_t state) { return state == kNuclearActionState || (state >= 104 && state <= 113); }

}  // namespace

// Sets up the rise and moves no water itself. Both the released path and the action's entry come
// through here, so they start the same rise.
void raise_nuclear_water(TickWork& work, std::int32_t rise) {
    Environment& env = work.state.environment;
    const auto w = static_cast<std::int32_t>(work.actors.shared[sim::shared_word::kWaterline]);
    env.water_start = static_cast<std::int32_t>(static_cast<std::uint32_t>(w) << 16);
    // Rows count downward, so a rise subtracts. With the waterline at 600 and a rise of 50, the
    // start is 600 and the target 550, both in 16.16. The clamp to 0 stops a large rise at the top
    // row instead of giving a negative target.
    env.water_target = static_cast<std::int32_t>(static_cast<std::uint32_t>(std::max(w - rise, 0)) << 16);
    env.water_progress = 0;
    env.water_coefficient = kRiseSeconds;
    env.mode = kNuclearRiseMode;
    env.environmental_progress = 0;
    env.environmental_value = kRiseSeconds;
}

// The pose is entered first and the entry work follows, so a refused pose starts no rise and posts
// no sound.
StepResult NormalNuclearActor::enter_actor_state(std::uint32_t state) {
    KX_TRY(enter_nuclear_state(flow_, poses_, slot_, state));
    if (state == kNuclearActionState) return nuclear_entry();
    return {};
}

StepResult NormalNuclearActor::nuclear_entry() {
    TickWork& work = flow_.work;
    // The action's pending word, the pose countdown, has nothing left to wait for.
    work.controls.slots[slot_].remaining = 0;
    KX_TRY(drain_actor_requests_checked(work.journal, work.actors));
    work.journal.nuclear = true;
    auto at = position();
    if (!at) return std::unexpected(std::move(at.error()));
    // The waterline word holds whole rows, and the shift brings it to the 16.16 scale of the
    // actor's position words.
    const auto surface = static_cast<std::int32_t>(work.actors.shared[sim::shared_word::kWaterline] << 16);
    // Both points start at the same place: the actor's column, at the water surface rather than at
    // the actor's own height.
    work.state.environment.nuclear = {1, at->first, surface, at->first, surface};
    const SlotControls& s = work.controls.slots[slot_];
    // The order of the tests matters: the descriptor's sign and range are settled before it
    // indexes the weapon table. An actor in this state without the bomb selected gets an error
    // before the water is touched.
    const bool bomb = s.current_selection && s.descriptor >= 0 &&
                      static_cast<std::size_t>(s.descriptor) < work.core.weapons.size() &&
                      work.core.weapons[static_cast<std::size_t>(s.descriptor)].weapon_number == kNuclearBomb;
    if (!bomb) return std::unexpected(std::string("The retained Nuclear action lost its checked physical selection."));
    // The configuration's nuclear mode is the height of the rise, in the same whole rows as the
    // waterline word.
    raise_nuclear_water(work, work.core.configuration.nuclear.mode);
    return effect(kNuclearSound);
}

// Drains the actor requests on both sides of the post: requests already waiting are handled before
// the sound, and the sound does not wait for a later drain.
StepResult NormalNuclearActor::effect(std::uint32_t sound) {
    sim::ActorTable& table = flow_.work.actors;
    KX_TRY(drain_actor_requests_checked(flow_.work.journal, table));
    KX_TRY(occupied_or_fail(table, slot_));
    sim::PreparedControl& kelbo = table.slots[slot_];
    if (!sim::post_message(kelbo, sim::message_kind::kEffectSound, kelbo.movement.words[W::kIdentity1], sound,
                           kSoundKind))
        return std::unexpected(session_bounds("match effect sound kind"));
    return drain_actor_requests_checked(flow_.work.journal, table);
}

// A nonzero override word makes visit_nuclear_actor raise the water at once instead of entering
// the action state.
StepValue<bool> NormalNuclearActor::actor_ec() const {
    const sim::ActorTable& table = flow_.work.actors;
    KX_TRY(occupied_or_fail(table, slot_));
    return table.slots[slot_].further[kReleaseOverride] != 0;
}

StepValue<std::pair<std::int32_t, std::int32_t>> NormalNuclearActor::position() const {
    const sim::ActorTable& table = flow_.work.actors;
    KX_TRY(occupied_or_fail(table, slot_));
    const auto& words = table.slots[slot_].movement.words;
    return std::pair{static_cast<std::int32_t>(words[W::kX]), static_cast<std::int32_t>(words[W::kY])};
}

StepResult enter_nuclear_state(TurnFlow& flow, const MatchPoses& poses, std::size_t slot, std::uint32_t state) {
    TickWork& work = flow.work;
    sim::ActorTable& table = work.actors;
    KX_TRY(drain_actor_requests_checked(work.journal, table));
    KX_TRY(occupied_or_fail(table, slot));
    // Read before the rope is released and the pose entered, because the test at the end needs the
    // state the actor came from.
    const std::uint32_t before = table.slots[slot].movement.words[W::kMode];
    // A bomb used from the rope lets go of it first, with the match's fall context.
    KX_TRY(release_hit_constraint(table, slot));
    std::vector<sim::PoseRecord> list;
    // State 105 alone brings a pose record of its own; every other state is requested with an
    // empty list.
    if (state == 105) {
        auto pose = poses.pose(kNuclearPose);
        if (!pose) return std::unexpected(std::move(pose.error()));
        list.push_back(*pose);
    }
    if (auto r = actor_enter_match_pose(table, slot, MatchPoseRequest{state, false, list}); !r)
        return std::unexpected(sim::to_string(r.error()));
    const SlotControls& s = work.controls.slots[slot];
    // The action ends when four things hold: the old state was special, the new one is not kept,
    // the used count has reached the allowed count, and the entry flag is clear. With 1 of 2 uses
    // spent, leaving the state changes nothing here.
    if (special_state(before) && !kept_state(state) && s.animal[3] == s.animal[4] &&
        table.slots[slot].movement.words[W::kEntryFlag] == 0)
        KX_TRY(end_special_action(flow, slot));
    return drain_actor_requests_checked(work.journal, table);
}

// The counters are written before any state is entered, since enter_nuclear_state compares them to
// decide whether the action is over.
StepResult visit_nuclear_actor(TurnFlow& flow, const MatchPoses& poses, std::size_t slot, std::int32_t used,
                               std::int32_t allowed) {
    TickWork& work = flow.work;
    if (slot >= sim::kActorSlots) return std::unexpected(session_bounds("match actor slot"));
    NormalNuclearActor actor(flow, poses, slot);
    // 1, 2. The counters and the turn's bookkeeping.
    SlotControls& s = work.controls.slots[slot];
    s.animal[3] = used;
    s.animal[4] = allowed;
    // The pending mark also gets end_special_action past its early return when nothing is in hand.
    s.pending_ammunition = 1;
    sim::TurnState& turn = work.state.turn;
    if (turn.shooting_acknowledgement == 0 && turn.controls_ended == 0 && used != allowed) turn.controls_ended = 1;
    // 3. The retreat time.
    const auto active = turn.active();
    const bool turns_kelbo = active && sim::actor_slot(active->team, active->kelbo) == slot;
    if (turns_kelbo) KX_TRY(occupied_or_fail(work.actors, slot));
    const std::int32_t retreat = work.core.configuration.nuclear.retirement_ms;
    // A negative time clears the bound; any other can only raise it. A bound of 3000 stays at 3000
    // for a time of 2000 and becomes 5000 for 5000.
    turn.retreat_bound = retreat < 0 ? 0 : std::max(turn.retreat_bound, retreat);
    if (turns_kelbo) {
        const sim::PreparedControl& c = work.actors.slots[slot];
        // The health is considered only when the binding bit is set, and a kelbo without health
        // gets no match retreat. The setting is in seconds and the bound in milliseconds, so 3
        // gives 3000.
        if ((c.binding_present & 1u) != 0 && static_cast<std::int32_t>(c.binding.health) >= 1)
            turn.retreat_bound = std::max<std::int32_t>(turn.retreat_bound, turn.config.retreat * 1000);
    }
    // 4. The rise at once, or the Nuclear action that waits for it.
    auto released = actor.actor_ec();
    if (!released) return std::unexpected(std::move(released.error()));
    // This branch skips nuclear_entry, so the journal's nuclear flag, the environment's nuclear
    // record and the check of the selected weapon belong to the other branch alone.
    if (*released) {
        raise_nuclear_water(work, work.core.configuration.nuclear.mode);
        KX_TRY(actor.effect(kNuclearSound));
    } else {
        KX_TRY(actor.enter_actor_state(kNuclearActionState));
    }
    // 5. The weapon is used.
    KX_TRY(occupied_or_fail(work.actors, slot));
    work.actors.slots[slot].movement.words[W::kPhysicsOn] = 1;
    return {};
}

StepResult end_special_action(TurnFlow& flow, std::size_t slot) {
    TickWork& work = flow.work;
    SlotControls& s = work.controls.slots[slot];
    // With nothing in hand and no ammunition pending there is no action to end, so the call
    // succeeds without sending a request.
    if (s.animal[0] == 0 && s.pending_ammunition == 0) return {};
    KX_TRY(drain_actor_requests_checked(work.journal, work.actors));
    KX_TRY(occupied_or_fail(work.actors, slot));
    // Saved before the word is cleared, because the request at the end still has to carry it.
    const std::int32_t in_hand = s.animal[0];
    s.animal[0] = 0;
    s.animal[3] = 0;
    s.animal[4] = 0;
    sim::PreparedControl& kelbo = work.actors.slots[slot];
    kelbo.movement.words[W::kEntryFlag] = 0;
    settle_pending_ammunition(work.controls, static_cast<std::uint32_t>(slot));
    s.shot_phase = 0;
    s.remaining = 0;
    if (!work.journal.budget_allows(RequestJournal::kRequestBytes, RequestJournal::List::Requests))
        return std::unexpected(session_bounds("match detached request budget"));
    work.journal.requests.push_back(
        JournalRequest{slot,
                       {request_kind::kWeaponUse, kelbo.movement.words[W::kIdentity1],
                        kelbo.movement.words[W::kIdentity2], static_cast<std::uint32_t>(in_hand)}});
    return {};
}

}  // namespace kx::client::hotseat_match::engine
