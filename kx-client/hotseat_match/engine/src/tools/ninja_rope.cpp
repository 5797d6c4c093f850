// The rope's rules over the tick's working copies: its words, poses, shots,
// flight, steering and the weapon used from it.
#include "kx/client/hotseat_match/engine/tools/ninja_rope.hpp"

#include <algorithm>
#include <optional>

#include <fmt/format.h>

#include "kx/base/expected.hpp"
#include "kx/client/hotseat_match/engine/weapons/animals.hpp"
#include "kx/client/hotseat_match/engine/weapons/attached_launch.hpp"
#include "kx/client/hotseat_match/engine/tools/attached_tools.hpp"
#include "kx/client/hotseat_match/engine/core/command_dispatch.hpp"
#include "kx/client/hotseat_match/engine/tools/constraint_host.hpp"
#include "kx/client/hotseat_match/engine/core/error_context.hpp"
#include "kx/client/hotseat_match/engine/weapons/launch_support.hpp"
#include "kx/client/hotseat_match/engine/turns/selection_pause.hpp"
#include "kx/client/hotseat_match/engine/weapons/strike_host.hpp"
#include "kx/client/hotseat_match/engine/core/terrain_queries.hpp"
#include "kx/client/hotseat_match/engine/core/tick.hpp"
#include "kx/client/hotseat_match/engine/weapons/utility_actions.hpp"
#include "kx/client/hotseat_match/engine/core/world_services.hpp"
#include "kx/sim/actor_messages.hpp"
#include "kx/sim/movement_modes.hpp"
#include "kx/sim/roster.hpp"
#include "kx/sim/vectors.hpp"

