// The Parachute, the Bungee and the Teleport of one kelbo.
#include "kx/client/hotseat_match/engine/tools/mobility_tools.hpp"

#include <algorithm>
#include <array>

#include "kx/base/expected.hpp"
#include "kx/client/hotseat_match/engine/tools/constraint_host.hpp"
#include "kx/client/hotseat_match/engine/actors/match_pose.hpp"
#include "kx/client/hotseat_match/engine/turns/selection_pause.hpp"
#include "kx/client/hotseat_match/engine/core/terrain_queries.hpp"
#include "kx/client/hotseat_match/engine/turns/turn_steps.hpp"
#include "kx/client/hotseat_match/engine/weapons/utility_actions.hpp"
#include "kx/client/hotseat_match/engine/weapons/weapon_services.hpp"
#include "kx/sim/actor_messages.hpp"
#include "kx/sim/fixed_point.hpp"
#include "kx/sim/movement_step.hpp"
#include "kx/sim/rope_constraint.hpp"

namespace kx::client::hotseat_match::engine {
namespace {

using W = sim::KelboMovementWords;

constexpr std::uint32_t kWeaponUseEnd = 1061;
constexpr std::uint32_t kTerrainOnlyMask = 0x40000;
// Worn by the kelbo just for the arrival test in step_teleport_transfer, which puts the earlier
// mask back right after it.
constexpr std::uint32_t kTeleportArrivalMask = 0x846600;
constexpr std::size_t kConstraintLength = 2;  // rope word 1104
constexpr std::uint32_t kBungeeHold = 30146;

std::string invalid_slot() { return sim::to_string(sim::MovementSessionError::bounds("match actor slot")); }

std::uint32_t& word(sim::PreparedControl& c, std::size_t index) { return c.movement.words[index]; }

}  // namespace

// The context serves the single slot given here. The view may be null: try_position, attach_c8 and
// update_d4 then answer false instead of failing.
NormalMobilityContext::NormalMobilityContext(TurnFlow& flow, const MatchPoses& poses, const sim::MovementTerrain* view,
                                             std::size_t slot, std::uint32_t kind, std::int32_t retreat)
    : flow_(flow), poses_(poses), view_(view), slot_(slot), kind_(kind), retreat_(retreat) {}

// Rejects a slot other than the one this context was built for. The caller supplies the text, so
// mobility and constraint calls report different errors through the same test.
std::expected<void, std::string> NormalMobilityContext::borrowed(std::size_t slot, std::string_view text) const {
    if (slot != slot_) return std::unexpected(std::string(text));
    return {};
}

// Gives a pointer into the live table, not a copy. Writes through it take effect at once, and it
// shows the new contents after the slot is assigned again, as happens in reset_mobility_binding.
std::expected<sim::PreparedControl*, std::string> NormalMobilityContext::actor(std::size_t slot) {
    sim::ActorTable& table = flow_.work.actors;
    if (slot >= sim::kActorSlots || table.slots[slot].empty()) return std::unexpected(invalid_slot());
    return &table.slots[slot];
}

std::expected<void, std::string> NormalMobilityContext::drain() {
    return drain_actor_requests_checked(flow_.work.journal, flow_.work.actors);
}

sim::ActorTable& NormalMobilityContext::actors() { return flow_.work.actors; }

// Changes nothing; it confirms that the slot is the borrowed one and holds a kelbo.
// mark_mobility_tool relies on this having passed, because it discards its own result.
std::expected<void, std::string> NormalMobilityContext::check_tool_start(std::size_t slot, std::uint32_t) {
    KX_TRY(borrowed(slot, kMobilityNotBorrowed));
    auto a = actor(slot);
    if (!a) return std::unexpected(std::move(a.error()));
    return {};
}

std::expected<void, std::string> NormalMobilityContext::drain_slot(std::size_t) { return drain(); }

void NormalMobilityContext::mark_mobility_tool(std::size_t slot) {
    // The start was checked a step before, so the slot holds a kelbo.
    (void)mark_actor_slot(flow_.work.actors, slot);
}

// The message is posted first and the journal drained after it, so requests pending at that point
// are handled before the caller goes on.
std::expected<void, std::string> NormalMobilityContext::bank_voice(std::size_t slot, std::uint32_t value) {
    KX_TRY(actor(slot));
    if (auto r = sim::post_actor_message_20(flow_.work.actors, slot, value, 3, 1); !r)
        return std::unexpected(sim::to_string(r.error()));
    return drain();
}

std::expected<std::int32_t, std::string> NormalMobilityContext::spring_1d8(std::size_t slot) {
    KX_TRY(borrowed(slot, kMobilityNotBorrowed));
    return flow_.work.controls.slots[slot].mobility.spring1d8;
}

std::expected<std::uint32_t, std::string> NormalMobilityContext::override_ec(std::size_t slot) {
    auto a = actor(slot);
    if (!a) return std::unexpected(std::move(a.error()));
    return (*a)->further[0];
}

// Confirms that the slot is occupied and writes nothing to the actor.
std::expected<void, std::string> NormalMobilityContext::actor_update(std::size_t slot) {
    KX_TRY(actor(slot));
    return {};
}

std::expected<void, std::string> NormalMobilityContext::set_rest_1d4(std::size_t slot, std::int32_t value) {
    KX_TRY(borrowed(slot, kMobilityNotBorrowed));
    flow_.work.controls.slots[slot].mobility.rest1d4 = value;
    return {};
}

// A refused position is an ordinary false, while an error means a bad slot or a failure inside the
// placement. Callers must expect the actor to stand at the new place after true: the Bungee probe
// goes back afterwards, and the Teleport compares positions before and after.
std::expected<bool, std::string> NormalMobilityContext::try_position(std::size_t slot, std::int32_t x, std::int32_t y) {
    KX_TRY(actor(slot));
    if (view_ == nullptr) return false;
    ViewPlacement placement(flow_.work, *view_);
    return placement.admit(flow_.work.actors, slot, x, y);
}

std::expected<void, std::string> NormalMobilityContext::collision_mask(std::size_t slot, std::uint32_t value) {
    auto a = actor(slot);
    if (!a) return std::unexpected(std::move(a.error()));
    word(**a, W::kMotionFlags) = value;
    return {};
}

std::expected<void, std::string> NormalMobilityContext::provider_phase(std::size_t slot, std::uint32_t value) {
    auto a = actor(slot);
    if (!a) return std::unexpected(std::move(a.error()));
    set_still_pose_phase((*a)->movement, value);
    return {};
}

std::expected<void, std::string> NormalMobilityContext::set_spring_1d8(std::size_t slot, std::int32_t value) {
    KX_TRY(borrowed(slot, kMobilityNotBorrowed));
    flow_.work.controls.slots[slot].mobility.spring1d8 = value;
    return {};
}

std::expected<MobilityLaunch, std::string> NormalMobilityContext::launch_parameters(std::size_t slot) {
    auto a = actor(slot);
    if (!a) return std::unexpected(std::move(a.error()));
    const SlotControls& s = flow_.work.controls.slots[slot];
    MobilityLaunch launch;
    launch.x = static_cast<std::int32_t>(word(**a, W::kX));
    launch.y = static_cast<std::int32_t>(word(**a, W::kY));
    launch.team = word(**a, W::kIdentity1);
    launch.kelbo = word(**a, W::kIdentity2);
    if (s.target.present) launch.destination = std::pair{s.target.x, s.target.y};
    // A set bounce choice gives 60 and a clear one 30. Fuse choices below 5 count up in whole
    // seconds, so 0 gives 1000 ms and 4 gives 5000 ms; a choice of 5 or more gives 0.
    launch.bounce = s.bounce != 0 ? 60 : 30;
    launch.fuse_ms = s.fuse < 5 ? (s.fuse + 1) * 1000 : 0;
    return launch;
}

// Must run before retire_tool_use, which zeroes both uses258 and animal[4]; after that the two
// would be equal and the controls would not be ended here.
std::expected<void, std::string> NormalMobilityContext::hand_retreat(std::size_t slot, std::int32_t retreat) {
    KX_TRY(borrowed(slot, kMobilityNotBorrowed));
    auto a = actor(slot);
    if (!a) return std::unexpected(std::move(a.error()));
    sim::TurnState& turn = flow_.work.state.turn;
    const SlotControls& s = flow_.work.controls.slots[slot];
    // The extended flag needs all three: the slot is the turn's kelbo, its binding is present, and
    // its health is above zero as a signed number.
    const bool extended = is_turn_kelbo(turn, slot) && ((*a)->binding_present & 1u) != 0 &&
                          static_cast<std::int32_t>((*a)->binding.health) > 0;
    // Controls end here if they have not ended yet, the use count differs from animal[4], and no
    // shooting acknowledgement is set. The retreat time is granted whether or not this test
    // passes.
    if (turn.controls_ended == 0 && s.mobility.uses258 != s.animal[4] && turn.shooting_acknowledgement == 0)
        turn.controls_ended = 1;
    grant_retreat_time(turn, retreat, extended);
    return {};
}

std::expected<void, std::string> NormalMobilityContext::retire_tool_use(std::size_t slot) {
    KX_TRY(drain());
    auto a = actor(slot);
    if (!a) return std::unexpected(std::move(a.error()));
    SlotControls& s = flow_.work.controls.slots[slot];
    // Kept before the clearing because the end-of-use request below still has to carry the value
    // that was in hand.
    const std::int32_t in_hand = s.animal[0];
    s.animal[0] = 0;
    s.animal[3] = 0;
    s.animal[4] = 0;
    s.mobility.uses258 = 0;
    word(**a, W::kEntryFlag) = 0;
    RequestJournal& journal = flow_.work.journal;
    if (!journal.budget_allows(RequestJournal::kRequestBytes, RequestJournal::List::Requests))
        return std::unexpected(sim::to_string(sim::MovementSessionError::bounds("match detached request budget")));
    journal.requests.push_back(JournalRequest{
        slot,
        {kWeaponUseEnd, word(**a, W::kIdentity1), word(**a, W::kIdentity2), static_cast<std::uint32_t>(in_hand)}});
    return {};
}

// Books one completed use in a fixed order: count it, check the descriptor, journal the launch,
// hand over the retreat, then retire the tool and settle the ammunition. Callers enter the tool's
// mode first, so a failed entry returns before anything is booked.
std::expected<void, std::string> NormalMobilityContext::finish_tool_use(std::size_t slot) {
    KX_TRY(borrowed(slot, kMobilityNotBorrowed));
    MatchControls& controls = flow_.work.controls;
    SlotControls& s = controls.slots[slot];
    // Raised before hand_retreat, which compares this count with animal[4] to decide whether the
    // controls end.
    s.mobility.uses258 += 1;
    auto launch = launch_parameters(slot);
    if (!launch) return std::unexpected(std::move(launch.error()));
    const auto& weapons = flow_.work.core.weapons;
    // The sign and upper bound are tested before the descriptor indexes the weapon list, and the
    // weapon found there must be of the kind this context was built for.
    if (s.descriptor < 0 || static_cast<std::size_t>(s.descriptor) >= weapons.size() ||
        weapons[static_cast<std::size_t>(s.descriptor)].tool_kind != static_cast<std::int32_t>(kind_))
        return std::unexpected(std::string("The mobility launch receipt has a different selected descriptor."));
    KX_TRY(journal_mobility_launch(flow_.work, slot, MobilityLaunchReceipt{s.descriptor, launch->x, launch->y},
                                   receipts_));
    KX_TRY(hand_retreat(slot, retreat_));
    // Set before the tool is retired and consumed by the settle call at the end, so the ammunition
    // is settled after the in-hand fields are cleared.
    s.pending_ammunition = 1;
    KX_TRY(mark_actor_slot(flow_.work.actors, slot));
    KX_TRY(retire_tool_use(slot));
    s.mobility.uses258 = 0;
    settle_pending_ammunition(controls, static_cast<std::uint32_t>(slot));
    return drain();
}

std::expected<std::uint8_t, std::string> NormalMobilityContext::input_gate_9d3a(std::size_t slot) {
    auto a = actor(slot);
    if (!a) return std::unexpected(std::move(a.error()));
    // Just the low byte counts: a walk_lock of 0x100 reads as 0, and 0x101 reads as 1.
    return static_cast<std::uint8_t>((*a)->walk_lock & 0xFFu);
}

std::expected<void, std::string> NormalMobilityContext::fall_context_154(std::size_t slot, std::uint32_t value) {
    auto a = actor(slot);
    if (!a) return std::unexpected(std::move(a.error()));
    word(**a, W::kAirFallDamage) = value;
    return {};
}

// Adds an impulse to the velocity after scaling it by the kelbo's motion scale, a fixed-point
// factor with 16 fraction bits. With a scale of 0x8000, one half, an ix of 3276 adds 1638.
std::expected<void, std::string> NormalMobilityContext::detach_impulse_114(std::size_t slot, std::int32_t ix,
                                                                           std::int32_t iy) {
    auto a = actor(slot);
    if (!a) return std::unexpected(std::move(a.error()));
    sim::PreparedControl& c = **a;
    // A kelbo with suspended physics keeps its velocity, and the call still succeeds.
    if (word(c, W::kPhysicsSuspended) != 0) return {};
    // Widened to 64 bits so that the product keeps its high bits until the shift. The sum is then
    // made on unsigned words, where adding a negative impulse wraps to the right two's complement
    // value.
    const auto scale = static_cast<std::int64_t>(static_cast<std::int32_t>(word(c, W::kMotionScale)));
    word(c, W::kVx) += static_cast<std::uint32_t>((scale * ix) >> 16);
    word(c, W::kVy) += static_cast<std::uint32_t>((scale * iy) >> 16);
    return {};
}

std::expected<void, std::string> NormalMobilityContext::clear_teleport_slope(std::size_t slot) {
    auto a = actor(slot);
    if (!a) return std::unexpected(std::move(a.error()));
    (*a)->ground_slope = 0;
    (*a)->lean = 0;
    return {};
}

// Returns a snapshot by value. Later moves do not show in it, so callers take a second view when
// they need the current position.
std::expected<MobilityView, std::string> NormalMobilityContext::view(std::size_t slot) {
    KX_TRY(borrowed(slot, kMobilityNotBorrowed));
    auto a = actor(slot);
    if (!a) return std::unexpected(std::move(a.error()));
    const sim::PreparedControl& c = **a;
    // The cached reach value goes into the view, so a cache without its flag bit is an error and
    // its number is not passed on.
    if ((c.rope_reach_cache().flag & 1u) == 0)
        return std::unexpected(std::string("The actual registry-force constructor clearance is unavailable."));
    const auto& w = c.movement.words;
    return MobilityView{static_cast<std::int32_t>(w[W::kX]),
                        static_cast<std::int32_t>(w[W::kY]),
                        w[W::kMotionFlags],
                        w[W::kContinuationLock],
                        c.aux[0],
                        flow_.work.controls.slots[slot].animal[0],
                        c.rope_reach_cache().value,
                        w[W::kFacing],
                        w[W::kRotationPhase],
                        w[W::kMode]};
}

// Switches the kelbo to a mode and then sets the matching tool phase: 2 for mode 111, 3 for 121
// and 4 for 122. Other modes leave the phase alone, so after a change to 101 the caller has to
// clear it.
std::expected<void, std::string> NormalMobilityContext::enter(std::size_t slot, std::uint32_t target_mode) {
    KX_TRY(borrowed(slot, kMobilityNotBorrowed));
    std::vector<std::uint32_t> ids;
    switch (target_mode) {
        case 111: ids = {318}; break;
        case 114: ids = {23}; break;
        case 121: ids = {21}; break;
        case 122: ids = {118, 119}; break;
        default: break;
    }
    std::vector<sim::PoseRecord> poses;
    // The poses are looked up before the first drain or write, so a missing pose returns with the
    // kelbo and its record unchanged. Modes without an id pass an empty list on.
    for (std::uint32_t id : ids) {
        auto pose = poses_.pose(id);
        if (!pose) return std::unexpected(std::move(pose.error()));
        poses.push_back(*pose);
    }
    KX_TRY(drain());
    MobilityRecord& record = flow_.work.controls.slots[slot].mobility;
    // step_teleport_transfer just adds to this clock, so a new transfer has to start from zero
    // here. A leftover value of 0x8000 or more would skip the arrival step.
    if (target_mode == 111) record.clock180 = 0;
    KX_TRY(reset_mobility_binding(slot, target_mode, poses));
    if (target_mode == 111) {
        record.phase = 2;
        KX_TRY(actor_update(slot));
    } else if (target_mode == 121) {
        record.phase = 3;
    } else if (target_mode == 122) {
        record.phase = 4;
    }
    return drain();
}

// Carries out a mode change: lets go of the rope, prepares the new mode, applies the poses to a
// copy, and retires the tool when the Teleport mode is left.
std::expected<void, std::string> NormalMobilityContext::reset_mobility_binding(std::size_t slot, std::uint32_t mode,
                                                                               std::span<const sim::PoseRecord> poses) {
    KX_TRY(drain());
    auto a = actor(slot);
    if (!a) return std::unexpected(std::move(a.error()));
    TickWork& work = flow_.work;
    sim::ActorTable& table = work.actors;
    // Read now because the slot is overwritten below, after which the same pointer would show the
    // new mode.
    const std::uint32_t old_mode = word(**a, W::kMode);
    // Modes 120 and 121 keep an attached rope. For other modes the air fall damage word is set
    // from the low byte of the match flags, and then the rope is released.
    if (mode != 120 && mode != 121 && word(**a, W::kRopeAttached) != 0) {
        word(**a, W::kAirFallDamage) = table.shared[sim::shared_word::kMatchFlags] & 0xFFu;
        KX_TRY(borrowed(slot, kConstraintNotBorrowed));
        KX_TRY(release_constraint(table, slot));
    }
    // Contact with the terrain is recovered before the copy is taken, so the pose entry works on
    // the recovered state.
    if (mode == 101) {
        RecoveryAction recovery;
        KX_TRY(recover_actor_terrain_contact(recovery, current_staged_terrain(flow_), work.core.terrain, slot, table));
    }
    if (mode == 103) {
        SlotControls& s = work.controls.slots[slot];
        s.charge = 0;
        s.aim_pair = {};
    }
    // The engine's pose request: the Bungee's hold word, and a one percent
    // share of the wind under the Parachute.
    const sim::MatchPoseContext request{1, mode == 121, kBungeeHold};
    // The pose entry runs on a copy taken after the rope and terrain work. If it fails, the live
    // slot keeps its old mode and poses.
    sim::PreparedControl copy = table.slots[slot];
    if (auto r = sim::enter_match_pose_inner(copy, mode, !poses.empty(), poses, request); !r)
        return std::unexpected(sim::to_string(sim::MovementSessionError{
            sim::MovementSessionError::Actor{slot, sim::PreparedControlError{sim::PreparedControlError::Movement{
                                                       sim::MovementError{sim::MovementError::Service{r.error()}}}}}}));
    table.slots[slot] = copy;
    // Leaving mode 111 ends the tool use, while entering 111 again does not. A finished Teleport
    // reaches retire_tool_use by this path, through its change to mode 101.
    if (old_mode == 111 && mode != 111) KX_TRY(retire_tool_use(slot));
    return drain();
}

std::expected<std::int32_t, std::string> NormalMobilityContext::value_d0(std::size_t slot) {
    KX_TRY(borrowed(slot, kConstraintNotBorrowed));
    auto a = actor(slot);
    if (!a) return std::unexpected(std::move(a.error()));
    return static_cast<std::int32_t>((*a)->rope_words[kConstraintLength]);
}

std::expected<bool, std::string> NormalMobilityContext::attach_c8(std::size_t slot, std::int32_t x, std::int32_t y) {
    KX_TRY(borrowed(slot, kConstraintNotBorrowed));
    if (view_ == nullptr) return false;
    ViewPlacement placement(flow_.work, *view_);
    // Placement and host are built anew for each call and work on the live actor table, so an
    // attachment shows in later calls without being copied back.
    BorrowedConstraintHost host(flow_.work.actors, slot, ConstraintAccess::Borrowed, &placement);
    auto attached = sim::attach_constraint(host, x, y);
    if (!attached) return std::unexpected(sim::to_string(attached.error()));
    return *attached;
}

// False tells the caller that the new length was not applied, which tool_stage answers by turning
// the spring around. A null view gives the same answer.
std::expected<bool, std::string> NormalMobilityContext::update_d4(std::size_t slot, std::int32_t length) {
    KX_TRY(borrowed(slot, kConstraintNotBorrowed));
    if (view_ == nullptr) return false;
    ViewPlacement placement(flow_.work, *view_);
    BorrowedConstraintHost host(flow_.work.actors, slot, ConstraintAccess::Borrowed, &placement);
    return change_constraint_length(host, length);
}

// Does the same arithmetic as detach_impulse_114, but insists on the borrowed slot first.
std::expected<void, std::string> NormalMobilityContext::impulse_114(std::size_t slot, std::int32_t ix,
                                                                    std::int32_t iy) {
    KX_TRY(borrowed(slot, kConstraintNotBorrowed));
    return detach_impulse_114(slot, ix, iy);
}

std::expected<void, std::string> NormalMobilityContext::word_2ac(std::size_t slot, std::uint32_t value) {
    KX_TRY(borrowed(slot, kConstraintNotBorrowed));
    auto a = actor(slot);
    if (!a) return std::unexpected(std::move(a.error()));
    (*a)->aux[1] = value;
    return {};
}

// Advances the Teleport by one clock step. The arrival is tried on the step that crosses 0x8000,
// and the kelbo leaves the mode once a later step reaches 0x10000. A refused arrival is no error:
// admitted stays false and the clock runs on.
std::expected<TeleportStep, std::string> step_teleport_transfer(NormalMobilityContext& context, std::size_t slot,
                                                                std::pair<std::int32_t, std::int32_t> destination) {
    if (slot != context.slot()) return std::unexpected(std::string(kMobilityNotBorrowed));
    MobilityRecord& record = context.flow().work.controls.slots[slot].mobility;
    const std::int32_t old_clock = record.clock180;
    const std::int32_t clock = old_clock + kTeleportClockStep;
    TeleportStep step;
    if (old_clock < 0x8000) {
        // Holds on the crossing step. From an old clock of 0x7FFF a positive step crosses, and the
        // next call starts at 0x8000 or more, so the arrival is not tried again.
        if (clock >= 0x8000) {
            step.half_passed = true;
            // Taken before the mask is changed, because it supplies both the mask to restore and
            // the position to compare with.
            auto before = context.view(slot);
            if (!before) return std::unexpected(std::move(before.error()));
            KX_TRY(context.collision_mask(slot, kTeleportArrivalMask));
            auto admitted = context.try_position(slot, destination.first, destination.second);
            if (!admitted) return std::unexpected(std::move(admitted.error()));
            // Restored whether the arrival was admitted or refused, so the arrival mask does not
            // stay on the kelbo for later tests.
            KX_TRY(context.collision_mask(slot, before->collision_mask));
            KX_TRY(context.clear_teleport_slope(slot));
            KX_TRY(context.actor_update(slot));
            step.admitted = *admitted;
            if (*admitted) {
                auto after = context.view(slot);
                if (!after) return std::unexpected(std::move(after.error()));
                // Admission and movement are told apart: a destination equal to the old position
                // can be admitted with moved still false.
                step.moved = after->x != before->x || after->y != before->y;
            }
        }
        record.clock180 = clock;
        // Returns before the end test, so the finish takes a later call even if the clock is
        // already far enough.
        return step;
    }
    record.clock180 = clock;
    if (clock >= 0x10000) {
        KX_TRY(context.enter(slot, 101));
        step.finished = true;
    }
    return step;
}

namespace {

// The four direction inputs of an actor: left, up, down, right.
struct DirectionInputs {
    bool left, up, down, right;
};
// The initializers follow the member order left, up, down, right, which is not the numeric order
// of the input names: right is 1024 and comes last.
DirectionInputs read_inputs(const sim::PreparedControl& c) {
    return {c.movement.words[W::kInput1023] != 0, c.input_1025 != 0, c.input_1026 != 0, c.input_1024 != 0};
}
void clear_inputs(sim::PreparedControl& c) {
    c.movement.words[W::kInput1023] = 0;
    c.input_1025 = 0;
    c.input_1026 = 0;
    c.input_1024 = 0;
}

// One pass over the kelbo's tool state. The object keeps references to the context and the
// caller's flag, so it must not outlive the call that makes it.
class MobilityVisit {
public:
    MobilityVisit(NormalMobilityContext& context, bool fast_fall, bool& teleported)
        : c_(context),
          work_(context.flow().work),
          slot_(context.slot()),
          fast_fall_(fast_fall),
          teleported_(teleported) {}

