// The per-actor steps: prefix, ordinary step with the death sequence, and
// the control step.
#include "kx/client/hotseat_match/engine/actors/actor_steps.hpp"

#include <algorithm>

#include "kx/base/check.hpp"
#include "kx/client/hotseat_match/engine/core/camera_regions.hpp"
#include "kx/client/hotseat_match/engine/core/draw_tasks.hpp"
#include "kx/client/hotseat_match/engine/core/entity_events.hpp"
#include "kx/client/hotseat_match/engine/core/error_context.hpp"
#include "kx/client/hotseat_match/engine/core/match_random.hpp"
#include "kx/client/hotseat_match/engine/core/tick.hpp"
#include "kx/client/hotseat_match/engine/turns/turn_controller.hpp"
#include "kx/client/hotseat_match/engine/weapons/utility_actions.hpp"
#include "kx/sim/actor_messages.hpp"
#include "kx/sim/movement_modes.hpp"
#include "kx/sim/movement_step.hpp"
#include "kx/sim/random.hpp"

namespace kx::client::hotseat_match::engine {
namespace {

using W = sim::KelboMovementWords;
using sim::MovementSessionError;
namespace sw = sim::shared_word;

// One whole unit in the 16-bit fixed-point values used below, so a position offset of 3 units is
// written 3 * 65536 = 196608.
constexpr std::int32_t kOne = 65536;
constexpr std::uint32_t kWeaponLaunch = 1060;
constexpr std::uint32_t kDeathMessage = 20;
constexpr std::uint32_t kHangingMode = 120;    // on the rope
constexpr std::uint32_t kFidgetPhase = 58982;  // 0.9
// Added once per prefix while the binding's timer runs. Counting from 0, the 71st step reaches
// 65107 and the 72nd reaches 66024, which passes 65535 and ends the timer.
constexpr std::uint32_t kBindingTimerStep = 917;

// Wraps a control error with the slot it came from, so a failure deep in one actor's step still
// names that actor.
MovementSessionError actor_error(std::size_t slot, sim::PreparedControlError error) {
    return MovementSessionError{MovementSessionError::Actor{slot, std::move(error)}};
}
// Lifts a pose or message error through the service, movement and control layers, so every step
// here can return the one session error type.
MovementSessionError prepared_error(std::size_t slot, sim::MovementPreparedError error) {
    return actor_error(slot, sim::PreparedControlError{sim::PreparedControlError::Movement{
                                 sim::MovementError{sim::MovementError::Service{std::move(error)}}}});
}

// The range test has to come first, because the short circuit keeps an out-of-range slot from
// indexing the table. An empty slot is refused in the same way, so the steps may read the record
// freely afterwards.
[[nodiscard]] std::expected<void, MovementSessionError> check_slot(const sim::ActorTable& table, std::size_t slot) {
    if (slot >= sim::kActorSlots || table.slots[slot].empty())
        return std::unexpected(MovementSessionError::bounds("match actor slot"));
    return {};
}

std::uint32_t mode_of(const sim::PreparedControl& c) { return c.movement.words[W::kMode]; }

// The 1060 and 1061 requests share the journal's budget rule.
[[nodiscard]] std::expected<void, MovementSessionError> push_request(RequestJournal& journal,
                                                                     const JournalRequest& request) {
    // The budget is asked before the push, so a refused request leaves the list as it was.
    if (!journal.budget_allows(RequestJournal::kRequestBytes, RequestJournal::List::Requests))
        return std::unexpected(MovementSessionError::bounds("match detached request budget"));
    journal.requests.push_back(request);
    return {};
}

// Drowning bubbles: one scene child for every whole unit the accumulator reaches.
[[nodiscard]] std::expected<void, MovementSessionError> emit_bubbles(TickWork& work, sim::ActorTable& table,
                                                                     const sim::PreparedControl& c,
                                                                     std::int32_t& accumulator) {
    // The accumulator belongs to the slot and keeps its fraction between ticks. If it reaches
    // 70000, one bubble is emitted and 4464 is carried over to the next tick.
    accumulator += kBubbleStep;
    while (accumulator >= kOne) {
        accumulator -= kOne;
        // Bubbles draw from the effects generator, so their number and kind do not shift the match
        // generator that fidgets and the death message use.
        auto& effects = table.shared[sw::kEffectsRandom];
        effects = sim::lcg_advance(effects);
        const auto facing = static_cast<std::int32_t>(c.movement.words[W::kFacing]);
        SceneEmission emission;
        // Facing is read as signed, so the bubble moves to the side the kelbo faces: a facing of 1
        // adds 196608 to x and a facing of -1 subtracts it.
        emission.x = static_cast<std::int32_t>(c.movement.words[W::kX]) + facing * 3 * kOne;
        emission.y = static_cast<std::int32_t>(c.movement.words[W::kY]) - 5 * kOne;
        // The remainder of 0 to 3 becomes a kind of 1 to 4; a generator word of 10 gives kind 3.
        emission.kind = effects % 4 + 1;
        const auto waterline = static_cast<std::int32_t>(table.shared[sw::kWaterline]);
        if (auto r =
                wrap_host<void>(work.context.error_slot,
                                emit_scene_child(work.state.environment.scene_tasks, emission, waterline, work.journal),
                                "drowning scene emission");
            !r)
            return std::unexpected(r.error());
    }
    return {};
}

// Only a kelbo in mode 101 with no continuation lock, showing the plain resting pose, may fidget.
// One that rests in the weak or surrendered pose fails the provider test, so it starts no new
// fidget.
bool fidget_candidate(const sim::PreparedControl& c, const ActorPoses& poses) {
    return poses.fidgets_prepared && mode_of(c) == 101 && c.movement.words[W::kContinuationLock] == 0 &&
           sim::current_pose(c.movement).provider == kRestingPose && c.aux[0] == 0;
}

// The idle fidget of a kelbo resting in mode 101.
[[nodiscard]] std::expected<void, MovementSessionError> idle_fidget(TickWork& work, sim::ActorTable& table,
                                                                    std::size_t slot, sim::PreparedControl& c,
                                                                    const ActorPoses& poses, bool surrendered) {
    // The wait runs down only on ticks where the caller found the slot a fidget candidate; at
    // other times it stands still.
    auto& countdown = work.state.actor_steps.fidget_countdown[slot];
    if (countdown > 0) {
        --countdown;
        return {};
    }
    // With the wait over, the fidget still holds back until the resting pose is past nine tenths
    // of its cycle. The countdown stays 0 meanwhile, so this test is repeated each candidate tick
    // until the phase exceeds 58982.
    if ((sim::current_pose(c.movement).phase & 0xFFFFu) <= kFidgetPhase) return {};
    auto& random = table.shared[sw::kMatchRandom];
    random = sim::lcg_advance(random);
    // The first draw is kept for the next wait. A second draw is made only when no request names
    // the fidget, so a pending request advances the match generator once instead of twice.
    const std::uint32_t first = random;
    std::uint32_t fidget = 0;
    auto& request = c.further[2];  // word 1124: a pending fidget request
    if (request != 0) {
        // A request from 1 to 25 selects pose 78 and a higher one pose 63. The word is then
        // cleared, so one request yields one fidget.
        fidget = request < 26 ? 78u : 63u;
        request = 0;
    } else {
        random = sim::lcg_advance(random);
        fidget = sim::weighted_fidget(random >> 8);
    }
    // The pose to settle in afterwards: surrender outranks health, and health of 30 or more is
    // needed for the normal rest. Health 29, or no health binding, gives the weak pose.
    const std::uint32_t rest = surrendered                                       ? kSurrenderedPose
                               : c.binding_present != 0 && c.binding.health > 29 ? kRestingPose
                                                                                 : kWeakRestingPose;
    const auto fidget_pose = poses.find(fidget);
    const auto rest_pose = poses.find(rest);
    // Both poses must be found before either is queued, so a fidget is never queued without a rest
    // to return to.
    if (!fidget_pose || !rest_pose) return std::unexpected(MovementSessionError::bounds("idle fidget resource"));
    // Queue order matters: the fidget goes in first and the resting pose behind it, so the kelbo
    // ends at rest.
    if (auto r = sim::enqueue_match_pose(c, *fidget_pose); !r) return std::unexpected(prepared_error(slot, r.error()));
    if (auto r = sim::enqueue_match_pose(c, *rest_pose); !r) return std::unexpected(prepared_error(slot, r.error()));
    if (auto r = push_entity_event(work.journal, RegistryEntity::actor(static_cast<std::uint8_t>(slot))); !r)
        return std::unexpected(MovementSessionError::bounds("idle fidget rank"));
    // Sets a wait of 200 to 299 candidate ticks from the low half of the first draw. A low half of
    // 1234 leaves 34 and gives 234.
    countdown = static_cast<std::int32_t>((first & 0xFFFFu) % 100 + 200);
    return {};
}

// The mobility form of the prefix: the pose clock and the health trail move,
// and the walk is left to the mobility prefix. Notes a fast fall.
[[nodiscard]] std::expected<bool, MovementSessionError> mobility_prefix(std::size_t slot, sim::PreparedControl& c) {
    // The returned flag is kept in the context, and the ordinary step hands it to
    // complete_prefix_in_place when it finishes the same movement.
    auto fast = sim::advance_mobility_prefix(c);
    if (!fast) return std::unexpected(actor_error(slot, fast.error()));
    return *fast;
}

// The ordinary step's death sequence; true when it took the slot.
[[nodiscard]] std::expected<bool, MovementSessionError> death_sequence(TickWork& work, sim::ActorTable& table,
                                                                       std::size_t slot, sim::PreparedControl& c,
                                                                       const ActorPoses& poses) {
    ActorStepRecords& records = work.state.actor_steps;
    // A pending death starts only from mode 101. In another mode it stays pending while the slot
    // goes on with its ordinary step, and it is tried again on a later tick.
    if (records.pending_death.is(slot) && mode_of(c) == 101) {
        const auto pose = poses.find(kDeathPose);
        if (!pose) return std::unexpected(MovementSessionError::bounds("ordinary death sprite"));
        const sim::PoseRecord entry[1] = {*pose};
        if (auto r = sim::enter_match_pose_inner(c, 129, true, entry, std::nullopt); !r)
            return std::unexpected(prepared_error(slot, r.error()));
        // Bit 16 of one match draw picks the opening message, 6 when it is set and 33 when it is
        // clear. As a match draw it must happen exactly once per death.
        const std::uint32_t draw = draw_match_random(table);
        if (auto r = sim::post_message(c, kDeathMessage, (draw & 0x10000u) != 0 ? 6u : 33u, 3, 1); !r)
            return std::unexpected(prepared_error(slot, r.error()));
        // Pending gives way to ownership, which the mode 129 branch checks on later ticks. The
        // stage index must restart at 0, or this death would skip messages that an earlier one had
        // already posted.
        records.pending_death = {};
        records.animation_owner = {true, static_cast<std::uint8_t>(slot)};
        records.death_stage = 0;
        return true;
    }
    if (mode_of(c) != 129) return false;
    // Only the slot that opened the sequence may play it, because the stage index is shared by all
    // slots and not kept per actor.
    if (!records.animation_owner.is(slot))
        return std::unexpected(MovementSessionError::bounds("ordinary death animation owner"));
    const sim::PoseRecord pose = sim::current_pose(c.movement);
    if (pose.provider != kDeathPose) return std::unexpected(MovementSessionError::bounds("ordinary death provider"));
    // The phase is read as signed and then widened, so a word with its top bit set is negative and
    // reaches none of the bounds below.
    const auto p = static_cast<std::int64_t>(static_cast<std::int32_t>(pose.phase));
    struct Stage {
        std::int64_t bound;
        bool inclusive;
        std::uint32_t value;
    };
    // Bounds must ascend, since the loop stops at the first one not reached. Inclusive bounds fire
    // on equality: phase 27756 posts message 8, while message 7 waits for 19275.
    static constexpr std::array<Stage, 5> kStages{
        {{5396, false, 6}, {19274, false, 7}, {27756, true, 8}, {47802, true, 9}, {59366, false, 10}}};
    // The stage index survives between ticks, so each message is posted once, and a phase that
    // jumps catches up. Going from 5000 to 20000 in one tick posts 6 and then 7.
    while (records.death_stage < kStages.size()) {
        const Stage& s = kStages[records.death_stage];
        if (!(s.inclusive ? p >= s.bound : p > s.bound)) break;
        if (auto r = sim::post_message(c, kDeathMessage, s.value, 3, 0); !r)
            return std::unexpected(prepared_error(slot, r.error()));
        ++records.death_stage;
    }
    // The whole phase is compared here, without the 16-bit mask the fidget uses, because passing
    // 65535 is what marks the end of the animation. The slot then becomes the effects owner.
    if (p > 65535) records.effects_owner = {true, static_cast<std::uint8_t>(slot)};
    return true;
}

// Steps the caller's record and then presents it. The generator is advanced through the reference,
// so the caller must store it back in the shared words once the step succeeds.
[[nodiscard]] std::expected<void, MovementSessionError> control_in_place(TickWork& work, std::size_t slot,
                                                                         sim::PreparedControl& record,
                                                                         const sim::MovementTerrain& terrain,
                                                                         std::uint32_t& random,
                                                                         ActorStepServices& services) {
    if (auto r = sim::step_inner(record, terrain, {}, &random, false, true); !r)
        return std::unexpected(actor_error(slot, r.error()));
    // Presentation follows the step so that the presented record holds this tick's result; a
    // failed step presents nothing.
    services.present(work, slot, record);
    return {};
}

// A camera request is answered once: the kelbo joins the region boxes.
void take_camera_request(TickWork& work, std::size_t slot, const sim::PreparedControl& c) {
    CameraRegions& camera = work.state.camera;
    // One bit per slot, built in 64 bits to match the request mask; slot 9 is 0x200.
    const std::uint64_t bit = std::uint64_t{1} << slot;
    if ((camera.requests & bit) == 0) return;
    camera.requests &= ~bit;
    // No team is observed by a selection of its own here, as in the actor
    // step's own region updates.
    const std::array<std::uint32_t, 6> flags{};
    update_camera_regions(camera, work.core.team_count, flags, slot, c, camera.view);
}

// Mode 114 is deliberately outside the test: the modes that keep the byte are 104 to 113 and 115.
bool keeps_control_byte(std::uint32_t mode) { return mode == 115 || (mode >= 104 && mode <= 113); }

// What remains true is 1 to 15, 17 to 24, 28 and 33 to 44. Other ids are still recorded as uses
// but leave the turn's attack words alone.
bool attack_weapon(std::uint32_t weapon) {
    if (weapon == 0 || weapon > 48 || weapon == 16) return false;
    if ((weapon >= 25 && weapon <= 27) || (weapon >= 29 && weapon <= 32) || weapon >= 45) return false;
    return true;
}

}  // namespace

void PresentedActors::present(std::size_t slot, const sim::PreparedControl& record) {
    KX_CHECK(slot < sim::kActorSlots, "presented actor slot in range");
    // Entries stay sorted by slot with one entry per slot. Presenting slot 4 into slots 2 and 5
    // inserts before 5; presenting slot 5 again replaces its record.
    auto at = std::find_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.slot >= slot; });
    if (at != entries.end() && at->slot == slot) {
        at->record = record;
        return;
    }
    entries.insert(at, Entry{static_cast<std::uint8_t>(slot), record});
}