namespace kx::client::hotseat_match::engine {
namespace {

using W = sim::KelboMovementWords;
using sim::MovementSessionError;

// Index into an actor's movement.words. It is 0 until the first attachment of a use has been
// charged: on_attached sets it to 1 after commit_rope_use succeeds. While it is 0, launch_rope may
// refill the shots; once it is 1, further attachments in the same use cost nothing.
constexpr std::size_t kCommitted = 33;                   // actor word 451
// Attachments left in the current use. A head that attaches takes one, a miss takes none. A
// negative count is left as it is, so it does not run out, while 0 stops the re-fire from the
// released mode.
constexpr std::size_t kShots = 34;                       // actor word 452
// Nonzero while the rope's head is in the air. step_rope_flight moves the head on this word alone,
// so a launch has to set it and the end of a flight has to clear it.
constexpr std::size_t kFlying = W::kEntryTail;           // actor word 444
// Set by repeat_drop_gate when a dropped weapon keeps its use open, cleared by
// finish_attached_use. step_rope_flight visits a hanging kelbo's animal only while it is nonzero.
constexpr std::size_t kGate445 = W::kEntryFlag;          // actor word 445
// Takes the low byte of the shared match flags when a kelbo leaves the rope, written before the
// constraint is released.
constexpr std::size_t kFallContext = W::kAirFallDamage;  // actor word 441
// Index into the actor's aux words, not its movement words. While nonzero, a fire command in modes
// 101 to 103 is taken but launches nothing; on_attached sets it back to 0.
constexpr std::size_t kAttachBlock = 2;                  // aux: actor word 1114
constexpr std::size_t kAttachCounter = 3;                // aux: actor word 1115
// Codes placed in the first word of a rope request: this one from commit_rope_use, the next from
// finish_attached_use.
constexpr std::uint32_t kRopeLaunchReceipt = 1060;
constexpr std::uint32_t kWeaponUseEnd = 1061;
constexpr std::string_view kRopeSlot = "The rope actor slot is unavailable.";
constexpr std::string_view kNoRopeSlot = "The constraint binding has no rope physical slot.";
constexpr std::string_view kOwnerLost = "The rope launch constructor lost its fire owner.";

// Words a bounds error through MovementSessionError, so functions that return plain strings and
// those that return session errors share one text.
std::string invalid(std::string_view subject) { return sim::to_string(MovementSessionError::bounds(subject)); }

// The range test comes first: a slot past the table answers false instead of being indexed.
bool slot_occupied(const sim::ActorTable& actors, std::size_t slot) {
    return slot < sim::kActorSlots && !actors.slots[slot].empty();
}

// The guard to call before indexing an actor slot. actor_word and sword below do no check of their
// own, so a caller that skips it could read past the table.
std::expected<void, std::string> check_slot(const sim::ActorTable& actors, std::size_t slot) {
    if (!slot_occupied(actors, slot)) return std::unexpected(invalid("match actor slot"));
    return {};
}

// Returns a reference into the working table, so writes take effect at once. The slot must have
// been checked already.
std::uint32_t& actor_word(sim::ActorTable& actors, std::size_t slot, std::size_t index) {
    return actors.slots[slot].movement.words[index];
}

// Movement words are stored unsigned; signed quantities such as speeds and positions are read back
// as two's complement, so 0xFFFF0000 comes out as -65536.
std::int32_t sword(const sim::ActorTable& actors, std::size_t slot, std::size_t index) {
    return static_cast<std::int32_t>(actors.slots[slot].movement.words[index]);
}

std::expected<void, std::string> drain(TickWork& work) {
    return drain_actor_requests_checked(work.journal, work.actors);
}

// Only the low eight bits of the flags are kept: 0x1234 gives 0x34.
std::uint8_t fall_context_byte(const TickWork& work) {
    return static_cast<std::uint8_t>(work.actors.shared[sim::shared_word::kMatchFlags] & 0xFFu);
}

// Asks the journal for room before appending, so a refused request leaves the list unchanged. The
// first payload word is the request code, the other three are its arguments.
std::expected<void, std::string> push_rope_request(TickWork& work, std::size_t slot,
                                                   std::array<std::uint32_t, 4> payload) {
    if (!work.journal.budget_allows(RequestJournal::kRequestBytes, RequestJournal::List::Requests))
        return std::unexpected(invalid("match detached request budget"));
    work.journal.requests.push_back(JournalRequest{slot, payload});
    return {};
}

// The sound is posted to the actor table and the journal drained straight after, so a caller need
// not drain again for the sound.
std::expected<void, std::string> play_sound(TickWork& work, std::size_t slot, std::uint32_t sound) {
    KX_TRY(check_slot(work.actors, slot));
    if (!sim::post_effect_sound(work.actors, slot, sound)) return std::unexpected(invalid("match effect sound kind"));
    return drain(work);
}

// The selected weapon record of the slot.
std::expected<const PreparedWeaponRecord*, std::string> selected_rope_descriptor(const TickWork& work,
                                                                                 std::size_t slot) {
    const SlotControls& s = work.controls.slots[slot];
    // The sign test has to precede the cast, because -1 as size_t would be a huge index. The
    // pointer returned refers into work.core.weapons and is not owned by the caller.
    if (s.descriptor < 0 || static_cast<std::size_t>(s.descriptor) >= work.core.weapons.size())
        return std::unexpected(std::string("The selected rope descriptor is unavailable."));
    return &work.core.weapons[static_cast<std::size_t>(s.descriptor)];
}

bool stocked(const TickWork& work, std::size_t slot) {
    // Eight slots make up a team, so slot 17 reads the stock of team index 2.
    const auto& stock = work.controls.teams[slot / 8].stock;
    const std::int32_t d = work.controls.slots[slot].descriptor;
    // Only an entry of exactly 0 counts as out of stock. A missing selection, a descriptor beyond
    // the stock table and a negative entry all pass, so a caller that needs a valid descriptor
    // must test for it separately.
    return d < 0 || static_cast<std::size_t>(d) >= stock.size() || stock[static_cast<std::size_t>(d)] != 0;
}

// Goes by the tool kind. Whether a record carries rope rules is a different question, answered by
// its optional rope field; the command code below uses both tests.
bool is_rope(const PreparedWeaponRecord& r) { return r.tool_kind == 29; }

// The slot is the turn's active, living kelbo.
bool active_kelbo(const TickWork& work, std::size_t slot) {
    const sim::TurnState& turn = work.state.turn;
    const auto active = turn.active();
    if (turn.phase != sim::turn_phase::kActive || !active || sim::actor_slot(active->team, active->kelbo) != slot)
        return false;
    // The slot is indexed only after it matched the active kelbo. Health is compared as signed, so
    // a word with the top bit set counts as dead, like 0.
    const sim::PreparedControl& c = work.actors.slots[slot];
    return c.binding_present == 1 && static_cast<std::int32_t>(c.binding.health) > 0;
}

std::expected<sim::PoseRecord, std::string> pose_at(const MatchPoses& poses, std::uint32_t number,
                                                    std::uint32_t phase = 0) {
    // Fetches the pose by number and overwrites its phase in the local copy, so a phase stored
    // with the resource is not kept: without an argument the pose starts at 0.
    auto pose = poses.pose(number);
    if (!pose) return std::unexpected(std::move(pose.error()));
    pose->phase = phase;
    return *pose;
}

// Wraps a prepared-movement error in its outer layers, up to a session error that carries the
// slot, to get one text for it.
std::string actor_text(std::size_t slot, sim::MovementPreparedError error) {
    using sim::MovementError;
    using sim::PreparedControlError;
    return sim::to_string(MovementSessionError{MovementSessionError::Actor{
        slot, PreparedControlError{PreparedControlError::Movement{MovementError{MovementError::Service{error}}}}}});
}

}  // namespace

// --- Rope words -------------------------------------------------------------

std::expected<RopeWords, std::string> rope_actor_slot(const TickWork& work, std::size_t slot) {
    // Tested before check_slot to give an out-of-range slot the rope's own message; an empty slot
    // gets the general bounds text.
    if (slot >= sim::kActorSlots) return std::unexpected(std::string(kRopeSlot));
    KX_TRY(check_slot(work.actors, slot));
    const auto& words = work.actors.slots[slot].movement.words;
    // The control record of the rope: entry 0 is the distance the head has flown, 1 the length
    // limit, 2 the phase the head flies along, and 3 the attached counter that
    // rope_attached_profile also reports. The result is a snapshot, so later writes do not show in
    // it; on_attached reads it a second time for that reason.
    const auto& record = work.controls.slots[slot].rope;
    return RopeWords{static_cast<std::int32_t>(words[kCommitted]),
                     static_cast<std::int32_t>(words[kShots]),
                     static_cast<std::int32_t>(words[kFlying]),
                     {record[0], record[1], record[2], record[3]}};
}

// Writes one word by its position in RopeWords: 0 committed, 1 shots, 2 flying. An index of 3 or
// more is refused and nothing is written. The value's bits are kept, so -1 shots reads back as -1.
std::expected<void, std::string> write_rope_word(TickWork& work, std::size_t slot, std::uint32_t index,
                                                 std::int32_t value) {
    KX_TRY(check_slot(work.actors, slot));
    static constexpr std::array<std::size_t, 3> kWords{kCommitted, kShots, kFlying};
    if (index >= kWords.size()) return std::unexpected(std::string(kRopeSlot));
    actor_word(work.actors, slot, kWords[index]) = static_cast<std::uint32_t>(value);
    return {};
}

std::expected<void, std::string> clear_rope_aim(TickWork& work, std::size_t slot) {
    if (slot >= sim::kActorSlots) return std::unexpected(std::string(kRopeSlot));
    KX_TRY(check_slot(work.actors, slot));
    // Drained before the aim is cleared, so a drain that fails leaves the aim at its old value.
    KX_TRY(drain(work));
    work.controls.slots[slot].rope_aim = 0;
    return {};
}

std::expected<void, std::string> mark_rope_hold(sim::ActorTable& actors, std::size_t slot) {
    KX_TRY(check_slot(actors, slot));
    actors.slots[slot].optional_words[1] = sim::OptionalWord{1, 15073};
    return {};
}

// --- Poses ------------------------------------------------------------------

std::expected<void, std::string> enter_rope_pose(RopeWork& rope, std::size_t slot, std::uint32_t mode,
                                                 std::span<const sim::PoseRecord> poses) {
    // Works in a fixed order: queued requests, the rope constraint, the idle provider for mode
    // 101, then the mode entry itself. An error stops at its step and what came before stays done;
    // a constraint already released, for instance, is not put back.
    TickWork& work = rope.work();
    if (slot >= sim::kActorSlots) return std::unexpected(std::string("The rope physical slot is unavailable."));
    KX_TRY(check_slot(work.actors, slot));
    KX_TRY(drain(work));
    // The constraint outlives only a change to the hang mode or to 121. Any other mode lets go of
    // an attached rope first, so drawing a weapon with mode 103 drops the kelbo from it. The fall
    // context is written before the release.
    if (mode != kRopeHangMode && mode != 121 && actor_word(work.actors, slot, W::kRopeAttached) != 0) {
        actor_word(work.actors, slot, kFallContext) = fall_context_byte(work);
        KX_TRY(release_constraint(work.actors, slot));
    }
    // Standing again: the tick's terrain so far is staged and the kelbo's
    // idle provider prepared over it.
    if (mode == 101) {
        KX_TRY(work.context.terrain_changes.commit_terrain_edits(work.context.staged_terrain, landscape_of(work.core)));
        KX_TRY(rope.flow.hooks.enter_idle_pose(work, work.actors, slot));
    }
    // The mode is entered on a copy that is stored only on success, so a refused pose does not
    // leave the slot half changed.
    sim::PreparedControl copy = work.actors.slots[slot];
    if (auto r = sim::enter_match_pose_inner(copy, mode, false, poses, sim::MatchPoseContext{}); !r)
        return std::unexpected(actor_text(slot, r.error()));
    work.actors.slots[slot] = copy;
    if (mode == 103) {
        // Mode 103 needs a valid selection to know whether its pose follows an aim. Without one
        // this returns an error although the mode has already been stored above.
        auto descriptor = selected_rope_descriptor(work, slot);
        if (!descriptor) return std::unexpected(std::move(descriptor.error()));
        // The aiming pose of a rope follows the slot's aim.
        if ((*descriptor)->rope) {
            // A slot aim of 0x8000 gives a pose phase of 0x8000; without this the pose would stand
            // at the phase it was entered with until the next aim command.
            auto& movement = work.actors.slots[slot].movement;
            sim::PoseRecord pose = sim::current_pose(movement);
            pose.phase = work.controls.slots[slot].aim;
            sim::set_current_pose(movement, pose);
        }
    }
    return drain(work);
}

namespace {

// Pairs a sprite that an actor may be showing with the sprite that brings it back to idle.
struct IdleRow {
    std::uint32_t held;
    std::uint32_t idle;
};
// Each held sprite appears once, but several share an idle sprite: 321, 327, 331 and 339 all end
// in 342. The held column must match kHeldSprites below.
constexpr std::array<IdleRow, 23> kIdleRows{{{265, 297}, {291, 294}, {147, 148}, {285, 288}, {271, 274}, {303, 306},
                                             {309, 315}, {94, 97},   {327, 342}, {339, 342}, {321, 342}, {331, 342},
                                             {300, 306}, {318, 315}, {217, 220}, {100, 103}, {229, 232}, {235, 238},
                                             {241, 244}, {247, 250}, {253, 256}, {144, 148}, {223, 226}}};
// Aiming sprites and the rest sprite queued once the aim is back at its centre. The held column
// alone decides what is_aiming_sprite accepts, so a new row changes pose_provider_accepts as well.
constexpr std::array<IdleRow, 18> kAimRows{{{381, 387},
                                            {348, 351},
                                            {357, 360},
                                            {393, 402},
                                            {408, 414},
                                            {420, 426},
                                            {135, 138},
                                            {157, 160},
                                            {154, 163},
                                            {366, 375},
                                            {369, 372},
                                            {208, 214},
                                            {141, 169},
                                            {172, 178},
                                            {181, 187},
                                            {190, 196},
                                            {199, 205},
                                            {112, 109}}};
// Exactly the distinct idle sprites of the two tables above, 17 from kIdleRows and 18 from
// kAimRows. A rest sprite absent from this list would be replaced in refresh_idle_pose before it
// had played to its end.
constexpr std::array<std::uint32_t, 35> kRestSprites{97,  103, 109, 138, 148, 160, 163, 169, 178, 187, 196, 205,
                                                     214, 220, 226, 232, 238, 244, 250, 256, 274, 288, 294, 297,
                                                     306, 315, 342, 351, 360, 372, 375, 387, 402, 414, 426};
// The same 23 sprites as the held column of kIdleRows. refresh_idle_pose leaves them alone, so a
// row added there without an entry here would have its held pose replaced by the base poses.
constexpr std::array<std::uint32_t, 23> kHeldSprites{147, 265, 271, 285, 291, 300, 303, 321, 327, 331, 339, 94,
                                                     100, 144, 217, 223, 229, 235, 241, 247, 253, 309, 318};

template <std::size_t N>
bool contains(const std::array<std::uint32_t, N>& list, std::uint32_t v) {
    return std::find(list.begin(), list.end(), v) != list.end();
}

// The team flag wins over health. Without it a bound actor with health below 30 gets 43 and others
// get 40: health 29 gives 43, health 30 gives 40, and an actor with no binding gets 40 whatever
// its health word says.
std::uint32_t base_idle_sprite(const sim::PreparedControl& actor, bool team_flag) {
    if (team_flag) return 271;
    return (actor.binding_present & 1u) != 0 && static_cast<std::int32_t>(actor.binding.health) < 30 ? 43 : 40;
}

// Queues the whole list or nothing: the poses go onto a copy, so if the second is refused the
// actor does not keep the first. An empty list succeeds and changes nothing.
std::expected<void, std::string> queue_poses(sim::PreparedControl& actor, std::span<const sim::PoseRecord> poses) {
    // A pose already waiting is not queued again: a pose that does not
    // advance (at rest, or held) would otherwise fill the queue tick by tick.
    const auto& words = actor.movement.words;
    if (words[W::kReadIndex] != words[W::kWriteIndex]) return {};
    sim::PreparedControl copy = actor;
    for (const auto& pose : poses)
        if (auto r = sim::enqueue_match_pose(copy, pose); !r) return std::unexpected(sim::to_string(r.error()));
    actor = copy;
    return {};
}

}  // namespace

bool is_aiming_sprite(std::uint32_t sprite) {
    return std::any_of(kAimRows.begin(), kAimRows.end(), [&](const IdleRow& r) { return r.held == sprite; });
}

// Both ends of the range are accepted, matching the clamp that the aim command applies: 0x10000
// passes, 0x10001 and negative values do not.
bool pose_provider_accepts(std::uint32_t provider, std::int32_t value) {
    return is_aiming_sprite(provider) && value >= 0 && value <= 0x10000;
}

std::optional<std::uint32_t> idle_sprite_of(std::uint32_t held, bool team_flag) {
    // With the team flag set 271 is itself the base idle sprite, so there is nothing to change to.
    // Without the flag the same sprite leads to 274.
    if (held == 271 && team_flag) return std::nullopt;
    for (const IdleRow& r : kIdleRows)
        if (r.held == held) return r.idle;
    return std::nullopt;
}

// Sprite 271 is led in by 268, hence two poses in that order; any other sprite gives one. A pose
// that cannot be loaded is left out, so the list may be empty and the caller has to decide what
// that means.
std::vector<sim::PoseRecord> idle_base_poses(const MatchPoses& poses, std::uint32_t sprite) {
    std::vector<sim::PoseRecord> list;
    for (const std::uint32_t s :
         sprite == 271 ? std::vector<std::uint32_t>{268, 271} : std::vector<std::uint32_t>{sprite})
        if (auto pose = poses.pose(s)) list.push_back(*pose);
    return list;
}

// Chooses the poses without touching the actor. An empty list is a normal answer meaning that the
// shown sprite has no idle counterpart. If the counterpart cannot be loaded, the base idle poses
// stand in for it, and only when those are missing too is it an error.
std::expected<std::vector<sim::PoseRecord>, MovementSessionError> enter_idle_pose(
    const sim::PreparedControl& actor, std::span<const std::uint32_t, 6> team_flags, const MatchPoses& poses) {
    const std::uint32_t team = actor.movement.words[W::kIdentity1];
    // Team identities count from 1. The test keeps team_flags[team - 1] within its six entries;
    // identity 0 would otherwise wrap to a huge index.
    if (team < 1 || team > 6) return std::unexpected(MovementSessionError::bounds("idle team identity"));
    const bool flag = team_flags[team - 1] != 0;
    const std::uint32_t held = sim::current_pose(actor.movement).provider;
    const auto idle = idle_sprite_of(held, flag);
    if (!idle) return std::vector<sim::PoseRecord>{};
    if (auto pose = poses.pose(*idle)) return std::vector<sim::PoseRecord>{*pose};
    auto base = idle_base_poses(poses, base_idle_sprite(actor, flag));
    if (base.empty()) return std::unexpected(MovementSessionError::bounds("idle base resource"));
    return base;
}

// Moves a standing actor one step towards its base idle pose, depending on the sprite shown: a
// rest sprite is allowed to finish, an aiming sprite first returns to its centre, a held sprite
// stays, and anything else is replaced by the base poses. Outside mode 101 nothing happens.
std::expected<void, std::string> refresh_idle_pose(sim::PreparedControl& actor, bool team_flag,
                                                   const MatchPoses& poses) {
    if (actor.movement.words[W::kMode] != 101) return {};
    const std::uint32_t base = base_idle_sprite(actor, team_flag);
    sim::PoseRecord current = sim::current_pose(actor.movement);
    const std::uint32_t held = current.provider;
    // Sprite 268 is the lead-in to 271, so under the team flag it already counts as the base;
    // replacing it here would restart the pair.
    if (held == base || (team_flag && held == 268)) return {};
    if (contains(kRestSprites, held)) {
        // A rest sprite hands over once its phase has passed 0xFFFF. The phase is compared as
        // signed, so one with the top bit set is not taken for finished.
        if (static_cast<std::int32_t>(current.phase) > 0xFFFF) return queue_poses(actor, idle_base_poses(poses, base));
        return {};
    }
    if (is_aiming_sprite(held)) {
        if (current.phase == 0x8000) {
            // The search finds a row, since is_aiming_sprite has just matched the same column. If
            // the rest pose cannot be loaded, the base poses are queued directly.
            std::uint32_t rest = 0;
            for (const IdleRow& r : kAimRows)
                if (r.held == held) rest = r.idle;
            if (rest != base)
                if (auto pose = poses.pose(rest)) return queue_poses(actor, std::span(&*pose, 1));
            return queue_poses(actor, idle_base_poses(poses, base));
        }
        // While the pose is not held (word 551) its progress relaxes toward rest.
        if (current.rate == 0) {
            // Moves the phase about three tenths of the way to 0x8000 per call: 65536 becomes
            // 45875 + 9830 = 55705, then 48823. Within 1820 of the centre it snaps, because the
            // division truncates and a phase coming from below would settle just under 0x8000 and
            // fail the exact comparison above. The product can pass 32 bits, hence the wide type.
            const auto progress = static_cast<std::int64_t>(static_cast<std::int32_t>(current.phase));
            current.phase = std::llabs(progress - 0x8000) <= 1820
                                ? 0x8000u
                                : static_cast<std::uint32_t>(progress * 45875 / 65536 + 9830);
            sim::set_current_pose(actor.movement, current);
        }
        return {};
    }
    // Besides the listed sprites, those from 48 to 90 in steps of three are kept: 48, 51 and so on
    // up to 90, but not 49 or 50.
    if (contains(kHeldSprites, held) || (held >= 48 && held <= 90 && held % 3 == 0)) return {};
    // As in `queue_poses`: while the base poses wait their turn they are not
    // queued again, or a pose that does not advance fills the queue.
    const auto& words = actor.movement.words;
    if (words[W::kReadIndex] != words[W::kWriteIndex]) return {};
    auto base_poses = idle_base_poses(poses, base);
    if (auto r = sim::set_match_provider(actor, false, base_poses); !r)
        return std::unexpected(sim::to_string(r.error()));
    return {};
}

// Refreshes the idle pose in the table handed in, which need not be work.actors. No poses or an
// empty slot means nothing to do, not an error.
std::expected<void, MovementSessionError> refresh_standing_pose(TickWork& work, sim::ActorTable& table,
                                                                std::size_t slot, const MatchPoses* poses) {
    if (poses == nullptr || !slot_occupied(table, slot)) return {};
    sim::PreparedControl& actor = table.slots[slot];
    if (actor.movement.words[W::kMode] != 101) return {};
    const std::uint32_t team = actor.movement.words[W::kIdentity1];
    // The idle flag is the team's surrender. An identity outside 1 to 6 simply gives no flag here,
    // while enter_idle_pose treats it as an error.
    const bool flag = team >= 1 && team <= 6 && work.controls.teams[team - 1].surrendered != 0;
    if (auto r = refresh_idle_pose(actor, flag, *poses); !r) {
        // The return type has no room for the detailed text, so the text is parked in the error
        // slot and the returned error names the step. step_rope_flight and rope_idle_weapon_draw
        // report their failures in the same way.
        work.context.error_slot.park(std::move(r.error()));
        return std::unexpected(MovementSessionError::bounds("rope idle pose refresh"));
    }
    return {};
}

// Answers with the descriptor index of the tool in hand once a standing slot has idled long
// enough, or with nothing if one condition fails. A missing selection is not an error here.
std::optional<std::size_t> rope_tool_ready(const TickWork& work, std::size_t slot, std::uint32_t mode, bool flag) {
    if (!slot_occupied(work.actors, slot) || mode != 101 || !flag) return std::nullopt;
    const SlotControls& s = work.controls.slots[slot];
    if (!s.current_selection || s.animal[5] == 0 || s.animal[0] == 0) return std::nullopt;
    // At 24 idle ticks the tool is not ready yet, at 25 it is.
    if (work.state.indicators[slot].idle_ticks <= 24) return std::nullopt;
    auto descriptor = selected_rope_descriptor(work, slot);
    if (!descriptor) return std::nullopt;
    const WeaponClass k = weapon_class(**descriptor);
    // Subtypes 6 and 12 are what weapon_class gives for tool kinds 30 and 31, so those two are
    // excluded while the rope, with subtype 5, is accepted.
    if (k.klass == 4 && (k.subtype == 6 || k.subtype == 12)) return std::nullopt;
    return static_cast<std::size_t>(s.descriptor);
}

// --- Firing ---------------------------------------------------------------

std::uint32_t rope_launch_phase(std::uint32_t aim, std::int32_t facing) {
    // Halves the aim for one facing and mirrors it for the other, the two results adding up to
    // 0x10000. Aim 0x8000 gives 0x4000 for a facing of 0 or more and 0xC000 for a negative one;
    // aim 0x10000 gives 0x8000 both ways.
    const auto a = static_cast<std::int32_t>(aim);
    return static_cast<std::uint32_t>(facing >= 0 ? a / 2 : (0x20000 - a) / 2);
}

std::uint32_t refire_phase(std::uint32_t swing) {
    // Turns the swing to the opposite phase by flipping the top bit of its low 16, then holds it
    // between 0x6666 and 0x9999. A swing of 0x0400 gives 0x8400; a swing of 0x4000 gives 0xC000,
    // which is cut to 0x9999.
    return std::clamp<std::uint32_t>((swing & 0xFFFFu) ^ 0x8000u, 0x6666u, 0x9999u);
}

// Starts the head from the aim: sets the shots, resets the flight record and raises the flying
// word. It does not move the head; step_rope_flight does that while the word is set.
std::expected<void, std::string> launch_rope(RopeWork& rope, std::size_t slot, const RopeEntry& entry) {
    TickWork& work = rope.work();
    KX_TRY(check_slot(work.actors, slot));
    work.context.rope_fired = true;
    // The shots are filled only before the first attachment of a use has been committed, so a
    // launch cannot renew a use already paid for. A repeat of 2 gives 3 shots, that is one
    // attachment and two more; a repeat of -1 stays -1 and is not counted down.
    if (actor_word(work.actors, slot, kCommitted) == 0)
        actor_word(work.actors, slot, kShots) =
            static_cast<std::uint32_t>(entry.repeat >= 0 ? std::int32_t{entry.repeat} + 1 : std::int32_t{entry.repeat});
    auto& record = work.controls.slots[slot].rope;
    // A limit that is already positive is kept; the default fills in only for 0 or less.
    if (record[1] <= 0) record[1] = kDefaultRopeLength;
    // The flown distance restarts at 0. Left over from an earlier flight it could meet the limit
    // on the first step and end the new flight as a miss.
    record[0] = 0;
    record[2] = static_cast<std::int32_t>(rope_launch_phase(entry.aim, entry.facing));
    actor_word(work.actors, slot, kFlying) = 1;
    return play_sound(work, slot, kRopeFireSound);
}

namespace {

// The re-fire's provider: the rope pose queued on a cleared pose queue.
std::expected<void, std::string> rope_provider(TickWork& work, std::size_t slot, const sim::PoseRecord* pose) {
    if (pose == nullptr) return std::unexpected(std::string("A rope re-fire must not clear its provider."));
    KX_TRY(check_slot(work.actors, slot));
    // The queue is cleared and refilled on a copy, so a refused pose leaves the slot with its old
    // provider instead of none.
    sim::PreparedControl copy = work.actors.slots[slot];
    if (auto r = sim::post_message(copy, sim::message_kind::kPoseQueueCleared, 0, 0, 0); !r)
        return std::unexpected(actor_text(slot, r.error()));
    // Zeroes the movement words from the current pose to the end, so no phase or rate of the
    // earlier pose carries over into the rope pose.
    for (std::size_t w = W::kCurrentPose; w < W::kCount; ++w) copy.movement.words[w] = 0;
    if (auto r = sim::enqueue_match_pose(copy, *pose); !r) return std::unexpected(actor_text(slot, r.error()));
    work.actors.slots[slot] = copy;
    return {};
}

}  // namespace

// The launch from a standing pose: the rope mode is entered first, then the aiming pose is queued
// at the entry's aim, and only then is the head launched. An error in the first two steps
// therefore leaves no head in flight.
std::expected<void, std::string> enter_rope_aim(RopeWork& rope, std::size_t slot, const RopeEntry& entry) {
    TickWork& work = rope.work();
    KX_TRY(enter_rope_pose(rope, slot, kRopeAimMode));
    // The mode is read back from the actor, not assumed from the call above, before the pose and
    // the head are built on it.
    if (actor_word(work.actors, slot, W::kMode) != kRopeAimMode)
        return std::unexpected(std::string("The rope entry requires the actual actor mode70."));
    auto pose = pose_at(rope.poses, kRopeAimPose, entry.aim);
    if (!pose) return std::unexpected(std::move(pose.error()));
    KX_TRY(drain(work));
    KX_TRY(rope_provider(work, slot, &*pose));
    KX_TRY(launch_rope(rope, slot, entry));
    work.controls.slots[slot].rope[3] = 0;
    return {};
}

// Lets a hanging kelbo jump off the rope and prepares the direction of a possible re-fire.
// enter_rope_pose does the actual release, since the released mode is not one that keeps the
// constraint.
std::expected<void, std::string> release_rope(RopeWork& rope, std::size_t slot) {
    TickWork& work = rope.work();
    KX_TRY(check_slot(work.actors, slot));
    const sim::PreparedControl& c = work.actors.slots[slot];
    const std::uint32_t gate = c.walk_lock & 0xFFu;
    const std::uint32_t override_word = c.further[0];
    // A set low byte of the walk lock holds the kelbo on the rope unless the override word is
    // nonzero. The refusal counts as success, so the release command is still taken.
    if (gate != 0 && override_word == 0) return {};
    // Written here as well because enter_rope_pose stores it only when the rope is still attached.
    actor_word(work.actors, slot, kFallContext) = fall_context_byte(work);
    // The swing as it was when the jump began: entering mode 114 resets it.
    const std::uint32_t swing = actor_word(work.actors, slot, W::kRotationPhase);
    auto pose = pose_at(rope.poses, kRopeReleasePose);
    if (!pose) return std::unexpected(std::move(pose.error()));
    KX_TRY(enter_rope_pose(rope, slot, kRopeReleasedMode, std::span(&*pose, 1)));
    // The re-fire in the released mode does not work out a direction of its own, so the phase it
    // will fly along has to be stored now, from the swing saved before the mode change.
    work.controls.slots[slot].rope[2] = static_cast<std::int32_t>(refire_phase(swing));
    return {};
}

// --- Flight -----------------------------------------------------------------

namespace {

// The terrain the head's line probe samples: the tick's current landscape
// with every staged change applied.
class CurrentTerrainProbe : public RopeProbeWorld {
public:
    explicit CurrentTerrainProbe(TickWork& work) : work_(work) {}
    std::expected<bool, std::string> solid(std::int32_t x, std::int32_t y) override {
        // The mask is built at the first query and kept for the rest, as the line asks for many
        // points. Changes staged later are not seen, so head makes a new probe for its line and
        // lets it go afterwards.
        if (!mask_) {
            auto current = staged_terrain_mask(work_.context.terrain_changes, landscape_of(work_.core));
            if (!current) return std::unexpected(std::move(current.error()));
            mask_.emplace(std::move(*current));
        }
        return terrain_mask_hit(mask_->mask(), mask_->planes().byte_length, pack_position(x, y));
    }

private:
    TickWork& work_;
    std::optional<CurrentMask> mask_;
};

// Missed means the flight ended without contact, Struck that terrain was hit but the constraint
// could not be attached. step_rope_flight looks only at whether there was an error; the effects of
// an outcome are already written to the slot.
enum class HeadOutcome : std::uint8_t { Missed = 1, Flying = 2, Struck = 3, Attached = 4 };

// One step of a flying head for one slot. It holds references to the tick's work and is built anew
// for a step, so the state that lasts between ticks lives in the slot's rope record and flying
// word, not here.
class RopeFlight {
public:
    RopeFlight(RopeWork& rope, std::size_t slot) : rope_(rope), work_(rope.work()), slot_(slot) {}