    // Runs the stages in order. The prefix decides whether the Bungee may engage, but steering and
    // the tool stage follow either way. A false from the tool stage means the kelbo is in none of
    // the tool states, and the visit ends there.
    std::expected<bool, std::string> run() {
        if (fast_fall_) KX_TRY(open_parachute());
        auto proceed = prefix();
        if (!proceed) return std::unexpected(std::move(proceed.error()));
        if (*proceed) KX_TRY(engage_bungee());
        KX_TRY(steer());
        auto handled = tool_stage();
        if (!handled) return handled;
        if (!*handled) return false;
        // After a tool state.
        MobilityRecord& record = mobility();
        // leave_when_disabled changes the mode to 101 without touching the phase. This clears a
        // Bungee or Parachute phase left over from such a change.
        if (record.phase >= 3) {
            auto v = c_.view(slot_);
            if (!v) return std::unexpected(std::move(v.error()));
            if (v->mode != 121 && v->mode != 122) record.phase = 0;
        }
        KX_TRY(drain());
        return true;
    }

private:
    MobilityRecord& mobility() { return work_.controls.slots[slot_].mobility; }
    sim::PreparedControl& actor() { return work_.actors.slots[slot_]; }
    std::expected<void, std::string> drain() { return drain_actor_requests_checked(work_.journal, work_.actors); }
    std::expected<void, std::string> occupied() {
        if (slot_ >= sim::kActorSlots || work_.actors.slots[slot_].empty()) return std::unexpected(invalid_slot());
        return {};
    }

