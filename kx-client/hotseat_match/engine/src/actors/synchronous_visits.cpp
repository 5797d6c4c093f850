// The synchronous visits of one slot, stage by stage.
#include "kx/client/hotseat_match/engine/actors/synchronous_visits.hpp"

#include <algorithm>
#include <optional>

#include "kx/base/expected.hpp"
#include "kx/client/hotseat_match/engine/actors/actor_steps.hpp"
#include "kx/client/hotseat_match/engine/weapons/animals.hpp"
#include "kx/client/hotseat_match/engine/weapons/attached_launch.hpp"
#include "kx/client/hotseat_match/engine/weapons/blasts.hpp"
#include "kx/client/hotseat_match/engine/core/command_dispatch.hpp"
#include "kx/client/hotseat_match/engine/turns/controller_replies.hpp"
#include "kx/client/hotseat_match/engine/core/error_context.hpp"
#include "kx/client/hotseat_match/engine/weapons/firearm_world.hpp"
#include "kx/client/hotseat_match/engine/actors/match_controls.hpp"
#include "kx/client/hotseat_match/engine/actors/match_pose.hpp"
#include "kx/client/hotseat_match/engine/weapons/melee_host.hpp"
#include "kx/client/hotseat_match/engine/tools/mobility_tools.hpp"
#include "kx/client/hotseat_match/engine/tools/ninja_rope.hpp"
#include "kx/client/hotseat_match/engine/weapons/placed_explosives.hpp"
#include "kx/client/hotseat_match/engine/weapons/projectile_launch.hpp"
#include "kx/client/hotseat_match/engine/turns/selection_pause.hpp"
#include "kx/client/hotseat_match/engine/weapons/special_weapons.hpp"
#include "kx/client/hotseat_match/engine/weapons/strike_host.hpp"
#include "kx/client/hotseat_match/engine/core/terrain_changes.hpp"
#include "kx/client/hotseat_match/engine/tools/terrain_tools.hpp"
#include "kx/client/hotseat_match/engine/turns/turn_controller.hpp"
#include "kx/client/hotseat_match/engine/weapons/utility_actions.hpp"
#include "kx/client/hotseat_match/engine/weapons/weapon_services.hpp"
#include "kx/sim/movement_step.hpp"