    std::expected<HeadOutcome, std::string> head() {
        sim::ActorTable& actors = work_.actors;
        KX_TRY(check_slot(actors, slot_));
        const std::int32_t vy = sword(actors, slot_, W::kVy);
        const std::uint32_t mode = actor_word(actors, slot_, W::kMode);
        const bool lock = actor_word(actors, slot_, W::kContinuationLock) != 0;
        const bool held = actors.slots[slot_].aux[0] != 0;
        // The listed modes allow flight outright. In other modes the head flies on only while the
        // continuation lock is set, aux word 0 is 0 and the vertical speed is under 0x80000, which
        // is 8 pixels in 16.16. The speed is widened before abs because the smallest 32-bit value
        // has no positive counterpart.
        const bool flies = mode == 112 || mode == 114 || (mode >= 117 && mode <= 119) || mode == 123 ||
                           (std::abs(static_cast<std::int64_t>(vy)) < 0x80000 && lock && !held);
        if (!flies) return end_flight(HeadOutcome::Missed);
        auto& record = work_.controls.slots[slot_].rope;
        record[0] += kRopeFlightStep;
        // Tested after the step is added and before the probe, so a head that reaches its limit
        // misses even if there is terrain at that distance.
        if (record[1] <= record[0]) return end_flight(HeadOutcome::Missed);
        // The head's line from the kelbo, in steps of 4 pixels.
        const std::int32_t hx = sword(actors, slot_, W::kX);
        const std::int32_t hy = sword(actors, slot_, W::kY);
        const auto [a, b] = sim::phase_vector(static_cast<std::uint32_t>(record[2]));
        const std::int32_t dx = a;
        // The second component is negated to get the y step, as in attached_drop_packet and
        // rope_tether_points; the three must agree or the drawn line would leave the head's path.
        const std::int32_t dy = -b;
        // The line is probed anew from the kelbo's present position out to the full distance, not
        // just over the newest stretch, so it follows a kelbo that moves during the flight. A
        // distance of 100 makes 25 steps.
        RopeLineProbe probe{static_cast<std::uint16_t>(hx >> 16),
                            static_cast<std::uint16_t>(hy >> 16),
                            dx * 4,
                            dy * 4,
                            record[0] / 4,
                            true};
        // The probe's view of the staged terrain ends before the kelbo is placed.
        auto contact = [&] {
            CurrentTerrainProbe terrain(work_);
            return rope_line_probe(probe, terrain);
        }();
        if (!contact) return std::unexpected(std::move(contact.error()));
        // The flying word stays set, so the next step carries on from the same record.
        if (!*contact) return HeadOutcome::Flying;
        // The contact is a count of steps; times 4 it is the distance in pixels. Contact 12 gives
        // 48, and with dx = 0x8000 the anchor lies 24 pixels away in x. The product is formed in
        // 64 bits before it is added to the position.
        const std::int64_t d = static_cast<std::int64_t>(**contact) * 4;
        // Cleared before attaching is tried, so the flight is over whether or not the rope holds.
        KX_TRY(write_rope_word(work_, slot_, 2, 0));
        KX_TRY(play_sound(work_, slot_, kRopeContactSound));
        const auto anchor_x = static_cast<std::int32_t>(hx + dx * d);
        const auto anchor_y = static_cast<std::int32_t>(hy + dy * d);
        // Offsets of one pixel around the kelbo, row by row, with its own position as the fifth
        // try. Attaching is tried after each placement and the first success wins.
        static constexpr std::array<std::pair<std::int32_t, std::int32_t>, 9> kAround{
            {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {0, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}}};
        for (const auto& [ox, oy] : kAround) {
            auto placed = try_position(hx + ox * 65536, hy + oy * 65536);
            if (!placed) return std::unexpected(std::move(placed.error()));
            // The anchor was computed from the position before the tries, so it is the same point
            // for all nine and only the kelbo's end of the rope shifts.
            auto attached = attach(anchor_x, anchor_y);
            if (!attached) return std::unexpected(std::move(attached.error()));
            if (*attached) return on_attached();
        }
        // After nine failed tries the kelbo is asked back to its starting position, which the
        // offsets may have changed.
        auto placed = try_position(hx, hy);
        if (!placed) return std::unexpected(std::move(placed.error()));
        return HeadOutcome::Struck;
    }

private:
    std::expected<HeadOutcome, std::string> end_flight(HeadOutcome outcome) {
        KX_TRY(write_rope_word(work_, slot_, 2, 0));
        return outcome;
    }

