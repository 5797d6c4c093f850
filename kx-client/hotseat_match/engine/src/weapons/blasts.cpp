// A blast on the revivo and the graves, in the order of its steps.
#include "kx/client/hotseat_match/engine/weapons/blasts.hpp"

#include <algorithm>
#include <cstdlib>

#include <fmt/format.h>

#include "kx/base/expected.hpp"
#include "kx/client/hotseat_match/engine/actors/actor_requests.hpp"
#include "kx/client/hotseat_match/engine/tools/constraint_host.hpp"
#include "kx/client/hotseat_match/engine/actors/match_controls.hpp"
#include "kx/client/hotseat_match/engine/actors/match_pose.hpp"
#include "kx/client/hotseat_match/engine/weapons/strike_host.hpp"
#include "kx/client/hotseat_match/engine/core/terrain_queries.hpp"
#include "kx/client/hotseat_match/engine/core/tick.hpp"
#include "kx/sim/movement_modes.hpp"
#include "kx/sim/movement_step.hpp"
#include "kx/sim/rope_constraint.hpp"
#include "kx/sim/vectors.hpp"

namespace kx::client::hotseat_match::engine {
namespace {

using W = sim::KelboMovementWords;

constexpr std::size_t kRopeFlag = 19;          // actor word 437
constexpr std::size_t kHoldGuard = 27;         // actor word 445
constexpr std::size_t kFallContext = 23;       // actor word 441
constexpr std::size_t kAirborne = 32;          // actor word 450
constexpr std::size_t kRopeCount = 3;          // rope word 1105
constexpr std::size_t kOverride = 0;           // damage record word 1122
constexpr std::size_t kTurnDamage = 2;         // damage record word 1124
constexpr std::int32_t kAllowance = 0xA0000;   // 10 pixels
constexpr std::int64_t kKnockSpeed = 0x70000;  // 7 pixels a tick
constexpr std::int32_t kFacingSpeed = 26214;   // 0.4 pixel a tick
constexpr std::uint32_t kRopeReleasePose = 23;
constexpr std::uint32_t kFlyingPose = 18;

// Modes in which a blast passes a kelbo by. They also do not count when a power above 255 looks
// for someone it could hit.
bool untouched_state(std::uint32_t state) { return state == 109 || state == 129 || state == 130 || state == 131; }

// The array of drained slots is required by the call and thrown away here; what matters is that
// the posted requests have been applied to the table.
[[nodiscard]] StepResult drain(RequestJournal& journal, sim::ActorTable& table) {
    std::array<std::uint8_t, sim::kActorSlots> drained{};
    if (auto r = drain_actor_requests(journal, table, drained); !r) return std::unexpected(sim::to_string(r.error()));
    return {};
}

// The pose is looked up before the mode is entered, so an unknown pose returns an error with the
// slot still in its old mode.
[[nodiscard]] StepResult enter_with_pose(sim::ActorTable& table, std::size_t slot, std::uint32_t mode,
                                         std::uint32_t pose) {
    auto record = sim::lookup_pose(table.slots[slot], pose);
    if (!record) return std::unexpected(sim::to_string(record.error()));
    if (auto r = actor_enter_match_pose(table, slot, MatchPoseRequest{mode, false, std::span(&*record, 1)}); !r)
        return std::unexpected(sim::to_string(r.error()));
    return {};
}

// The fall of a kelbo whose rope a blast has hit. The movement rules enter
// mode 114 only with the rope's entry context, so the release passes an empty
// one (no percentage, no value), as the rope's own release does.
[[nodiscard]] StepResult enter_rope_release(sim::ActorTable& table, std::size_t slot) {
    auto record = sim::lookup_pose(table.slots[slot], kRopeReleasePose);
    if (!record) return std::unexpected(sim::to_string(record.error()));
    // The mode is entered on a copy, which is stored only on success; a refused entry leaves the
    // slot's record as it was.
    sim::PreparedControl copy = table.slots[slot];
    if (auto r = sim::enter_match_pose_inner(copy, 114, false, std::span(&*record, 1), sim::MatchPoseContext{}); !r)
        return std::unexpected(sim::to_string(sim::MovementSessionError{
            sim::MovementSessionError::Actor{slot, sim::PreparedControlError{sim::PreparedControlError::Movement{
                                                       sim::MovementError{sim::MovementError::Service{r.error()}}}}}}));
    table.slots[slot] = copy;
    return {};
}

// The push of a blast of `damage` along the direction from the centre.
std::pair<std::int32_t, std::int32_t> blast_push(std::int64_t dx, std::int64_t dy, std::int32_t damage,
                                                 std::int32_t impulse) {
    // No damage gives no push, and neither does a distance that does not fit the 32 bits the
    // normaliser takes. A direction without a unit vector, such as a hit exactly at the centre,
    // ends the same way.
    if (damage == 0 || dx < INT32_MIN || dx > INT32_MAX || dy < INT32_MIN || dy > INT32_MAX) return {0, 0};
    const auto unit = sim::normalize_vector(static_cast<std::int32_t>(dx), static_cast<std::int32_t>(dy));
    if (!unit) return {0, 0};
    auto component = [&](std::int32_t n) {
        // Widened to 64 bits before multiplying, and divided from left to right, so each division
        // drops its remainder. Damage 50 with impulse 100 gives n * 50 / 5 * 100 / 100, ten times
        // the unit component.
        return static_cast<std::int32_t>(static_cast<std::int64_t>(n) * damage / 5 * impulse / 100);
    };
    return {component(unit->x), component(unit->y)};
}

}  // namespace

// Records how strong a hit was as a share of the blast's power. Damage 40 of power 60 is 66
// percent and sets bit 4; below 50 percent nothing is set. The bits are only ever added, so hits
// on several kelbo gather in one notice.
[[nodiscard]] StepResult note_blast_percent(BlastNotice& notice, std::int32_t damage, std::int32_t power) {
    if (power == 0) return std::unexpected("A percentage blast notice has no admitted power divisor.");
    const std::int64_t percent = static_cast<std::int64_t>(damage) * 100 / power;
    if (percent >= 100)
        notice.bits |= 1;
    else if (percent >= 80)
        notice.bits |= 2;
    else if (percent >= 65)
        notice.bits |= 4;
    else if (percent >= 50)
        notice.bits |= 8;
    return {};
}

namespace {

// Whether the blast reaches the rope: a point of its segment chain, walked
// from the anchor 8 pixels a segment, or the kelbo itself (no allowance).
bool rope_within_reach(const sim::PreparedControl& actor, std::int64_t dx, std::int64_t dy, std::int64_t reach) {
    const std::uint32_t count = actor.rope_words[kRopeCount];
    // dx and dy are the kelbo's position minus the blast's, so taking them away from the kelbo's
    // position gives back the blast's centre.
    const std::int64_t bx = static_cast<std::int64_t>(static_cast<std::int32_t>(actor.movement.words[W::kX])) - dx;
    const std::int64_t by = static_cast<std::int64_t>(static_cast<std::int32_t>(actor.movement.words[W::kY])) - dy;
    std::int64_t x = static_cast<std::int32_t>(actor.rope_words[0]);
    std::int64_t y = static_cast<std::int32_t>(actor.rope_words[1]);
    std::uint32_t angle = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        // The point is tested before the segment is added, so the first test is on the anchor. The
        // end of the last segment is not tested here; the final return measures from the kelbo
        // itself.
        if (std::llabs(x - bx) + std::llabs(y - by) < reach) return true;
        // The angles are in the odd words and each is relative to the segment before, so they must
        // be summed from the anchor on, wrapping as unsigned words.
        angle += actor.rope_segments[2 * i + 1];
        const auto [c, s] = sim::constraint_coefficients(angle);
        x += static_cast<std::int64_t>(c) * 8;
        // Rows grow downwards, so the sine is subtracted.
        y -= static_cast<std::int64_t>(s) * 8;
    }
    return std::llabs(dx) + std::llabs(dy) < reach;
}

// A hit on the rope of a kelbo on one: the rope lets go and the kelbo falls.
[[nodiscard]] StepResult rope_hit(TurnFlow& flow, BlastHooks& hooks, sim::ActorTable& table, std::size_t slot,
                                  std::int64_t dx, std::int64_t dy, std::int64_t reach) {
    sim::PreparedControl& actor = table.slots[slot];
    if (actor.movement.words[kRopeFlag] == 0) return {};
    const std::uint32_t count = actor.rope_words[kRopeCount];
    // Refused before the walk, which reads segment words up to index 2 * count - 1; a count of 256
    // ends at word 511.
    if (count > 256) return std::unexpected(fmt::format("Blast tether reach is unavailable: {}", count));
    if (!rope_within_reach(actor, dx, dy, reach)) return {};
    // The fall context is written before the rope is released and mode 114 is entered, so both
    // find it in place.
    actor.movement.words[kFallContext] = table.shared[sim::shared_word::kMatchFlags] & 0xFFu;
    KX_TRY(hooks.release_hit_constraint(flow.work, table, slot));
    return enter_rope_release(table, slot);
}

// Applies one blast to one kelbo. Distance, damage and push are worked out first, from the
// position before anything has moved. The rope is handled next, then the damage is counted, shown
// as particles and taken from the health, and the knock comes last.
[[nodiscard]] StepResult hit_actor(TurnFlow& flow, BlastHooks& hooks, sim::ActorTable& table, std::size_t slot,
                                   const MatchBlast& blast) {
    sim::PreparedControl& actor = table.slots[slot];
    const std::int64_t dx = static_cast<std::int64_t>(static_cast<std::int32_t>(actor.movement.words[W::kX])) - blast.x;
    const std::int64_t dy = static_cast<std::int64_t>(static_cast<std::int32_t>(actor.movement.words[W::kY])) - blast.y;
    std::int32_t damage = blast_damage(dx, dy, blast.power);
    // The push is taken from the full damage, before the override below can halve it.
    const auto [push_x, push_y] = blast_push(dx, dy, damage, blast.impulse);

    // Runs before the test for zero damage, because a blast can reach the rope's chain while the
    // kelbo hanging from it is too far away to be hurt.
    KX_TRY(rope_hit(flow, hooks, table, slot, dx, dy, blast_reach(blast.power)));
    if (damage == 0) return {};

    TickWork& work = flow.work;
    // A damage above zero implies a power other than zero, so the notice's divisor check does not
    // refuse a hit that gets this far.
    if (blast.notice == 1) KX_TRY(note_blast_percent(work.state.blast_notice, damage, blast.power));
    // The turn's total and the percentage notice take the full damage; the halved value goes to
    // the particles and the health.
    actor.further[kTurnDamage] += static_cast<std::uint32_t>(damage);
    // Half, rounded down, plus one: 50 becomes 26, and 1 stays 1, so a hit that counted never
    // drops to nothing.
    if (actor.further[kOverride] != 0) damage = damage / 2 + 1;

    KX_TRY(hooks.emit_contact_particles(work, slot, static_cast<std::int32_t>(actor.movement.words[W::kX]),
                                        static_cast<std::int32_t>(actor.movement.words[W::kY]), blast.x, blast.y,
                                        damage));
    if (actor.binding_present != 1) return std::unexpected(slot_bounds_error("match health binding"));
    if (auto r = sim::apply_match_damage(actor, damage, false); !r)
        return std::unexpected(
            sim::to_string(sim::MovementSessionError{sim::MovementSessionError::Actor{slot, r.error()}}));
    // A null terrain makes the torch exit use the current mask, which suits a blast because it
    // holds no mask of its own.
    return knock_hit_actor(flow, hooks, table, slot, push_x, push_y, nullptr);
}

}  // namespace