    // 1. A fast fall with the Parachute in hand opens it.
    std::expected<void, std::string> open_parachute() {
        auto v = c_.view(slot_);
        if (!v) return std::unexpected(std::move(v.error()));
        const auto vy = static_cast<std::int32_t>(actor().movement.words[W::kVy]);
        // Positive vy points down, so this asks for a fall of at least 8 units per step with the
        // tool enabled and in hand.
        if (vy >= 8 * sim::kFixedOne && v->word_1112 == 0 && v->tool_enable != 0 && v->in_hand != 0 &&
            c_.kind() == mobility_kind::kParachute) {
            // The mode is entered before the use is booked, since finish_tool_use clears the
            // in-hand value. A failed entry therefore spends nothing.
            KX_TRY(c_.enter(slot_, 122));
            KX_TRY(c_.finish_tool_use(slot_));
            KX_TRY(drain());
        }
        return {};
    }

    // 2. The movement prefix on a copy: whether the tool triggers are checked.
    std::expected<bool, std::string> prefix() {
        KX_TRY(occupied());
        const sim::MovementTerrain* view = c_.movement_view();
        // Without a movement view the prefix is skipped and the Bungee cannot engage, but the rest
        // of the visit goes on.
        if (view == nullptr) return false;
        // The prefix works on a copy that is written back on success, so a failure leaves the live
        // kelbo as it was.
        sim::PreparedControl copy = actor();
        auto proceed = sim::complete_mobility_prefix(copy, *view, fast_fall_);
        if (!proceed)
            return std::unexpected(sim::to_string(
                sim::MovementSessionError{sim::MovementSessionError::Actor{slot_, std::move(proceed.error())}}));
        actor() = copy;
        return *proceed;
    }