// Hands the record over and removes the entry, so a second take of the same slot gives nothing
// until it is presented again.
std::optional<sim::PreparedControl> PresentedActors::take(std::size_t slot) {
    auto at = std::find_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.slot == slot; });
    if (at == entries.end()) return std::nullopt;
    std::optional<sim::PreparedControl> record = std::move(at->record);
    entries.erase(at);
    return record;
}

// An absent pose set and an unknown id both give an empty result, which the callers here turn into
// a bounds error.
std::optional<sim::PoseRecord> ActorPoses::find(std::uint32_t id) const {
    if (poses == nullptr) return std::nullopt;
    auto pose = poses->pose(id);
    if (!pose) return std::nullopt;
    return *pose;
}

// Needs both the continuation lock and a mode below 127, so the death mode 129 and the drowning
// modes 130 and 131 never count as mobility, even with the lock set.
bool ActorStepContext::mobility_tick(const sim::PreparedControl& c) {
    return c.movement.words[W::kContinuationLock] != 0 && mode_of(c) < 127;
}

[[nodiscard]] std::expected<void, MovementSessionError> complete_prefix_in_place(std::size_t slot,
                                                                                 sim::PreparedControl& record,
                                                                                 const sim::MovementTerrain& terrain,
                                                                                 bool fast_fall) {
    auto proceed = sim::complete_mobility_prefix(record, terrain, fast_fall);
    if (!proceed) return std::unexpected(actor_error(slot, proceed.error()));
    // The inputs are cleared only when the prefix lets the actor proceed; otherwise they and the
    // hold counter stay as they were.
    if (*proceed) {
        record.movement.words[W::kInput1023] = 0;
        record.input_1025 = 0;
        record.input_1026 = 0;
        record.hold_counter_1026 = 0;
    }
    return {};
}