// The knock shared by blasts and contact hits. It resets the controls, adds the push, frees the
// kelbo from rope and torch, picks the mode by the resulting speed, sets the facing and, if this
// was the active kelbo, ends the turn. An error stops it midway, with the earlier steps already
// done.
StepResult knock_hit_actor(TurnFlow& flow, BlastHooks& hooks, sim::ActorTable& table, std::size_t slot,
                           std::int32_t push_x, std::int32_t push_y, const sim::MonoMask* terrain) {
    TickWork& work = flow.work;
    sim::PreparedControl& actor = table.slots[slot];
    // Taken before the steps below change the mode, so the control reset is told what the kelbo
    // was doing when it was hit.
    const std::uint32_t state = actor.movement.words[W::kMode];
    KX_TRY(hooks.reset_hit_controls(work, table, slot, state));

    auto& words = actor.movement.words;
    words[W::kVx] = static_cast<std::uint32_t>(static_cast<std::int32_t>(words[W::kVx]) + push_x);
    words[W::kVy] = static_cast<std::uint32_t>(static_cast<std::int32_t>(words[W::kVy]) + push_y);
    // Set whatever the size of the push: even a knock of zero marks the kelbo as airborne.
    words[kAirborne] = 1;

    // Contact hits come here without the reach test on the rope, and a blast can hurt a kelbo
    // without passing that test, so a rope may still be held.
    if (words[kRopeFlag] != 0) KX_TRY(hooks.release_hit_constraint(work, table, slot));
    if (terrain != nullptr)
        KX_TRY(flow.hooks.exit_torch_mode(work, table, slot, *terrain));
    else
        KX_TRY(exit_torch_over_current_mask(flow.hooks, work, table, slot));

    // Read back from the table after the rope and torch steps, so the mode and the facing follow
    // the speed the kelbo really has now, including what it had before the push.
    const auto vx = static_cast<std::int32_t>(table.slots[slot].movement.words[W::kVx]);
    const auto vy = static_cast<std::int32_t>(table.slots[slot].movement.words[W::kVy]);
    // The speed is the sum of both parts, not the length. 3 pixels across and 3.5 up make 6.5,
    // under 7, so mode 125 is entered; 4 and 3 make 7 and send the kelbo into mode 126 with the
    // flying pose. Between the two facing limits the old facing stays.
    if (std::llabs(vx) + std::llabs(vy) < kKnockSpeed) {
        sim::PreparedControl copy = table.slots[slot];
        if (auto r = sim::enter(copy, 125); !r) return std::unexpected(sim::to_string(r.error()));
        table.slots[slot] = copy;
    } else {
        KX_TRY(enter_with_pose(table, slot, 126, kFlyingPose));
    }

    // Facing: -1 is left, as the movement rules read it.
    if (vx < -kFacingSpeed)
        table.slots[slot].movement.words[W::kFacing] = static_cast<std::uint32_t>(-1);
    else if (vx > kFacingSpeed)
        table.slots[slot].movement.words[W::kFacing] = 1;

    // Any knock on the active kelbo ends its turn, even one with no push or damage. Team and kelbo
    // numbers start at 1, so both are checked before they are turned into a slot. Other phases
    // than active and retreat are left alone.
    TurnState& turn = work.state.turn;
    if (turn.active_owner != 0 && turn.active_team >= 1 && turn.active_kelbo >= 1 &&
        sim::actor_slot(turn.active_team, turn.active_kelbo) == slot &&
        (turn.phase == sim::turn_phase::kActive || turn.phase == sim::turn_phase::kRetreat)) {
        turn.phase = sim::turn_phase::kTurnOver;
        // The words of the running turn are cleared together with the phase, so that nothing from
        // the shot or the retreat carries over into the end of the turn.
        turn.shooting_acknowledgement = 0;
        turn.controls_ended = 0;
        turn.retirement_ready = 0;
        turn.retreat = 0;
    }
    return {};
}

