// The weapon stage in the order it picks its branch: the utilities, the
// Nuclear Bomb, the terrain tools, then (fire only) the strikes, the
// Kamikaze in the air, the animals with the Super Zadoda Vero's second stage,
// and the placed explosives.
#include "kx/client/hotseat_match/engine/weapons/weapon_commands.hpp"

#include <algorithm>
#include <utility>

#include <fmt/format.h>

#include "kx/base/expected.hpp"
#include "kx/client/hotseat_match/engine/weapons/animals.hpp"
#include "kx/client/hotseat_match/engine/weapons/blasts.hpp"
#include "kx/client/hotseat_match/engine/turns/drowning.hpp"
#include "kx/client/hotseat_match/engine/core/error_context.hpp"
#include "kx/client/hotseat_match/engine/weapons/firearm_world.hpp"
#include "kx/client/hotseat_match/engine/actors/match_pose.hpp"
#include "kx/client/hotseat_match/engine/core/match_random.hpp"
#include "kx/client/hotseat_match/engine/weapons/melee_host.hpp"
#include "kx/client/hotseat_match/engine/weapons/placed_explosives.hpp"
#include "kx/client/hotseat_match/engine/turns/selection_pause.hpp"
#include "kx/client/hotseat_match/engine/weapons/special_weapons.hpp"
#include "kx/sim/movement_modes.hpp"
#include "kx/sim/random.hpp"
#include "kx/sim/weapon_rules.hpp"

namespace kx::client::hotseat_match::engine {
namespace {

using W = sim::KelboMovementWords;
using sim::MovementSessionError;
namespace kind = command_kind;

// This and the next five constants are indices into SlotControls::animal. The utilities, the
// Nuclear Bomb and the strikes write the same words, so a changed index affects them all.
constexpr std::size_t kWeaponInHand = 0;
constexpr std::size_t kUsesStarted = 3;
constexpr std::size_t kUseSetting = 4;
constexpr std::size_t kAimGate = 5;
constexpr std::size_t kReleased = 8;
constexpr std::size_t kToRelease = 9;
constexpr std::uint32_t kMaxAim = 0x10000;

// Stores `detail` as the tick's failure detail and fails with `subject`.
[[nodiscard]] std::unexpected<MovementSessionError> fail(TickWork& work, std::string detail, std::string_view subject) {
    work.context.error_slot.park(std::move(detail));
    return bounds_failure(subject);
}

// Turns a step's text error into a command failure. Callers wrap it in KX_TRY for the error alone,
// so passing through it does not end their branch; they still return their own result.
[[nodiscard]] HandledResult labelled(TickWork& work, const StepResult& result, std::string_view subject,
                                     bool handled = true) {
    if (!result) return fail(work, result.error(), subject);
    return handled;
}

const std::string& invalid_slot_text() {
    static const std::string text = sim::to_string(MovementSessionError::bounds("match actor slot"));
    return text;
}

// Both ends are included: in(mode, 101, 103) accepts 101, 102 and 103.
bool in(std::uint32_t v, std::uint32_t lo, std::uint32_t hi) { return v >= lo && v <= hi; }

std::uint32_t mode_of(const sim::PreparedControl& c) { return c.movement.words[W::kMode]; }

// Modes 117, 118, 119 and 123 count as in the air; 120 to 122 do not.
bool airborne(std::uint32_t mode) { return in(mode, 117, 119) || mode == 123; }

// Actor words 446, 447 and 466..468 all 0.
bool at_rest(const sim::PreparedControl& c) {
    const auto& w = c.movement.words;
    return w[W::kVy] == 0 && w[W::kVx] == 0 && w[W::kInWater] == 0 && w[W::kFurtherMotion] == 0 &&
           w[W::kGravityActing] == 0;
}

// Only the lowest bit of binding_present counts here, and health must be at least 1.
bool alive(const sim::PreparedControl& c) { return (c.binding_present & 1u) != 0 && c.binding.health >= 1; }

std::optional<std::size_t> turn_slot(const TurnState& turn) {
    // Teams run from 1 to 6 and kelbos from 1 to 8. A turn outside these ranges, or without an
    // owner, gives no slot, which keeps bad numbers away from actor_slot.
    if (turn.active_owner == 0 || turn.active_team < 1 || turn.active_team > 6 || turn.active_kelbo < 1 ||
        turn.active_kelbo > 8)
        return std::nullopt;
    return sim::actor_slot(turn.active_team, turn.active_kelbo);
}

// Everything one command's branch reads: the slot, its selected record and
// the team's stock of it.
struct Stage {
    // The stage holds references only and lives for one weapon_commands call; the flow, the
    // command, the services and the weapon list must outlive it.
    TurnFlow& flow;
    const StageCommand& command;
    const WeaponCommandServices& services;
    std::size_t slot;
    std::size_t descriptor;
    const PreparedWeaponRecord& record;