[[nodiscard]] std::expected<void, MovementSessionError> step_actor_prefix(TickWork& work, sim::ActorTable& table,
                                                                          std::size_t slot,
                                                                          const sim::MovementTerrain& terrain,
                                                                          const ActorPoses& poses,
                                                                          ActorStepContext& context) {
    if (auto r = check_slot(table, slot); !r) return r;
    // Work is done on a copy that is written back at the very end, so an early return leaves the
    // slot's record untouched.
    sim::PreparedControl c = table.slots[slot];
    // The copy does not cover state outside the record, so the generator words, the step records
    // and the camera requests and boxes are saved separately for the failure path.
    const std::array<std::uint32_t, 3> random_block{table.shared[sw::kRandomCarryA], table.shared[sw::kEffectsRandom],
                                                    table.shared[sw::kMatchRandom]};
    auto restore = [&] {
        table.shared[sw::kRandomCarryA] = random_block[0];
        table.shared[sw::kEffectsRandom] = random_block[1];
        table.shared[sw::kMatchRandom] = random_block[2];
    };
    ActorStepRecords& records = work.state.actor_steps;
    const ActorStepRecords records_before = records;
    const std::uint64_t camera_requests_before = work.state.camera.requests;
    const auto boxes_before = work.state.camera.boxes;
    auto fail = [&](MovementSessionError error) -> std::expected<void, MovementSessionError> {
        restore();
        records = records_before;
        work.state.camera.requests = camera_requests_before;
        work.state.camera.boxes = boxes_before;
        return std::unexpected(std::move(error));
    };

    // 1. The team's surrender flag.
    const std::uint32_t team = c.movement.words[W::kIdentity1];
    // The range check guards the team index below: identities count from 1 and the array from 0.
    if (team < 1 || team > 6) return fail(MovementSessionError::bounds("idle surrender team identity"));
    const bool surrendered = work.controls.teams[team - 1].surrendered != 0;
    c.provider_word = work.controls.teams[team - 1].surrendered;
    // 2. The health binding's reset timer.
    if (c.binding_present == 1 && c.binding.reset_b != 0) {
        // While reset_b is non-zero the timer climbs each tick. Clearing both words at the end
        // also stops it, until something sets reset_b again.
        c.binding.reset_a += kBindingTimerStep;
        if (c.binding.reset_a > 65535) c.binding.reset_a = c.binding.reset_b = 0;
    }
    // 3. Drowning bubbles.
    if (mode_of(c) == 130 || mode_of(c) == 131)
        if (auto r = emit_bubbles(work, table, c, records.bubble_accumulator[slot]); !r) return fail(r.error());
    // 4. A camera request of the slot.
    take_camera_request(work, slot, c);
    // 5. The idle fidget.
    if (fidget_candidate(c, poses))
        if (auto r = idle_fidget(work, table, slot, c, poses, surrendered); !r) return fail(r.error());
    // 6. The movement prefix.
    context.fast_fall[slot] = false;
    context.mobility[slot] = ActorStepContext::mobility_tick(c);
    // A kelbo still hanging on its rope once its turn is over (the lock is
    // gone) takes the mobility form as well: the walk rule of the match
    // prefix knows no hanging mode. Its rope stage lets go of the rope.
    if (context.mobility[slot] || mode_of(c) == kHangingMode) {
        auto fast = mobility_prefix(slot, c);
        if (!fast) return fail(fast.error());
        context.fast_fall[slot] = *fast;
    } else if (auto r = sim::advance_match_prefix(c, terrain); !r) {
        return fail(actor_error(slot, r.error()));
    }
    // 7. The control byte outlives only a weapon or tool use under way.
    if (!keeps_control_byte(mode_of(c))) work.controls.slots[slot].control_byte = 0;
    table.slots[slot] = c;
    return {};
}