namespace {

// Graves that are absent or wet are passed over. For the others there is no test on the damage:
// even a grave beyond the blast's reach loses its sideways speed and is woken.
[[nodiscard]] StepResult hit_graves(TickWork& work, const MatchBlast& blast) {
    for (MatchGrave& grave : work.state.graves) {
        if (!grave.present() || grave.wet != 0) continue;
        // Checked inside the loop, so a power above 255 is an error only when a dry grave is
        // present.
        if (blast.power > 255)
            return std::unexpected(fmt::format("Grave blast arithmetic is unavailable: {}", blast.power));
        const std::int64_t dx = static_cast<std::int64_t>(grave.body.x) - blast.x;
        const std::int64_t dy = static_cast<std::int64_t>(grave.body.y) - blast.y;
        const std::int32_t damage = blast_damage(dx, dy, blast.power);
        const auto push = blast_push(dx, dy, damage, blast.impulse);
        // A grave only moves up and down: its sideways speed is dropped and the sideways part of
        // the push is not used.
        grave.body.vx = 0;
        grave.body.vy = static_cast<std::int32_t>(static_cast<std::uint32_t>(grave.body.vy) +
                                                  static_cast<std::uint32_t>(push.second));
        // Damage adds up over several blasts; the sum goes through unsigned words so that it wraps
        // instead of overflowing.
        grave.damage =
            static_cast<std::int32_t>(static_cast<std::uint32_t>(grave.damage) + static_cast<std::uint32_t>(damage));
        grave.body.sleeping = 0;
    }
    return {};
}

}  // namespace