    // The rope's placement: the one given, or the check over the kelbo's view.
    ConstraintPlacement* placement() {
        // A placement that was handed over takes precedence. Otherwise one is built over the view
        // and kept in own_, so the repeated tries share it; with neither there is none, and
        // try_position answers false.
        if (rope_.placement != nullptr) return rope_.placement;
        if (rope_.view == nullptr) return nullptr;
        if (!own_) own_.emplace(work_, *rope_.view);
        return &*own_;
    }

    std::expected<bool, std::string> try_position(std::int32_t x, std::int32_t y) {
        KX_TRY(check_slot(work_.actors, slot_));
        ConstraintPlacement* p = placement();
        if (p == nullptr) return false;
        return p->admit(work_.actors, slot_, x, y);
    }

    std::expected<bool, std::string> attach(std::int32_t x, std::int32_t y) {
        if (slot_ >= sim::kActorSlots) return std::unexpected(std::string(kNoRopeSlot));
        BorrowedConstraintHost host(work_.actors, slot_, ConstraintAccess::Borrowed, placement());
        auto attached = sim::attach_constraint(host, x, y);
        if (!attached) return std::unexpected(sim::to_string(attached.error()));
        return *attached;
    }

    // Settles a successful attachment: counts it, takes a shot, puts the kelbo into the hang mode
    // and, for the first attachment of a use, charges the weapon.
    std::expected<HeadOutcome, std::string> on_attached() {
        sim::ActorTable& actors = work_.actors;
        actors.slots[slot_].aux[kAttachCounter] += 1;
        auto words = rope_actor_slot(work_, slot_);
        if (!words) return std::unexpected(std::move(words.error()));
        if (words->shots > 0) KX_TRY(write_rope_word(work_, slot_, 1, words->shots - 1));
        actors.slots[slot_].aux[kAttachBlock] = 0;
        auto pose = pose_at(rope_.poses, kRopeHangPose);
        if (!pose) return std::unexpected(std::move(pose.error()));
        KX_TRY(enter_rope_pose(rope_, slot_, kRopeHangMode, std::span(&*pose, 1)));
        // Read again because entering the pose drains requests and may have changed the words
        // since the first snapshot.
        words = rope_actor_slot(work_, slot_);
        if (!words) return std::unexpected(std::move(words.error()));
        // An attachment after a re-fire ends here: no second receipt, no ammunition and no use
        // counted.
        if (words->committed != 0) return HeadOutcome::Attached;
        SlotControls& s = work_.controls.slots[slot_];
        s.animal[3] += 1;
        auto descriptor = selected_rope_descriptor(work_, slot_);
        // A missing selection gives weapon 0 and goes on; commit_rope_use looks up the descriptor
        // itself and refuses in that case.
        const std::uint32_t weapon = descriptor ? (*descriptor)->weapon_number : 0;
        const auto& w = actors.slots[slot_].movement.words;
        const std::array<std::uint32_t, 8> payload{w[W::kIdentity1],
                                                   w[W::kIdentity2],
                                                   static_cast<std::uint32_t>(s.animal[3]),
                                                   static_cast<std::uint32_t>(s.animal[8]),
                                                   static_cast<std::uint32_t>(s.animal[9]),
                                                   static_cast<std::uint32_t>(s.animal[0]),
                                                   0,
                                                   weapon};
        KX_TRY(commit_rope_use(rope_, slot_, payload));
        // Marked as committed only after the charge succeeded; if commit_rope_use fails, the word
        // stays 0.
        KX_TRY(write_rope_word(work_, slot_, 0, 1));
        return HeadOutcome::Attached;
    }

