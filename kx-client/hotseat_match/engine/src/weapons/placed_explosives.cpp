// Dynamite and the Mine: the placing stages of a kelbo on the ground, the
// deployment from the air, a rope or an attached tool, and the drop itself.
#include "kx/client/hotseat_match/engine/weapons/placed_explosives.hpp"

#include <vector>

#include "kx/base/expected.hpp"
#include "kx/client/hotseat_match/engine/weapons/attached_launch.hpp"
#include "kx/client/hotseat_match/engine/actors/match_pose.hpp"
#include "kx/client/hotseat_match/engine/tools/ninja_rope.hpp"
#include "kx/client/hotseat_match/engine/turns/selection_pause.hpp"
#include "kx/client/hotseat_match/engine/weapons/utility_actions.hpp"
#include "kx/sim/movement_errors.hpp"
#include "kx/sim/provider_phase.hpp"
#include "kx/sim/vectors.hpp"

namespace kx::client::hotseat_match::engine {
namespace {

using W = sim::KelboMovementWords;

constexpr std::uint32_t kPlacedUseEnd = 1061;
// The two phases add up to 0x10000, so a left drop mirrors a right one; changing one without the
// other makes drops uneven between the two facings.
constexpr std::uint32_t kLeftPhase = 0x999A;
constexpr std::uint32_t kRightPhase = 0x6666;
// Multiplied in after the 16-bit shift in `placed_drop_velocity`, so each drop velocity component
// is a multiple of 24.
constexpr std::int32_t kDropScale = 24;
constexpr std::uint32_t kRiseProgress = 0x8000;
constexpr std::int32_t kRiseTicks = 5;
// The stages live in `shot_phase`, and each one runs in movement mode 103 + stage: 105, 106 and
// 107. `visit_placed_actor` relies on that sum, so these values and the modes passed to `enter`
// must change together.
constexpr std::uint8_t kBending = 2;
constexpr std::uint8_t kRising = 3;
constexpr std::uint8_t kDone = 4;

std::string bounds_message(std::string_view name) { return to_string(sim::MovementSessionError::bounds(name)); }

// The range test comes first, so any slot number may be passed in. Callers use this as the guard
// before they index the actor table.
bool occupied(const sim::ActorTable& table, std::size_t slot) {
    return slot < sim::kActorSlots && !table.slots[slot].empty();
}

// Indexes without a check; the caller must have found the slot `occupied` first.
std::uint32_t mode_of(const TickWork& work, std::size_t slot) {
    return work.actors.slots[slot].movement.words[W::kMode];
}

// The placed profile of the slot's selected descriptor.
struct Placed {
    // Points into `work.core.weapons`, so it holds only while that list is left alone. It is set
    // on every successful `selected_placed`.
    const PreparedWeaponRecord* record = nullptr;
    std::uint8_t kind = 0;
    std::int32_t speed = 0;  // percent, 0 without a fixed speed
};

// `missing` is the error text for a weapon whose `placed_state` is 2, so each caller can name what
// it needed. A descriptor outside the weapon list, negative ones included, gives kUnavailable
// instead. Bit 0 of `placed_state` says whether `placed_speed` counts: state 1 passes the speed
// on, state 0 yields 0.
[[nodiscard]] StepValue<Placed> selected_placed(const TickWork& work, std::size_t slot, std::string_view missing) {
    if (slot >= sim::kActorSlots) return std::unexpected(bounds_message("match actor slot"));
    const std::int32_t d = work.controls.slots[slot].descriptor;
    if (d < 0 || static_cast<std::size_t>(d) >= work.core.weapons.size())
        return std::unexpected(std::string(placed_text::kUnavailable));
    const PreparedWeaponRecord& r = work.core.weapons[static_cast<std::size_t>(d)];
    if (r.commands.placed_state == 2) return std::unexpected(std::string(missing));
    const std::int32_t speed = (r.commands.placed_state & 1) != 0 ? r.commands.placed_speed : 0;
    return Placed{&r, r.commands.placed_body_kind, speed};
}

// The placed words of the slot (`words`): the weapon in hand and the gate,
// the class pair of the body kind, the repeat count, the use counter.
struct PlacedWords {
    // Copied from animal[0]. `check_placed_deployment` stores the weapon number there before it
    // reads these words, and zero means no weapon is in use.
    std::int32_t phase = 0;
    // Copied from animal[5]; zero blocks deployment from the air and the start of a placement on
    // the ground.
    std::int32_t gate = 0;
    PlacedClass klass;
    std::int32_t repeat = 0;
    std::int32_t uses = 0;
};

// Takes a snapshot: later writes to the controls do not show in it, which is why
// `deploy_placed_explosive` calls it again after the launch. The slot range is checked inside
// `selected_placed`, before the controls are indexed here.
[[nodiscard]] StepValue<PlacedWords> placed_words(const TickWork& work, std::size_t slot) {
    auto placed = selected_placed(work, slot, placed_text::kNoDropProfile);
    if (!placed) return std::unexpected(std::move(placed.error()));
    const SlotControls& s = work.controls.slots[slot];
    return PlacedWords{s.animal[0], s.animal[5], placed_class(placed->kind), s.animal[1], s.animal[3]};
}

[[nodiscard]] StepResult push_request(RequestJournal& journal, std::size_t slot,
                                      const std::array<std::uint32_t, 4>& payload) {
    // Checked before the push, so a request over budget leaves the journal as it was.
    if (!journal.budget_allows(RequestJournal::kRequestBytes, RequestJournal::List::Requests))
        return std::unexpected(bounds_message("match detached request budget"));
    journal.requests.push_back(JournalRequest{slot, payload});
    return {};
}

// `deployment_input` and the packet built from it.
[[nodiscard]] StepValue<DeploymentPacket> deployment_packet(const TickWork& work, std::size_t slot,
                                                            std::int32_t speed) {
    if (!occupied(work.actors, slot)) return std::unexpected(bounds_message("match actor slot"));
    const auto& w = work.actors.slots[slot].movement.words;
    const SlotControls& s = work.controls.slots[slot];
    DeploymentPacket p;
    p.team = w[W::kIdentity1];
    p.kelbo = w[W::kIdentity2];
    p.x = static_cast<std::int32_t>(w[W::kX]);
    p.y = static_cast<std::int32_t>(w[W::kY]);
    // The facing word is stored unsigned and must be cast back to signed, since a left facing is
    // recognised by being below zero.
    const auto [vx, vy] = placed_drop_velocity(speed, static_cast<std::int32_t>(w[W::kFacing]));
    p.vx = vx;
    p.vy = vy;
    p.target = s.target;
    // The bounce setting picks 30 for 0, 60 for 1 and 0 for anything else.
    p.bounce = s.bounce == 0 ? 30 : s.bounce == 1 ? 60 : 0;
    // Fuse settings 0 to 4 become 1000 to 5000 ms; a setting of 3 gives (3 + 1) * 1000 = 4000.
    // From 5 upwards the packet carries 0.
    p.fuse_ms = s.fuse < 5 ? (s.fuse + 1) * 1000 : 0;
    return p;
}

LaunchRequest launch_request(const DeploymentPacket& p) {
    LaunchRequest r;
    r.team = p.team;
    r.kelbo = p.kelbo;
    r.x = p.x;
    r.y = p.y;
    r.vx = p.vx;
    r.vy = p.vy;
    // Without a target the request keeps its default target fields, so stale coordinates in the
    // packet are never passed on.
    if (p.target.present) {
        r.target_x = p.target.x;
        r.target_y = p.target.y;
    }
    // The order matters: bounce first, fuse second.
    r.extra = {static_cast<std::uint32_t>(p.bounce), static_cast<std::uint32_t>(p.fuse_ms)};
    return r;
}

// `dispatch`: the launch on the kelbo's behalf between two drains.
[[nodiscard]] StepResult dispatch(TurnFlow& flow, const PlacedServices& services, std::size_t slot,
                                  const DeploymentPacket& packet) {
    // Requests already waiting are applied before the launch, and those the launch adds are
    // applied after it. The slot may therefore be empty or in another mode on return, and callers
    // must look again before they touch the kelbo. The launch list is local and dropped here.
    KX_TRY(drain_actor_requests_checked(flow.work.journal, flow.work.actors));
    std::vector<AttachedLaunchEntry> launches;
    KX_TRY(launch_placed_weapon(flow, services.launch, launches, slot, launch_request(packet)));
    return drain_actor_requests_checked(flow.work.journal, flow.work.actors);
}

// With no poses given, the mode is entered with an empty list, as on the returns to modes 101 and
// 103. The journal is drained only once the mode change has succeeded.
[[nodiscard]] StepResult enter(TickWork& work, std::size_t slot, std::uint32_t mode,
                               std::span<const sim::PoseRecord> poses = {}) {
    if (auto r = actor_enter_match_pose(work.actors, slot, MatchPoseRequest{mode, false, poses}); !r)
        return std::unexpected(sim::to_string(r.error()));
    return drain_actor_requests_checked(work.journal, work.actors);
}

// `start_placing`: stage 2 with the placing pose at the current progress.
[[nodiscard]] StepResult start_placing(TurnFlow& flow, const PlacedServices& services, std::size_t slot,
                                       std::uint8_t kind) {
    TickWork& work = flow.work;
    // Body kind 3 can be dropped from the air but has no placing pose, so it is refused here
    // before any state changes.
    if (kind != 0 && kind != 1) return std::unexpected(std::string(placed_text::kNotPlaceable));
    if (!occupied(work.actors, slot)) return std::unexpected(bounds_message("match actor slot"));
    SlotControls& s = work.controls.slots[slot];
    s.shot_phase = kBending;
    // One tick: the next visit counts it down to 0 and releases the drop.
    s.remaining = 1;
    auto pose = services.poses.pose(kind == 1 ? kMinePose : kDynamitePose);
    if (!pose) return std::unexpected(std::move(pose.error()));
    // Carrying over the current pose's phase lets the kelbo go on from where it stands in its
    // motion instead of jumping to the pose's own start.
    pose->phase = sim::current_pose(work.actors.slots[slot].movement).phase;
    const std::array<sim::PoseRecord, 1> list{*pose};
    return enter(work, slot, 105, list);
}

// `begin_placed_rise`: stage 3, standing up through pose 135 from its middle.
[[nodiscard]] StepResult begin_placed_rise(TurnFlow& flow, const PlacedServices& services, std::size_t slot) {
    SlotControls& s = flow.work.controls.slots[slot];
    s.shot_phase = kRising;
    s.remaining = 0;
    auto pose = services.poses.pose(kRisePose);
    if (!pose) return std::unexpected(std::move(pose.error()));
    pose->phase = kRiseProgress;
    const std::array<sim::PoseRecord, 1> list{*pose};
    KX_TRY(enter(flow.work, slot, 106, list));
    // Set once mode 106 has been entered. Five visits follow: the first leaves 4, the fifth
    // reaches 0 and moves the use on.
    flow.work.controls.slots[slot].remaining = kRiseTicks;
    return {};
}

// `finish_placed_stage`: stage 4, the weapon's closing pose.
[[nodiscard]] StepResult finish_placed_stage(TurnFlow& flow, const PlacedServices& services, std::size_t slot,
                                             std::uint8_t kind) {
    // Stage 4 has no countdown; the next visit decides at once between another placement, another
    // use and the end. The pose keeps the phase the service gave it, unlike in `start_placing`.
    flow.work.controls.slots[slot].shot_phase = kDone;
    auto pose = services.poses.pose(kind == 1 ? kMinePose : kDynamitePose);
    if (!pose) return std::unexpected(std::move(pose.error()));
    const std::array<sim::PoseRecord, 1> list{*pose};
    return enter(flow.work, slot, 107, list);
}

// Counts one tick and tells whether the time is up. From 5 it answers true on the fifth call. A
// count already at 0 stays there and answers true, so it never falls below zero here.
bool ran_out(std::int32_t& remaining) {
    if (remaining > 0) --remaining;
    return remaining <= 0;
}

}  // namespace

// The leading number chooses the path in `use_attached_placed`: 1 throws the weapon, 2 deploys it.
// Deployment from the air also insists on 2, so body kind 2 can never be dropped that way.
PlacedClass placed_class(std::uint8_t body_kind) {
    switch (body_kind) {
        case 1: return {2, 0, 1};
        case 2: return {1, 2, 2};
        default: return {2, 0, 2};
    }
}

// Turns a percentage into 16.16 fixed point: 50 gives 32768, 150 gives 98304, and 33 gives 21626
// with the fraction cut off. The product is taken in 64 bits so a large percentage cannot overflow
// before the division. Body kind 1 ignores the percentage.
std::int32_t placed_drop_speed(std::int32_t percent, std::uint8_t body_kind) {
    if (body_kind == 1) return kMineDropSpeed;
    return static_cast<std::int32_t>(static_cast<std::int64_t>(percent) * 65536 / 100);
}

// Scales the direction for the facing by a 16.16 speed; a facing of 0 counts as right. At speed
// 65536 a component of 32768 gives (65536 * 32768) >> 16 = 32768, times 24 = 786432. The vertical
// component is negated before scaling. The shift rounds towards minus infinity, so tiny negative
// products become -24 where positive ones become 0.
std::pair<std::int32_t, std::int32_t> placed_drop_velocity(std::int32_t speed, std::int32_t facing) {
    const auto [x, y] = sim::phase_vector(facing < 0 ? kLeftPhase : kRightPhase);
    const auto along = [&](std::int64_t c) {
        return static_cast<std::int32_t>(((static_cast<std::int64_t>(speed) * c) >> 16) * kDropScale);
    };
    return {along(x), along(-static_cast<std::int64_t>(y))};
}

// Ends the current use: clears the weapon in hand, the counters and the stage, settles pending
// ammunition and queues the closing request. Every path here that finishes or breaks off a use
// with the kelbo still present goes through it.
StepResult queue_detached_request(TickWork& work, std::size_t slot) {
    // Drained first, so the occupancy check sees the actors as the waiting requests leave them.
    KX_TRY(drain_actor_requests_checked(work.journal, work.actors));
    if (!occupied(work.actors, slot)) return std::unexpected(bounds_message("match actor slot"));
    SlotControls& s = work.controls.slots[slot];
    // With no stage, no weapon in hand and no pending ammunition there is nothing to end, so the
    // call succeeds without queueing a request.
    if (s.shot_phase == 0 && s.animal[0] == 0 && s.pending_ammunition == 0) return {};
    // Kept before the clearing below, because the closing request reports the weapon as its last
    // word.
    const std::int32_t in_hand = s.animal[0];
    s.animal[0] = 0;
    s.animal[3] = 0;
    s.animal[4] = 0;
    sim::PreparedControl& kelbo = work.actors.slots[slot];
    kelbo.movement.words[W::kEntryFlag] = 0;
    settle_pending_ammunition(work.controls, static_cast<std::uint32_t>(slot));
    s.shot_phase = 0;
    s.remaining = 0;
    return push_request(work.journal, slot,
                        {kPlacedUseEnd, kelbo.movement.words[W::kIdentity1], kelbo.movement.words[W::kIdentity2],
                         static_cast<std::uint32_t>(in_hand)});
}

// Returns true only when something was deployed; false means the weapon is thrown instead or the
// use is not armed, and neither is an error. `deploy_now` skips only the arming test and the
// `rope_aim` reset here, as `deploy_placed_explosive` tests the arming again itself.
StepValue<bool> check_placed_deployment(TurnFlow& flow, const PlacedServices& services, std::size_t slot,
                                        bool deploy_now) {
    TickWork& work = flow.work;
    // 1, 2. The selected descriptor and its placed profile.
    auto placed = selected_placed(work, slot, placed_text::kNoProfile);
    if (!placed) return std::unexpected(std::move(placed.error()));
    // 3. The weapon in hand is the body kind's, and the descriptor's own.
    if (placed->kind >= kPlacedWeapons.size()) return std::unexpected(std::string(placed_text::kAdmittedDeployment));
    const std::uint8_t weapon = kPlacedWeapons[placed->kind];
    // Must be written before `placed_words` is read, since that takes its `phase` from animal[0].
    work.controls.slots[slot].animal[0] = weapon;
    if (placed->record->weapon_number != weapon) return std::unexpected(std::string(placed_text::kMismatch));
    // 4. The Voda Vizivud is thrown, not deployed.
    if (placed->kind == 2) return false;
    // 5, 6. At once, or 7. when the use is armed.
    if (deploy_now) return deploy_placed_explosive(flow, services, slot);
    auto words = placed_words(work, slot);
    if (!words) return std::unexpected(std::move(words.error()));
    if (words->phase == 0 || words->gate == 0 || words->klass.klass != 2) return false;
    work.controls.slots[slot].rope_aim = 0;
    return deploy_placed_explosive(flow, services, slot);
}

StepValue<bool> deploy_placed_explosive(TurnFlow& flow, const PlacedServices& services, std::size_t slot) {
    TickWork& work = flow.work;
    // 1. The use must be armed.
    auto words = placed_words(work, slot);
    // Returning false here leaves the counters untouched and launches nothing.
    if (!words) return std::unexpected(std::move(words.error()));
    if (words->klass.klass != 2 || words->phase == 0 || words->gate == 0) return false;
    auto placed = selected_placed(work, slot, placed_text::kNoDropProfile);
    if (!placed) return std::unexpected(std::move(placed.error()));
    // Only the drops reach the packet; the check rules the others out.
    if (placed->kind != 0 && placed->kind != 1 && placed->kind != 3)
        return std::unexpected(std::string(placed_text::kAdmittedDeployment));
    // 2, 3. The drop speed and the use's counters.
    SlotControls& s = work.controls.slots[slot];
    s.rope[3] = 0;
    const std::int32_t speed = placed_drop_speed(placed->speed, placed->kind);
    s.charge = speed;
    // The use is counted before the dispatch, so the launch already sees the new count. `uses`
    // comes from the snapshot taken at the top.
    s.animal[3] = words->uses + 1;
    s.animal[8] = 1;
    // Body kinds 0, 1 and 3 have a zero `second`, so the wanted count becomes 1 and step 8 ends
    // the use.
    s.animal[9] = words->klass.second != 0 ? words->repeat : 1;
    // 4 to 6. The packet, dispatched.
    auto packet = deployment_packet(work, slot, speed);
    if (!packet) return std::unexpected(std::move(packet.error()));
    KX_TRY(dispatch(flow, services, slot, *packet));
    // 7. A weapon whose class pair asks for repeats holds its gate open.
    auto again = placed_words(work, slot);
    if (!again) return std::unexpected(std::move(again.error()));
    if (again->klass.klass == 2 && again->phase != 0 && again->klass.second != 0 && occupied(work.actors, slot)) {
        SlotControls& c = work.controls.slots[slot];
        c.animal[7] = again->phase;
        c.animal[2] = 2;
        c.animal[6] = 500;
        work.actors.slots[slot].movement.words[W::kEntryFlag] = static_cast<std::uint32_t>(again->repeat);
    }
    // 8. A single placement ends the use.
    if (work.controls.slots[slot].animal[9] == 1) KX_TRY(queue_detached_request(work, slot));
    return true;
}

// Chooses by the kelbo's movement mode: 117 to 119 and 123 deploy from the air, 120 to 122 go
// through the attached tool, and 101 to 103 start the placing stages on the ground. In any other
// mode the call does nothing and still succeeds.
StepResult start_placed_weapon(TurnFlow& flow, const PlacedServices& services, std::size_t slot) {
    TickWork& work = flow.work;
    if (!occupied(work.actors, slot)) return std::unexpected(bounds_message("match actor slot"));
    auto placed = selected_placed(work, slot, placed_text::kNoProfile);
    if (!placed) return std::unexpected(std::move(placed.error()));
    if (placed->kind == 2) return {};
    const std::uint32_t mode = mode_of(work, slot);
    if ((mode >= 117 && mode <= 119) || mode == 123) {
        // Only errors are passed on; a false result means nothing was dropped, which is a normal
        // outcome of the attempt.
        auto checked = check_placed_deployment(flow, services, slot, false);
        if (!checked) return std::unexpected(std::move(checked.error()));
        return {};
    }
    if (mode >= 120 && mode <= 122) {
        auto used = use_attached_placed(flow, services, slot);
        if (!used) return std::unexpected(std::move(used.error()));
        return {};
    }
    SlotControls& s = work.controls.slots[slot];
    // A nonzero stage means a placement is already running, so a repeated start cannot restart it.
    if (mode >= 101 && mode <= 103 && s.shot_phase == 0 && s.animal[5] != 0) {
        // First of one: stage 4 compares these two numbers and finds no further placement due.
        s.animal[8] = 1;
        s.animal[9] = 1;
        s.rope_aim = 0;
        return start_placing(flow, services, slot, placed->kind);
    }
    return {};
}

// Returns whether the weapon left the kelbo. A throw has its use ended here, while a deployment
// ends its own inside `deploy_placed_explosive`, so callers must not end it again.
StepValue<bool> use_attached_placed(TurnFlow& flow, const PlacedServices& services, std::size_t slot) {
    TickWork& work = flow.work;
    // 1, 2. The attached placed profile and its class.
    auto placed = selected_placed(work, slot, placed_text::kNoProfile);
    if (!placed) return std::unexpected(std::move(placed.error()));
    const PlacedClass klass = placed_class(placed->kind);
    if (klass.klass == 1) {
        work.controls.slots[slot].rope_aim = 0;
        // The rope work borrows the services by reference and pointer, for the length of this call
        // only.
        RopeWork rope{flow, services.poses, nullptr, &services.launch, nullptr};
        auto thrown = throw_attached_weapon(rope, slot);
        if (!thrown) return std::unexpected(std::move(thrown.error()));
        if (*thrown) KX_TRY(queue_detached_request(work, slot));
        return *thrown;
    }
    if (klass.klass == 2) {
        work.controls.slots[slot].rope_aim = 0;
        return check_placed_deployment(flow, services, slot, true);
    }
    return false;
}

// Advances the ground placement by one tick: stage 2 releases the drop, stage 3 stands the kelbo
// up, stage 4 decides what follows. Outside these stages it does nothing. The first flag of the
// outcome is true on the paths that end the use.
PrincipalResult visit_placed_actor(TurnFlow& flow, const PlacedServices& services, std::size_t slot) {
    TickWork& work = flow.work;
    if (!occupied(work.actors, slot)) return std::unexpected(bounds_message("match actor slot"));
    SlotControls& s = work.controls.slots[slot];
    const std::uint32_t mode = mode_of(work, slot);
    const std::uint8_t stage = s.shot_phase;
    if (stage < kBending || stage > kDone) return PrincipalOutcome{};
    // A kelbo taken out of its stage's mode ends the use.
    if (mode != 103u + stage) {
        KX_TRY(queue_detached_request(work, slot));
        return PrincipalOutcome{true, false};
    }
    auto placed = selected_placed(work, slot, placed_text::kNoProfile);
    if (!placed) return std::unexpected(std::move(placed.error()));
    switch (stage) {
        case kBending: {
            if (!ran_out(s.remaining)) return PrincipalOutcome{};
            if (placed->kind != 0 && placed->kind != 1 && placed->kind != 3)
                return std::unexpected(std::string(placed_text::kNoPacket));
            const std::int32_t speed = placed_drop_speed(placed->speed, placed->kind);
            auto packet = deployment_packet(work, slot, speed);
            if (!packet) return std::unexpected(std::string(placed_text::kNoPacket));
            KX_TRY(dispatch(flow, services, slot, *packet));
            // A kelbo gone with its drop leaves nothing to stand up.
            if (!occupied(work.actors, slot)) {
                // Cleared by hand, because `queue_detached_request` fails on an empty slot.
                work.controls.slots[slot].shot_phase = 0;
                work.controls.slots[slot].remaining = 0;
                return PrincipalOutcome{true, false};
            }
            // The launch can move the kelbo into another mode; standing up would then override
            // that mode, so the use ends instead.
            if (mode_of(work, slot) != 105) {
                KX_TRY(queue_detached_request(work, slot));
                return PrincipalOutcome{true, true};
            }
            KX_TRY(begin_placed_rise(flow, services, slot));
            return PrincipalOutcome{false, true};
        }
        case kRising:
            if (!ran_out(s.remaining)) return PrincipalOutcome{};
            // A nonzero entry flag sends the kelbo back to mode 101 without ending the use: no
            // request is queued, and the weapon in hand and its counters stay.
            if (work.actors.slots[slot].movement.words[W::kEntryFlag] != 0) {
                s.shot_phase = 0;
                KX_TRY(enter(work, slot, 101));
                return PrincipalOutcome{false, false};
            }
            KX_TRY(finish_placed_stage(flow, services, slot, placed->kind));
            return PrincipalOutcome{};
        default: {
            // animal[8] is the current placement and animal[9] the wanted number. At 1 of 3 the
            // stages would run twice more, at 2 and at 3; at 1 of 1 this is passed over.
            if (s.animal[8] < s.animal[9]) {
                ++s.animal[8];
                KX_TRY(start_placing(flow, services, slot, placed->kind));
                return PrincipalOutcome{};
            }
            // With the gate open and fewer uses than animal[4] allows, the weapon stays in hand.
            // Stage 0 together with mode 103 is what `start_placed_weapon` needs to accept another
            // placement.
            if (s.animal[5] != 0 && s.animal[3] < s.animal[4]) {
                s.shot_phase = 0;
                KX_TRY(enter(work, slot, 103));
                return PrincipalOutcome{};
            }
            // The mode changes while the stage is still 4; the call after it clears the stage and
            // reports the weapon.
            KX_TRY(enter(work, slot, 101));
            KX_TRY(queue_detached_request(work, slot));
            return PrincipalOutcome{true, false};
        }
    }
}

}  // namespace kx::client::hotseat_match::engine