// Returns true when an attached tool leaves the slot to the caller, and false when the step was
// finished here.
[[nodiscard]] std::expected<bool, MovementSessionError> step_actor_ordinary(
    TickWork& work, sim::ActorTable& table, std::size_t slot, const sim::MovementTerrain& terrain,
    const ActorPoses& poses, ActorStepContext& context, ActorStepServices& services) {
    if (auto r = check_slot(table, slot); !r) return std::unexpected(r.error());
    sim::PreparedControl c = table.slots[slot];
    // The death sequence and the services can change the shared words and step records directly,
    // so both are saved whole and put back on failure.
    const auto shared_before = table.shared;
    const ActorStepRecords records_before = work.state.actor_steps;
    auto fail = [&](MovementSessionError error) -> std::expected<bool, MovementSessionError> {
        table.shared = shared_before;
        work.state.actor_steps = records_before;
        return std::unexpected(std::move(error));
    };
    auto commit = [&](bool handed_over) -> std::expected<bool, MovementSessionError> {
        table.slots[slot] = c;
        return handed_over;
    };

    // Death comes before input and control. A slot it takes skips both for this tick and is not
    // presented from here.
    auto dying = death_sequence(work, table, slot, c, poses);
    if (!dying) return fail(dying.error());
    if (*dying) return commit(false);

    // Decided before input runs, so the choice of movement form rests on the record as the prefix
    // left it.
    const bool mobility = ActorStepContext::mobility_tick(c);
    const std::uint32_t team = c.movement.words[W::kIdentity1];
    // A team outside 1 to 6 counts as not surrendered and is never used as an index.
    const bool surrendered = team >= 1 && team <= 6 && work.controls.teams[team - 1].surrendered != 0;
    std::uint32_t random = table.shared[sw::kMatchRandom];
    if (mode_of(c) == 101 && surrendered) {
        if (mobility)
            if (auto r = complete_prefix_in_place(slot, c, terrain, context.fast_fall[slot]); !r)
                return fail(r.error());
        // Tested again because completing the prefix may have moved the kelbo out of mode 101, in
        // which case input is skipped but the control step still runs.
        if (mode_of(c) == 101) {
            table.slots[slot] = c;
            if (auto r = services.actor_input(work, table, slot); !r) return fail(r.error());
            c = table.slots[slot];
        }
        if (auto r = control_in_place(work, slot, c, terrain, random, services); !r) return fail(r.error());
        table.shared[sw::kMatchRandom] = random;
        return commit(false);
    }

    // Input works on the table and not on the local copy, so the copy is stored before the call
    // and read again after it. Without the second read, the later commit would overwrite what
    // input changed.
    table.slots[slot] = c;
    if (auto r = services.actor_input(work, table, slot); !r) return fail(r.error());
    c = table.slots[slot];
    if (work.state.actor_steps.attached_tool[slot]) {
        // With a tool attached, weapon controls run only for a plain weapon outside a mobility
        // tick. The slot is handed over either way, and the mobility prefix is not completed here.
        if (!mobility && services.plain_weapon_selected(work, slot)) {
            if (auto r = actor_control_step(work, slot, c, terrain, random, context, services); !r)
                return fail(r.error());
            table.shared[sw::kMatchRandom] = random;
        }
        return commit(true);
    }
    if (mobility)
        if (auto r = complete_prefix_in_place(slot, c, terrain, context.fast_fall[slot]); !r) return fail(r.error());
    if (auto r = control_in_place(work, slot, c, terrain, random, services); !r) return fail(r.error());
    table.shared[sw::kMatchRandom] = random;
    return commit(false);
}

