// Mode entries, pose queue posts and the per-mode rules.
#include "kx/sim/movement_modes.hpp"

#include <array>
#include <cstdlib>
#include <utility>

#include "kx/base/expected.hpp"
#include "kx/sim/random.hpp"

namespace kx::sim {
namespace {

using W = KelboMovementWords;
using E = MovementPreparedError;
namespace mk = message_kind;

using Result = std::expected<void, MovementPreparedError>;

// Moves an actor between movement modes and runs the per-tick rule of the current mode. All state
// lives in the word array of PreparedControl, next to a ring of queued poses. An entry checks that
// the change is allowed, posts that the old mode is left, adjusts the words, posts the footprint
// change, queues a pose, and only then writes the new mode and posts that it was entered. enter
// serves the rule-driven changes, enter_standing the return to standing, and
// enter_match_pose_inner the changes whose poses the caller supplies. Errors return at once, and
// earlier writes stay.
std::uint32_t& word(PreparedControl& c, std::size_t i) { return c.movement.words[i]; }
std::uint32_t word(const PreparedControl& c, std::size_t i) { return c.movement.words[i]; }
// Reads the word as two's complement, so 0xFFFFFFFF gives -1. Velocities, facing and jump kind
// need this view, because their sign is tested or multiplied.
std::int32_t sword(const PreparedControl& c, std::size_t i) { return static_cast<std::int32_t>(c.movement.words[i]); }

// Both ends are inclusive; the mode ranges below rely on that.
bool in(std::uint32_t v, std::uint32_t lo, std::uint32_t hi) { return v >= lo && v <= hi; }

[[nodiscard]] Result post(PreparedControl& c, std::uint32_t kind, std::uint32_t a, std::uint32_t b = 0,
                          std::uint32_t d = 0) {
    return post_message(c, kind, a, b, d);
}

// Reports the outgoing pose, so it has to run before play_provider or any other reset of the pose
// queue.
[[nodiscard]] Result post_mode_left(PreparedControl& c) {
    const PoseRecord pose = current_pose(c.movement);
    return post(c, mk::kModeLeft, pose.provider, pose.phase);
}

// Posts the old class, then the new one, and stores the new class only after both posts succeed.
// An unchanged class posts nothing, so listeners see real changes only.
[[nodiscard]] Result change_footprint(PreparedControl& c, std::uint32_t target_class) {
    const std::uint32_t old = word(c, W::kFootprintClass);
    if (old == target_class) return {};
    KX_TRY(post(c, mk::kFootprintBefore, word(c, W::kIdentity1), word(c, W::kIdentity2), old));
    KX_TRY(post(c, mk::kFootprintAfter, word(c, W::kIdentity1), word(c, W::kIdentity2), target_class));
    word(c, W::kFootprintClass) = target_class;
    return {};
}

// Closes off the rope state before a new mode starts. The pending value is posted before it is
// zeroed, and only if the rope was attached; retention and the rope flag are reset in either case.
[[nodiscard]] Result settle_pending_word(PreparedControl& c) {
    if (word(c, W::kRopeAttached) != 0) {
        // Only the low byte is kept: a factor of 0x1FF is stored as 0xFF.
        word(c, W::kAirFallDamage) = c.fall_damage_factor & 0xFFu;
        KX_TRY(post(c, mk::kPendingValue, word(c, W::kPendingValue)));
        word(c, W::kPendingValue) = 0;
    }
    word(c, W::kVelocityRetention) = static_cast<std::uint32_t>(kFixedOne);
    word(c, W::kRopeAttached) = 0;
    return {};
}

[[nodiscard]] Result post_mode_entered(PreparedControl& c, std::uint32_t target) {
    KX_TRY(post(c, mk::kModeEntered, word(c, W::kIdentity1), word(c, W::kIdentity2), target));
    // The entry flag is reduced to 0 or 1, whatever nonzero value the word holds.
    return post(c, mk::kModeFlag, word(c, W::kIdentity1), word(c, W::kIdentity2),
                word(c, W::kEntryFlag) != 0 ? 1u : 0u);
}

// Clears the queue (kind 2), posts kind 3 and starts the provider's pose with phase 0.
[[nodiscard]] Result play_provider(PreparedControl& c, std::uint32_t provider,
                                   const PoseRecord* override_pose = nullptr) {
    KX_TRY(post(c, mk::kPoseQueueCleared, 0));
    reset_pose_queue(c.movement);
    KX_TRY(post(c, mk::kPoseQueued, provider));
    PoseRecord pose;
    // The override counts only if it names the provider being started; otherwise it is ignored and
    // the resource table decides. Its phase is dropped so that the pose starts from the beginning.
    if (override_pose != nullptr && override_pose->provider == provider) {
        pose = *override_pose;
        pose.phase = 0;
    } else {
        auto found = lookup_pose(c, provider);
        if (!found) return std::unexpected(found.error());
        pose = *found;
    }
    auto queued = provider_phase_enqueue(c.movement, pose);
    if (!queued) return std::unexpected(E{E::Provider{queued.error()}});
    return {};
}

// Maps the pose playing when standing is entered to the pose that leads out of it. The first
// numbers are unique, while several share a target: 321, 327, 331 and 339 all lead to 342.
constexpr std::array<std::pair<std::uint32_t, std::uint32_t>, 23> kStandingTransitions{{
    {265, 297}, {291, 294}, {147, 148}, {285, 288}, {271, 274}, {303, 306}, {327, 342}, {339, 342},
    {321, 342}, {331, 342}, {300, 306}, {318, 315}, {309, 315}, {217, 220}, {229, 232}, {235, 238},
    {241, 244}, {247, 250}, {253, 256}, {144, 148}, {223, 226}, {94, 97},   {100, 103},
}};

// Returns the actor to standing from modes 101 to 114, 116 and 118 to 126; 115 and 117 are
// refused. Both refusals come before the first post, so a rejected call changes nothing.
[[nodiscard]] Result enter_standing(PreparedControl& c, const PoseRecord* override_pose) {
    const std::uint32_t old = word(c, W::kMode);
    if (!(in(old, 101, 114) || old == 116 || in(old, 118, 126)))
        return std::unexpected(E{E::UnsupportedEntry{old, mode::kStanding}});
    if (word(c, W::kEntryTail) != 0) return std::unexpected(E{E::EntryTail{0x22c, word(c, W::kEntryTail)}});
    // Taken now because play_provider below resets the queue, after which the old pose can no
    // longer be read.
    const std::uint32_t previous = current_pose(c.movement).provider;
    KX_TRY(post_mode_left(c));
    if (old == mode::kAirborne) word(c, W::kNotAirborne) = 1;
    if (old == 122) word(c, W::kWindShare) = 0;
    KX_TRY(settle_pending_word(c));
    KX_TRY(change_footprint(c, 9));
    if (word(c, W::kContinuationLock) == 0) word(c, W::kEntryScratch) = 0;
    word(c, W::kSpeechPending) = 0;
    word(c, W::kMaxAirVx) = 0;
    word(c, W::kMaxAirVy) = 0;
    // settle_pending_word may just have filled this from the fall damage factor, so the clearing
    // must come after it.
    word(c, W::kAirFallDamage) = 0;
    word(c, W::kGroundAnglePending) = 1;
    KX_TRY(post(c, mk::kStanding, word(c, W::kIdentity1)));
    // With provider_word set, poses 268 and 271 run on untouched, although 271 has a table entry.
    // A previous pose that is not in the table also keeps playing, since the queue is then not
    // reset.
    if (!(c.provider_word != 0 && (previous == 268 || previous == 271))) {
        for (const auto& [from, to] : kStandingTransitions) {
            if (from != previous) continue;
            KX_TRY(play_provider(c, to, override_pose));
            break;
        }
    }
    word(c, W::kMode) = mode::kStanding;
    return post_mode_entered(c, mode::kStanding);
}

// Tells whether enter may go from mode c to mode t. The specific pairs are tested first, then the
// wider groups. The order matters: 123 is reachable from 101 through the early line, but inside
// the group only from 116.
bool edge_allowed(std::uint32_t c, std::uint32_t t, bool speech_pending) {
    if (t == 102 && c == 101) return true;
    if (t == 117 && (c == 101 || c == 102)) return true;
    if (t == 118 && c == 117) return true;
    if (t == 119 && (c == 118 || c == 123)) return true;
    if (t == 123 && (c == 101 || c == 102 || c == 117 || c == 119)) return true;
    if (in(c, 101, 110) || in(c, 116, 119) || in(c, 123, 126)) {
        // Pending speech widens the way into 116: from 125 it is allowed only while speech is
        // pending, from 124 in both cases.
        if (t == 116) return speech_pending ? in(c, 124, 126) : c == 124;
        if (t == 123) return c == 116;
        return in(t, 124, 126);
    }
    if (c == 113) return in(t, 124, 126);
    if (c == 122 && t == 119) return true;
    if (t == 126) return in(c, 111, 112) || c == 114 || in(c, 120, 122) || c == 131;
    if (t == 124 || t == 125) return in(c, 111, 112) || c == 114 || in(c, 120, 122);
    return false;
}

// Picks the pose that opens mode t. It reads the speech, peak fall speed and jump words, so enter
// must call it before those are changed for the new mode. Targets that edge_allowed can accept all
// have a case.
std::uint32_t entry_pose(const PreparedControl& c, std::uint32_t from, std::uint32_t t, std::uint32_t previous) {
    switch (t) {
        case 102: return 37;
        case 116:
            if (word(c, W::kSpeechPending) != 0) return 438;
            return word(c, W::kMaxAirVy) <= 0x80000u ? 432 : 435;
        case 117: return 24;
        case 118: return word(c, W::kJumpBoost) != 0 ? 30 : 27;
        case 119:
            if (from == 122) return 120;
            if (previous == 330) return 331;
            // Widening to 64 bits keeps the absolute value defined for the smallest 32-bit number.
            // The limit is strict: a speed of exactly six units gives 34.
            return std::abs(static_cast<std::int64_t>(sword(c, W::kVy))) < 6 * kFixedOne ? 31 : 34;
        case 123: return 46;
        case 124: return 429;
        case 125: return 23;
        case 126: return 18;
        default: return 0;
    }
}

}  // namespace

std::uint32_t entry_footprint_class(std::uint32_t target) {
    if (target == 116) return 10;
    if (target == 118) return 11;
    if (in(target, 124, 126)) return 10;
    return 9;
}

// Class table for enter_match_pose_inner, separate from entry_footprint_class, which enter uses.
// They differ on purpose-built targets such as 124, which is 10 there and 9 here, so a change to
// one does not carry over.
std::uint32_t engine_footprint_class(std::uint32_t target) {
    switch (target) {
        case 114:
        case 120:
        case 121: return 12;
        case 108:
        case 109:
        case 110:
        case 113:
        case 126:
        case 129:
        case 130:
        case 131: return 10;
        default: return 9;
    }
}

[[nodiscard]] std::expected<PoseRecord, MovementPreparedError> lookup_pose(const PreparedControl& control,
                                                                           std::uint32_t provider) {
    // Bounds the scan by both the declared count and the real array size, so a count larger than
    // the array cannot read past its end.
    const std::size_t count = std::min<std::uint64_t>(control.resource_count_low, control.resources.size());
    for (std::size_t i = 0; i < count; ++i) {
        const PoseEntry& e = control.resources[i];
        // Only bit 0 of present is tested, and the first matching entry wins. The returned pose
        // starts at phase 0.
        if ((e.present & 1u) != 0 && e.provider == provider) return PoseRecord{0, e.provider, e.rate, e.loop, e.period};
    }
    return std::unexpected(E{E::Resource{MovementResourceError{MovementResourceError::MissingResource{provider}}}});
}

// Appends a pose without clearing the queue, unlike play_provider. The message is posted even if
// the ring turns out to be full.
[[nodiscard]] std::expected<void, MovementPreparedError> queue_resource(PreparedControl& c, std::uint32_t provider) {
    KX_TRY(post(c, mk::kPoseQueued, provider));
    const auto& w = c.movement.words;
    // One of the 16 ring places stays empty to tell full from empty: read 0 with write 15 gives
    // (15 + 1) % 16 = 0, which is full. That counts as success here, and the resource is not
    // looked up.
    if (w[W::kReadIndex] == (w[W::kWriteIndex] + 1) % 16) return {};
    auto pose = lookup_pose(c, provider);
    if (!pose) return std::unexpected(pose.error());
    auto queued = provider_phase_enqueue(c.movement, *pose);
    if (!queued) return std::unexpected(E{E::Provider{queued.error()}});
    return {};
}

// General mode entry. The mode word is written near the end, since the steps before it still work
// with the mode being left. The voice is used only for target 116 with speech pending.
[[nodiscard]] std::expected<void, MovementPreparedError> enter(PreparedControl& c, std::uint32_t t,
                                                               std::optional<std::uint32_t> voice) {
    if (t == mode::kStanding) return enter_standing(c, nullptr);
    const std::uint32_t from = word(c, W::kMode);
    if (!edge_allowed(from, t, word(c, W::kSpeechPending) != 0))
        return std::unexpected(E{E::UnsupportedEntry{from, t}});
    // Targets 124 to 126 may be entered with a nonzero tail word; the others are refused before
    // anything is posted.
    if (!in(t, 124, 126) && word(c, W::kEntryTail) != 0)
        return std::unexpected(E{E::EntryTail{0x22c, word(c, W::kEntryTail)}});
    const std::uint32_t previous = current_pose(c.movement).provider;
    KX_TRY(post_mode_left(c));
    if (from == 122) word(c, W::kWindShare) = 0;
    if (from == 108) word(c, W::kMotionFlags) |= 0x200u;
    if (t == mode::kAirborne) {
        word(c, W::kNotAirborne) = 0;
    } else if (from == mode::kAirborne) {
        word(c, W::kNotAirborne) = 1;
    }
    KX_TRY(settle_pending_word(c));
    if (from == mode::kMobility) {
        word(c, W::kPhysicsOn) = 1;
        word(c, W::kPhysicsSuspended) = 0;
    }
    KX_TRY(change_footprint(c, entry_footprint_class(t)));
    // Must stay ahead of the entry_pose call: for 116 the flag survives and selects pose 438 and
    // the voice post.
    if (t != 116) word(c, W::kSpeechPending) = 0;
    if ((t == 102 || t == 116 || in(t, 124, 126)) && word(c, W::kContinuationLock) == 0) word(c, W::kEntryScratch) = 0;
    KX_TRY(play_provider(c, entry_pose(c, from, t, previous)));
    if (t == 116 && word(c, W::kSpeechPending) != 0 && voice)
        KX_TRY(post(c, mk::kVoice, word(c, W::kIdentity1), *voice, 0));
    if (t == 116 || t == 119) word(c, W::kGroundAnglePending) = 1;
    if (t == mode::kAirborne) {
        const auto kind = sword(c, W::kJumpKind);
        const bool boost = word(c, W::kJumpBoost) != 0;
        // A positive kind gives voice 25 with flag 1 even when boosted. Otherwise a boost gives 31
        // with flag 0, and no boost gives 26 with flag 1.
        const std::uint32_t jump_voice = kind > 0 ? 25 : (boost ? 31 : 26);
        const std::uint32_t flag = (kind <= 0 && boost) ? 0 : 1;
        KX_TRY(post(c, mk::kVoice, word(c, W::kIdentity1), jump_voice, flag));
    }
    if (t == mode::kFastFall) word(c, W::kRotationPhase) = 0;
    word(c, W::kMode) = t;
    return post_mode_entered(c, t);
}

// Adds the voice draw that getting up needs. The caller's random state advances only if speech is
// pending and a state was passed, so other entries leave the random sequence as it was.
[[nodiscard]] std::expected<void, MovementPreparedError> enter_fall(PreparedControl& c, std::uint32_t t,
                                                                    std::uint32_t* random) {
    if (t != mode::kGettingUp) return enter(c, t);
    std::optional<std::uint32_t> voice;
    if (word(c, W::kSpeechPending) != 0 && random != nullptr) {
        *random = lcg_advance(*random);
        voice = draw::low_byte_mod(*random, 6) + 11;
    }
    return enter(c, t, voice);
}

[[nodiscard]] std::expected<void, MovementPreparedError> prepare_provider_phase(PreparedControl& c,
                                                                                const PoseRecord& override_pose) {
    return enter_standing(c, &override_pose);
}

// Stricter than queue_resource: a zero provider, a period below 1 when read as signed, or a full
// queue is an error.
[[nodiscard]] std::expected<void, MovementPreparedError> enqueue_match_pose(PreparedControl& c,
                                                                            const PoseRecord& pose) {
    if (pose.provider == 0 || static_cast<std::int32_t>(pose.period) < 1)
        return std::unexpected(E{E::UnsupportedProfile{"ordinary match provider metadata"}});
    KX_TRY(post(c, mk::kPoseQueued, pose.provider));
    auto queued = provider_phase_enqueue(c.movement, pose);
    if (!queued) return std::unexpected(E{E::Provider{queued.error()}});
    if (!*queued) return std::unexpected(E{E::UnsupportedProfile{"ordinary match provider queue full"}});
    return {};
}

[[nodiscard]] std::expected<void, MovementPreparedError> set_match_provider(PreparedControl& c, bool clear,
                                                                            std::span<const PoseRecord> poses) {
    if (poses.size() > 2) return std::unexpected(E{E::UnsupportedProfile{"match provider append count"}});
    if (clear) {
        KX_TRY(post(c, mk::kPoseQueueCleared, 0));
        reset_pose_queue(c.movement);
    }
    for (const auto& pose : poses) KX_TRY(enqueue_match_pose(c, pose));
    return {};
}

// Works on a copy of the slot and writes it back only on success. If the second of two poses finds
// the queue full, the actor keeps the queue it had before the call.
[[nodiscard]] std::expected<void, MovementSessionError> enqueue_command_pose(ActorTable& table, std::size_t slot,
                                                                             bool clear,
                                                                             std::span<const PoseRecord> poses) {
    if (slot >= kActorSlots || table.slots[slot].empty())
        return std::unexpected(MovementSessionError::bounds("match actor slot"));
    PreparedControl copy = table.slots[slot];
    if (auto r = set_match_provider(copy, clear, poses); !r)
        return std::unexpected(MovementSessionError{MovementSessionError::Actor{
            slot,
            PreparedControlError{PreparedControlError::Movement{MovementError{MovementError::Service{r.error()}}}}}});
    table.slots[slot] = copy;
    return {};
}

// Enters a mode with poses given by the caller. Modes 111, 112, 114 and 120 to 122 need a context;
// the other accepted ones do not. Mode, poses and leftover rope state are checked before the first
// post.
[[nodiscard]] std::expected<void, MovementPreparedError> enter_match_pose_inner(
    PreparedControl& c, std::uint32_t t, bool clear, std::span<const PoseRecord> poses,
    const std::optional<MatchPoseContext>& context) {
    const bool plain = t == 101 || in(t, 103, 110) || t == 113 || t == 115 || t == 126 || in(t, 129, 132);
    const bool with_context = context && (t == 111 || t == 112 || t == 114 || in(t, 120, 122));
    bool poses_ok = poses.size() <= 2;
    for (const auto& pose : poses)
        poses_ok = poses_ok && pose.provider != 0 && static_cast<std::int32_t>(pose.period) >= 1;
    if (!(plain || with_context) || !poses_ok)
        return std::unexpected(E{E::UnsupportedProfile{"ordinary match mode/provider"}});
    if (!context && (word(c, W::kRopeAttached) != 0 || word(c, W::kPendingValue) != 0))
        return std::unexpected(E{E::UnsupportedProfile{"ordinary match entry tail"}});
    const std::uint32_t from = word(c, W::kMode);
    KX_TRY(post_mode_left(c));
    KX_TRY(change_footprint(c, engine_footprint_class(t)));

    if (from == mode::kAirborne) word(c, W::kNotAirborne) = 1;
    if (from == 122) word(c, W::kWindShare) = 0;
    if (from == 108) word(c, W::kMotionFlags) |= 0x200u;
    // Runs after the line that sets the bit on leaving 108, so going from 108 to 108 ends with the
    // bit clear.
    if (t == 108) word(c, W::kMotionFlags) &= ~0x200u;
    if (from == 109 && t != 109) {
        word(c, W::kPhysicsOn) = 1;
        word(c, W::kPhysicsSuspended) = 0;
        word(c, W::kMotionFlags) = 0xE46200;
    }
    if (t == 109) {
        word(c, W::kPhysicsSuspended) = 1;
        word(c, W::kPhysicsOn) = 0;
        word(c, W::kMotionFlags) = 0x400000;
    }
    if (from == mode::kMobility && t != mode::kMobility) {
        word(c, W::kPhysicsOn) = 1;
        word(c, W::kPhysicsSuspended) = 0;
    }
    // Mode 122 keeps about four fifths of full retention, as 52428 / 65536 is just under 0.8;
    // other modes get the full value.
    word(c, W::kVelocityRetention) = t == 122 ? 52428u : static_cast<std::uint32_t>(kFixedOne);

    if (t == 101) {
        word(c, W::kMaxAirVx) = 0;
        word(c, W::kMaxAirVy) = 0;
        word(c, W::kGroundAnglePending) = 1;
    }
    if (t == 129 || t == 130) {
        word(c, W::kVy) = 0;
        word(c, W::kVx) = 0;
        word(c, W::kSpin) = 0;
        word(c, W::kPhysicsSuspended) = 1;
        if (t == 130) word(c, W::kMotionFlags) = 0x40000;
    }
    if (t == 131) word(c, W::kMotionFlags) = 0x400000;

    if (context) {
        if (t == 122) {
            // Turns a percentage into a 16.16 share, truncating: 50 gives 32768 and 1 gives 655.
            // The product is formed in 64 bits so that it cannot overflow.
            word(c, W::kWindShare) = static_cast<std::uint32_t>(
                static_cast<std::int32_t>(static_cast<std::int64_t>(context->percentage) * 65536 / 100));
        } else if (t == 120 || t == 121) {
            c.optional_words[0] = OptionalWord{1, 0xFEB8};
            c.aux[1] = 0;
        }
        if (t == 114) word(c, W::kRotationPhase) = 0;
        if (t == mode::kMobility) {
            word(c, W::kVy) = 0;
            word(c, W::kVx) = 0;
            word(c, W::kPhysicsSuspended) = 1;
            word(c, W::kPhysicsOn) = 0;
        }
        if (context->has_value) c.optional_words[1] = OptionalWord{1, context->value};
    }

    if (clear) {
        KX_TRY(post(c, mk::kPoseQueueCleared, 0));
        reset_pose_queue(c.movement);
    }
    for (const auto& pose : poses) {
        KX_TRY(post(c, mk::kPoseQueued, pose.provider));
        auto queued = provider_phase_enqueue(c.movement, pose);
        if (!queued) return std::unexpected(E{E::Provider{queued.error()}});
        if (!*queued) return std::unexpected(E{E::UnsupportedProfile{"ordinary match provider queue full"}});
    }

    word(c, W::kSpeechPending) = 0;
    word(c, W::kMode) = t;
    // Broader than the flag in post_mode_entered: modes 104 to 113 and 115 report 1 even with both
    // entry words zero. The same value is mirrored in aux[0].
    const bool flag = in(t, 104, 113) || t == 115 || word(c, W::kEntryTail) != 0 || word(c, W::kEntryFlag) != 0;
    KX_TRY(post(c, mk::kModeEntered, word(c, W::kIdentity1), word(c, W::kIdentity2), t));
    KX_TRY(post(c, mk::kModeFlag, word(c, W::kIdentity1), word(c, W::kIdentity2), flag ? 1u : 0u));
    c.aux[0] = flag ? 1u : 0u;
    return {};
}

// Runs one step of the current mode and may itself enter the next one: wind-up leads to airborne,
// landing to standing. Entry failures are wrapped as Service errors, and modes without a rule are
// reported as unsupported.
[[nodiscard]] std::expected<void, MovementError> apply_mode_rule(PreparedControl& c) {
    auto service = [](const MovementPreparedError& e) { return MovementError{MovementError::Service{e}}; };
    const std::uint32_t m = word(c, W::kMode);
    switch (m) {
        case mode::kStanding:
        case mode::kFalling: return {};
        case mode::kWalking: {
            PoseRecord pose = current_pose(c.movement);
            if (pose.provider != 37) return {};
            // Starting from zero, 16 steps reach 62912 and the 17th reaches 66844, past 65536, so
            // the frame number then rises by one and the walk start is moved to the current X.
            word(c, W::kWalkCyclePhase) += 3932;
            if (pose.rate == 0) {
                pose.phase = word(c, W::kWalkCyclePhase);
                set_current_pose(c.movement, pose);
            }
            const std::uint32_t frame = static_cast<std::uint32_t>(sword(c, W::kWalkCyclePhase) >> 16);
            if (frame != word(c, W::kWalkFrame)) {
                word(c, W::kWalkFrame) = frame;
                word(c, W::kWalkStartX) = word(c, W::kX);
            }
            return {};
        }
        case mode::kWindUp: {
            if (static_cast<std::int32_t>(current_pose(c.movement).phase) < kFixedOne) return {};
            const auto kind = sword(c, W::kJumpKind);
            const bool boosted = kind == 0 && word(c, W::kJumpBoost) != 0;
            // A boosted jump takes the lower speed here and is scaled by one and a half below, and
            // 0x48000 times 1.5 is 0x6C000, so the two increases do not add up.
            const std::int32_t speed =
                (c.jump_flag != 0 && !boosted && word(c, W::kJumpStrengthLock) == 0) ? 0x6C000 : 0x48000;
            LaunchAngle angle = kind > 0   ? LaunchAngle{0xDDB1, 0x8003}
                                : kind < 0 ? LaunchAngle{0xFC1B, 0x2C77}
                                : boosted  ? LaunchAngle{0xFF7E, 0x1017}
                                           : LaunchAngle{0x10000, 0};
            std::int32_t vertical = fixed_mul(speed, angle.sine);
            std::int32_t horizontal = sword(c, W::kFacing) * fixed_mul(speed, angle.cosine);
            if (boosted) {
                horizontal = horizontal * 3 / 2;
                vertical = vertical + vertical / 2;
            }
            // A positive kind launches along the facing; zero and negative kinds launch against
            // it.
            if (kind < 1) horizontal = -horizontal;
            if (word(c, W::kPhysicsSuspended) == 0) {
                const auto scale = sword(c, W::kMotionScale);
                // The launch is added to the present velocity, not put in its place, and the
                // unsigned sum wraps on overflow. While physics is suspended the velocity stays as
                // it is, but the mode still changes.
                word(c, W::kVy) = static_cast<std::uint32_t>(sword(c, W::kVy)) +
                                  static_cast<std::uint32_t>(fixed_mul(scale, -vertical));
                word(c, W::kVx) = static_cast<std::uint32_t>(sword(c, W::kVx)) +
                                  static_cast<std::uint32_t>(fixed_mul(scale, horizontal));
            }
            if (auto r = enter(c, mode::kAirborne); !r) return std::unexpected(service(r.error()));
            return {};
        }
        case mode::kAirborne:
            // Launches subtract from Vy, so a positive value means the actor is coming down. Pose
            // 27 opens an unboosted jump; a boosted one starts with 30 and skips this step.
            if (current_pose(c.movement).provider == 27 && sword(c, W::kVy) > 0) {
                if (auto r = queue_resource(c, 29); !r) return std::unexpected(service(r.error()));
                if (auto r = queue_resource(c, 28); !r) return std::unexpected(service(r.error()));
            }
            return {};
        case mode::kLanding:
            if (static_cast<std::int32_t>(current_pose(c.movement).phase) >= kFixedOne)
                if (auto r = enter(c, mode::kStanding); !r) return std::unexpected(service(r.error()));
            return {};
        default: return std::unexpected(MovementError{MovementError::UnsupportedMode{m}});
    }
}

// Picks a pose by cumulative limits over the low 16 bits: each entry's weight is its limit minus
// the one before. A draw of 0x12710 is cut to 10000, below 10082, and gives 48; exactly 10082
// gives 51.
std::uint32_t weighted_fidget(std::uint32_t draw_value) {
    constexpr std::array<std::pair<std::uint32_t, std::uint32_t>, 12> kTable{{
        {10082, 48},
        {14115, 51},
        {24197, 54},
        {28230, 57},
        {32263, 60},
        {38313, 66},
        {48395, 69},
        {52428, 72},
        {58478, 75},
        {62511, 81},
        {63519, 84},
        {64527, 87},
    }};
    const std::uint32_t u = draw_value & 0xFFFFu;
    for (const auto& [limit, provider] : kTable)
        if (u < limit) return provider;
    // Takes the rest of the range, 64527 to 65535, or 1009 of 65536 values.
    return 90;
}

}  // namespace kx::sim

namespace kx::sim {

// Starts a mobility tool for one slot. The check comes first, so a refused start posts no sound;
// the slot is then drained and the tool marked before the mode changes. A failed step ends the
// sequence with its error as text.
[[nodiscard]] std::expected<void, std::string> enter_mobility_mode(MobilityWorld& world, std::size_t slot,
                                                                   std::uint32_t tool) {
    if (auto checked = world.check_tool_start(slot, tool); !checked) return checked;
    if (auto posted = post_effect_sound(world.actors(), slot, 35); !posted)
        return std::unexpected(to_string(posted.error()));
    if (auto drained = world.drain_slot(slot); !drained) return drained;
    world.mark_mobility_tool(slot);
    return world.enter(slot, mode::kMobility);
}

}  // namespace kx::sim