namespace kx::client::hotseat_match::engine {
namespace {

using W = sim::KelboMovementWords;
using sim::MovementSessionError;
using VisitResult = std::expected<bool, MovementSessionError>;

// These values are the first word of a journal request. A launch receipt is followed by the two
// identity words and the weapon number, and a utility request by the team and two zeros.
constexpr std::uint32_t kLaunchReceipt = 1060;
constexpr std::uint32_t kSkipGoUsed = 1033;
constexpr std::uint32_t kSurrenderUsed = 1034;
// Added to the slot's accounting once for a Skip Go, after the turn has been ended without error.
constexpr std::int32_t kSkipGoAccounting = 7;

namespace label {
constexpr std::string_view kSlot = "match actor slot";
constexpr std::string_view kRope = "rope synchronous actor visit";
// Used both as the text that push_request returns and as the subject under which the utility stage
// fails.
constexpr std::string_view kBudget = "match detached request budget";
constexpr std::string_view kUtilityTeam = "utility team identity";
constexpr std::string_view kSurrenderTeam = "idle surrender team identity";
constexpr std::string_view kFirearmTerrain = "firearm current terrain";
}  // namespace label

// The terrain and rows labels of a family's re-check.
struct RecheckLabels {
    // terrain names a failure to stage the pending changes, and rows names a staged landscape
    // whose size differs from the current one.
    std::string_view terrain;
    std::string_view rows;
};
constexpr RecheckLabels kPlacedRecheck{"placed suffix terrain", "placed suffix rows"};
constexpr RecheckLabels kStrikeRecheck{"strike suffix terrain", "strike suffix rows"};
constexpr RecheckLabels kAnimalRecheck{"animal suffix terrain", "animal suffix rows"};
constexpr RecheckLabels kToolRecheck{"tool suffix terrain", "tool suffix rows"};
constexpr RecheckLabels kMeleeRecheck{"melee suffix terrain", "melee suffix terrain rows"};

// A use's countdown: each visit takes one tick off, and the visit that finds
// it at 0 carries the step out. It stays at 0, so the next step of the use
// counts from there.
bool ran_out(std::int32_t& remaining) {
    // A count of 2 gives false twice, leaving 1 and then 0, and true on the third visit. Negative
    // counts are brought back to 0 and count as run out.
    if (remaining <= 0) {
        remaining = 0;
        return true;
    }
    --remaining;
    return false;
}

MovementSessionError bounds(std::string_view name) { return MovementSessionError::bounds(name); }

// The range is tested first, so a slot outside the table answers false instead of being read.
bool occupied(const sim::ActorTable& table, std::size_t slot) {
    return slot < sim::kActorSlots && !table.slots[slot].empty();
}

// The slot is not checked here, so callers must have tested it against the table.
std::uint32_t mode_of(const sim::ActorTable& table, std::size_t slot) {
    return table.slots[slot].movement.words[W::kMode];
}

// Parks a failed text and names the place.
template <class T>
[[nodiscard]] std::expected<T, MovementSessionError> labelled(TickWork& work, std::expected<T, std::string> result,
                                                              std::string_view name) {
    // The text goes to the tick's error slot and the returned error carries only the name, so
    // callers pass a name that identifies the place that failed.
    return wrap_host<T>(work.context.error_slot, std::move(result), name);
}

[[nodiscard]] std::expected<void, std::string> push_request(RequestJournal& journal, std::size_t slot,
                                                            std::array<std::uint32_t, 4> payload) {
    // The budget is asked before anything is added, so a refused request leaves the journal as it
    // was.
    if (!journal.budget_allows(RequestJournal::kRequestBytes, RequestJournal::List::Requests))
        return std::unexpected(std::string(label::kBudget));
    journal.requests.push_back(JournalRequest{slot, payload});
    return {};
}

MovementSessionError actor_error(std::size_t slot, sim::PreparedControlError error) {
    return MovementSessionError{MovementSessionError::Actor{slot, std::move(error)}};
}

// `step_actor_control`: the kelbo's own movement control over `terrain`, on
// a copy of its record, with the match random state.
[[nodiscard]] std::expected<void, MovementSessionError> step_actor_control(TurnFlow& flow,
                                                                           const SynchronousVisit& visit,
                                                                           std::size_t slot,
                                                                           const sim::MovementTerrain& terrain) {
    sim::ActorTable& table = flow.work.actors;
    if (!occupied(table, slot)) return std::unexpected(bounds(label::kSlot));
    // The step works on copies of the record and of the random state, and both are stored together
    // only on success. A failed step thus leaves the actor where it was and uses up no random
    // numbers.
    sim::PreparedControl copy = table.slots[slot];
    std::uint32_t random = table.shared[sim::shared_word::kMatchRandom];
    if (auto r = sim::step_inner(copy, terrain, {}, &random, false, true); !r)
        return std::unexpected(actor_error(slot, r.error()));
    table.slots[slot] = copy;
    table.shared[sim::shared_word::kMatchRandom] = random;
    // Presentation comes after the store, so it sees a table that already holds the stepped
    // record.
    visit.services.present(flow.work, slot, copy);
    return {};
}

// `complete_plain_mobility_prefix`: the walk of a mobility tick with the fall
// committed, for a kelbo without an installed tool.
[[nodiscard]] std::expected<void, MovementSessionError> complete_plain_mobility_prefix(TurnFlow& flow,
                                                                                       const SynchronousVisit& visit,
                                                                                       std::size_t slot) {
    sim::ActorTable& table = flow.work.actors;
    // As in step_actor_control, a failure leaves the stored record untouched. The slot must be
    // occupied, which visit_synchronous_actors and installed_tools check beforehand.
    sim::PreparedControl copy = table.slots[slot];
    KX_TRY(complete_prefix_in_place(slot, copy, visit.terrain, visit.prefix));
    table.slots[slot] = copy;
    return {};
}

[[nodiscard]] std::expected<void, MovementSessionError> record_released_shot(TickWork& work, std::size_t slot,
                                                                             const controls::ShotRelease& shot) {
    return record_weapon_use(work, slot, work.actors.slots[slot], released_weapon_use(work, slot, shot),
                             work.context.actor_steps);
}

// `step_plain_weapon_actor`: the shooting step of the player controls for a
// kelbo holding a charged weapon, which may release its shot, then the
// kelbo's own step.
[[nodiscard]] std::expected<void, MovementSessionError> step_plain_weapon_actor(TurnFlow& flow,
                                                                                const SynchronousVisit& visit,
                                                                                std::size_t slot) {
    // The order matters: the controls may release a shot, the use is recorded from the record they
    // leave, and only then does the kelbo's own step replace that record.
    auto outcome = controls::control(flow.work, visit.poses, slot);
    if (!outcome) return std::unexpected(outcome.error());
    if (const auto* shot = std::get_if<controls::ShotRelease>(&*outcome))
        KX_TRY(record_released_shot(flow.work, slot, *shot));
    return step_actor_control(flow, visit, slot, visit.terrain);
}

// Either list being non-empty means that the landscape in the match core is behind what this tick
// has already queued.
bool terrain_pending(const TickWork& work) {
    const PendingTerrainChanges& changes = work.context.terrain_changes;
    return !changes.stamps().empty() || !changes.blasts().empty();
}

// The re-check after a weapon visit that moved the kelbo.
[[nodiscard]] std::expected<void, MovementSessionError> recheck(TurnFlow& flow, const SynchronousVisit& visit,
                                                                std::size_t slot, RecheckLabels labels) {
    TickWork& work = flow.work;
    // The weapon visit may have emptied the slot. There is then nothing to step, and that counts
    // as success.
    if (!occupied(work.actors, slot)) return {};
    // With nothing queued the current terrain is exact, and the staging and the copy of the mask
    // are not needed.
    if (!terrain_pending(work)) return step_actor_control(flow, visit, slot, visit.terrain);
    // The step reads only the collision plane of the staged landscape: it
    // takes a copy of that, not of the retained planes beside it.
    std::vector<std::uint8_t> mask;
    // The mask and its layout are declared outside the block because the staged view ends with it,
    // while the step afterwards still reads them.
    sim::MaskLayout layout;
    {
        auto applied = labelled<StagedTerrainView>(
            work, work.context.terrain_changes.apply_terrain_change(landscape_of(work.core)), labels.terrain);
        if (!applied) return std::unexpected(applied.error());
        const TerrainPlanes& staged = applied->planes();
        const TerrainPlanes& current = work.core.terrain;
        // The staged mask takes the place of the current one in a view whose other fields are
        // kept, so the size and the number of mask bytes must agree.
        if (staged.width != current.width || staged.height != current.height ||
            staged.mask_bits.size() != current.mask_bits.size())
            return std::unexpected(bounds(labels.rows));
        mask = staged.mask_bits;
        layout = staged.mask().layout;
    }
    // Only the collision mask is exchanged. The other fields of the visit's terrain go into the
    // step as they are.
    sim::MovementTerrain view = visit.terrain;
    view.terrain = sim::MonoMask{mask, layout};
    return step_actor_control(flow, visit, slot, view);
}

// What a weapon visit's outcome asks of the visit.
[[nodiscard]] std::expected<void, MovementSessionError> take_outcome(TurnFlow& flow, const SynchronousVisit& visit,
                                                                     std::size_t slot, PrincipalResult result,
                                                                     std::string_view name,
                                                                     std::optional<RecheckLabels> labels) {
    auto outcome = labelled<PrincipalOutcome>(flow.work, std::move(result), name);
    if (!outcome) return std::unexpected(outcome.error());
    // The flag is only raised here, not lowered, so a later family that has not finished cannot
    // undo an earlier one that has. It is set before the re-check and stays set even if that
    // fails.
    if (outcome->finished) flow.work.context.action_complete = true;
    // Without labels no re-check is made, even when the outcome says the kelbo moved. The firearm
    // visit passes none.
    if (outcome->moved && labels) return recheck(flow, visit, slot, *labels);
    return {};
}

// 1. The rope: aiming it, hanging on it or on the Bungee, or a rope in flight.
class RopeStage {
public:
    // The stage holds references to the flow and the visit, so it must not outlive them. It is
    // built, run and dropped in one expression.
    RopeStage(TurnFlow& flow, const SynchronousVisit& visit, std::size_t slot)
        : flow_(flow), visit_(visit), slot_(slot), work_(flow.work), rope_(visit.principals) {}

    // A nonzero entry tail is the same condition that rope_flying tests, so a rope in flight is
    // taken here in whatever mode the kelbo is. Modes 121 and 122 without it go to installed_tools
    // instead.
    static bool applies(const sim::PreparedControl& c) {
        const std::uint32_t mode = c.movement.words[W::kMode];
        return c.movement.words[W::kEntryTail] != 0 || mode == 112 || mode == 120;
    }