    RopeWork& rope_;
    TickWork& work_;
    std::size_t slot_;
    std::optional<ViewPlacement> own_;
};

}  // namespace

// Charges the rope's use once: it files a request and a receipt, marks ammunition as pending,
// recovers the terrain contact and raises the turn's retreat bound. Of the payload it reads the
// two identities and the weapon number in entry 7; the whole array is kept in the receipt.
std::expected<void, std::string> commit_rope_use(RopeWork& rope, std::size_t slot,
                                                 const std::array<std::uint32_t, 8>& payload) {
    TickWork& work = rope.work();
    KX_TRY(check_slot(work.actors, slot));
    auto descriptor = selected_rope_descriptor(work, slot);
    if (!descriptor || (*descriptor)->weapon_number != payload[7])
        return std::unexpected(std::string("The current descriptor does not match the rope attachment424 payload."));
    const PreparedWeaponRecord& record = **descriptor;
    // Tested before the request is pushed, so a full receipt list does not leave a request without
    // its receipt.
    if (work.context.rope_receipts.size() >= kMaxRopeUseReceipts)
        return std::unexpected(std::string("The committed rope use receipt budget is full."));
    KX_TRY(drain(work));
    KX_TRY(push_rope_request(work, slot, {kRopeLaunchReceipt, payload[0], payload[1], record.weapon_number}));
    work.context.rope_receipts.push_back(RopeUseReceipt{slot, payload});
    // Only marks the ammunition as owed. finish_attached_use settles it when the use ends.
    work.controls.slots[slot].pending_ammunition = 1;
    // The rope is one of the weapons whose use asks for no contact with the
    // ground: the recovery only marks the action.
    RecoveryAction recovery;
    recovery.mark_only = true;
    // Both counts pass through uint32 before widening, so a negative one is not sign-extended: -1
    // becomes 0xFFFFFFFF, not 64 set bits.
    recovery.revision = {static_cast<std::uint64_t>(static_cast<std::uint32_t>(work.controls.slots[slot].animal[3])),
                         static_cast<std::uint64_t>(static_cast<std::uint32_t>(work.controls.slots[slot].animal[4]))};
    KX_TRY(recover_actor_terrain_contact(recovery, current_staged_terrain(rope.flow), work.core.terrain, slot,
                                         work.actors));
    sim::TurnState& turn = work.state.turn;
    // Rope rules bring their own retreat; the weapon's general retreat time applies only to a
    // record without them.
    const std::int32_t retreat = record.rope ? record.rope->retreat : record.retreat_time;
    // A negative retreat sets the bound to 0, otherwise it can only grow: with 3000 standing, 5000
    // raises it and 1000 does not. For the active kelbo the match setting times 1000 is then the
    // minimum, even after a negative retreat.
    turn.retreat_bound = retreat < 0 ? 0 : std::max(turn.retreat_bound, retreat);
    if (active_kelbo(work, slot))
        turn.retreat_bound = std::max<std::int32_t>(turn.retreat_bound, turn.config.retreat * 1000);
    return {};
}

// Runs a tick of the rope for one slot: first the head, if it is flying, then the animal of a
// hanging kelbo. Returns whether that animal's visit finished, and false when there was none.
std::expected<bool, MovementSessionError> step_rope_flight(RopeWork& rope, std::size_t slot) {
    TickWork& work = rope.work();
    auto words = rope_actor_slot(work, slot);
    if (!words) {
        work.context.error_slot.park(std::move(words.error()));
        return std::unexpected(MovementSessionError::bounds("rope synchronous head prefix"));
    }
    if (words->flying != 0) {
        RopeFlight flight(rope, slot);
        if (auto outcome = flight.head(); !outcome) {
            work.context.error_slot.park(std::move(outcome.error()));
            return std::unexpected(MovementSessionError::bounds("rope synchronous head prefix"));
        }
    }
    // The hang phase. The synchronous visits of a hanging kelbo end at the
    // rope stage, so the repeat of an animal released from the rope runs here.
    if (!slot_occupied(work.actors, slot)) return std::unexpected(MovementSessionError::bounds("match actor slot"));
    const auto& w = work.actors.slots[slot].movement.words;
    const PreparedWeaponRecord* held = held_weapon_record(work, slot);
    // The mode is read after the flight, so a head that attached in this call is already seen as
    // hanging. The animal is visited only with the gate set by a repeating drop and an animal
    // weapon still in hand.
    if (w[W::kMode] != kRopeHangMode || w[kGate445] == 0 || held == nullptr || !rides_the_rope(*held)) return false;
    auto visited = visit_animal_actor(rope.flow, rope.projectiles, slot);
    if (!visited) {
        work.context.error_slot.park(std::move(visited.error()));
        return std::unexpected(MovementSessionError::bounds(context_label::kAnimalHerdSuffix));
    }
    return visited->finished;
}

// Like selected_rope_descriptor, but it also wants a current selection and answers nullptr instead
// of an error. It checks the slot's range, not whether an actor occupies it.
const PreparedWeaponRecord* held_weapon_record(const TickWork& work, std::size_t slot) {
    if (slot >= sim::kActorSlots) return nullptr;
    const SlotControls& s = work.controls.slots[slot];
    if (!s.current_selection || s.descriptor < 0 || static_cast<std::size_t>(s.descriptor) >= work.core.weapons.size())
        return nullptr;
    return &work.core.weapons[static_cast<std::size_t>(s.descriptor)];
}

bool rides_the_rope(const PreparedWeaponRecord& record) { return record.commands.animal; }

// Mode 103 does not keep the constraint, so a rope still attached is released by this draw, and a
// weapon with rope rules gets its pose set to the slot's aim.
std::expected<void, MovementSessionError> rope_idle_weapon_draw(RopeWork& rope, std::size_t slot) {
    if (auto r = enter_rope_pose(rope, slot, 103); !r) {
        rope.work().context.error_slot.park(std::move(r.error()));
        return std::unexpected(MovementSessionError::bounds("rope idle weapon draw"));
    }
    return {};
}

// --- Steering ---------------------------------------------------------------

std::expected<void, std::string> rope_impulse(sim::ActorTable& actors, std::size_t slot, std::int32_t dx,
                                              std::int32_t dy) {
    KX_TRY(check_slot(actors, slot));
    auto& w = actors.slots[slot].movement.words;
    // A suspended actor drops the impulse without an error; it is not stored for later.
    if (w[W::kPhysicsSuspended] != 0) return {};
    const std::int64_t scale = static_cast<std::int32_t>(w[W::kMotionScale]);
    // The scale is 16.16: 0x8000 halves the impulse. The product is formed in 64 bits and added as
    // an unsigned word, so a negative impulse wraps to a correct subtraction: -0x10000 at full
    // scale adds 0xFFFF0000.
    w[W::kVx] += static_cast<std::uint32_t>(static_cast<std::uint64_t>((scale * dx) >> 16));
    w[W::kVy] += static_cast<std::uint32_t>(static_cast<std::uint64_t>((scale * dy) >> 16));
    return {};
}

// The array follows the order 1025, 1026, 1023, 1024, not the numeric one, and the third value
// goes into the movement words while the others are fields of the control. A caller that sorts
// them would swap the inputs.
std::expected<void, std::string> write_rope_inputs(sim::ActorTable& actors, std::size_t slot,
                                                   std::array<std::uint32_t, 4> inputs) {
    KX_TRY(check_slot(actors, slot));
    sim::PreparedControl& c = actors.slots[slot];
    c.input_1025 = inputs[0];
    c.input_1026 = inputs[1];
    c.movement.words[W::kInput1023] = inputs[2];
    c.input_1024 = inputs[3];
    return {};
}

// The length kept with the actor's constraint, as opposed to rope_length_limit, which gives the
// head's limit from the control record.
std::expected<std::int32_t, std::string> rope_length(const sim::ActorTable& actors, std::size_t slot) {
    if (slot >= sim::kActorSlots) return std::unexpected(std::string(kNoRopeSlot));
    KX_TRY(check_slot(actors, slot));
    return static_cast<std::int32_t>(actors.slots[slot].rope_words[2]);
}

std::expected<std::int32_t, std::string> rope_length_limit(const TickWork& work, std::size_t slot) {
    if (slot >= sim::kActorSlots) return std::unexpected(std::string(kRopeSlot));
    KX_TRY(check_slot(work.actors, slot));
    // May still be 0 for a slot that has not launched a rope, since launch_rope is what puts in
    // the default.
    return work.controls.slots[slot].rope[1];
}

std::expected<bool, std::string> update_rope_length(TickWork& work, std::size_t slot, std::int32_t length,
                                                    const sim::MovementTerrain* view, ConstraintPlacement* given) {
    if (slot >= sim::kActorSlots) return std::unexpected(std::string(kNoRopeSlot));
    KX_TRY(check_slot(work.actors, slot));
    // Without a placement and without a view to build one, the new position cannot be checked, so
    // the length is left alone and the answer is false.
    if (view == nullptr && given == nullptr) return false;
    // Declared ahead of the host, which borrows a pointer to it, so that it is destroyed after the
    // host.
    std::optional<ViewPlacement> own;
    if (given == nullptr) own.emplace(work, *view);
    ConstraintPlacement* placement = given != nullptr ? given : &*own;
    BorrowedConstraintHost host(work.actors, slot, ConstraintAccess::Borrowed, placement);
    // A refused length leaves every word as it was, the kelbo's position too.
    const sim::PreparedControl before = work.actors.slots[slot];
    auto changed = change_constraint_length(host, length);
    // Restored on an error as well as on a refusal, because the change may have written part of
    // the slot before it gave up.
    if (!changed || !*changed) work.actors.slots[slot] = before;
    return changed;
}

// --- Attached weapons -------------------------------------------------------

WeaponClass weapon_class(const PreparedWeaponRecord& r) {
    // Sorts a weapon into class, subtype and extra, by which the attached-use code picks how it is
    // thrown, dropped or called. The first match wins: tool kinds, then single weapon numbers,
    // then the record's traits. A firearm that also has a projectile is therefore 1/0/1, not
    // 1/0/2.
    switch (r.tool_kind) {
        case 29: return {4, 5, 0};
        case 30: return {4, 6, 0};
        case 31: return {4, 12, 0};
        case 32: return {4, 10, 0};
        default: break;
    }
    switch (r.weapon_number) {
        case 26: return {4, 7, 15};
        case 27: return {4, 16, 0};
        case 47: return {4, 15, 64};
        default: break;
    }
    if (r.firearm) return {1, 0, 1};
    if (r.commands.strike) return {3, 0, 500};
    // The Voda Vizivud (body kind 2) is a class-1 projectile: thrown, never dropped.
    if (r.commands.placed_state != 2 && r.commands.placed_body_kind == 2) return {1, 2, 2};
    // Reached with body kind 2 already taken out above, unless the placed state is 2. A placed
    // weapon of body kind 1 gets extra 1; the rest, including an animal whose placed state is 2,
    // get extra 2. The extra later selects the drop speed.
    if (r.commands.placed_state != 2 || r.commands.animal)
        return {2, 0, r.commands.placed_state != 2 && r.commands.placed_body_kind == 1 ? 1 : 2};
    if (r.projectile) return {1, 0, 2};
    // A record that matches nothing gets the default class, which the throw, drop and strike tests
    // below do not accept unless its default values say so.
    return {};
}

// A snapshot of the slot's use words with the weapon's class. Code that changes the charge or the
// use count afterwards has to read a new one to see it. Only the slot's range is checked here, so
// callers test occupancy.
std::expected<AttachedProfile, std::string> rope_attached_profile(const TickWork& work, std::size_t slot) {
    if (slot >= sim::kActorSlots) return std::unexpected(std::string(kRopeSlot));
    auto descriptor = selected_rope_descriptor(work, slot);
    if (!descriptor) return std::unexpected(std::move(descriptor.error()));
    const SlotControls& s = work.controls.slots[slot];
    return AttachedProfile{s.animal[0], s.animal[5], weapon_class(**descriptor), s.animal[3],
                           s.rope[3],   s.charge,    {s.animal[8], s.animal[9]}};
}

// Ends a use made from the rope: clears the use words and the repeat gate, reports the end and
// settles the ammunition. With nothing in hand and nothing pending it only clears, so no end
// request is sent for a use that did not happen.
std::expected<void, std::string> finish_attached_use(TickWork& work, std::size_t slot) {
    KX_TRY(check_slot(work.actors, slot));
    KX_TRY(drain(work));
    SlotControls& s = work.controls.slots[slot];
    // Saved before the word is cleared, since both the test below and the request need the old
    // value.
    const std::int32_t phase = s.animal[0];
    s.animal[0] = 0;
    s.animal[3] = 0;
    s.animal[4] = 0;
    actor_word(work.actors, slot, kGate445) = 0;
    if (phase != 0 || s.pending_ammunition != 0) {
        const auto& w = work.actors.slots[slot].movement.words;
        KX_TRY(push_rope_request(
            work, slot, {kWeaponUseEnd, w[W::kIdentity1], w[W::kIdentity2], static_cast<std::uint32_t>(phase)}));
        settle_pending_ammunition(work.controls, static_cast<std::uint32_t>(slot));
    }
    return {};
}

// Describes what leaves the kelbo's hand: position, speed, target, bounce and fuse. It reads the
// slot without changing it, so the strength has to be stored in the slot before the call.
std::expected<DropPacket, std::string> attached_drop_packet(const TickWork& work, std::size_t slot) {
    KX_TRY(check_slot(work.actors, slot));
    auto profile = rope_attached_profile(work, slot);
    if (!profile) return std::unexpected(std::move(profile.error()));
    const auto& w = work.actors.slots[slot].movement.words;
    const SlotControls& s = work.controls.slots[slot];
    // The two phases mirror each other, 0x999A + 0x6666 = 0x10000, so a drop goes to the side the
    // kelbo faces at the same angle.
    const auto [ux, uy] = sim::phase_vector(static_cast<std::int32_t>(w[W::kFacing]) < 0 ? 0x999Au : 0x6666u);
    const std::int32_t dx = ux;
    const std::int32_t dy = -uy;
    const WeaponClass& k = profile->klass;
    std::int32_t vx = 0;
    std::int32_t vy = 0;
    if ((k.klass == 1 && k.extra == 2) || k.klass == 2) {
        // Scales the direction by the strength and then by 24. A mine's strength of 3276 along a
        // full component of 0x10000 gives 3276 * 24 = 78624, about 1.2 pixels.
        const std::int64_t charge = profile->charge;
        vx = static_cast<std::int32_t>(((charge * dx) >> 16) * 24);
        vy = static_cast<std::int32_t>(((charge * dy) >> 16) * 24);
    } else if ((k.klass == 1 && k.extra == 1) || k.klass == 3 ||
               (k.klass == 4 && k.subtype >= 1 && k.subtype <= 16 && k.subtype != 9)) {
        // These classes take the bare direction, without strength. What falls under neither
        // branch, such as class 4 with subtype 9, leaves with speed 0.
        vx = dx;
        vy = dy;
    }
    DropPacket packet{w[W::kIdentity1],
                      w[W::kIdentity2],
                      static_cast<std::int32_t>(w[W::kX]),
                      static_cast<std::int32_t>(w[W::kY]),
                      vx,
                      vy};
    if (s.target.present) {
        packet.target_present = true;
        packet.target_x = s.target.x;
        packet.target_y = s.target.y;
    }
    packet.bounce = s.bounce != 0 ? 60 : 30;
    // The fuse setting counts from 0: 0 gives 1000, 4 gives 5000, and 5 or more gives 0.
    packet.fuse_ms = s.fuse < 5 ? (std::uint32_t{s.fuse} + 1) * 1000 : 0;
    return packet;
}

namespace {

std::expected<void, std::string> launch_from_rope(RopeWork& rope, std::size_t slot, const LaunchRequest& request) {
    // Tested before anything is drained or launched, so a missing owner leaves the tick's state as
    // it was.
    if (rope.launch == nullptr) return std::unexpected(std::string(kOwnerLost));
    TickWork& work = rope.work();
    KX_TRY(drain(work));
    // Collects the entries for the duration of this call; they are not passed on to the caller.
    std::vector<AttachedLaunchEntry> launches;
    AttachedLaunchContext context{rope.flow, *rope.launch, launches, kOwnerLost};
    const auto& w = work.actors.slots[slot].movement.words;
    KX_TRY(launch_attached_weapon(context, slot, w[W::kIdentity1], w[W::kIdentity2], request));
    return drain(work);
}

}  // namespace

// Throws a class-1 weapon of extra 2 along the kelbo's own movement. False means that the weapon
// in hand is not of this kind or nothing is ready, and no word has been changed; after an error
// some may have been.
std::expected<bool, std::string> throw_attached_weapon(RopeWork& rope, std::size_t slot) {
    TickWork& work = rope.work();
    if (slot >= sim::kActorSlots) return std::unexpected(std::string(kRopeSlot));
    KX_TRY(check_slot(work.actors, slot));
    auto profile = rope_attached_profile(work, slot);
    if (!profile) return std::unexpected(std::move(profile.error()));
    if (profile->in_hand == 0 || profile->gate == 0 || profile->klass.klass != 1 || profile->klass.extra != 2)
        return false;
    SlotControls& s = work.controls.slots[slot];
    s.rope[3] = 0;
    s.animal[8] = 1;
    s.animal[3] = profile->uses + 1;
    s.animal[9] = 1;
    const auto& w = work.actors.slots[slot].movement.words;
    const auto vx = static_cast<std::int32_t>(w[W::kVx]);
    const auto vy = static_cast<std::int32_t>(w[W::kVy]);
    const auto unit = sim::normalize_vector(vx, vy);
    const std::int32_t length = unit ? unit->length : 0;
    // Dividing by 24 cancels the factor 24 of the launch: a speed of 240000 gives a charge of
    // 10000, which comes back as 240000 along the direction. A kelbo at rest gives charge 0.
    s.charge = length / 24;
    std::int32_t dx = 0;
    // The direction for a kelbo that hardly moves. At a speed of 15719 or less, about a quarter of
    // a pixel, its own direction is not used and the weapon goes along positive y.
    std::int32_t dy = 0x10000;
    if (unit && length > 15719) {
        dx = unit->x;
        dy = unit->y;
    }
    std::int32_t x = static_cast<std::int32_t>(w[W::kX]);
    std::int32_t y = static_cast<std::int32_t>(w[W::kY]);
    // Starts the weapon 14 pixels out from the kelbo along its direction; subtypes 3 and 7 start
    // at the kelbo's own position.
    if (profile->klass.subtype != 3 && profile->klass.subtype != 7) {
        x = static_cast<std::int32_t>(x + ((static_cast<std::int64_t>(dx) * 14)));
        y = static_cast<std::int32_t>(y + ((static_cast<std::int64_t>(dy) * 14)));
    }
    // The attached-throw step gives the launch: a projectile's direction
    // scaled by the strength, (d × charge >> 16) × 24, about the kelbo's
    // own speed.
    const LaunchProfile launch{profile->klass.klass, profile->klass.subtype, profile->klass.extra, s.charge};
    auto thrown = attached_throw_actor(slot, work.actors, work.controls, x, y, dx, dy, launch);
    if (!thrown) return std::unexpected(sim::to_string(thrown.error()));
    LaunchRequest request;
    request.x = thrown->x;
    request.y = thrown->y;
    request.vx = thrown->vx;
    request.vy = thrown->vy;
    KX_TRY(launch_from_rope(rope, slot, request));
    // Comes after the launch because it clears the use words. If the launch fails, the use stays
    // open and its ammunition unsettled here.
    KX_TRY(finish_attached_use(work, slot));
    return true;
}

// Calls a class-3 strike on the target chosen for the slot. It tests only the class; that
// something is in hand and the gate is set is checked by fire_from_rope before it calls.
std::expected<bool, std::string> call_attached_strike(RopeWork& rope, std::size_t slot) {
    TickWork& work = rope.work();
    if (slot >= sim::kActorSlots) return std::unexpected(std::string(kRopeSlot));
    KX_TRY(check_slot(work.actors, slot));
    auto profile = rope_attached_profile(work, slot);
    if (!profile) return std::unexpected(std::move(profile.error()));
    if (profile->klass.klass != 3) return false;
    // The class-3 words: one use more, the use words, no attached counter, no strength.
    SlotControls& s = work.controls.slots[slot];
    s.rope[3] = 0;
    s.animal[3] = profile->uses + 1;
    s.animal[8] = 1;
    s.animal[9] = 1;
    s.charge = 0;
    // The index needs no check of its own, since rope_attached_profile has just succeeded with the
    // same descriptor.
    const PreparedWeaponRecord& record = work.core.weapons[static_cast<std::size_t>(s.descriptor)];
    if (!record.commands.strike)
        return std::unexpected(std::string("The selected attached class3 has no checked carrier profile."));
    if (!s.target.present)
        return std::unexpected(std::string("Choose a world target and direction for the attached strike."));
    if (rope.projectiles == nullptr) return std::unexpected(std::string(kOwnerLost));
    auto choice = strike_choice(work, slot);
    if (!choice) return std::unexpected(std::move(choice.error()));
    KX_TRY(launch_strike(rope.flow, *rope.projectiles, slot, strike_packet(*choice)));
    KX_TRY(finish_attached_use(work, slot));
    return true;
}

namespace {

// Gives the strength stored as the charge, in 16.16. The power is a percentage: 50 gives 32768,
// half of full strength. The product is widened because a large power times 65536 would not fit 32
// bits.
std::int32_t attached_drop_speed(const PreparedWeaponRecord& record) {
    switch (weapon_class(record).extra) {
        case 2: return static_cast<std::int32_t>(static_cast<std::int64_t>(record.commands.animal_power) * 65536 / 100);
        case 1: return 3276;
        default: return 0;
    }
}

// Keeps the use open after a drop. The nonzero actor value in word 445 is what lets
// step_rope_flight go on visiting the animal while the kelbo hangs.
std::expected<void, std::string> repeat_drop_gate(TickWork& work, std::size_t slot, std::int32_t value,
                                                  std::uint32_t actor_value) {
    KX_TRY(check_slot(work.actors, slot));
    SlotControls& s = work.controls.slots[slot];
    s.animal[7] = value;
    s.animal[2] = 2;
    s.animal[6] = 500;
    actor_word(work.actors, slot, kGate445) = actor_value;
    return {};
}

}  // namespace

// Drops a class-2 weapon from the rope and either holds the use open for a repeat or ends it.
// Unlike the throw it does not look at the profile's gate, only at what is in hand and its class.
std::expected<bool, std::string> drop_attached_weapon(RopeWork& rope, std::size_t slot) {
    TickWork& work = rope.work();
    KX_TRY(check_slot(work.actors, slot));
    KX_TRY(drain(work));
    auto profile = rope_attached_profile(work, slot);
    if (!profile) return std::unexpected(std::move(profile.error()));
    if (profile->in_hand == 0 || profile->klass.klass != 2) return false;
    SlotControls& s = work.controls.slots[slot];
    s.animal[8] = 1;
    s.animal[9] = 1;
    s.animal[3] = profile->uses + 1;
    s.rope[3] = s.animal[1];
    // The drop's strength: the descriptor's drop power for a thrown animal or
    // explosive (extra 2), a slow drop for a mine (extra 1).
    s.charge = attached_drop_speed(work.core.weapons[static_cast<std::size_t>(s.descriptor)]);
    // Built after the charge is stored, because it reads a new profile; earlier it would carry the
    // strength of the previous use. A power of 50 gives charge 32768, and so half the direction
    // times 24.
    auto packet = attached_drop_packet(work, slot);
    if (!packet) return std::unexpected(std::move(packet.error()));
    LaunchRequest request;
    request.x = packet->x;
    request.y = packet->y;
    request.vx = packet->vx;
    request.vy = packet->vy;
    KX_TRY(launch_from_rope(rope, slot, request));
    // A drop whose weapon repeats (its gate, animal word 1, still set) keeps
    // the use open behind the repeat gate; any other ends the use.
    if (s.animal[0] != 0 && s.animal[1] != 0) {
        KX_TRY(repeat_drop_gate(work, slot, s.animal[0], 1));
        return true;
    }
    KX_TRY(finish_attached_use(work, slot));
    return true;
}

// --- Commands ---------------------------------------------------------------

namespace {

// An exact test: the slightest remaining speed, water or acting gravity counts as moving, and aim
// then refuses the command.
bool at_rest(const sim::PreparedControl& c) {
    const auto& w = c.movement.words;
    return w[W::kVy] == 0 && w[W::kVx] == 0 && w[W::kInWater] == 0 && w[W::kFurtherMotion] == 0 &&
           w[W::kGravityActing] == 0;
}

// Handles one command for one slot. True means that the rope has taken the command, even if
// nothing came of it; false means that it does not concern the rope. The object keeps references
// to the command and the work, so it must not outlive the call that builds it.
class RopeCommand {
public:
    RopeCommand(RopeWork& rope, const MatchCommand& command, const RopeCommandView& view)
        : rope_(rope), work_(rope.work()), command_(command), view_(view), slot_(view.slot) {}