[[nodiscard]] std::expected<void, MovementSessionError> actor_control_step(
    TickWork& work, std::size_t slot, sim::PreparedControl& record, const sim::MovementTerrain& terrain,
    std::uint32_t& random, ActorStepContext& context, ActorStepServices& services) {
    auto use = wrap_host<std::optional<WeaponUse>>(work.context.error_slot, services.control(work, slot),
                                                   "match player controls");
    if (!use) return std::unexpected(use.error());
    bool busy = false;
    if (*use) {
        // A busy use takes the place of the movement step, so nothing is stepped or presented. A
        // use that is not busy is recorded first and the step then follows, as it does with no use
        // at all.
        busy = (*use)->busy;
        if (auto r = record_weapon_use(work, slot, record, **use, context); !r) return r;
    }
    if (!busy) return control_in_place(work, slot, record, terrain, random, services);
    return {};
}

[[nodiscard]] std::expected<void, MovementSessionError> record_weapon_use(TickWork& work, std::size_t slot,
                                                                          const sim::PreparedControl& record,
                                                                          const WeaponUse& u,
                                                                          ActorStepContext& context) {
    if (auto r = push_request(work.journal, JournalRequest{slot, {kWeaponLaunch, u.values[0], u.values[1], u.weapon}});
        !r)
        return r;
    sim::TurnState& turn = work.state.turn;
    if (attack_weapon(u.weapon)) {
        turn.attacked = 1;
        // The shot the next end-of-shot notice counts (it outlives the turn).
        turn.attack_commentary = 1;
        turn.shooting_acknowledgement = 1;
    }
    // The bound is only ever raised, and a negative retreat counts as 0, so a second use cannot
    // shorten the time an earlier one granted.
    turn.retreat_bound = std::max(turn.retreat_bound, std::max(u.retreat_ms, 0));
    const auto active = turn.active();
    // Slots run in blocks of eight per team, with team and kelbo both counted from 1: team 2,
    // kelbo 3 is 8 + 3 - 1 = slot 10.
    const bool is_active = active && (active->team - 1u) * 8u + active->kelbo - 1u == slot;
    // The active kelbo, if its health is at least 1, gets no less than the configured retreat. A
    // setting of 3 raises a bound of 0 to 3000 but leaves 5000 alone. Health is compared as
    // signed, so a negative value does not qualify.
    if (is_active && record.binding_present != 0 && static_cast<std::int32_t>(record.binding.health) >= 1)
        turn.retreat_bound = std::max<std::int32_t>(turn.retreat_bound, turn.config.retreat * 1000);
    context.weapon_uses.push_back(u);
    // Every use joins the list above, but only a firing one sends this second request and marks
    // the weapon as used, and the mark is set only once the request has fitted the budget.
    if (u.firing) {
        const JournalRequest detached{slot,
                                      {request_kind::kWeaponUse, record.movement.words[W::kIdentity1],
                                       record.movement.words[W::kIdentity2], u.weapon}};
        if (auto r = push_request(work.journal, detached); !r) return r;
        context.weapon_used = true;
    }
    return {};
}

}  // namespace kx::client::hotseat_match::engine