// Two pixels for each point of power plus 4, in 16.16: power 75 reaches 154 pixels. It is computed
// in 64 bits because the shift by 17 would soon leave 32.
std::int64_t blast_reach(std::int32_t power) { return (static_cast<std::int64_t>(power) << 17) + 0x40000; }

// Damage falls evenly from the full power to 0 at the reach, over the sum of both distances less
// the allowance. Power 50 reaches 104 pixels; at 64 pixels the distance counts as 54, the share is
// 50/104 and the damage is 24.
std::int32_t blast_damage(std::int64_t dx, std::int64_t dy, std::int32_t power) {
    const std::int64_t reach = blast_reach(power);
    const std::int64_t distance = std::llabs(dx) + std::llabs(dy) - kAllowance;
    if (distance > reach || reach <= 0) return 0;
    // Within 10 pixels the distance is negative and is raised to 0, so the share is exactly one
    // and the damage equals the power, never more.
    const std::int64_t share = ((reach - std::max<std::int64_t>(distance, 0)) << 16) / reach;
    return static_cast<std::int32_t>(static_cast<std::uint64_t>(share * power) >> 16);
}

// The `engine::` prefix is needed in these hooks: without it the name would find the member itself
// instead of the free function.
StepResult BlastHooks::release_hit_constraint(TickWork&, sim::ActorTable& table, std::size_t slot) {
    return engine::release_hit_constraint(table, slot);
}