    std::expected<bool, std::string> run() {
        switch (command_.kind) {
            case command_kind::kInput: return release();
            case command_kind::kAim: return aim();
            case command_kind::kFirePressed: return fire();
            case command_kind::kFireReleased: return fire_released();
            default: return false;
        }
    }

private:
    // The rope profile handed over, or else the first descriptor with one.
    const PreparedWeaponRecord* rope_profile() const {
        // The fallback matters for the released mode: another weapon may be selected by then, and
        // the re-fire still needs a record with rope rules. Null means that no weapon has them.
        auto descriptor = selected_rope_descriptor(work_, slot_);
        if (descriptor && (*descriptor)->rope) return *descriptor;
        for (const auto& r : work_.core.weapons)
            if (r.rope) return &r;
        return nullptr;
    }
    // Asks for rope rules on the record, while rope_selected below asks for the rope's tool kind.
    // Aiming and the fire release use this test, launching the other.
    bool selected_has_rope_profile() const {
        auto descriptor = selected_rope_descriptor(work_, slot_);
        return descriptor && (*descriptor)->rope.has_value();
    }
    bool rope_selected() const {
        auto descriptor = selected_rope_descriptor(work_, slot_);
        return descriptor && is_rope(**descriptor);
    }
    SlotControls& controls() const { return work_.controls.slots[slot_]; }

