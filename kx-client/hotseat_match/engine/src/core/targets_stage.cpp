// The targets and controls stage of the command dispatch.
#include "kx/client/hotseat_match/engine/core/targets_stage.hpp"

#include <algorithm>

#include "kx/client/hotseat_match/engine/core/error_context.hpp"
#include "kx/client/hotseat_match/engine/core/tick.hpp"
#include "kx/client/hotseat_match/engine/weapons/utility_actions.hpp"
#include "kx/client/hotseat_match/engine/weapons/weapon_commands.hpp"
#include "kx/sim/actor_messages.hpp"
#include "kx/sim/movement_modes.hpp"
#include "kx/sim/movement_step.hpp"

namespace kx::client::hotseat_match::engine {
namespace {

using W = sim::KelboMovementWords;
using sim::MovementSessionError;
namespace kind = command_kind;

constexpr std::size_t kToolEnableWord = 1;  // actor word 419
constexpr std::size_t kHoldGuard = 27;      // actor word 445
constexpr std::uint8_t kNuclearBomb = 47;
constexpr std::uint32_t kToolAimMode = 103;
constexpr std::uint32_t kStandingMode = 101;
constexpr std::uint32_t kFinishingMode = 107;
constexpr std::uint32_t kMortarWeapon = 3;
constexpr std::uint32_t kAimTakeOutPose = 363;
constexpr std::uint32_t kAimPose = 366;
constexpr std::uint32_t kLevelAim = 0x8000;

bool alive(const sim::PreparedControl& c) {
    return !c.empty() && (c.binding_present & 1u) != 0 && c.binding.health > 0;
}

// Team and kelbo numbers count from 1 in the turn. Both ranges are checked before actor_slot makes
// an index of them, and a turn with no active owner matches no slot.
bool is_active_kelbo(const TurnState& turn, std::size_t slot) {
    if (turn.active_owner == 0 || turn.active_team < 1 || turn.active_team > 6 || turn.active_kelbo < 1 ||
        turn.active_kelbo > 8)
        return false;
    return sim::actor_slot(turn.active_team, turn.active_kelbo) == slot;
}

void extend_activity(TickWork& work, const sim::PreparedControl& actor) {
    work.state.activity.box.extend(static_cast<std::int32_t>(actor.movement.words[W::kX]),
                                   static_cast<std::int32_t>(actor.movement.words[W::kY]));
}

// Step 2: the notice of the controls, to the ring while it has room and to
// the tick's list always.
void post_notice(TickWork& work, std::size_t slot, const ControlsNotice& notice) {
    RootHud& hud = work.state.root_hud;
    const auto& text = work.core.notice_text;
    // A leading '!' moves the read index up to the write index, which drops the waiting captions
    // before this one is stored. The text is read here for that mark alone; the caption carries
    // the notice's value and data.
    if (text && !text->empty() && text->front() == '!') {
        hud.read_index = hud.write_index;
        hud.display_state = 0;
    }
    // Eight slots make a team: slot 13 gives team_index 1. The caption takes the number counted
    // from 1, here 2, while the entry in the tick's list keeps the index counted from 0.
    const auto team_index = static_cast<std::uint32_t>(slot / 8);
    if (!hud.ring_full()) {
        RootCaption& caption = hud.captions[hud.write_index];
        caption = RootCaption{};
        caption.tag = RootCaption::kAnnouncement;
        caption.team = team_index + 1;
        caption.words[0] = notice.value;
        for (std::size_t i = 0; i < notice.data.size(); ++i) caption.words[1 + i] = notice.data[i];
        caption.style = kControlsNoticeStyle;
        hud.write_index = (hud.write_index + 1) % RootHud::kRing;
    }
    work.context.notices.push_back(ControlsNoticeEntry{team_index, notice.value, notice.data});
}

// Step 3: a computer player's target for its active kelbo.
std::expected<void, MovementSessionError> computer_target(StageCommand& stage) {
    TickWork& work = stage.work;
    const MatchCommand& c = stage.command;
    const auto a = static_cast<std::size_t>(c.slot);
    if (a >= sim::kActorSlots || work.actors.slots[a].empty()) return bounds_failure("match actor slot");
    const TurnState& turn = work.state.turn;
    const bool running = turn.phase == sim::turn_phase::kActive || turn.phase == sim::turn_phase::kRetreat;
    // A command that comes too late is no error: outside the active and retreat phases, or for a
    // kelbo that is dead or not the active one, it is ignored. Only after this is the command's
    // origin checked.
    if (!running || !is_active_kelbo(turn, a) || !alive(work.actors.slots[a])) return {};
    if (!stage.computer) return bounds_failure("CPU target input origin");
    const sim::PreparedControl& actor = work.actors.slots[a];
    note_match_action(work.controls, actor, c, a);
    const auto& words = actor.movement.words;
    // The first two payload words must repeat the kelbo's identity words, so a target meant for
    // another kelbo changes nothing. The action has been noted by then, whether or not the target
    // is dropped here.
    if (c.payload[0] != words[W::kIdentity1] || c.payload[1] != words[W::kIdentity2] || words[kHoldGuard] != 0 ||
        words[kToolEnableWord] == 0)
        return {};
    if (c.payload[4] != 0) return bounds_failure("unrecovered CPU411 fourth word");
    SlotControls& controls = work.controls.slots[a];
    const auto [x, y] = unpack_target_point(c.payload[2]);
    controls.target = TargetChoice{true, x, y};
    controls.strike_direction = static_cast<std::int32_t>(c.payload[3]);
    if (work.actors.slots[a].empty()) return bounds_failure("match actor slot");
    extend_activity(work, work.actors.slots[a]);
    return {};
}

// Step 4: the active kelbo's own target and what a new selection shows.
std::expected<void, MovementSessionError> own_target_and_selection(StageCommand& stage, const MatchPoses* stage_poses) {
    TickWork& work = stage.work;
    const MatchCommand& c = stage.command;
    const auto a = static_cast<std::size_t>(c.slot);
    if (c.kind == kind::kTarget && (a >= sim::kActorSlots || work.actors.slots[a].empty()))
        return bounds_failure("match actor slot");
    if (!stage.active || a >= sim::kActorSlots) return {};
    SlotControls& controls = work.controls.slots[a];
    const auto& weapons = work.core.weapons;
    const bool selected = controls.current_selection && controls.descriptor >= 0 &&
                          static_cast<std::size_t>(controls.descriptor) < weapons.size();
    if (c.kind == kind::kTarget && selected && controls.target.present) {
        const auto& words = work.actors.slots[a].movement.words;
        // The box grows only when the controls already hold exactly the point of this command, so
        // a target they did not take leaves it alone. For slot 13 the identity test expects 13 % 8
        // + 1 = 6.
        const bool point = controls.target.x == static_cast<std::int32_t>(c.payload[0]) &&
                           controls.target.y == static_cast<std::int32_t>(c.payload[1]);
        if (point && words[kHoldGuard] == 0 && words[kToolEnableWord] != 0 && words[W::kIdentity2] == a % 8 + 1)
            extend_activity(work, work.actors.slots[a]);
    }
    // The follow-up flag: the dispatch runs before the slot's own step, so a
    // slot whose step this tick is a mobility tick counts as flagged already.
    const bool follow_up =
        work.context.actor_steps.mobility[a] || ActorStepContext::mobility_tick(work.actors.slots[a]);
    if (!follow_up) return {};
    if ((c.kind != kind::kSelectCapability && c.kind != kind::kInventoryChange) || !selected) return {};
    const auto capability = static_cast<std::size_t>(controls.descriptor);
    const PreparedWeaponRecord& weapon = weapons[capability];
    // animal[0] takes the weapon's number only for weapons without a terrain tool, other than
    // number 47. A stock of 0 writes 0 instead, while a capability beyond the end of the stock
    // list counts as in stock.
    if (weapon.commands.terrain_tool < 0 && weapon.weapon_number != kNuclearBomb) {
        const auto& stock = work.controls.teams[a / 8].stock;
        const bool in_stock = capability >= stock.size() || stock[capability] != 0;
        controls.animal[0] = in_stock ? weapon.weapon_number : 0;
    }
    if (weapon.rope) {
        if (work.actors.slots[a].empty()) return bounds_failure("match actor slot");
        if (work.actors.slots[a].movement.words[W::kMode] == kToolAimMode) {
            static const NoMatchPoses kNoPoses;
            auto entered = enter_aim_pose(work, stage_poses != nullptr ? *stage_poses : kNoPoses, a, kToolAimMode,
                                          controls.aim, weapon.weapon_number);
            if (!entered) {
                // The pose provider's own text is kept in the tick's error slot, because the error
                // returned below carries just a short label.
                work.context.error_slot.park(std::move(entered.error()));
                return bounds_failure("rope selected aim provider");
            }
        }
    }
    return {};
}

std::string actor_text(std::size_t slot, sim::MovementPreparedError error) {
    using sim::MovementError;
    using sim::PreparedControlError;
    return sim::to_string(MovementSessionError{MovementSessionError::Actor{
        slot, PreparedControlError{PreparedControlError::Movement{MovementError{MovementError::Service{error}}}}}});
}

}  // namespace

// The low half is the x pixel and the high half the y pixel; both come out as 16.16 fixed point
// with no fraction. 0x00C80140 gives x = 0x01400000, pixel 320, and y = 0x00C80000, pixel 200. A
// half of 0x8000 or more comes out negative.
std::pair<std::int32_t, std::int32_t> unpack_target_point(std::uint32_t packed) {
    return {static_cast<std::int32_t>((packed & 0xFFFFu) << 16), static_cast<std::int32_t>(packed & 0xFFFF0000u)};
}

std::expected<ControlsNotice, MovementSessionError> PlayerControls::apply_match_controls(StageCommand& stage) {
    const MatchCommand& c = stage.command;
    if (c.kind == kind::kInput) {
        auto& control = stage.work.actors.slots[c.slot];
        if (auto r = sim::apply_input(control, c.payload[0]); !r)
            return std::unexpected(
                MovementSessionError{MovementSessionError::Actor{static_cast<std::size_t>(c.slot), r.error()}});
    }
    return ControlsNotice{};
}

// Limits the aim, fetches the poses and queues them on a copy of the actor, which is written back
// once everything has worked. A missing pose or a failed queue step leaves the actor as it was,
// but the charge is cleared before that and stays cleared. The result is the aim stored in the
// controls, except in the finishing mode, which returns its argument and touches only the charge.
std::expected<std::uint32_t, std::string> enter_aim_pose(TickWork& work, const MatchPoses& poses, std::size_t slot,
                                                         std::uint32_t state, std::uint32_t aim, std::uint32_t weapon) {
    if (slot >= sim::kActorSlots || work.actors.slots[slot].empty())
        return std::unexpected(std::string("movement session: invalid match actor slot"));
    SlotControls& controls = work.controls.slots[slot];
    controls.charge = 0;
    if (state == kFinishingMode) return aim;
    auto bounded = static_cast<std::int32_t>(aim);
    // A standing aim is held between 0x3333 and 0x10000, then cut down to a multiple of 512. The
    // lowest value becomes 0x3200, slightly under the limit, and the mask's top bit lets 0x10000
    // through unchanged.
    if (state == kStandingMode) bounded = std::min(std::max(bounded, 0x3333), 0x10000) & 0x1FE00;
    if (weapon == kMortarWeapon) bounded = std::min(std::max(bounded, 0), 0xFC00);
    std::array<sim::PoseRecord, 2> queued{};
    std::size_t count = 0;
    if (state == kStandingMode) {
        auto take_out = poses.pose(kAimTakeOutPose);
        if (!take_out) return std::unexpected(std::move(take_out.error()));
        queued[count++] = *take_out;
    }
    auto aiming = poses.pose(kAimPose);
    if (!aiming) return std::unexpected(std::move(aiming.error()));
    aiming->phase = kLevelAim;
    queued[count++] = *aiming;
    sim::PreparedControl copy = work.actors.slots[slot];
    if (auto r = sim::post_message(copy, sim::message_kind::kPoseQueueCleared, 0, 0, 0); !r)
        return std::unexpected(actor_text(slot, r.error()));
    // Clears the words from the current pose to the end of the block before anything is enqueued;
    // done later, it would wipe out the new poses.
    for (std::size_t w = W::kCurrentPose; w < W::kCount; ++w) copy.movement.words[w] = 0;
    for (std::size_t i = 0; i < count; ++i)
        if (auto r = sim::enqueue_match_pose(copy, queued[i]); !r) return std::unexpected(actor_text(slot, r.error()));
    work.actors.slots[slot] = copy;
    controls.aim_pair = {1, 0};
    // The shift is unsigned and the narrowing to 16 bits brings the sign back, so the aim rounds
    // down to steps of 512. An aim of -100 shifts to 0x7FFFFF, narrows to -1 and is stored as
    // -512; 0x3200 is 25 steps and stays as it is.
    const auto steps = static_cast<std::int16_t>(static_cast<std::uint32_t>(bounded) >> 9);
    controls.aim = static_cast<std::uint32_t>(std::int32_t{steps} * 512);
    return controls.aim;
}

// A computer target goes to computer_target, and other commands go to the player controls, whose
// notice is then posted. own_target_and_selection comes last because it reads the target and
// selection that the controls hold by then. The first error ends the stage, and later steps do not
// run.
std::expected<void, MovementSessionError> apply_targets_and_controls(StageCommand& stage, PlayerControls& controls,
                                                                     const MatchPoses* poses) {
    const MatchCommand& c = stage.command;
    // The collision borrowed for this tick must have the landscape's current revision; a missing
    // or outdated one is refused before the command changes any controls.
    if (!stage.work.context.borrowed_collision ||
        *stage.work.context.borrowed_collision != stage.work.core.landscape_revision)
        return bounds_failure("command current collision");
    if (c.kind == kind::kCpuTarget) {
        if (auto r = computer_target(stage); !r) return r;
    } else {
        auto notice = controls.apply_match_controls(stage);
        if (!notice) return std::unexpected(notice.error());
        if (notice->value != ControlsNotice::kNone) post_notice(stage.work, static_cast<std::size_t>(c.slot), *notice);
    }
    return own_target_and_selection(stage, poses);
}

}  // namespace kx::client::hotseat_match::engine