    // 3. The Bungee engages at the end of a long enough drop.
    std::expected<void, std::string> engage_bungee() {
        KX_TRY(occupied());
        const sim::PreparedControl& a = actor();
        if (c_.kind() == mobility_kind::kBungee && a.aux[0] == 0 && a.movement.words[W::kContinuationLock] != 0 &&
            work_.controls.slots[slot_].animal[0] != 0) {
            auto v = c_.view(slot_);
            if (!v) return std::unexpected(std::move(v.error()));
            const std::int32_t x = v->x;
            const std::int32_t y = v->y;
            const auto waterline = static_cast<std::int32_t>(work_.actors.shared[sim::shared_word::kWaterline]);
            std::int32_t drop = 0;
            // Measures the free drop in steps of 6 units. If the probes at 6 and 12 are free and
            // the one at 18 is blocked, drop ends at 12, the last free distance.
            for (std::int32_t d = 0;; d += 6 * sim::kFixedOne) {
                const std::int32_t probe = y + d + 6 * sim::kFixedOne;
                drop = d;
                // The probe is cut to whole units for the comparison. Reaching the waterline ends
                // the drop without testing the position there.
                if ((probe >> 16) >= waterline) break;
                auto free = c_.try_position(slot_, x, probe);
                if (!free) return std::unexpected(std::move(free.error()));
                if (!*free) break;
                // A free probe at 420 units ends the search, so the loop makes at most 70 probes
                // and drop does not exceed 420.
                if (d >= 414 * sim::kFixedOne) {
                    drop = 420 * sim::kFixedOne;
                    break;
                }
            }
            // The probes may have left the kelbo lower down, so it is put back at its starting
            // point under the terrain mask, and then its own mask returns.
            KX_TRY(c_.collision_mask(slot_, kTerrainOnlyMask));
            auto back = c_.try_position(slot_, x, y);
            if (!back) return std::unexpected(std::move(back.error()));
            KX_TRY(c_.collision_mask(slot_, v->collision_mask));
            // The required distance is turned into fixed point in 64 bits, less one probe step as
            // tolerance. A fall distance of 100 gives 94, so a drop of 96 is enough and one of 90
            // is not.
            const auto threshold =
                static_cast<std::int64_t>(static_cast<std::int32_t>(v->fall_distance)) * sim::kFixedOne -
                6 * std::int64_t{sim::kFixedOne};
            if (drop >= threshold) {
                const std::uint32_t scaled = static_cast<std::uint32_t>(drop) * 7u;
                // The rest length is seven eighths of the drop less 50 units: a drop of 240 gives
                // 210 - 50 = 160. Short drops can give a negative result.
                KX_TRY(c_.set_rest_1d4(slot_, (static_cast<std::int32_t>(scaled) >> 3) - 50 * sim::kFixedOne));
                auto again = c_.view(slot_);
                if (!again) return std::unexpected(std::move(again.error()));
                // There must be room 12 units below before the rope is attached. The attachment
                // still uses the position from the view, taken before this trial.
                auto free = c_.try_position(slot_, again->x, again->y + 12 * sim::kFixedOne);
                if (!free) return std::unexpected(std::move(free.error()));
                if (*free) {
                    auto attached = c_.attach_c8(slot_, again->x, again->y);
                    if (!attached) return std::unexpected(std::move(attached.error()));
                    if (*attached) {
                        // Mode 121 is one of the modes that keep the rope, so the new attachment
                        // survives this change. Booking the use then empties the hand, which keeps
                        // the next visit from engaging again.
                        KX_TRY(c_.enter(slot_, 121));
                        KX_TRY(c_.bank_voice(slot_, 5));
                        KX_TRY(c_.finish_tool_use(slot_));
                    } else {
                        // A refused attachment sends the kelbo to mode 101 without booking a use.
                        KX_TRY(c_.enter(slot_, 101));
                    }
                }
            }
        }
        KX_TRY(drain());
        KX_TRY(occupied());
        // Done whether or not the Bungee engaged. When this stage has run, the steering that
        // follows in the same visit finds no direction pressed.
        clear_inputs(actor());
        return {};
    }