    std::expected<bool, std::string> release() {
        const std::uint32_t code = command_.payload[0];
        if ((code != 1029 && code != 1030) || view_.mode != kRopeHangMode) return false;
        // Code 1029 leaves the rope; 1030 is taken while hanging but does nothing beyond the
        // drain.
        if (code == 1029) KX_TRY(release_rope(rope_, slot_));
        KX_TRY(drain(work_));
        return true;
    }

    std::expected<bool, std::string> aim() {
        const bool up = (command_.payload[0] & 1u) != 0;
        const bool down = (command_.payload[1] & 1u) != 0;
        KX_TRY(check_slot(work_.actors, slot_));
        const sim::PreparedControl& c = work_.actors.slots[slot_];
        if (view_.mode == kRopeHangMode) {
            // While hanging, the keys steer the swing instead of the aim. A pressed key writes 1
            // and one that is not pressed keeps the present input, so this call does not clear an
            // input.
            KX_TRY(write_rope_inputs(
                work_.actors, slot_,
                {up ? 1u : c.input_1025, down ? 1u : c.input_1026, c.movement.words[W::kInput1023], c.input_1024}));
            return true;
        }
        // Pressing both keys or neither is not an aim change. The kelbo must also stand completely
        // still with a weapon that has rope rules selected.
        if (view_.mode < 101 || view_.mode > 103 || !selected_has_rope_profile() || up == down || !at_rest(c))
            return false;
        SlotControls& s = controls();
        // Held in a signed 64-bit value so that 0 minus 0x200 becomes negative and is clamped to
        // 0, instead of wrapping to a large aim.
        std::int64_t aim = s.aim;
        if (s.aim_lock == 0) aim += up ? 0x200 : -0x200;
        aim = std::clamp<std::int64_t>(aim, 0, 0x10000);
        // Drops the part below a step of 0x200, so the aim stays on the grid: 0x8010 plus one step
        // is 0x8210, stored as 0x8200.
        s.aim = static_cast<std::uint32_t>(aim) & ~0x1FFu;
        // When already aiming, only the phase is moved. The other modes enter 103 below, and
        // enter_rope_pose then sets the phase from the aim just stored.
        if (view_.mode == 103) {
            auto& movement = work_.actors.slots[slot_].movement;
            sim::PoseRecord pose = sim::current_pose(movement);
            pose.phase = s.aim;
            sim::set_current_pose(movement, pose);
            return true;
        }
        KX_TRY(enter_rope_pose(rope_, slot_, 103));
        return true;
    }

