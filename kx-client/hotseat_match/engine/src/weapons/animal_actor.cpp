// The kelbo's side of the animal weapons: the animal pose, the release with
// its small throw, the hold and the finishing pose, the repeat of the
// animals let go in numbers and the drop from the air.
#include <optional>

#include "kx/base/expected.hpp"
#include "kx/client/hotseat_match/engine/weapons/animals.hpp"
#include "kx/client/hotseat_match/engine/core/entity_events.hpp"
#include "kx/client/hotseat_match/engine/actors/match_pose.hpp"
#include "kx/client/hotseat_match/engine/weapons/projectile_launch.hpp"
#include "kx/client/hotseat_match/engine/turns/selection_pause.hpp"
#include "kx/client/hotseat_match/engine/weapons/strike_host.hpp"
#include "kx/client/hotseat_match/engine/actors/synchronous_visits.hpp"
#include "kx/client/hotseat_match/engine/turns/turn_controller.hpp"
#include "kx/client/hotseat_match/engine/turns/turn_steps.hpp"
#include "kx/client/hotseat_match/engine/weapons/utility_actions.hpp"
#include "kx/client/hotseat_match/engine/weapons/weapon_services.hpp"
#include "kx/sim/provider_phase.hpp"
#include "kx/sim/vectors.hpp"