    // 4. Steering under the Parachute and on the Bungee.
    std::expected<void, std::string> steer() {
        KX_TRY(occupied());
        sim::PreparedControl& a = actor();
        const std::uint32_t mode = a.movement.words[W::kMode];
        if (mode == 122) {
            if (a.movement.words[W::kPhysicsSuspended] == 0) {
                const auto gravity = static_cast<std::int32_t>(work_.actors.shared[sim::shared_word::kRegistryForce]);
                // Steering adds up to half the shared force on each axis, and opposite inputs
                // cancel. With a force of 0x4000 and a scale of 0x8000, right alone adds 0x1000 to
                // vx.
                const std::int32_t half = gravity / 2;
                const DirectionInputs in = read_inputs(a);
                const std::int32_t hx = in.right == in.left ? 0 : in.right ? half : -half;
                const std::int32_t hy = in.down == in.up ? 0 : in.down ? half : -half;
                const auto scale =
                    static_cast<std::int64_t>(static_cast<std::int32_t>(a.movement.words[W::kMotionScale]));
                a.movement.words[W::kVx] += static_cast<std::uint32_t>((scale * hx) >> 16);
                a.movement.words[W::kVy] += static_cast<std::uint32_t>((scale * hy) >> 16);
            }
            // Inputs are used up even while physics is suspended, so they do not carry over to a
            // later visit.
            clear_inputs(a);
        } else if (mode == 121) {
            if (slot_ != c_.slot()) return std::unexpected(std::string(kMobilityNotBorrowed));
            DirectionInputs in = read_inputs(a);
            // Opposite inputs cancel in pairs, and the stored words are cleared to match before
            // the impulse is applied.
            if (in.up && in.down) in.up = in.down = false;
            if (in.left && in.right) in.left = in.right = false;
            a.movement.words[W::kInput1023] = in.left ? a.movement.words[W::kInput1023] : 0;
            if (!in.up) a.input_1025 = 0;
            if (!in.down) a.input_1026 = 0;
            if (!in.right) a.input_1024 = 0;
            if (in.left != in.right) {
                KX_TRY(c_.impulse_114(slot_, in.right ? sim::kFixedOne / 20 : -(sim::kFixedOne / 20), 0));
                KX_TRY(c_.word_2ac(slot_, 1));
            } else {
                KX_TRY(c_.word_2ac(slot_, 0));
            }
            MobilityRecord& record = mobility();
            // The spring value is added to the rope length in tool_stage, so up shortens the rope
            // and down lengthens it. As steering comes first, the change counts in this same
            // visit.
            if (in.up && !in.down) record.spring1d8 -= 3276;
            if (in.down && !in.up) record.spring1d8 += 3276;
            KX_TRY(occupied());
            clear_inputs(actor());
        }
        return {};
    }