    [[nodiscard]] std::expected<void, MovementSessionError> run() {
        sim::ActorTable& table = work_.actors;
        const std::uint32_t mode = mode_of(table, slot_);
        // The walk and fall are committed before steering, so the impulse and the new rope length
        // start from where the kelbo now stands.
        if (mode == 112 || mode == 120) KX_TRY(complete_plain_mobility_prefix(flow_, visit_, slot_));
        if (mode == 120 || mode == 121) KX_TRY(steer(mode));
        // The mode is read again because the walk or the steering may have changed it, and the
        // hold must judge the present mode.
        KX_TRY(hold(mode_of(table, slot_)));
        // Requests raised by steering and hold are delivered before the step, so the step already
        // sees their effect on the table.
        KX_TRY(labelled<void>(work_, drain_actor_requests_checked(work_.journal, table), label::kRope));
        return step_actor_control(flow_, visit_, slot_, visit_.terrain);
    }

private:
    // The hang steering of one tick.
    [[nodiscard]] std::expected<void, MovementSessionError> steer(std::uint32_t mode) {
        sim::PreparedControl& c = work_.actors.slots[slot_];
        bool left = c.movement.words[W::kInput1023] != 0;
        bool up = c.input_1025 != 0;
        bool down = c.input_1026 != 0;
        bool right = c.input_1024 != 0;
        // Opposite keys cancel out. After this at most one of up and down is set, which is why the
        // length and spring choices below need no further order.
        if (up && down) up = down = false;
        if (left && right) left = right = false;
        const std::int32_t d = (right ? 1 : 0) - (left ? 1 : 0);
        if (d != 0) {
            // On the rope one direction key gives 65536 / 10 = 6553 sideways, and on the Bungee
            // 65536 / 20 = 3276. Division truncates toward zero, so left gives exactly -6553 or
            // -3276.
            const std::int32_t x = mode == 120 ? d * 65536 / 10 : d * 65536 / 20;
            const std::int32_t y = mode == 120 ? 6553 : 0;
            KX_TRY(labelled<void>(work_, rope_.rope_impulse(work_, work_.actors, slot_, x, y), label::kRope));
        }
        // The word is written on ticks without a direction too, which clears the steering left by
        // the tick before.
        rope_.set_rope_steering(work_, slot_, d != 0 ? 1u : 0u);
        if (mode == 120) {
            // The length has 16 fraction bits and the limit is in whole units, hence the factor
            // 65536, taken in 64 bits to avoid overflow. One tick changes the length by 0x40000,
            // which is 4 units. Lengthening is tested against the length before the change: with a
            // limit of 100, a rope of 96 asks for 100 and then stays.
            const std::int32_t length = rope_.rope_length(work_, slot_);
            std::optional<std::int32_t> next;
            if (up)
                next = length - 0x40000;
            else if (down &&
                     static_cast<std::int64_t>(length) < std::int64_t{rope_.rope_length_limit(work_, slot_)} * 65536)
                next = length + 0x40000;
            if (next)
                KX_TRY(labelled<void>(work_, rope_.set_rope_length(work_, slot_, *next, visit_.terrain), label::kRope));
        } else if (up || down) {
            // Up softens the stored spring value by 3276 and down raises it by the same amount.
            // Left and right have already been handled by the impulse above.
            rope_.set_bungee_spring(work_, slot_, rope_.bungee_spring(work_, slot_) + (up ? -3276 : 3276));
        }
        // The keys are used up here, so the kelbo's own step at the end of run does not act on the
        // same input again.
        sim::PreparedControl& after = work_.actors.slots[slot_];
        after.movement.words[W::kInput1023] = 0;
        after.input_1025 = 0;
        after.input_1026 = 0;
        after.input_1024 = 0;
        return {};
    }

    // The rope hold: a hanging kelbo's pose follows the rope, and a kelbo
    // whose rope no longer flies stands again.
    [[nodiscard]] std::expected<void, MovementSessionError> hold(std::uint32_t mode) {
        sim::ActorTable& table = work_.actors;
        sim::PreparedControl& c = table.slots[slot_];
        if (mode == 120) {
            sim::PoseRecord pose = sim::current_pose(c.movement);
            // Only a pose that is not running by itself gets its phase from the rope; one with a
            // nonzero rate keeps its own.
            if (pose.rate == 0) {
                const std::uint32_t facing = c.movement.words[W::kFacing];
                // The product is negated and cut to 16 bits. A rotation phase of 4096 with facing
                // 1 gives 65536 - 4096 = 61440, and the pose phase becomes 61440 - 48640 = 12800.
                // Unsigned arithmetic lets a facing of -1 turn the sign without overflow.
                const std::uint32_t turned = (0u - c.movement.words[W::kRotationPhase] * facing) & 0xFFFFu;
                pose.phase = turned - 48640u;
                sim::set_current_pose(c.movement, pose);
            }
            KX_TRY(labelled<void>(work_, rope_.mark_rope_hold(work_, table, slot_), label::kRope));
            const sim::PreparedControl& now = table.slots[slot_];
            // The lock and the auxiliary word are read after the hold has been marked, so a change
            // made by marking counts in this same tick. A cleared lock or a set auxiliary word
            // takes the kelbo off the rope into mode 101.
            if (now.movement.words[W::kContinuationLock] == 0 || now.aux[0] != 0) KX_TRY(enter_rope_pose(101));
        } else if (mode == 112 && !rope_.rope_flying(work_, slot_)) {
            const bool in_hand = work_.controls.slots[slot_].animal[0] != 0;
            KX_TRY(enter_rope_pose(in_hand ? 103 : 101));
        }
        return {};
    }

    // Leaving the rope lets it go.
    [[nodiscard]] std::expected<void, MovementSessionError> enter_rope_pose(std::uint32_t mode) {
        RopeWork rope{flow_, visit_.poses, &visit_.terrain};
        return labelled<void>(work_, engine::enter_rope_pose(rope, slot_, mode), label::kRope);
    }