namespace kx::client::hotseat_match::engine {
namespace {

using W = sim::KelboMovementWords;

// The animal record's words.
constexpr std::size_t kInHand = 0;
// Read only for the launch classes that multiple() accepts. start_animal_launch refuses a value
// below 1, while deploy_animal raises it to 1.
constexpr std::size_t kQuantity = 1;
// The number of the next animal the repeat lets go. It starts at 2 because the first has already
// left, and the repeat ends once it is greater than the count word.
constexpr std::size_t kRepeatDone = 2;
// Goes up by one with each start or drop; finish_animal_drop compares it with kUseSetting to
// decide on the finishing pose.
constexpr std::size_t kUsesStarted = 3;
constexpr std::size_t kUseSetting = 4;
// Mode 2 throws with the profile's drop power and can start the repeat, mode 1 gives a slight
// fixed throw, and any other value drops the animal without speed.
constexpr std::size_t kDropMode = 5;
// Loses 20 on each visit of visit_animal_actor while the repeat runs.
constexpr std::size_t kRepeatTimer = 6;
constexpr std::size_t kRepeatGate = 7;
// Counts from 1, since the first animal is entered here when the use starts, before it has left
// the kelbo.
constexpr std::size_t kReleased = 8;
constexpr std::size_t kToRelease = 9;
// Actor words of the kelbo: the rope in flight (444), the animals the
// repeat still lets go (445) and the attach-block flag (1114).
constexpr std::size_t kRopeFlying = W::kEntryTail;
// Serves as both total and flag: not zero means that a repeat is running, and visit_animal_actor
// clears it to end the repeat.
constexpr std::size_t kRepeatCount = W::kEntryFlag;
constexpr std::size_t kAttachBlock = 2;  // in the actor's aux words

// The launch class that both the launch packet and the direct start refuse; it has no finishing
// pose either.
constexpr std::uint8_t kStrikeClass = 3;
constexpr std::int32_t kHoldWord = 5;

bool multiple(std::uint8_t launch_class) { return launch_class == 4 || launch_class == 6; }

// Maps 100 percent to 65536, so 50 gives 32768 and 5 gives 3276 after truncation. The product is
// formed in 64 bits because a large percentage would overflow 32.
std::int32_t percent_charge(std::int32_t percent) {
    return static_cast<std::int32_t>(static_cast<std::int64_t>(percent) * 65536 / 100);
}

// Makes no range check, so the slot must have been checked already. It looks in the live table on
// each call.
sim::PreparedControl& actor(TurnFlow& flow, std::size_t slot) { return flow.work.actors.slots[slot]; }
std::uint32_t mode_of(TurnFlow& flow, std::size_t slot) { return actor(flow, slot).movement.words[W::kMode]; }
bool occupied(const TurnFlow& flow, std::size_t slot) {
    return slot < sim::kActorSlots && !flow.work.actors.slots[slot].empty();
}

// The animal pose of each animal weapon.
std::optional<std::uint32_t> animal_pose(std::int32_t weapon_id) {
    // Weapons 19 and 20 share a pose. A weapon not listed gives no value, which the callers turn
    // into an error; that includes the 0 used when nothing is selected.
    switch (weapon_id) {
        case 19:
        case 20: return 241;
        case 35: return 259;
        case 41: return 235;
        case 42: return 253;
        case 43: return 247;
        default: return std::nullopt;
    }
}

// The finishing pose by launch class.
[[nodiscard]] std::expected<std::uint32_t, std::string> finishing_pose(std::uint8_t launch_class) {
    // Gives the same sprites as animal_pose, but keyed by class. Class 6 and any class above it
    // share 247.
    switch (launch_class) {
        case 0:
        case 1: return 241;
        case 2: return 259;
        case 3: return std::unexpected(std::string("The class2 finishing provider is unavailable."));
        case 4: return 235;
        case 5: return 253;
        default: return 247;
    }
}

// Entering the animal pose in the kelbo's aim direction.
[[nodiscard]] StepResult enter_animal_pose(TurnFlow& flow, const MatchPoses& poses, std::size_t slot) {
    SlotControls& s = flow.work.controls.slots[slot];
    const auto record = selected_record(flow.work, slot);
    const std::int32_t weapon = record ? flow.work.core.weapons[*record].weapon_number : 0;
    s.animal[kInHand] = weapon;
    s.shot_phase = 2;
    // Makes step_animal_use spend one call in the pose: the first call lowers this to 0 and the
    // next one releases the animal.
    s.remaining = 1;
    const auto sprite = animal_pose(weapon);
    if (!sprite) return std::unexpected(std::string("The selected class2 provider is unavailable."));
    return step_actor_movement(flow, poses, slot, kAnimalPoseState, false, *sprite, s.aim);
}

// One animal leaves the kelbo.
[[nodiscard]] StepResult release_animal(TurnFlow& flow, const ProjectileServices* services, std::size_t slot,
                                        std::uint8_t launch_class) {
    TickWork& work = flow.work;
    // The packet, the record and the services are all checked before the launch, so a failure up
    // to there puts no projectile into the world. The launch may change the kelbo's slot, which is
    // why all callers look at the slot again afterwards.
    auto packet = animal_launch_packet(work, slot, launch_class);
    if (!packet) return std::unexpected(std::move(packet.error()));
    const auto record = selected_record(work, slot);
    if (!record) return std::unexpected(std::string("The selected actor has no checked animal profile."));
    if (services == nullptr) return std::unexpected(std::string("The animal has no projectile visit to walk in."));
    auto launched = launch_projectile(work, services->profiles, services->footprints, *record, *packet);
    if (!launched) return std::unexpected(std::move(launched.error()));
    work.state.projectiles[*launched].animal_life.owner_watch = true;
    return {};
}

// Finishing a use: the weapon use's detached request, and its ammunition.
[[nodiscard]] StepResult finish_use(TurnFlow& flow, std::size_t slot) {
    TickWork& work = flow.work;
    // Requests already waiting are applied first. They can change the table, so the slot is
    // checked and the identity words are read only after the drain.
    KX_TRY(drain_actor_requests_checked(work.journal, work.actors));
    KX_TRY(check_actor_slot(work.actors, slot));
    SlotControls& s = work.controls.slots[slot];
    const auto& words = work.actors.slots[slot].movement.words;
    const auto record = selected_record(work, slot);
    const std::uint32_t weapon = record ? work.core.weapons[*record].weapon_number : 0;
    KX_TRY(push_detached_request(work.journal, slot,
                                 {request_kind::kWeaponUse, words[W::kIdentity1], words[W::kIdentity2], weapon}));
    // Settles what the start of the use marked as pending. Clearing shot_phase right after it
    // keeps step_animal_use from taking the kelbo's next state for an interrupted use and
    // finishing it twice.
    settle_pending_ammunition(work.controls, static_cast<std::uint32_t>(slot));
    s.shot_phase = 0;
    s.remaining = 0;
    return {};
}

// Back to the match pose through the small step of the animals.
[[nodiscard]] StepResult stand(TurnFlow& flow, const MatchPoses& poses, std::size_t slot) {
    return step_actor_movement(flow, poses, slot, 101, false, 4, std::nullopt);
}

}  // namespace

std::expected<AnimalProfile, std::string> selected_animal_profile(const TickWork& work, std::size_t slot) {
    if (slot >= sim::kActorSlots) return std::unexpected(slot_bounds_error("match actor slot"));
    const auto record = selected_record(work, slot);
    if (!record || !work.core.weapons[*record].animal)
        return std::unexpected(std::string("The selected actor has no checked animal profile."));
    // Returned by value, so callers can keep the profile across steps that change the selection or
    // the actor.
    return *work.core.weapons[*record].animal;
}

std::expected<LaunchRequest, std::string> animal_launch_packet(const TickWork& work, std::size_t slot,
                                                               std::uint8_t launch_class) {
    KX_TRY(check_actor_slot(work.actors, slot));
    if (launch_class == kStrikeClass)
        return std::unexpected(std::string("A strike carrier has no class2 launch packet."));
    const auto& words = work.actors.slots[slot].movement.words;
    const SlotControls& s = work.controls.slots[slot];
    const auto facing = static_cast<std::int32_t>(words[W::kFacing]);
    // The two phases lie 6554 on either side of 32768 and sum to 65536. A facing of zero counts
    // with the positive side.
    const auto [dx, dy] = sim::phase_vector(facing >= 0 ? 26'214u : 39'322u);
    const std::int64_t charge = s.charge;
    LaunchRequest q;
    q.team = words[W::kIdentity1];
    q.kelbo = words[W::kIdentity2];
    q.x = static_cast<std::int32_t>(words[W::kX]);
    q.y = static_cast<std::int32_t>(words[W::kY]);
    // The 64-bit product is shifted down before it is multiplied by 24, so a zero charge gives no
    // speed.
    q.vx = static_cast<std::int32_t>((charge * dx >> 16) * 24);
    // The minus sits inside the shift on purpose of rounding: a right shift rounds negative
    // products down, so moving it outside could change the result by 24.
    q.vy = static_cast<std::int32_t>((charge * -static_cast<std::int64_t>(dy) >> 16) * 24);
    // A bounce setting of 0 gives 30, 1 gives 60 and any other gives 0.
    q.extra[0] = s.bounce == 0 ? 30u : s.bounce == 1 ? 60u : 0u;
    // Fuse 0 gives 1000 and fuse 4 gives 5000; 5 and above give 0.
    q.extra[1] = s.fuse < 5 ? (s.fuse + 1u) * 1000u : 0u;
    return q;
}

StepResult start_animal_launch(TurnFlow& flow, const MatchPoses& poses, std::size_t slot, std::int32_t power,
                               std::uint8_t launch_class) {
    // The slot, the class and the quantity are all checked before the record is touched, so a
    // refused start counts no use and leaves no ammunition pending.
    KX_TRY(check_actor_slot(flow.work.actors, slot));
    if (launch_class == kStrikeClass)
        return std::unexpected(std::string("A strike carrier cannot use direct animal launch."));
    SlotControls& s = flow.work.controls.slots[slot];
    std::int32_t quantity = 1;
    if (multiple(launch_class)) {
        if (s.animal[kQuantity] < 1)
            return std::unexpected(std::string("The selected animal quantity must be positive."));
        quantity = s.animal[kQuantity];
    }
    s.animal[kUsesStarted] += 1;
    s.animal[kReleased] = 1;
    s.animal[kToRelease] = quantity;
    // The charge is stored now, but the packet reads it only when step_animal_use releases the
    // animal.
    s.charge = percent_charge(power);
    s.pending_ammunition = 1;
    return enter_animal_pose(flow, poses, slot);
}

StepResult deploy_animal(TurnFlow& flow, const ProjectileServices* services, std::size_t slot,
                         std::uint8_t launch_class) {
    TickWork& work = flow.work;
    KX_TRY(check_actor_slot(work.actors, slot));
    SlotControls& s = work.controls.slots[slot];
    // Only the animals let go in numbers name a drop.
    const auto record = selected_record(work, slot);
    // An empty hand, no selection or a class that lets go just one animal is no error: the call
    // succeeds and nothing is dropped.
    if (s.animal[kInHand] == 0 || !record || !multiple(launch_class)) return {};
    auto profile = selected_animal_profile(work, slot);
    if (!profile) return std::unexpected(std::move(profile.error()));
    const std::int32_t mode = s.animal[kDropMode];
    // The fixed value 3276 equals percent_charge(5).
    s.charge = mode == 2 ? percent_charge(profile->drop_power) : mode == 1 ? 3276 : 0;
    s.animal[kUsesStarted] += 1;
    s.animal[kReleased] = 1;
    s.animal[kToRelease] = std::max(s.animal[kQuantity], 1);
    s.pending_ammunition = 1;
    // The drop skips the pose and the hold, and the first animal leaves within this call. The slot
    // is checked again next, because the code below writes to the actor.
    KX_TRY(release_animal(flow, services, slot, launch_class));
    KX_TRY(check_actor_slot(work.actors, slot));
    // With more animals to come the use stays open: visit_animal_actor releases the rest and calls
    // finish_use at the end, so the ammunition remains pending until then. A single animal, or
    // another mode, finishes the use at once.
    if (mode == 2 && s.animal[kToRelease] > 1) {
        s.animal[kRepeatGate] = s.animal[kInHand];
        actor(flow, slot).movement.words[kRepeatCount] = static_cast<std::uint32_t>(s.animal[kToRelease]);
        s.animal[kRepeatDone] = 2;
        s.animal[kRepeatTimer] = kAnimalRepeatMs;
        return {};
    }
    return finish_use(flow, slot);
}

StepResult enter_animal_hold(TurnFlow& flow, const MatchPoses& poses, std::size_t slot) {
    if (slot >= sim::kActorSlots) return std::unexpected(slot_bounds_error("match actor slot"));
    SlotControls& s = flow.work.controls.slots[slot];
    s.thrower_state = 3;
    s.thrower_hold = 0;
    // The sprite follows the weapon noted when the animal pose began, not the present selection.
    const auto sprite = animal_pose(s.animal[kInHand]);
    if (!sprite) return std::unexpected(std::string("The selected class2 provider is unavailable."));
    KX_TRY(step_actor_movement(flow, poses, slot, kAnimalHoldState, true, *sprite, s.aim));
    // Set again after the movement step, so these values stand whatever the step did to them. The
    // hold word is 0 during the step and gets its value only if the step succeeds.
    s.thrower_state = 3;
    s.thrower_hold = kHoldWord;
    return {};
}

StepResult finish_animal_drop(TurnFlow& flow, const MatchPoses& poses, std::size_t slot) {
    if (slot >= sim::kActorSlots) return std::unexpected(slot_bounds_error("match actor slot"));
    KX_TRY(check_actor_slot(flow.work.actors, slot));
    SlotControls& s = flow.work.controls.slots[slot];
    std::optional<std::uint32_t> pose;
    // When the two counts are equal, no finishing pose is looked up, so a missing profile or a
    // strike class is no error on that path.
    if (s.animal[kUsesStarted] != s.animal[kUseSetting]) {
        auto profile = selected_animal_profile(flow.work, slot);
        if (!profile) return std::unexpected(std::move(profile.error()));
        auto chosen = finishing_pose(profile->launch_class);
        if (!chosen) return std::unexpected(std::move(chosen.error()));
        auto record = poses.pose(*chosen);
        if (!record) return std::unexpected(std::move(record.error()));
        // A kelbo that already shows the finishing sprite gets no new pose and takes the plain
        // state change below.
        if (sim::current_pose(actor(flow, slot).movement).provider != record->provider) pose = *chosen;
    }
    s.thrower_state = 4;
    if (pose) return step_actor_movement(flow, poses, slot, kAnimalFinishState, false, *pose, std::nullopt);
    // Requests already queued are applied before the state changes, and the closing drain handles
    // those that are there afterwards.
    KX_TRY(drain_actor_requests_checked(flow.work.journal, flow.work.actors));
    if (auto r = actor_enter_match_pose(flow.work.actors, slot, MatchPoseRequest{kAnimalFinishState, false, {}}); !r)
        return std::unexpected(sim::to_string(r.error()));
    return drain_actor_requests_checked(flow.work.journal, flow.work.actors);
}

PrincipalResult step_animal_use(TurnFlow& flow, const MatchPoses& poses, const ProjectileServices* services,
                                std::size_t slot) {
    TickWork& work = flow.work;
    if (!occupied(flow, slot)) return PrincipalOutcome{};
    SlotControls& s = work.controls.slots[slot];
    const std::uint32_t state = mode_of(flow, slot);
    const std::uint8_t p = s.shot_phase;
    // A kelbo taken out of its animal states ends its use.
    if (p >= 2 && (state < kAnimalPoseState || state > kAnimalFinishState)) {
        // This can happen when something else has moved the kelbo on in mid-use. The use is still
        // reported and its ammunition settled, so neither is left open.
        KX_TRY(finish_use(flow, slot));
        return PrincipalOutcome{true, false};
    }
    // The states run pose, hold, finish, with at most one change of state asked for in each call.
    // While a repeat is running the hold leads straight back to the match pose, and
    // visit_animal_actor closes the use.
    switch (state) {
        case kAnimalPoseState: {
            s.shot_phase = 2;
            if (s.remaining > 0) {
                --s.remaining;
                return PrincipalOutcome{};
            }
            auto profile = selected_animal_profile(work, slot);
            if (!profile) return std::unexpected(std::move(profile.error()));
            KX_TRY(release_animal(flow, services, slot, profile->launch_class));
            if (!occupied(flow, slot)) {
                // The launch has emptied the slot. finish_use would fail its slot check here, so
                // the ammunition is settled and the phase cleared directly, and no weapon-use
                // request is pushed.
                settle_pending_ammunition(work.controls, static_cast<std::uint32_t>(slot));
                s.shot_phase = 0;
                s.remaining = 0;
                s.animal[kInHand] = 0;
                return PrincipalOutcome{true, false};
            }
            // This also runs for a quantity of 1. The count is then 1 and the next number 2, so
            // the repeat releases nothing and ends the use when its timer runs out.
            if (s.animal[kInHand] != 0 && multiple(profile->launch_class)) {
                s.animal[kRepeatGate] = s.animal[kInHand];
                actor(flow, slot).movement.words[kRepeatCount] = static_cast<std::uint32_t>(s.animal[kToRelease]);
                s.animal[kRepeatDone] = 2;
                s.animal[kRepeatTimer] = kAnimalRepeatMs;
            }
            // The hold is entered only if the launch has left the kelbo in the animal pose; a
            // state it was moved to meanwhile is respected.
            if (mode_of(flow, slot) == kAnimalPoseState) KX_TRY(enter_animal_hold(flow, poses, slot));
            return PrincipalOutcome{false, true};
        }
        case kAnimalHoldState: {
            s.shot_phase = 3;
            if (s.remaining > 0) {
                --s.remaining;
                return PrincipalOutcome{};
            }
            if (actor(flow, slot).movement.words[kRepeatCount] != 0) {
                // Cleared before the kelbo stands. Otherwise the next call would find a phase of 3
                // outside the animal states and finish the use while the repeat is still letting
                // animals go.
                s.shot_phase = 0;
                KX_TRY(stand(flow, poses, slot));
            } else {
                KX_TRY(finish_animal_drop(flow, poses, slot));
            }
            return PrincipalOutcome{false, true};
        }
        case kAnimalFinishState: {
            // With a quantity of 1 both words are 1 and the use ends here. The kelbo stands first,
            // so that the drain at the start of finish_use also covers requests left by that step.
            if (s.animal[kReleased] >= s.animal[kToRelease]) {
                KX_TRY(stand(flow, poses, slot));
                KX_TRY(finish_use(flow, slot));
                return PrincipalOutcome{true, true};
            }
            // The next animal is counted before the pose is entered again, in the same way as the
            // first one was at the start.
            s.animal[kReleased] += 1;
            KX_TRY(enter_animal_pose(flow, poses, slot));
            return PrincipalOutcome{false, true};
        }
        default: return PrincipalOutcome{};
    }
}

PrincipalResult visit_animal_actor(TurnFlow& flow, const ProjectileServices* services, std::size_t slot) {
    TickWork& work = flow.work;
    if (!occupied(flow, slot)) return PrincipalOutcome{true, false};
    SlotControls& s = work.controls.slots[slot];
    bool ended = false;
    // While the repeat runs the kelbo is the visits' own: it is stepped again
    // after them.
    const bool repeating = actor(flow, slot).movement.words[kRepeatCount] != 0;
    // The flag keeps the state from before this visit, as the count word may be cleared below and
    // the outcome must still report the repeat.
    if (repeating) {
        auto profile = selected_animal_profile(work, slot);
        if (!profile) return std::unexpected(std::move(profile.error()));
        auto& count = actor(flow, slot).movement.words[kRepeatCount];
        // With a timer of 100, four visits bring it down to 20 and the fifth one acts.
        if (s.animal[kRepeatTimer] > 20) {
            s.animal[kRepeatTimer] -= 20;
        } else if (static_cast<std::int32_t>(count) < s.animal[kRepeatDone]) {
            // A count of 3 releases animals 2 and 3, and the next expiry finds 3 below 4 and ends
            // here, one full period after the last animal. The count is cleared before finish_use,
            // so the repeat is over even if that call fails.
            count = 0;
            s.animal[kRepeatDone] = 0;
            s.animal[kRepeatTimer] = kAnimalRepeatMs;
            KX_TRY(finish_use(flow, slot));
            ended = true;
        } else {
            s.animal[kRepeatTimer] = kAnimalRepeatMs;
            s.animal[kReleased] = s.animal[kRepeatDone];
            s.animal[kToRelease] = static_cast<std::int32_t>(count);
            // The repeat uses its own power from the profile, replacing the charge of the first
            // throw.
            s.charge = percent_charge(profile->repeat_power);
            KX_TRY(release_animal(flow, services, slot, profile->launch_class));
            // Moves on only after a successful release, so a failed one does not use up its
            // number.
            s.animal[kRepeatDone] += 1;
        }
    }
    // Both branches above can change the table, so the slot is tested again before the actor is
    // fetched.
    if (!occupied(flow, slot)) return PrincipalOutcome{true, false};
    sim::PreparedControl& c = actor(flow, slot);
    const std::uint32_t mode = c.movement.words[W::kMode];
    // While a repeat or a rope in flight goes on, or in mode 115 or 104 to 113, the visit returns
    // before the attach-block flag is read, which leaves the flag standing for a later visit.
    if (c.movement.words[kRepeatCount] != 0 || c.movement.words[kRopeFlying] != 0 || mode == 115 ||
        (mode >= 104 && mode <= 113))
        return PrincipalOutcome{ended, repeating};
    const bool blocked = c.aux[kAttachBlock] != 0;
    // The flag is used up by reading it: one block affects the outcome of a single visit.
    c.aux[kAttachBlock] = 0;
    return PrincipalOutcome{ended || blocked, repeating};
}

}  // namespace kx::client::hotseat_match::engine