    // Chooses by mode: from the hang the weapon in hand is used, from the airborne modes the head
    // starts at once, from the released mode it is a re-fire, and from modes 101 to 103 the aiming
    // mode is entered first.
    std::expected<bool, std::string> fire() {
        if (view_.mode == kRopeHangMode) return fire_from_rope();
        const PreparedWeaponRecord* profile = rope_profile();
        if (profile == nullptr)
            return std::unexpected(std::string("The current rope mode has no checked original rope profile."));
        SlotControls& s = controls();
        // The released mode skips the in-hand and stock tests, because its use was charged at the
        // first attachment and the stock may have run out since.
        if (view_.mode != kRopeReleasedMode && (s.animal[0] == 0 || s.animal[5] == 0 || !stocked(work_, slot_)))
            return false;
        auto words = rope_actor_slot(work_, slot_);
        if (!words) return std::unexpected(std::move(words.error()));
        const std::uint32_t mode = view_.mode;
        const auto facing = static_cast<std::int32_t>(actor_word(work_.actors, slot_, W::kFacing));
        const RopeEntry entry{s.aim, facing, profile->rope->repeat};
        if ((mode >= 117 && mode <= 119) || mode == 123) {
            if (!rope_selected() || s.animal[0] == 0 || s.animal[5] == 0) return false;
            // With a head already in flight or a use committed, the command is still taken but
            // starts nothing, so repeated presses do not restart the flight.
            if (words->flying == 0 && words->committed == 0) {
                KX_TRY(clear_rope_aim(work_, slot_));
                KX_TRY(launch_rope(rope_, slot_, entry));
            }
            return true;
        }
        if (mode == kRopeReleasedMode) {
            // A re-fire needs a committed first attachment, no head in the air and a shot left.
            // The shot is taken on attaching, so a re-fire that misses may be tried again.
            if (words->committed == 0 || words->flying != 0 || words->shots == 0) return false;
            work_.context.rope_fired = true;
            // Restarts the flight by hand instead of through launch_rope, which would replace the
            // phase stored by release_rope with one taken from the aim.
            s.rope[0] = 0;
            KX_TRY(write_rope_word(work_, slot_, 2, 1));
            KX_TRY(play_sound(work_, slot_, kRopeFireSound));
            return true;
        }
        if (mode >= 101 && mode <= 103) {
            if (!rope_selected()) return false;
            if (work_.actors.slots[slot_].aux[kAttachBlock] == 0) {
                s.charge = 0;
                s.animal[8] = 1;
                s.animal[9] = 1;
                KX_TRY(clear_rope_aim(work_, slot_));
                KX_TRY(enter_rope_aim(rope_, slot_, entry));
            }
            return true;
        }
        return false;
    }

    std::expected<bool, std::string> fire_from_rope() {
        if (!view_.turn_flag || !stocked(work_, slot_)) return false;
        SlotControls& s = controls();
        auto descriptor = selected_rope_descriptor(work_, slot_);
        if (!descriptor) return std::unexpected(std::move(descriptor.error()));
        // The trigger's phase: the weapon in hand.
        s.animal[0] = (*descriptor)->weapon_number;
        // The actor's own mode at this moment, which may differ from the view's, taken when the
        // command was prepared.
        const std::uint32_t mode = actor_word(work_.actors, slot_, W::kMode);
        bool used = false;
        if (mode >= 120 && mode <= 122) {
            // Read after word 0 has been set above, so in_hand already shows the weapon now
            // selected.
            auto profile = rope_attached_profile(work_, slot_);
            if (!profile) return std::unexpected(std::move(profile.error()));
            if (profile->in_hand != 0 && profile->gate != 0) {
                const WeaponClass& k = profile->klass;
                if (k.klass == 1 && k.extra == 2) {
                    KX_TRY(clear_rope_aim(work_, slot_));
                    auto thrown = throw_attached_weapon(rope_, slot_);
                    if (!thrown) return std::unexpected(std::move(thrown.error()));
                    used = *thrown;
                } else if (k.klass == 2) {
                    KX_TRY(clear_rope_aim(work_, slot_));
                    auto dropped = drop_attached_weapon(rope_, slot_);
                    if (!dropped) return std::unexpected(std::move(dropped.error()));
                    used = *dropped;
                } else if (k.klass == 3) {
                    KX_TRY(clear_rope_aim(work_, slot_));
                    auto called = call_attached_strike(rope_, slot_);
                    if (!called) return std::unexpected(std::move(called.error()));
                    used = *called;
                } else if (k.klass == 4 && (k.subtype == 7 || k.subtype == 10 || k.subtype == 15 || k.subtype == 16)) {
                    // weapon_class gives subtypes 7, 16 and 15 to weapons 26, 27 and 47, and 10 to
                    // tool kind 32. The rope itself is 4/5 and matches none of them, so firing
                    // with it selected while hanging uses nothing and answers false.
                    KX_TRY(clear_rope_aim(work_, slot_));
                    KX_TRY(attached_tool(**descriptor));
                    used = true;
                }
            }
        }
        // The used paths drain on their way; without a use the requests waiting in the journal are
        // drained here.
        if (!used) KX_TRY(drain(work_));
        return used;
    }

    // The tools used from the rope: the Pneumatic Drill, the Girder and the
    // Nuclear Bomb through their attached-tool step, the Teleport through
    // its attached step. Any other producer is refused.
    std::expected<void, std::string> attached_tool(const PreparedWeaponRecord& record) {
        KX_TRY(drain(work_));
        const std::uint8_t weapon = record.weapon_number;
        // These three are known by weapon number and skip both tool-kind tests below. Every other
        // record must be of tool kind 32 to get past them.
        const bool foreign = weapon == 26 || weapon == 27 || weapon == 47;
        if (!foreign && record.tool_kind == 29)
            return std::unexpected(std::string("The selected attached tool has no installed checked direct producer."));
        if (!foreign && record.tool_kind != 32)
            return std::unexpected(std::string("This attached tool is not the installed4/10 Teleport producer."));
        NormalMobilityContext context(rope_.flow, rope_.poses, rope_.view, slot_,
                                      static_cast<std::uint32_t>(record.tool_kind), record.retreat_time);
        if (!foreign) return use_attached_teleport(context);
        AttachedToolHosts tools;
        return use_attached_foreign_tool(context, tools);
    }

    std::expected<bool, std::string> fire_released() {
        // The rope acts on the press. The release is taken without effect, so it does not pass on
        // as unhandled while the rope is in use.
        return selected_has_rope_profile() || view_.mode == kRopeHangMode || view_.mode == kRopeReleasedMode;
    }

    RopeWork& rope_;
    TickWork& work_;
    const MatchCommand& command_;
    RopeCommandView view_;
    std::size_t slot_;
};

}  // namespace

std::expected<bool, std::string> dispatch_rope_command(RopeWork& rope, const MatchCommand& command,
                                                       const RopeCommandView& view) {
    return RopeCommand(rope, command, view).run();
}

// Gives the points of the line to draw. An attached rope runs from the anchor through its joints
// to the kelbo; a flying one from the kelbo to the head, so the order is reversed. A slot with
// neither gets an empty list.
std::expected<std::vector<std::pair<std::int32_t, std::int32_t>>, std::string> rope_tether_points(
    const sim::PreparedControl& actor, std::int32_t distance, std::uint32_t launch_phase) {
    std::vector<std::pair<std::int32_t, std::int32_t>> points;
    const auto& w = actor.movement.words;
    const std::pair<std::int32_t, std::int32_t> kelbo{static_cast<std::int32_t>(w[W::kX]),
                                                      static_cast<std::int32_t>(w[W::kY])};
    if (w[W::kRopeAttached] != 0) {
        // Bounded before the loop, since it decides how far rope_segments is read.
        const std::uint32_t count = actor.rope_words[3];
        if (w[W::kPendingValue] == 0 || count < 1 || count > sim::kMaxRopeSegments)
            return std::unexpected(std::string("The committed rope has no bounded active segment storage."));
        std::int64_t x = static_cast<std::int32_t>(actor.rope_words[0]);
        std::int64_t y = static_cast<std::int32_t>(actor.rope_words[1]);
        points.emplace_back(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y));
        std::uint32_t angle = 0;
        // Written as i + 1 < count so that nothing is subtracted from an unsigned count. A count
        // of 4 gives three joints, five points with the anchor and the kelbo; a count of 1 gives
        // just those two.
        for (std::uint32_t i = 0; i + 1 < count; ++i) {
            // The second value of each pair is a turn relative to the segment before, so the
            // angles are summed; an overflow wraps as unsigned arithmetic does.
            angle += actor.rope_segments[2 * i + 1];
            const auto [cx, cy] = sim::constraint_coefficients(angle);
            // A segment is 8 pixels long: a full coefficient of 0x10000 moves x by 8 * 65536. The
            // position is carried in 64 bits and narrowed only for the stored point.
            x += static_cast<std::int64_t>(cx) * 8;
            y -= static_cast<std::int64_t>(cy) * 8;
            points.emplace_back(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y));
        }
        points.push_back(kelbo);
    } else if (w[kFlying] != 0) {
        const auto [a, b] = sim::phase_vector(launch_phase);
        points.push_back(kelbo);
        // The head lies the given distance along the launch phase: with a = 0x8000 and a distance
        // of 60 it is 30 pixels away in x.
        points.emplace_back(static_cast<std::int32_t>(kelbo.first + static_cast<std::int64_t>(a) * distance),
                            static_cast<std::int32_t>(kelbo.second - static_cast<std::int64_t>(b) * distance));
    }
    return points;
}

}  // namespace kx::client::hotseat_match::engine