    TurnFlow& flow_;
    const SynchronousVisit& visit_;
    std::size_t slot_;
    TickWork& work_;
    SynchronousPrincipals& rope_;
};

// 2. The installed mobility tools, then the plain weapon step. Returns
// whether a tool handled the slot.
[[nodiscard]] VisitResult installed_tools(TurnFlow& flow, const SynchronousVisit& visit, std::size_t slot,
                                          const PreparedWeaponRecord* capability) {
    TickWork& work = flow.work;
    if (!occupied(work.actors, slot)) return std::unexpected(bounds(label::kSlot));
    const std::uint32_t mode = mode_of(work.actors, slot);
    // The state of the kelbo outranks the weapon selected: one that is already using a tool goes
    // on with it even if the selection has changed or is empty. The capability's own tool kind
    // counts only when no such state is active.
    std::optional<std::uint32_t> state_kind;
    // Mode 105 is shared with other weapons, so the mobility phase must be 1 before it counts as
    // this tool. Mode 111 needs no such proof.
    if ((mode == 105 && visit.principals.mobility_phase(work, slot) == 1) || mode == 111)
        state_kind = 32;
    else if (mode == 121)
        state_kind = 30;
    else if (mode == 122)
        state_kind = 31;
    std::optional<std::size_t> tool_record;
    std::int32_t kind = -1;
    if (state_kind) {
        kind = static_cast<std::int32_t>(*state_kind);
        const auto& weapons = work.core.weapons;
        const auto found = std::find_if(weapons.begin(), weapons.end(),
                                        [&](const PreparedWeaponRecord& r) { return r.tool_kind == kind; });
        // If no weapon record has this tool kind, tool_record stays empty and the visit takes the
        // plain walk below.
        if (found != weapons.end()) tool_record = static_cast<std::size_t>(found - weapons.begin());
    } else if (capability != nullptr && capability->tool_kind >= 0) {
        kind = capability->tool_kind;
        // The index comes from pointer subtraction, so capability must point into this same
        // weapons vector, as visit_synchronous_actors arranges.
        tool_record = static_cast<std::size_t>(capability - work.core.weapons.data());
    }
    // Kind 29 has a record but is sent to the plain walk as well, not to the mobility visit.
    if (tool_record && kind != 29) {
        auto handled = labelled<bool>(
            work,
            visit.principals.visit_mobility_actor(flow, visit, slot, static_cast<std::uint32_t>(kind), *tool_record),
            context_label::kMobilitySynchronousActorVisit);
        if (!handled) return std::unexpected(handled.error());
        // A handled tool has already taken the kelbo's own step in visit_mobility_actor. Ending
        // here keeps the weapon stages from stepping it again.
        if (*handled) return true;
    } else {
        KX_TRY(complete_plain_mobility_prefix(flow, visit, slot));
    }
    // A kelbo with no weapon selected counts as plain, so its controls and its own step still run
    // here.
    if (plain_weapon_record(capability)) KX_TRY(step_plain_weapon_actor(flow, visit, slot));
    return false;
}

// 3. Skip Go and Surrender.
class UtilityStage {
public:
    UtilityStage(TurnFlow& flow, const SynchronousVisit& visit, std::size_t slot)
        : flow_(flow), visit_(visit), slot_(slot), work_(flow.work) {}

    [[nodiscard]] std::expected<void, MovementSessionError> run() {
        auto done = by_state();
        // A recorded subject outranks the general label. It must be tested first, because the text
        // that comes with it is empty and would otherwise be parked.
        if (!done && own_subject_) return std::unexpected(bounds(*own_subject_));
        KX_TRY(labelled<void>(work_, std::move(done), context_label::kUtilitySynchronousActorPrincipal));
        // Only a stage that got through without error reports the action as complete. The flag is
        // handed down to the mode changes and to the end of the turn.
        if (weapon_used_) work_.context.action_complete = true;
        return step_actor_control(flow_, visit_, slot_, visit_.terrain);
    }

private:
    // The failures that have subjects of their own end the stage with them.
    using Step = std::expected<void, std::string>;

    [[nodiscard]] Step by_state() {
        auto profile = utility_action_profile(flow_, static_cast<std::uint32_t>(slot_));
        if (!profile) return std::unexpected(std::move(profile.error()));
        const PreparedWeaponRecord& record = work_.core.weapons[profile->descriptor];
        // This one value separates the two utilities from here on: Surrender when it is 13, Skip
        // Go for the rest.
        surrender_ = profile->value == 13;
        SlotControls& s = work_.controls.slots[slot_];
        switch (mode_of(work_.actors, slot_)) {
            // The use runs through the modes one visit at a time: 105 counts down and applies the
            // effect, 106 counts down the recovery, and 107 decides where the kelbo ends up. The
            // other modes do nothing here, though run still takes the kelbo's step.
            case 105:
                if (!ran_out(s.remaining)) return {};
                return use_now(record);
            case 106:
                if (!ran_out(s.remaining)) return {};
                // With the entry flag set the kelbo goes straight to 101 and skips the decision
                // made in mode 107.
                return enter(work_.actors.slots[slot_].movement.words[W::kEntryFlag] != 0 ? 101 : 107);
            // With animal[5] set, 1 used of 2 allowed gives 103, while 2 of 2 gives 101. A cleared
            // animal[5] gives 101 whatever the counts.
            case 107: return enter(s.animal[5] != 0 && s.animal[3] < s.animal[4] ? 103 : 101);
            default: return {};
        }
    }

    [[nodiscard]] Step use_now(const PreparedWeaponRecord& record) {
        sim::ActorTable& table = work_.actors;
        // Delivering queued requests can change the table, so the slot is checked afterwards,
        // before it is read.
        KX_TRY(drain_actor_requests_checked(work_.journal, table));
        KX_TRY(check_actor_slot(table, slot_));
        SlotControls& s = work_.controls.slots[slot_];
        s.pending_ammunition = 1;
        // The use ends when the kelbo stands again, and the detached request
        // of that end names the weapon held: the utility in hand.
        if (s.held_weapon == 0) s.held_weapon = record.weapon_number;
        const auto& words = table.slots[slot_].movement.words;
        // The receipt goes out before the effect. A full journal therefore stops the use before
        // the turn or the team is touched.
        if (!push_request(work_.journal, slot_,
                          {kLaunchReceipt, words[W::kIdentity1], words[W::kIdentity2], record.weapon_number}))
            return budget();
        RecoveryAction recovery;
        // The cast through the unsigned 32-bit type keeps a negative count from being
        // sign-extended: -1 becomes 0xFFFFFFFF and not a value with all 64 bits set.
        recovery.revision = {static_cast<std::uint64_t>(static_cast<std::uint32_t>(s.animal[3])),
                             static_cast<std::uint64_t>(static_cast<std::uint32_t>(s.animal[4]))};
        KX_TRY(
            recover_actor_terrain_contact(recovery, current_staged_terrain(flow_), work_.core.terrain, slot_, table));
        // The retreat time is granted ahead of the effect, while the turn still names the kelbo
        // that made the use.
        retreat_bound(record.retreat_time);
        KX_TRY(apply_utility_use());
        // Skip Go has already entered 101 by now, so this recovery mode is meant for a kelbo that
        // the effect left in 105.
        if (occupied(table, slot_) && mode_of(table, slot_) == 105) return enter(106);
        return {};
    }

    void retreat_bound(std::int32_t retreat) {
        sim::TurnState& turn = work_.state.turn;
        const auto active = turn.active();
        const sim::PreparedControl& c = work_.actors.slots[slot_];
        // The last argument is true only for the kelbo whose turn it is, with a binding present
        // and health above 0. Health is read as signed, so a negative value counts as dead.
        grant_retreat_time(turn, retreat,
                           active && sim::actor_slot(active->team, active->kelbo) == slot_ && c.binding_present == 1 &&
                               static_cast<std::int32_t>(c.binding.health) > 0);
    }