    // 5. The tool stage by state; false for a state outside the tools.
    std::expected<bool, std::string> tool_stage() {
        KX_TRY(occupied());
        MobilityRecord& record = mobility();
        const std::uint32_t mode = actor().movement.words[W::kMode];
        if (mode == 105 && record.phase == 1) {
            // The countdown moves once the current pose has reached its full phase; until then the
            // visit reports the state as handled and waits.
            if (sim::current_pose(actor().movement).phase >= static_cast<std::uint32_t>(sim::kFixedOne)) {
                const std::int32_t before = record.before278;
                record.before278 -= 1;
                // The value from before the decrement is tested, so a count of 2 enters the tool
                // mode on the third visit that gets here: 2, 1, 0.
                if (before == 0) {
                    auto launch = c_.launch_parameters(slot_);
                    if (!launch) return std::unexpected(std::move(launch.error()));
                    KX_TRY(sim::enter_mobility_mode(c_, slot_, c_.kind()));
                }
            }
            return true;
        }
        if (mode == 111) {
            const TargetChoice& target = work_.controls.slots[slot_].target;
            // The transfer needs its target on each step, so a missing one is an error and no
            // default place is used.
            if (!target.present)
                return std::unexpected(std::string("The admitted Teleport actor has no retained world destination."));
            auto step = step_teleport_transfer(c_, slot_, {target.x, target.y});
            if (!step) return std::unexpected(std::move(step.error()));
            if (step->finished) {
                record.phase = 0;
                settle_pending_ammunition(work_.controls, static_cast<std::uint32_t>(slot_));
                record.uses258 = 0;
                // Set to true for the turn's kelbo and otherwise left alone, so the caller must
                // give the flag its starting value.
                if (is_turn_kelbo(work_.state.turn, slot_)) teleported_ = true;
            }
            return true;
        }
        if (mode == 121) {
            // The product is cut to 16 bits and raised by 0x8200. A facing of -1 with a rotation
            // phase of 0x100 gives 0xFF00, so the phase passed on is 0x18100.
            KX_TRY(c_.provider_phase(
                slot_, 0x8200u + ((actor().movement.words[W::kFacing] * actor().movement.words[W::kRotationPhase]) &
                                  0xFFFFu)));
            auto length = c_.value_d0(slot_);
            if (!length) return std::unexpected(std::move(length.error()));
            // The rope is drawn toward its rest length by one 300th of the difference per visit.
            // At 60 units below rest, a still spring gains 13107, about a fifth of a unit. The
            // clamp limits the change to 4 units either way.
            std::int32_t spring = record.spring1d8 + (record.rest1d4 - *length) / 300;
            spring = std::clamp(spring, -0x40000, 0x40000);
            auto applied = c_.update_d4(slot_, *length + spring);
            if (!applied) return std::unexpected(std::move(applied.error()));
            // When the length cannot change, the spring turns back with six tenths of its size:
            // 65536 becomes -39321. The damping below then applies to both cases.
            if (!*applied) spring = (spring * 6) / -10;
            // Multiplies by 65208/65536, about 0.995, so the swing dies down over many visits:
            // 13107 becomes 13041.
            spring = static_cast<std::int32_t>((static_cast<std::int64_t>(spring) * 65208) >> 16);
            mobility().spring1d8 = spring;
            KX_TRY(leave_when_disabled());
            return true;
        }
        if (mode == 122) {
            KX_TRY(leave_when_disabled());
            return true;
        }
        // Reached outside the tool states, and also in mode 105 when the phase is not 1. Clearing
        // the phase keeps an old one from being picked up later, and ammunition still pending is
        // settled here.
        if (record.phase != 0) record.phase = 0;
        settle_pending_ammunition(work_.controls, static_cast<std::uint32_t>(slot_));
        return false;
    }

    // A Bungee or Parachute whose tool is no longer enabled lets go.
    std::expected<void, std::string> leave_when_disabled() {
        auto v = c_.view(slot_);
        if (!v) return std::unexpected(std::move(v.error()));
        // For the Bungee this change also releases the rope, because reset_mobility_binding lets
        // go of it when mode 101 is entered.
        if (v->tool_enable == 0 || v->word_1112 != 0) KX_TRY(c_.enter(slot_, 101));
        return {};
    }

    NormalMobilityContext& c_;
    TickWork& work_;
    std::size_t slot_;
    bool fast_fall_;
    bool& teleported_;
};

}  // namespace

// Returns true when a tool state handled the kelbo and false when it is in none. The context must
// already be bound to the kelbo's slot.
std::expected<bool, std::string> visit_mobility_actor(NormalMobilityContext& context, bool fast_fall,
                                                      bool& teleported) {
    return MobilityVisit(context, fast_fall, teleported).run();
}

}  // namespace kx::client::hotseat_match::engine