StepResult BlastHooks::emit_contact_particles(TickWork& work, std::size_t slot, std::int32_t x, std::int32_t y,
                                              std::int32_t source_x, std::int32_t source_y, std::int32_t power) {
    return engine::emit_contact_particles(work, static_cast<std::uint32_t>(slot), x, y, source_x, source_y, power, 0);
}

// Takes the mode from the caller instead of reading it here, and passes the hold guard on as a
// plain yes or no.
StepResult BlastHooks::reset_hit_controls(TickWork& work, const sim::ActorTable& table, std::size_t slot,
                                          std::uint32_t state) {
    controls::reset_hit_controls(work.controls, slot, state, table.slots[slot].movement.words[kHoldGuard] != 0);
    return {};
}

// Steps 1 to 7 run in order and the first failure returns at once, without undoing the steps
// before it. The planes are used for the check in step 2 alone; the later steps do not read them.
[[nodiscard]] StepResult apply_blast(TurnFlow& flow, BlastHooks& hooks, sim::ActorTable& table, const MatchBlast& blast,
                                     const TerrainPlanes& planes) {
    TickWork& work = flow.work;
    // 1. The notice's centre.
    BlastNotice& notice = work.state.blast_notice;
    // Written before any check, so the notice has this blast's centre even when the blast is then
    // refused.
    notice.present = true;
    notice.x = blast.x;
    notice.y = blast.y;
    // 2. The planes must be the landscape's.
    const TerrainPlanes& landscape = work.core.terrain;
    if (planes.width != landscape.width || planes.height != landscape.height ||
        planes.mask_bits.size() != landscape.mask_bits.size())
        return std::unexpected(
            fmt::format("Blast receiver terrain is unavailable: mask storage has {} bytes; expected {}",
                        planes.mask_bits.size(), landscape.byte_length));
    // 3. The posted messages first.
    KX_TRY(drain(work.journal, table));
    // 4. Powers above 255 reach no one, and are refused while anyone could be hit.
    bool actor_pass = true;
    // With nobody to hit, such a blast goes on to the graves, which make their own check of the
    // power.
    if (blast.power > 255) {
        for (const auto& actor : table.slots)
            if (!actor.empty() && !untouched_state(actor.movement.words[W::kMode]))
                return std::unexpected(fmt::format("Blast arithmetic is unavailable: {}", blast.power));
        actor_pass = false;
    }
    // 5. The revivo.
    if (actor_pass) {
        // Kelbo are hit in slot order; if one hit fails, those in lower slots have already taken
        // theirs.
        for (std::size_t slot = 0; slot < sim::kActorSlots; ++slot) {
            const sim::PreparedControl& actor = table.slots[slot];
            if (actor.empty() || untouched_state(actor.movement.words[W::kMode])) continue;
            KX_TRY(hit_actor(flow, hooks, table, slot, blast));
        }
    }
    // 6. Messages again; 7. the graves.
    KX_TRY(drain(work.journal, table));
    // The drain above delivers what the hits have posted, so no request waits behind the graves'
    // step.
    return hit_graves(work, blast);
}

// The crater is cut before anyone is hit, so a kelbo's torch exit during the knock is decided on
// the ground as the blast leaves it.
[[nodiscard]] StepResult explode_blast(TurnFlow& flow, BlastHooks& hooks, sim::ActorTable& table,
                                       const MatchBlast& blast) {
    PendingTerrainChanges& changes = flow.work.context.terrain_changes;
    changes.queue_blast(blast);
    auto view = changes.apply_terrain_change(landscape_of(flow.work.core));
    if (!view) return std::unexpected(std::move(view.error()));
    return apply_blast(flow, hooks, table, blast, view->planes());
}

}  // namespace kx::client::hotseat_match::engine