    // `apply_utility_use`.
    [[nodiscard]] Step apply_utility_use() {
        sim::ActorTable& table = work_.actors;
        KX_TRY(drain_actor_requests_checked(work_.journal, table));
        KX_TRY(check_actor_slot(table, slot_));
        // Physics is switched off while the effect is applied and on again once its requests are
        // delivered. The slot is checked again before that, since those requests may have emptied
        // it.
        table.slots[slot_].movement.words[W::kPhysicsOn] = 0;
        // Skip Go makes the kelbo stand before the turn ends; a surrendering kelbo keeps its mode
        // here and changes it later, in use_now.
        if (!surrender_) KX_TRY(enter(101));
        KX_TRY(drain_actor_requests_checked(work_.journal, table));
        // The team is read after the mode change and the delivery, so the request names the
        // identity the kelbo has now.
        const std::uint32_t team = table.slots[slot_].movement.words[W::kIdentity1];
        if (!push_request(work_.journal, slot_, {surrender_ ? kSurrenderUsed : kSkipGoUsed, team, 0, 0}))
            return budget();
        if (surrender_) {
            KX_TRY(surrender(team));
        } else {
            KX_TRY(skip_go());
        }
        KX_TRY(drain_actor_requests_checked(work_.journal, table));
        KX_TRY(check_actor_slot(table, slot_));
        table.slots[slot_].movement.words[W::kPhysicsOn] = 1;
        return drain_actor_requests_checked(work_.journal, table);
    }

    [[nodiscard]] Step surrender(std::uint32_t team) {
        // Teams are numbered from 1 and the control array from 0, so the range test is what keeps
        // team - 1 inside it.
        if (team < 1 || team > 6) return subject(label::kUtilityTeam);
        std::uint8_t& flag = work_.controls.teams[team - 1].surrendered;
        // The old value is saved so that the reply goes out once: a team that has already
        // surrendered passes through and updates the kelbo, but sends nothing more.
        const bool before = flag != 0;
        flag = 1;
        const sim::ActorTable& table = work_.actors;
        if (!occupied(table, slot_)) return subject(label::kSurrenderTeam);
        const std::uint32_t own = table.slots[slot_].movement.words[W::kIdentity1];
        if (own < 1 || own > 6) return subject(label::kSurrenderTeam);
        // The kelbo's own record carries a copy of its team's flag, which is refreshed even when
        // the flag was already set.
        work_.actors.slots[slot_].provider_word = work_.controls.teams[own - 1].surrendered;
        if (before) return {};
        const MatchCore& core = work_.core;
        return surrender_reply(work_.state.controller.controller_position, team, work_.journal, table,
                               core.team_kelbo_counts, core.team_count);
    }

    [[nodiscard]] Step skip_go() {
        sim::TurnState& turn = work_.state.turn;
        const MatchCore& core = work_.core;
        // The reply is sent only while a kelbo owns the turn and the turn is not marked as
        // attacked. The turn is ended in either case.
        if (turn.active_owner != 0 && turn.attacked != 1)
            KX_TRY(controller_command_reply(work_.state.controller.controller_position, turn.active_team, work_.journal,
                                            work_.actors, core.team_kelbo_counts, core.team_count));
        KX_TRY(end_turn_by_utility(flow_, static_cast<std::uint32_t>(slot_), weapon_used_));
        // Charged after the turn has ended successfully, so a refused end costs nothing.
        work_.controls.slots[slot_].accounting += kSkipGoAccounting;
        return {};
    }

    // `enter_utility_state`.
    [[nodiscard]] Step enter(std::uint32_t mode) {
        return enter_utility_mode(flow_, visit_.poses, static_cast<std::uint32_t>(slot_), mode, weapon_used_);
    }

    // A failure with a subject of its own: the stage ends with that subject
    // instead of its own, and parks no text.
    [[nodiscard]] Step subject(std::string_view name) {
        // run looks at this field before the text, so the empty string is not shown or parked.
        own_subject_ = name;
        return std::unexpected(std::string());
    }
    [[nodiscard]] Step budget() { return subject(label::kBudget); }