    TickWork& work() const { return flow.work; }
    TurnState& turn() const { return flow.work.state.turn; }
    SlotControls& controls() const { return flow.work.controls.slots[slot]; }
    // Looks the actor up in the working table on each call, so it shows changes made earlier in
    // the same command. snapshot() stays as the command recorded it, and the branches choose
    // between the two on purpose.
    sim::PreparedControl& actor() const { return flow.work.actors.slots[slot]; }
    const sim::PreparedControl& snapshot() const { return command.snapshot; }
    std::uint8_t weapon() const { return record.weapon_number; }
    std::uint8_t kind() const { return command.command.kind; }
    bool phase_one() const { return turn().phase == sim::turn_phase::kActive; }
    bool stocked() const {
        // Slots lie in groups of eight per team, so slot 17 belongs to team index 2. A descriptor
        // beyond the end of the stock list counts as in stock; within the list, 0 means none left.
        const auto& stock = flow.work.controls.teams[slot / 8].stock;
        return descriptor >= stock.size() || stock[descriptor] != 0;
    }
    // Active with the turn in its first phase and the weapon in stock.
    bool may_start() const { return command.active && phase_one() && stocked(); }
    // The acting kelbo of the turn, read from the working state.
    bool acting() const {
        // Unlike may_start, this ignores command.active and the stock. It asks whether the slot is
        // the one on turn, in the active phase, and its kelbo is alive.
        const auto active = turn_slot(turn());
        return phase_one() && active && *active == slot && !actor().empty() && alive(actor());
    }
    void complete_action() const { flow.work.context.action_complete = true; }
};

[[nodiscard]] std::expected<void, MovementSessionError> commit_terrain(TickWork& work, std::string_view subject) {
    // Writes the staged terrain edits into the landscape of the working core. A failure keeps its
    // detail text in the error slot, under the caller's subject.
    if (auto r =
            work.context.terrain_changes.commit_terrain_edits(work.context.staged_terrain, landscape_of(work.core));
        !r)
        return fail(work, std::move(r.error()), subject);
    return {};
}

[[nodiscard]] HandledResult commit_and_handle(TickWork& work, std::string_view subject) {
    KX_TRY(commit_terrain(work, subject));
    return true;
}

bool detached_request_since(const RequestJournal& journal, std::size_t from, std::size_t slot) {
    // Looks only at requests added since `from`, the journal's size noted before a weapon was
    // started, so an older detached request of the same slot is not mistaken for a new one. `from`
    // must not exceed the current size.
    return std::any_of(journal.requests.begin() + static_cast<std::ptrdiff_t>(from), journal.requests.end(),
                       [&](const JournalRequest& r) { return r.owner == slot && r.payload[0] == kDetachedRequest; });
}

// 1. Skip Go and Surrender.
[[nodiscard]] HandledResult utility_commands(const Stage& s) {
    TurnFlow& flow = s.flow;
    bool weapon_used = false;
    // Skip ends the turn only for an active command, but it is reported as handled either way, so
    // no later branch sees it.
    if (s.kind() == kind::kSkip) {
        if (s.command.active) {
            if (auto r = end_turn_by_utility(flow, static_cast<std::uint32_t>(s.slot), weapon_used); !r)
                return fail(s.work(), r.error(), "utility owner release");
            if (weapon_used) s.complete_action();
        }
        return true;
    }
    if (!s.may_start()) return true;
    constexpr std::string_view kSubject = "utility normal Fire";
    auto profile = utility_action_profile(flow, static_cast<std::uint32_t>(s.slot));
    if (!profile) return fail(s.work(), profile.error(), kSubject);
    // Profile 13 means Surrender; anything else is treated as Skip Go, and the weapon in hand must
    // match.
    const bool surrender = profile->value == 13;
    SlotControls& c = s.controls();
    const std::int32_t in_hand = surrender ? kSurrenderWeapon : kSkipGoWeapon;
    const std::uint32_t mode = mode_of(s.actor());
    // A use needs the matching weapon in hand, an open aim gate, aux[2] at 0 and a mode of
    // 101..103. If one is missing, the press is consumed without effect.
    if (c.animal[kWeaponInHand] != in_hand || c.animal[kAimGate] == 0 || s.actor().aux[2] != 0 || !in(mode, 101, 103))
        return true;
    const auto slot = static_cast<std::uint32_t>(s.slot);
    // Mode 105 is entered from 103, so an actor in 101 or 102 is taken through 103 first. `mode`
    // was read before this and is not used again.
    if (mode != 103)
        KX_TRY(labelled(s.work(), enter_utility_mode(flow, s.services.poses, slot, 103, weapon_used), kSubject));
    // The use is counted and marked for release between the two mode entries, so the words are in
    // place when 105 begins.
    c.animal[kUsesStarted] += 1;
    c.animal[kUseSetting] = s.record.commands.actions;
    c.animal[kReleased] = 1;
    c.animal[kToRelease] = 1;
    c.charge = 0;
    KX_TRY(labelled(s.work(), drain_actor_requests_checked(s.work().journal, s.work().actors), kSubject));
    KX_TRY(labelled(s.work(), enter_utility_mode(flow, s.services.poses, slot, 105, weapon_used), kSubject));
    if (weapon_used) s.complete_action();
    return true;
}

// 2. The Nuclear Bomb's fire.
[[nodiscard]] HandledResult nuclear_fire(const Stage& s) {
    // Here too a press that cannot start anything counts as handled, which keeps it from reaching
    // the later branches.
    if (!s.may_start()) return true;
    constexpr std::string_view kSubject = "Nuclear normal input";
    if (s.actor().empty()) return fail(s.work(), invalid_slot_text(), kSubject);
    SlotControls& c = s.controls();
    const std::uint32_t mode = mode_of(s.actor());
    // The conditions are read from the working actor and not from the snapshot, so changes made
    // earlier in the tick count.
    if (!in(mode, 101, 103) || c.animal[kAimGate] == 0 || c.animal[kWeaponInHand] != weapon_id::kNuclearBomb ||
        !at_rest(s.actor()))
        return true;
    TurnFlow& flow = s.flow;
    const auto enter = [&](std::uint32_t state) { return enter_nuclear_state(flow, s.services.poses, s.slot, state); };
    if (mode != 103) KX_TRY(labelled(s.work(), enter(103), kSubject));
    c.animal[kWeaponInHand] = weapon_id::kNuclearBomb;
    c.animal[kUsesStarted] += 1;
    // The number of actions comes from the match configuration, where the utilities take theirs
    // from the weapon record.
    c.animal[kUseSetting] = s.work().core.configuration.nuclear.actions;
    c.animal[kReleased] = 1;
    c.animal[kToRelease] = 1;
    // Requests from entering 103 are journalled before 105 adds its own.
    KX_TRY(labelled(s.work(), drain_actor_requests_checked(s.work().journal, s.work().actors), kSubject));
    c.charge = 0;
    // The countdown is set before 105 is entered, so that state starts with 1 remaining.
    c.remaining = 1;
    KX_TRY(labelled(s.work(), enter(105), kSubject));
    return true;
}

// Kinds other than 0 and 1 mean the girder. The value -1, for no terrain tool, is filtered out in
// weapon_commands and must not get here.
std::uint8_t tool_weapon(std::int32_t tool_kind) {
    if (tool_kind == 0) return weapon_id::kRuzeVovir;
    if (tool_kind == 1) return weapon_id::kPneumaticDrill;
    return weapon_id::kGirder;
}

// tool_fire compares the actor's current pose with this sprite, so the numbers must agree with
// those enter_tool_pose uses: 112, 144 and 94.
std::uint32_t tool_pose(std::uint8_t tool) {
    if (tool == weapon_id::kRuzeVovir) return 112;
    if (tool == weapon_id::kPneumaticDrill) return 144;
    return 94;
}

constexpr std::string_view kToolInput = "terrain-tool normal input";

// Kind 8 of the Ruze Vovir: the held aim moves by its steps.
[[nodiscard]] std::expected<void, MovementSessionError> tool_aim(const Stage& s, std::uint8_t tool) {
    if (s.actor().empty()) return fail(s.work(), invalid_slot_text(), kToolInput);
    const MatchCommand& c = s.command.command;
    const bool up = c.payload[0] != 0;
    const bool down = c.payload[1] != 0;
    const auto active = turn_slot(s.turn());
    // Only the Ruze Vovir is aimed this way, by the kelbo on turn, at rest, with up or down held.
    // Otherwise nothing changes and the command still succeeds.
    if (tool != weapon_id::kRuzeVovir || (!up && !down) || !in(mode_of(s.actor()), 101, 103) || !at_rest(s.actor()) ||
        !s.phase_one() || !active || *active != s.slot)
        return {};
    sim::PreparedControl& actor = s.actor();
    SlotControls& controls = s.controls();
    // The two hold counters live in the actor between commands. They are lent to the aim step as
    // signed latches and written back only after it succeeds, together with the new aim.
    sim::AimLatches latches{static_cast<std::int32_t>(actor.hold_counter_1025),
                            static_cast<std::int32_t>(actor.hold_counter_1026)};
    auto aim = sim::adjust_terrain_tool_aim(tool, controls.aim, up, down, latches);
    if (!aim) return fail(s.work(), "Terrain-tool held aim is unavailable: Aim", kToolInput);
    controls.aim = *aim;
    actor.hold_counter_1025 = static_cast<std::uint32_t>(latches.up);
    actor.hold_counter_1026 = static_cast<std::uint32_t>(latches.down);
    // In mode 103 the tool pose has been entered already; from 101 or 102 it is entered now, at
    // the new aim.
    if (mode_of(actor) != 103) {
        if (auto r = enter_tool_pose(s.work().actors, s.services.poses, s.slot, tool, *aim); !r)
            return fail(s.work(), r.error(), kToolInput);
    }
    sim::KelboMovementWords& words = s.actor().movement;
    sim::PoseRecord pose = sim::current_pose(words);
    // The aim is shown as the pose's phase, but only on a pose that stands still. Writing it into
    // a running pose would make the animation jump.
    if (pose.rate == 0) {
        pose.phase = *aim;
        sim::set_current_pose(words, pose);
    }
    return {};
}

// The aim a terrain tool fires at: the Ruze Vovir's three steps, the Mortar's
// cap, then a multiple of 512.
std::uint32_t firing_aim(std::uint8_t tool, std::uint32_t aim, std::int32_t in_hand) {
    std::uint32_t a = tool == weapon_id::kRuzeVovir ? sim::ruze_vovir_aim_step(aim) : aim;
    if (in_hand == weapon_id::kMortar) a = std::min<std::uint32_t>(a, 0xFC00);
    // Clears the low nine bits: 1000 becomes 512. The Mortar's cap 0xFC00 is itself a multiple of
    // 512, so an aim of 0x10000 with the Mortar in hand ends at exactly 0xFC00.
    return a & ~511u;
}

// Kind 14 of a terrain tool: stop a working tool, else start a use.
[[nodiscard]] std::expected<void, MovementSessionError> tool_fire(const Stage& s, std::uint8_t tool,
                                                                  TerrainToolRecord& record) {
    if (s.actor().empty()) return fail(s.work(), invalid_slot_text(), kToolInput);
    // The tool is derived from the record's terrain_tool kind and must be the weapon the record
    // names; a mismatch is an error and not an ignored press.
    if (s.weapon() != tool) return fail(s.work(), "The selected terrain-tool profile is stale.", kToolInput);
    if (!s.acting()) return {};
    const std::uint32_t mode = mode_of(s.actor());
    // The Ruze Vovir works in mode 113 and the Pneumatic Drill in 110. The girder has no working
    // mode, so a press can never stop it.
    const bool working =
        (tool == weapon_id::kRuzeVovir && mode == 113) || (tool == weapon_id::kPneumaticDrill && mode == 110);
    // A press while the tool works is a stop: the actor goes to kMatchPose, the pending ammunition
    // is settled, and the record goes to phase 5 with nothing remaining. The return keeps the same
    // press from starting a new use.
    if (record.phase == 2 && working) {
        if (auto r = s.services.hosts.enter_tool_mode(s.flow, s.slot, kMatchPose); !r)
            return fail(s.work(), r.error(), kToolInput);
        settle_pending_ammunition(s.work().controls, static_cast<std::uint32_t>(s.slot));
        record.phase = 5;
        record.remaining = 0;
        s.complete_action();
        return {};
    }
    SlotControls& controls = s.controls();
    // A start needs phase 0, so neither a running use (1 or 2) nor a finished one (5) can be
    // started over. The last test caps the uses at the number of actions in the record.
    if (!in(mode, 101, 103) || !at_rest(s.actor()) || !s.stocked() || record.phase != 0 || controls.shot_phase != 0 ||
        record.actions_used >= s.record.commands.actions)
        return {};
    if (tool == weapon_id::kGirder) {
        auto placement = s.services.hosts.admit_girder(s.flow, s.slot);
        if (!placement) return fail(s.work(), placement.error(), kToolInput);
        // A refused placement returns before the use is counted, so the player can try another
        // spot without losing an action.
        if (!*placement) return {};
        record.girder = **placement;
        record.girder.present = true;
    }
    // `record` is the caller's copy. If a step below fails, terrain_tool_commands does not store
    // it, and this count is dropped with it.
    record.actions_used += 1;
    if (controls.aim > kMaxAim) return fail(s.work(), "Terrain-tool selected aim is unavailable: Aim", kToolInput);
    const std::uint32_t a = firing_aim(tool, controls.aim, controls.animal[kWeaponInHand]);
    // The rounded aim is stored back, so what the controls hold is what the tool fires at.
    controls.aim = a;
    sim::ActorTable& actors = s.work().actors;
    if (mode != 103) {
        if (auto r = enter_tool_pose(actors, s.services.poses, s.slot, tool, a); !r)
            return fail(s.work(), r.error(), kToolInput);
    }
    const std::uint32_t sprite = tool_pose(tool);
    auto pose = s.services.poses.pose(sprite);
    if (!pose) return fail(s.work(), pose.error(), kToolInput);
    sim::KelboMovementWords& words = s.actor().movement;
    sim::PoseRecord current = sim::current_pose(words);
    // If the tool pose is not current yet, it is queued at the firing aim. If it is current and
    // standing still, its phase is set directly; a running pose is left alone.
    if (current.provider != pose->provider) {
        pose->phase = a;
        if (auto r = sim::enqueue_command_pose(actors, s.slot, true, std::span(&*pose, 1)); !r)
            return fail(s.work(), sim::to_string(r.error()), kToolInput);
    } else if (current.rate == 0) {
        current.phase = a;
        sim::set_current_pose(words, current);
    }
    // Mode 105 is entered with an empty pose list, since the pose was arranged above. Only after
    // that does the record move to phase 1 with 1 remaining.
    if (auto r = actor_enter_match_pose(actors, s.slot, MatchPoseRequest{105, false, {}}); !r)
        return fail(s.work(), sim::to_string(r.error()), kToolInput);
    record.phase = 1;
    record.remaining = 1;
    return {};
}

// Kind 17 of a terrain tool: the kelbo leaves its tool and the turn ends.
[[nodiscard]] std::expected<void, MovementSessionError> tool_skip(const Stage& s, TerrainToolRecord& record) {
    // An inactive skip changes nothing, but the caller still writes the record back and commits
    // the terrain.
    if (!s.command.active) return {};
    if (s.actor().empty()) return bounds_failure("match actor slot");
    const std::uint32_t mode = mode_of(s.actor());
    // Only modes 103..107, 110 and 113 have a tool use to leave; an actor standing in 101, for
    // instance, keeps its mode.
    if (in(mode, 103, 107) || mode == 113 || mode == 110) {
        if (auto r = drown_actor(s.flow, s.work().actors, static_cast<std::uint32_t>(s.slot), kMatchPose); !r)
            return fail(s.work(), r.error(), "tool Skip mode exit");
    }
    MatchControls& controls = s.work().controls;
    settle_pending_ammunition(controls, static_cast<std::uint32_t>(s.slot));
    // The team's remembered selection is cleared (the team is always 1..6 here).
    controls.teams[s.slot / 8].remembered_entry = -1;
    TurnState& turn = s.turn();
    // The turn is moved to its end only from the active or the retreat phase. In any other phase
    // its words are left alone, so an ended turn is not ended twice.
    if (turn.phase == sim::turn_phase::kActive || turn.phase == sim::turn_phase::kRetreat) {
        turn.phase = sim::turn_phase::kTurnOver;
        turn.shooting_acknowledgement = 0;
        turn.controls_ended = 0;
        turn.retirement_ready = 0;
        turn.retreat = 0;
    }
    // Phase 5 keeps tool_fire from starting another use, as that needs phase 0.
    record.phase = 5;
    record.remaining = 0;
    return {};
}

// 3. The terrain tools: the record is read, changed and written back, and
// the terrain committed, whatever the command did.
[[nodiscard]] HandledResult terrain_tool_commands(const Stage& s) {
    const std::uint8_t tool = tool_weapon(s.record.commands.terrain_tool);
    // The handlers work on this copy. An error returns before it is stored and before the terrain
    // is committed; tool_aim does not take the record, so aiming stores it unchanged.
    TerrainToolRecord record = s.controls().terrain_tool;
    std::expected<void, MovementSessionError> applied;
    switch (s.kind()) {
        case kind::kAim: applied = tool_aim(s, tool); break;
        case kind::kFirePressed: applied = tool_fire(s, tool, record); break;
        // weapon_commands lets only aim, fire and skip through to here, so the default case is the
        // skip.
        default: applied = tool_skip(s, record); break;
    }
    if (!applied) return std::unexpected(applied.error());
    s.controls().terrain_tool = record;
    return commit_and_handle(s.work(), "tool command current terrain");
}

// The strike pose at the held aim, in state 105.
[[nodiscard]] StepResult enter_strike_pose(const Stage& s) {
    SlotControls& c = s.controls();
    // Shot phase 2 is also the guard against a second press: strike_fire starts only from shot
    // phase 0.
    c.shot_phase = 2;
    c.remaining = 1;
    auto pose = s.services.poses.pose(kStrikePose);
    if (!pose) return std::unexpected(std::move(pose.error()));
    // The held aim becomes the phase at which the strike pose is shown.
    pose->phase = c.aim;
    if (auto r = actor_enter_match_pose(s.work().actors, s.slot, MatchPoseRequest{105, true, std::span(&*pose, 1)}); !r)
        return std::unexpected(sim::to_string(r.error()));
    return {};
}

// 5. The strikes: a target and a direction chosen, the weapon of the
// profile's family, at rest, and no roof unless the profile is exempt.
[[nodiscard]] HandledResult strike_fire(const Stage& s) {
    // The strike profile is optional; weapon_commands tests it before calling, and this
    // dereference depends on that.
    const WeaponCommandProfile::Strike& strike = *s.record.commands.strike;
    SlotControls& c = s.controls();
    const auto active = turn_slot(s.turn());
    // The family is checked against the table's size before it is used as an index, so an unknown
    // family just fails the test and the press has no effect.
    const bool family_weapon =
        strike.family < kStrikeFamilyWeapons.size() && kStrikeFamilyWeapons[strike.family] == s.weapon();
    const bool open_sky = !s.work().core.terrain.has_roof() || strike.exemption != 0;
    // Rest is judged by the snapshot, while the mode below is read from the working actor. An
    // actor that has left 101..103 meanwhile gets no strike, though the staged terrain is still
    // committed.
    if (!s.may_start() || !active || *active != s.slot || !c.target.present || c.strike_direction == 0 ||
        c.shot_phase != 0 || !family_weapon || !at_rest(s.snapshot()) || !open_sky)
        return true;
    constexpr std::string_view kSubject = "strike class3 input";
    if (s.actor().empty()) return fail(s.work(), invalid_slot_text(), kSubject);
    if (in(mode_of(s.actor()), 101, 103) && c.shot_phase == 0) {
        c.animal[kWeaponInHand] = s.weapon();
        c.animal[kReleased] = 1;
        c.animal[kToRelease] = 1;
        c.charge = 0;
        KX_TRY(labelled(s.work(), enter_strike_pose(s), kSubject));
    }
    return commit_and_handle(s.work(), "strike command current terrain");
}

// 6. The Kamikaze started in the air.
[[nodiscard]] HandledResult airborne_kamikaze(const Stage& s) {
    // Being in the air is not tested again here, because weapon_commands takes this branch only
    // for an airborne snapshot.
    if (!s.may_start()) return true;
    KX_TRY(labelled(s.work(), s.services.hosts.start_kamikaze(s.flow, s.services.poses, s.slot),
                    "airborne Kamikaze input"));
    return commit_and_handle(s.work(), "airborne Kamikaze current terrain");
}

// 7a. The Super Zadoda Vero's second stage: the team's armed projectiles go
// off, or get a short random fuse.
[[nodiscard]] HandledResult super_zadoda_second_stage(const Stage& s) {
    TurnState& turn = s.turn();
    const auto active = turn_slot(turn);
    // The range runs from the active phase to the turn's end, so the second stage can still be set
    // off after the first shot has closed the active phase. That is why may_start is not used.
    const bool phase = in(turn.phase, sim::turn_phase::kActive, sim::turn_phase::kTurnOver);
    if (!active || *active != s.slot || !phase || !s.controls().current_selection ||
        s.weapon() != weapon_id::kSuperZadodaVero)
        return false;
    if (s.actor().empty()) return bounds_failure("match actor slot");
    if (!alive(s.actor())) return false;
    const std::uint32_t team = s.actor().movement.words[W::kIdentity1];
    std::vector<MatchProjectile>& projectiles = s.work().state.projectiles;
    // The indices come sorted by projectile key. The random fuses below are drawn in that order,
    // so the storage order of the projectiles does not decide who gets which number.
    const std::vector<std::size_t> armed = collect_team_armed_projectiles(projectiles, team);
    if (armed.empty()) return false;
    for (const std::size_t i : armed) {
        MatchProjectile& p = projectiles[i];
        // body() is edited as a local copy and takes effect only through set_body at the end of
        // the loop. Wet projectiles are skipped without using up a draw.
        BallisticBody body = p.body();
        if (p.owner_team != team || body.wet != 0) continue;
        // A trigger word of 1 detonates the projectile. Any other non-zero word is cleared and
        // replaced by a random fuse below 500; once cleared, the projectile is not collected by a
        // later press.
        if (p.trigger_word == 1) {
            body.detonating = 1;
        } else {
            p.trigger_word = 0;
            const std::uint32_t draw = draw_match_random(s.work().actors);
            body.fuse1 = static_cast<std::int32_t>(sim::draw::low_half_mod(draw, 500));
        }
        p.set_body(body);
    }
    return true;
}

// 7b. An animal launched from the ground or deployed from the air.
[[nodiscard]] HandledResult animal_fire(const Stage& s) {
    const SlotControls& c = s.controls();
    // The choice between launch and deployment follows the mode in the snapshot and is made once,
    // before the host changes the actor.
    const std::uint32_t before = mode_of(s.snapshot());
    const bool in_air = airborne(before);
    const bool grounded = in(before, 101, 103) && at_rest(s.snapshot()) && c.shot_phase == 0;
    // An animal needs the entry flag at 0, a weapon in hand and an open aim gate, from the ground
    // or in the air. On the ground the actor must also be at rest with no shot under way.
    if (!s.may_start() || s.snapshot().movement.words[W::kEntryFlag] != 0 || c.animal[kWeaponInHand] == 0 ||
        c.animal[kAimGate] == 0 || !(in_air || grounded))
        return true;
    const WeaponCommandProfile& profile = s.record.commands;
    // The journal size is noted before the start so that only requests made by this start are
    // examined afterwards.
    const std::size_t journalled = s.work().journal.requests.size();
    const StepResult started =
        in_air ? s.services.hosts.deploy_animal(s.flow, s.slot, profile.launch_class)
               : s.services.hosts.launch_animal(s.flow, s.slot, profile.animal_power, profile.launch_class);
    KX_TRY(labelled(s.work(), started, "animal class2 input"));
    // A launch from the ground ends here. Only a deployment in the air goes on to look for the
    // detached request and commit the terrain.
    if (!in_air) return true;
    if (detached_request_since(s.work().journal, journalled, s.slot)) s.complete_action();
    return commit_and_handle(s.work(), "animal class2 current terrain");
}

// 8. Dynamite, Mine and the other placed explosives.
[[nodiscard]] HandledResult placed_fire(const Stage& s) {
    const std::uint32_t before = mode_of(s.snapshot());
    // The rest and shot conditions apply on the ground only; an airborne kelbo may place its
    // weapon while moving.
    const bool grounded = in(before, 101, 103) && at_rest(s.snapshot()) && s.controls().shot_phase == 0;
    if (!s.may_start() || !(grounded || airborne(before))) return true;
    const std::size_t journalled = s.work().journal.requests.size();
    KX_TRY(labelled(s.work(), s.services.hosts.start_placed_weapon(s.flow, s.slot), "placed class2 input"));
    // The action is complete only if the start itself posted a detached request for this slot; a
    // start that has just begun its sequence leaves it open.
    if (detached_request_since(s.work().journal, journalled, s.slot)) s.complete_action();
    return commit_and_handle(s.work(), "placed class2 current terrain");
}

}  // namespace

StepResult WeaponStartHosts::enter_tool_mode(TurnFlow& flow, std::size_t slot, std::uint32_t mode) {
    if (auto r = actor_enter_match_pose(flow.work.actors, slot, MatchPoseRequest{mode, false, {}}); !r)
        return std::unexpected(sim::to_string(r.error()));
    return {};
}

StepResult WeaponStartHosts::deploy_animal(TurnFlow& flow, std::size_t slot, std::uint8_t launch_class) {
    return engine::deploy_animal(flow, projectiles_, slot, launch_class);
}

StepResult WeaponStartHosts::launch_animal(TurnFlow& flow, std::size_t slot, std::int32_t power,
                                           std::uint8_t launch_class) {
    // Stands in when no poses were handed over: a lookup then fails with a message instead of
    // following a null pointer. It is static, so the reference passed on stays valid.
    static const NoMatchPoses kNoPoses;
    return start_animal_launch(flow, poses_ != nullptr ? *poses_ : kNoPoses, slot, power, launch_class);
}

StepResult WeaponStartHosts::start_kamikaze(TurnFlow& flow, const MatchPoses& poses, std::size_t slot) {
    // The Kamikaze's flight starts without a hit; the default hooks serve.
    BlastHooks hooks;
    // The context is built on the local hooks, so they are declared first and outlive it.
    NormalMeleeContext context(flow, poses, hooks);
    auto started = engine::start_kamikaze(context, slot);
    if (!started) return std::unexpected(std::move(started.error()));
    return {};
}

// Returns false when the command is not a close weapon's start, so the caller can tell that apart
// from a failure. Kind, activity, turn phase, selection and stock are tested before anything is
// started.
HandledResult start_close_weapon_use(TurnFlow& flow, const StageCommand& stage, const MatchPoses& poses) {
    const MatchCommand& c = stage.command;
    TickWork& work = flow.work;
    const std::size_t slot = static_cast<std::size_t>(c.slot);
    if (c.kind != kind::kFirePressed || !stage.active || work.state.turn.phase != sim::turn_phase::kActive)
        return false;
    const SlotControls& controls = work.controls.slots[slot];
    const auto& weapons = work.core.weapons;
    // The descriptor is signed and is tested for being negative before the cast; a negative value
    // would otherwise turn into a huge index.
    if (!controls.current_selection || controls.descriptor < 0 ||
        static_cast<std::size_t>(controls.descriptor) >= weapons.size())
        return false;
    const auto descriptor = static_cast<std::size_t>(controls.descriptor);
    const auto& stock = work.controls.teams[slot / 8].stock;
    // As in Stage::stocked, a descriptor past the end of the stock list is not limited.
    if (descriptor < stock.size() && stock[descriptor] == 0) return false;
    const PreparedWeaponRecord& record = weapons[descriptor];
    // A record that is neither melee nor firearm leaves this at false, which is returned as "not
    // started". If a record has both, melee wins.
    StepValue<bool> started = false;
    std::string_view subject;
    if (record.melee) {
        BlastHooks hooks;
        NormalMeleeContext context(flow, poses, hooks);
        started = start_melee_use(context, slot);
        subject = "melee normal Fire";
    } else if (record.firearm) {
        started = start_firearm_use(flow, poses, slot);
        subject = "firearm normal Fire";
    }
    if (!started) return fail(work, std::move(started.error()), subject);
    return *started;
}

std::expected<sim::PoseRecord, std::string> NoMatchPoses::pose(std::uint32_t number) const {
    return std::unexpected(fmt::format("The prepared match has no pose for match sprite {}.", number));
}

std::vector<std::size_t> collect_team_armed_projectiles(std::span<const MatchProjectile> projectiles,
                                                        std::uint32_t team) {
    std::vector<std::size_t> armed;
    for (std::size_t i = 0; i < projectiles.size(); ++i) {
        const MatchProjectile& p = projectiles[i];
        // A trigger word of 0 means not armed. That is also what the second stage writes when it
        // sets a fuse.
        if (p.live() && p.owner_team == team && p.trigger_word != 0) armed.push_back(i);
    }
    // The index breaks ties between equal keys. std::sort does not keep the order of equal
    // elements, so without it the order of the random draws could vary.
    std::sort(armed.begin(), armed.end(), [&](std::size_t a, std::size_t b) {
        return std::pair(projectiles[a].key(), a) < std::pair(projectiles[b].key(), b);
    });
    return armed;
}

[[nodiscard]] HandledResult weapon_commands(TurnFlow& flow, const StageCommand& command,
                                            const WeaponCommandServices& services) {
    const std::size_t slot = static_cast<std::size_t>(command.command.slot);
    const SlotControls& controls = flow.work.controls.slots[slot];
    const auto& weapons = flow.work.core.weapons;
    // With nothing selected, or a descriptor outside the weapon list, the command is left
    // unhandled. This must come before Stage is built, since that takes a reference to the record.
    if (!controls.current_selection || controls.descriptor < 0 ||
        static_cast<std::size_t>(controls.descriptor) >= weapons.size())
        return false;
    const auto descriptor = static_cast<std::size_t>(controls.descriptor);
    const Stage s{flow, command, services, slot, descriptor, weapons[descriptor]};
    const std::uint8_t k = s.kind();
    const std::uint8_t weapon = s.weapon();
    const WeaponCommandProfile& profile = s.record.commands;

    // Orders 1 and 2: the utilities and the Nuclear Bomb.
    if ((weapon == kSkipGoWeapon || weapon == kSurrenderWeapon) && (k == kind::kSkip || k == kind::kFirePressed))
        return utility_commands(s);
    // Fire has its own handler. While the snapshot is in mode 115 any other command except skip is
    // consumed without effect; the rest fall through to the tests below.
    if (weapon == weapon_id::kNuclearBomb) {
        if (k == kind::kFirePressed) return nuclear_fire(s);
        if (k != kind::kSkip && mode_of(s.snapshot()) == 115) return true;
    }
    // Order 3: the terrain tools.
    if (profile.terrain_tool != -1 && (k == kind::kAim || k == kind::kFirePressed || k == kind::kSkip))
        return terrain_tool_commands(s);
    // Order 4: only fire goes further.
    if (k != kind::kFirePressed) return false;
    if (profile.strike) return strike_fire(s);
    // Melee kind 2 is taken here only in the air; on the ground it goes on to the remaining tests.
    if (profile.melee_kind == 2 && airborne(mode_of(s.snapshot()))) return airborne_kamikaze(s);
    // Records with a placed state or body kind of 2 are split by the animal flag: animals are
    // launched, the others can only be a second stage.
    if (profile.placed_state == 2 || profile.placed_body_kind == 2)
        return profile.animal ? animal_fire(s) : super_zadoda_second_stage(s);
    // The last branch takes every fire that nothing above claimed, so a new weapon family needs
    // its test before this line.
    return placed_fire(s);
}

StepResult WeaponStartHosts::start_placed_weapon(TurnFlow& flow, std::size_t slot) {
    // Both services are needed. If either is absent the call succeeds without starting anything,
    // and placed_fire then goes on to commit the terrain.
    if (placed_poses_ == nullptr || placed_launch_ == nullptr) return {};
    return engine::start_placed_weapon(flow, PlacedServices{*placed_poses_, *placed_launch_}, slot);
}

controls::CloseWeaponStarts* EngineCommandStages::close_weapon_starts() { return &close_starts_; }

std::expected<bool, MovementSessionError> EngineCommandStages::CloseStarts::start(StageCommand& stage) {
    // The flow is built for this one call from the stage's work and the captions, hooks and buffer
    // of the owning stages, as weapon_commands does below.
    TurnFlow flow{stage.work, stages_.captions_, stages_.hooks_, stages_.buffer_};
    return start_close_weapon_use(flow, stage, *stages_.poses_);
}

HandledResult EngineCommandStages::weapon_commands(StageCommand& stage) {
    TurnFlow flow{stage.work, captions_, hooks_, buffer_};
    // The poses and projectiles are handed to the hosts before the dispatch, because launch_animal
    // and deploy_animal read them from members and not from arguments.
    hosts_->use_services(poses_, projectiles_);
    const WeaponCommandServices services{*poses_, *utility_, *hosts_};
    return engine::weapon_commands(flow, stage, services);
}

}  // namespace kx::client::hotseat_match::engine