    TurnFlow& flow_;
    const SynchronousVisit& visit_;
    std::size_t slot_;
    TickWork& work_;
    bool surrender_ = false;
    bool weapon_used_ = false;
    // Set only by subject. While it is empty, a failure is reported under the utility stage's own
    // label.
    std::optional<std::string_view> own_subject_;
};

// 5. The weapon visits of the capability's families, in order.
[[nodiscard]] std::expected<void, MovementSessionError> weapon_stages(TurnFlow& flow, const SynchronousVisit& visit,
                                                                      std::size_t slot, std::size_t record) {
    TickWork& work = flow.work;
    SynchronousPrincipals& p = visit.principals;
    const PreparedWeaponRecord& capability = work.core.weapons[record];
    const WeaponCommandProfile& s = capability.commands;
    // The families are tested one after another and do not exclude each other: a record with
    // several of them gets each visit in this order, and the first failure ends the rest.
    if (capability.firearm) {
        // The shot tests the landscape as the tick's pending changes leave
        // it: a staged copy while any are queued (the shot may queue more).
        std::optional<TerrainPlanes> staged;
        // The staged planes live until the end of this block, so the shot can read them
        // throughout. With nothing queued the current terrain is used and no copy is made.
        if (terrain_pending(work)) {
            auto planes = work.context.terrain_changes.stage_terrain_edits(landscape_of(work.core));
            if (!planes) {
                work.context.error_slot.park(std::move(planes.error()));
                return std::unexpected(bounds(label::kFirearmTerrain));
            }
            staged = std::move(*planes);
        }
        const std::uint32_t aim = work.controls.slots[slot].aim;
        KX_TRY(take_outcome(flow, visit, slot,
                            p.fire_firearm_shot(flow, visit, slot, record, aim, staged ? *staged : work.core.terrain),
                            context_label::kFirearmSynchronousActorVisit, std::nullopt));
    }
    // A value of 2 in either field means that the record places nothing. plain_weapon_record tests
    // the exact opposite, so the two conditions must change together.
    if (s.placed_state != 2 && s.placed_body_kind != 2)
        KX_TRY(take_outcome(flow, visit, slot, p.visit_placed_actor(flow, visit, slot, record),
                            context_label::kPlacedActorPrincipal, kPlacedRecheck));
    if (s.strike)
        KX_TRY(take_outcome(flow, visit, slot, visit_strike_principal(flow, visit, slot, record),
                            context_label::kStrikeActorPrincipal, kStrikeRecheck));
    if (s.animal) {
        // The use step comes first, because it may release the animal that the second visit then
        // deals with.
        KX_TRY(take_outcome(flow, visit, slot, p.animal_use_step(flow, visit, slot, record),
                            context_label::kAnimalActorPrincipal, kAnimalRecheck));
        // The second visit is left out when the visit says the herd is handled, or when the use
        // step has emptied the slot.
        if (!visit.herd && occupied(work.actors, slot))
            KX_TRY(take_outcome(flow, visit, slot, p.visit_animal_actor(flow, visit, slot, record),
                                context_label::kAnimalHerdSuffix, kAnimalRecheck));
    }
    // A negative value means that the record has no such tool, so 0 is a valid kind. The same
    // holds for the melee kind below.
    if (s.terrain_tool >= 0)
        KX_TRY(take_outcome(flow, visit, slot, p.visit_terrain_tool_actor(flow, visit, slot, record),
                            context_label::kTerrainToolActorPrincipal, kToolRecheck));
    if (s.melee_kind >= 0)
        KX_TRY(take_outcome(flow, visit, slot, p.visit_melee_actor(flow, visit, slot, record),
                            context_label::kMeleeSynchronousActorVisit, kMeleeRecheck));
    return {};
}

// The Nuclear Bomb's state changes.
[[nodiscard]] std::expected<void, std::string> enter_nuclear_state(TurnFlow& flow, const SynchronousVisit& visit,
                                                                   std::size_t slot, std::uint32_t mode) {
    return engine::enter_nuclear_state(flow, visit.poses, slot, mode);
}

}  // namespace

std::expected<void, std::string> SynchronousPrincipals::launch_strike(TurnFlow& flow,
                                                                      const ProjectileServices* services,
                                                                      std::size_t slot, const StrikePacket& packet) {
    // Outside the match tick there is no projectile visit to fly a carrier.
    if (services == nullptr)
        return std::unexpected(std::string("The strike carrier has no projectile visit to fly in."));
    return engine::launch_strike(flow, *services, slot, packet);
}

PrincipalResult SynchronousPrincipals::visit_placed_actor(TurnFlow& flow, const SynchronousVisit& visit,
                                                          std::size_t slot, std::size_t) {
    // Outside the match tick there is no projectile half to drop into.
    if (visit.projectiles == nullptr) return PrincipalOutcome{};
    const ProjectileServices& p = *visit.projectiles;
    // The launcher is built from the tick's projectile services for this one call and ends with
    // it, so the visit must not keep a reference to it.
    EngineAttachedLaunch launch(p.profiles, p.footprints, p.blast_hooks, p.kinds);
    return engine::visit_placed_actor(flow, PlacedServices{visit.poses, launch}, slot);
}

std::expected<void, std::string> SynchronousPrincipals::visit_nuclear_actor(TurnFlow& flow, const MatchPoses& poses,
                                                                            std::size_t slot, std::int32_t used,
                                                                            std::int32_t allowed) {
    return engine::visit_nuclear_actor(flow, poses, slot, used, allowed);
}

// Without a value the slot has no usable selection: nothing chosen, a negative descriptor, or one
// past the end of the weapons. An index returned here can be used on the weapons without a further
// check.
std::optional<std::size_t> selected_record(const TickWork& work, std::size_t slot) {
    const SlotControls& s = work.controls.slots[slot];
    if (!s.current_selection || s.descriptor < 0) return std::nullopt;
    const auto index = static_cast<std::size_t>(s.descriptor);
    if (index >= work.core.weapons.size()) return std::nullopt;
    return index;
}

bool plain_weapon_record(const PreparedWeaponRecord* capability) {
    // Empty hands count as plain, which lets installed_tools run the controls for a kelbo with
    // nothing selected.
    if (capability == nullptr) return true;
    const auto& c = capability->commands;
    // Weapons 45 to 47 and the special families have visits of their own and are stepped there.
    // Firearms are not excluded, so such a record can be plain and still reach weapon_stages.
    return (capability->weapon_number < 45 || capability->weapon_number > 47) && c.terrain_tool < 0 &&
           c.melee_kind < 0 && !c.animal && !c.strike && (c.placed_state == 2 || c.placed_body_kind == 2);
}

WeaponUse released_weapon_use(const TickWork& work, std::size_t slot, const controls::ShotRelease& shot) {
    const sim::LaunchPacket& p = shot.packet;
    const TargetChoice& target = work.controls.slots[slot].target;
    // The two zeros are the target, which is filled in only when the slot has one. A shot without
    // a target therefore carries 0, 0.
    ReleasedShot released{p.x, p.y, p.vx, p.vy, 0, 0, {p.bounce, p.fuse_ms}};
    if (target.present) {
        released.target_x = target.x;
        released.target_y = target.y;
    }
    // The position is used as an index without a check, so it must come from a selection that
    // matches these same weapons.
    const PreparedWeaponRecord& weapon = work.core.weapons[shot.position];
    return WeaponUse{shot.position, {p.id_a, p.id_b}, true, weapon.weapon_number, weapon.retreat_time, false, released};
}

bool busy_with_weapon_or_tool(const sim::PreparedControl& kelbo) {
    // Modes 104 to 113, 115 and 120 to 122 count as busy, while 101, 103 and 114 do not. A set
    // entry tail or entry flag makes the kelbo busy in whatever mode it is.
    const std::uint32_t mode = kelbo.movement.words[W::kMode];
    return kelbo.movement.words[W::kEntryTail] != 0 || kelbo.movement.words[W::kEntryFlag] != 0 ||
           (mode >= 104 && mode <= 113) || mode == 115 || (mode >= 120 && mode <= 122);
}

// The working pointers start at defaults owned by this object, so the visits can use them without
// a null test. Members are initialised in the order of their declaration, so each default has to
// be declared before the pointer that reads it.
SynchronousPrincipals::SynchronousPrincipals()
    : default_blasts_(std::make_unique<BlastHooks>()),
      default_bursts_(std::make_unique<FireChildrenBursts>()),
      blasts_(default_blasts_.get()),
      bursts_(default_bursts_.get()),
      default_rule_(std::make_unique<TerrainToolRule>()),
      rule_(default_rule_.get()) {}

// Null brings back the default rule. A rule passed in stays owned by the caller and must outlive
// its use here.
void SynchronousPrincipals::set_terrain_tool_rule(TerrainToolRule* rule) {
    rule_ = rule != nullptr ? rule : default_rule_.get();
}

PrincipalResult SynchronousPrincipals::visit_terrain_tool_actor(TurnFlow& flow, const SynchronousVisit& visit,
                                                                std::size_t slot, std::size_t record) {
    const PreparedWeaponRecord& weapon = flow.work.core.weapons[record];
    // A record without tool data yields an empty outcome, which asks neither for the end of the
    // action nor for a re-check.
    if (!weapon.terrain_tool) return PrincipalOutcome{};
    NormalMeleeContext melee(flow, visit.poses, *blasts_);
    TerrainToolHost host(melee, &visit.terrain);
    return engine::visit_terrain_tool_actor(host, *rule_, slot, *weapon.terrain_tool,
                                            flow.work.controls.slots[slot].terrain_tool);
}

// Defaulted here and not in the header, because a unique_ptr needs the complete type at the point
// where it deletes.
SynchronousPrincipals::~SynchronousPrincipals() = default;

// The two hooks are replaced independently, and a null restores that one's default. Passing a
// single hook therefore also resets the other.
void SynchronousPrincipals::set_contact_hooks(BlastHooks* blasts, FirearmBurstHost* bursts) {
    blasts_ = blasts != nullptr ? blasts : default_blasts_.get();
    bursts_ = bursts != nullptr ? bursts : default_bursts_.get();
}

PrincipalResult SynchronousPrincipals::fire_firearm_shot(TurnFlow& flow, const SynchronousVisit& visit,
                                                         std::size_t slot, std::size_t record, std::uint32_t aim,
                                                         const TerrainPlanes& terrain) {
    const PreparedWeaponRecord& weapon = flow.work.core.weapons[record];
    if (!weapon.firearm) return PrincipalOutcome{};
    // The world is given the terrain that weapon_stages chose, which may be the staged copy and
    // not the planes in the match core.
    FirearmWorld world(flow, *blasts_, *bursts_, terrain);
    auto finished = engine::fire_firearm_shot(world, visit.poses, slot, *weapon.firearm, aim);
    if (!finished) return std::unexpected(std::move(finished.error()));
    // A firearm shot can finish the action but is reported as not having moved the kelbo.
    return PrincipalOutcome{*finished, false};
}

PrincipalResult SynchronousPrincipals::animal_use_step(TurnFlow& flow, const SynchronousVisit& visit, std::size_t slot,
                                                       std::size_t /*record*/) {
    return step_animal_use(flow, visit.poses, visit.projectiles, slot);
}

PrincipalResult SynchronousPrincipals::visit_animal_actor(TurnFlow& flow, const SynchronousVisit& visit,
                                                          std::size_t slot, std::size_t /*record*/) {
    return engine::visit_animal_actor(flow, visit.projectiles, slot);
}

PrincipalResult SynchronousPrincipals::visit_melee_actor(TurnFlow& flow, const SynchronousVisit& visit,
                                                         std::size_t slot, std::size_t /*record*/) {
    // The context uses the same blast hooks as the firearm and terrain tool visits, so one call of
    // set_contact_hooks redirects them all.
    NormalMeleeContext context(flow, visit.poses, *blasts_);
    return engine::visit_melee_actor(context, slot);
}

// The answer is true once the kelbo is done with the bomb, and visit_synchronous_actors turns that
// into a completed action. False means that a later visit carries on.
[[nodiscard]] std::expected<bool, std::string> visit_nuclear_principal(TurnFlow& flow, const SynchronousVisit& visit,
                                                                       std::size_t slot) {
    TickWork& work = flow.work;
    sim::ActorTable& table = work.actors;
    KX_TRY(check_actor_slot(table, slot));
    SlotControls& s = work.controls.slots[slot];
    switch (mode_of(table, slot)) {
        case 105: {
            if (!ran_out(s.remaining)) return false;
            KX_TRY(drain_actor_requests_checked(work.journal, table));
            const auto& words = table.slots[slot].movement.words;
            // The receipt is queued before the bomb acts, so a full journal stops the use while
            // nothing has happened yet.
            KX_TRY(push_request(work.journal, slot,
                                {kLaunchReceipt, words[W::kIdentity1], words[W::kIdentity2], kNuclearWeapon}));
            KX_TRY(visit.principals.visit_nuclear_actor(flow, visit.poses, slot, s.animal[3], s.animal[4]));
            // The bomb may have removed the kelbo or put it in another mode, and only one still in
            // 105 goes on to the recovery.
            if (occupied(table, slot) && mode_of(table, slot) == 105) {
                KX_TRY(enter_nuclear_state(flow, visit, slot, 106));
                // Cleared after the mode change, so the next visit in mode 106 finds the count at
                // 0 and goes on at once.
                s.remaining = 0;
            }
            return false;
        }
        case 106:
            if (!ran_out(s.remaining)) return false;
            KX_TRY(enter_nuclear_state(flow, visit, slot,
                                       table.slots[slot].movement.words[W::kEntryFlag] != 0 ? 101 : 107));
            // Mode 101 ends the use here. If the kelbo went to 107 instead, the answer is false
            // and the next visit decides.
            return table.slots[slot].movement.words[W::kMode] == 101;
        case 107:
            // Both targets end this use: 103 while uses remain, as with 1 of 2, and 101 when they
            // are spent.
            KX_TRY(enter_nuclear_state(flow, visit, slot, s.animal[5] != 0 && s.animal[3] < s.animal[4] ? 103 : 101));
            return true;
        case 115:
            // The bomb waits for the water it raised to settle.
            if (work.state.environment.mode != 0) return false;
            KX_TRY(enter_nuclear_state(flow, visit, slot, 101));
            KX_TRY(drain_actor_requests_checked(work.journal, table));
            return true;
        default: return false;
    }
}

// A slot outside the table reads as 0, and the setter below ignores it, so neither reports an
// error.
std::int32_t SynchronousPrincipals::bungee_spring(TickWork& work, std::size_t slot) {
    return slot < sim::kActorSlots ? work.controls.slots[slot].mobility.spring1d8 : 0;
}

void SynchronousPrincipals::set_bungee_spring(TickWork& work, std::size_t slot, std::int32_t value) {
    if (slot < sim::kActorSlots) work.controls.slots[slot].mobility.spring1d8 = value;
}

// The fallback of 0 differs from the phase 1 that installed_tools looks for, so a slot outside the
// table is not taken for a tool in use.
std::uint32_t SynchronousPrincipals::mobility_phase(TickWork& work, std::size_t slot) {
    return slot < sim::kActorSlots ? work.controls.slots[slot].mobility.phase : 0;
}

std::expected<bool, std::string> SynchronousPrincipals::visit_mobility_actor(TurnFlow& flow,
                                                                             const SynchronousVisit& visit,
                                                                             std::size_t slot, std::uint32_t kind,
                                                                             std::size_t record) {
    const PreparedWeaponRecord& tool = flow.work.core.weapons[record];
    NormalMobilityContext context(flow, visit.poses, &visit.terrain, slot, kind, tool.retreat_time);
    bool teleported = false;
    auto handled = engine::visit_mobility_actor(context, visit.prefix, teleported);
    if (!handled) return handled;
    // The turn's kelbo finishing a teleport ends its action.
    if (teleported) {
        flow.work.context.actor_steps.teleport_finished = true;
        flow.work.context.action_complete = true;
    }
    // False leaves the kelbo's own step to the caller, and true means that it is taken just below.
    // This split is what keeps a tick from stepping it twice.
    if (!*handled) return false;
    // The step's error is turned into text because this interface reports failures as strings,
    // which installed_tools then parks under its own label.
    if (auto stepped = step_actor_control(flow, visit, slot, visit.terrain); !stepped)
        return std::unexpected(sim::to_string(stepped.error()));
    return true;
}

std::expected<void, std::string> SynchronousPrincipals::rope_impulse(TickWork&, sim::ActorTable& table,
                                                                     std::size_t slot, std::int32_t x, std::int32_t y) {
    return engine::rope_impulse(table, slot, x, y);
}

void SynchronousPrincipals::set_rope_steering(TickWork& work, std::size_t slot, std::uint32_t word) {
    if (occupied(work.actors, slot)) work.actors.slots[slot].aux[1] = word;
}

std::int32_t SynchronousPrincipals::rope_length(TickWork& work, std::size_t slot) {
    // A failed lookup reads as length 0.
    return engine::rope_length(work.actors, slot).value_or(0);
}

std::int32_t SynchronousPrincipals::rope_length_limit(TickWork& work, std::size_t slot) {
    // A failed lookup gives a limit of 0, and with it steer does not lengthen a rope whose length
    // is 0 or more.
    return engine::rope_length_limit(work, slot).value_or(0);
}

std::expected<void, std::string> SynchronousPrincipals::set_rope_length(TickWork& work, std::size_t slot,
                                                                        std::int32_t length,
                                                                        const sim::MovementTerrain& view) {
    // Only success or failure is passed on; the value that comes with a successful change is
    // dropped.
    auto changed = update_rope_length(work, slot, length, &view);
    if (!changed) return std::unexpected(std::move(changed.error()));
    return {};
}

std::expected<void, std::string> SynchronousPrincipals::mark_rope_hold(TickWork&, sim::ActorTable& table,
                                                                       std::size_t slot) {
    return engine::mark_rope_hold(table, slot);
}

bool SynchronousPrincipals::rope_flying(TickWork& work, std::size_t slot) {
    return occupied(work.actors, slot) && work.actors.slots[slot].movement.words[W::kEntryTail] != 0;
}

[[nodiscard]] PrincipalResult visit_strike_principal(TurnFlow& flow, const SynchronousVisit& visit, std::size_t slot,
                                                     std::size_t record) {
    TickWork& work = flow.work;
    sim::ActorTable& table = work.actors;
    KX_TRY(check_actor_slot(table, slot));
    SlotControls& s = work.controls.slots[slot];
    // Only a strike whose shot phase is 2 in mode 105 is carried out. In other states the
    // countdown is not touched either.
    if (mode_of(table, slot) != 105 || s.shot_phase != 2) return PrincipalOutcome{};
    if (!ran_out(s.remaining)) return PrincipalOutcome{};
    KX_TRY(drain_actor_requests_checked(work.journal, table));
    // The target choice is read after the queued requests have been delivered, and a slot without
    // a valid choice fails before anything is launched.
    auto choice = strike_choice(work, slot);
    if (!choice) return std::unexpected(std::move(choice.error()));
    KX_TRY(visit.principals.launch_strike(flow, visit.projectiles, slot, strike_packet(*choice)));
    // Launching works on the same actor table, so the slot is checked again before its identity is
    // read for the request.
    KX_TRY(check_actor_slot(table, slot));
    const auto& words = table.slots[slot].movement.words;
    KX_TRY(push_request(work.journal, slot,
                        {request_kind::kWeaponUse, words[W::kIdentity1], words[W::kIdentity2],
                         work.core.weapons[record].weapon_number}));
    // Ammunition is settled only once the carrier is launched and the use is in the journal, so a
    // failure before this point costs none.
    settle_pending_ammunition(work.controls, static_cast<std::uint32_t>(slot));
    // With the phase back at 0 the next visit fails the test at the top, and the same strike
    // cannot be launched twice.
    s.shot_phase = 0;
    s.remaining = 0;
    if (auto r = actor_enter_match_pose(table, slot, MatchPoseRequest{101, false, {}}); !r)
        return std::unexpected(sim::to_string(r.error()));
    KX_TRY(drain_actor_requests_checked(work.journal, table));
    // Finished completes the action, and moved makes weapon_stages step the kelbo once more with
    // the strike labels, against any terrain queued so far.
    return PrincipalOutcome{true, true};
}

[[nodiscard]] std::expected<bool, MovementSessionError> visit_synchronous_actors(TurnFlow& flow,
                                                                                 const SynchronousVisit& visit,
                                                                                 std::size_t slot) {
    // One call takes a slot through the stages in a fixed order, and the first stage that claims
    // it ends the visit. The paths that do not fail return true.
    TickWork& work = flow.work;
    if (!occupied(work.actors, slot)) return std::unexpected(bounds(label::kSlot));
    // 1. The rope.
    if (RopeStage::applies(work.actors.slots[slot])) {
        KX_TRY(RopeStage(flow, visit, slot).run());
        return true;
    }
    // The selection is read after the rope stage, since a kelbo on a rope is dealt with whatever
    // it holds.
    const auto record = selected_record(work, slot);
    const PreparedWeaponRecord* capability = record ? &work.core.weapons[*record] : nullptr;
    // 2. Installed tools and the plain weapon step.
    if (visit.follow_up) {
        auto handled = installed_tools(flow, visit, slot, capability);
        if (!handled) return std::unexpected(handled.error());
        // A tool in use claims the slot completely, so the weapon in hand is not visited in the
        // same tick.
        if (*handled) return true;
    }
    // Without a selection the earlier stages have done all there is, and the code below may follow
    // the pointer.
    if (capability == nullptr) return true;
    const std::uint8_t weapon = capability->weapon_number;
    // 3. The utilities.
    if (weapon == kSkipGoWeapon || weapon == kSurrenderWeapon) {
        KX_TRY(UtilityStage(flow, visit, slot).run());
        return true;
    }
    // 4. The Nuclear Bomb.
    if (weapon == kNuclearWeapon) {
        auto finished =
            labelled<bool>(work, visit_nuclear_principal(flow, visit, slot), context_label::kNuclearNormalPrincipal);
        if (!finished) return std::unexpected(finished.error());
        if (*finished) work.context.action_complete = true;
        // The kelbo is stepped after the bomb's mode change and then still goes on to the weapon
        // stages, unlike the utilities, which return. The slot is tested again in between because
        // the bomb may have emptied it.
        KX_TRY(step_actor_control(flow, visit, slot, visit.terrain));
    }
    // 5. The weapon visits.
    if (!occupied(work.actors, slot)) return true;
    // The record has a value here, because capability was built from it and is not null.
    KX_TRY(weapon_stages(flow, visit, slot, *record));
    return true;
}

}  // namespace kx::client::hotseat_match::engine
