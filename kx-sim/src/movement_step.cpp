// Inputs, the movement step, the walk rule and match damage.
#include "kx/sim/movement_step.hpp"

#include <algorithm>

#include "kx/sim/actor_messages.hpp"
#include "kx/sim/movement_modes.hpp"
#include "kx/sim/vectors.hpp"

namespace kx::sim {
namespace {

using W = KelboMovementWords;
using PE = PreparedControlError;
using ME = MovementError;
using MPE = MovementPreparedError;
namespace mk = message_kind;

// Returns a reference, so callers both read and write movement words through it. The words are
// unsigned; quantities that can be negative, such as facing or velocity, have to be read through
// step_sword instead.
std::uint32_t& step_word(PreparedControl& c, std::size_t i) { return c.movement.words[i]; }
// Reinterprets the stored bits as signed: a facing word of 0xFFFFFFFF reads back as -1. Comparing
// the raw word with a negative or small bound would give the wrong answer for such values.
std::int32_t step_sword(const PreparedControl& c, std::size_t i) {
    return static_cast<std::int32_t>(c.movement.words[i]);
}
bool in_range(std::uint32_t v, std::uint32_t lo, std::uint32_t hi) { return v >= lo && v <= hi; }

PE movement(ME e) { return PE{PE::Movement{std::move(e)}}; }
PE service(MPE e) { return movement(ME{ME::Service{std::move(e)}}); }
PE common(CommonControlError e) { return PE{PE::Common{std::move(e)}}; }
CommonControlError common_service(MPE e) { return CommonControlError{CommonControlError::Service{std::move(e)}}; }

// The addition is done on unsigned values, where overflow wraps instead of being undefined. With a
// = 5 and b = -1 the sum is 5 + 0xFFFFFFFF, which wraps to 4.
std::uint32_t add_signed(std::uint32_t a, std::int32_t b) { return a + static_cast<std::uint32_t>(b); }

// Accepts the whole numeric span between the two constants. apply_input_in_place handles each code
// without its own case as a jump, so a new code placed inside this span needs a case there.
bool valid_code(std::uint32_t code) { return code >= input_code::kWalkLeft && code <= input_code::kJumpB; }

// Changes the control directly and can fail after some writes. The entry points outside this
// namespace therefore run it, and the other in-place helpers, on a copy that they store back on
// success.
[[nodiscard]] std::expected<void, PE> apply_input_in_place(PreparedControl& c, std::uint32_t code) {
    if (!valid_code(code)) return std::unexpected(PE{PE::UnsupportedEvent{code}});
    switch (code) {
        // The movement inputs only raise held flags here; the walk rule reads them later in the
        // step. One flag lives in the word array and the other three are separate fields, so
        // clear_held has to reset both places.
        case input_code::kWalkLeft: step_word(c, W::kInput1023) = 1; return {};
        case input_code::kWalkRight: c.input_1024 = 1; return {};
        case input_code::kVerticalA: c.input_1025 = 1; return {};
        case input_code::kVerticalB: c.input_1026 = 1; return {};
        // Facing changes at once, whatever the mode or the walk lock. Only 1 and -1 are stored,
        // and the walk rule reports an error for other values when it has a horizontal direction
        // to follow.
        case input_code::kFaceLeft: step_word(c, W::kFacing) = static_cast<std::uint32_t>(-1); return {};
        case input_code::kFaceRight: step_word(c, W::kFacing) = 1; return {};
        default: break;
    }
    // From here on the code is a jump. An attached rope is reported as an error, unlike the walk
    // lock below, which drops the jump and still succeeds.
    if (step_word(c, W::kRopeAttached) != 0)
        return std::unexpected(movement(ME{ME::UnsupportedWord{0x104, step_word(c, W::kRopeAttached)}}));
    // Just the low byte counts as the lock, so a value of 0x100 does not block the jump.
    if ((c.walk_lock & 0xFFu) != 0) return {};
    const std::uint32_t m = step_word(c, W::kMode);
    if (m == mode::kStanding || m == mode::kWalking) {
        if (code == input_code::kJumpA) {
            // Kind and boost are written before enter, so they are already in place while the
            // wind-up is being entered. The other jump writes them afterwards, which overrides
            // anything enter may leave in those two words.
            step_word(c, W::kJumpKind) = 1;
            step_word(c, W::kJumpBoost) = 0;
            if (auto r = enter(c, mode::kWindUp); !r) return std::unexpected(service(r.error()));
        } else {
            if (auto r = enter(c, mode::kWindUp); !r) return std::unexpected(service(r.error()));
            step_word(c, W::kJumpKind) = 0;
            step_word(c, W::kJumpBoost) = 0;
        }
        return {};
    }
    // A further jump during the wind-up alters the pending one instead of starting another. kJumpA
    // sets the kind to -1 whatever it was; the other jump sets the boost, and only while the kind
    // is 0. After a kJumpA start, a following kJumpB therefore changes nothing.
    if (m == mode::kWindUp) {
        if (code == input_code::kJumpA) {
            step_word(c, W::kJumpKind) = static_cast<std::uint32_t>(-1);
        } else if (step_word(c, W::kJumpKind) == 0) {
            step_word(c, W::kJumpBoost) = 1;
        }
        return {};
    }
    // In these modes a jump is accepted and ignored. A mode matched neither here nor above fails
    // with its number in the error.
    if (in_range(m, 104, 116) || m == 118 || m == 119 || in_range(m, 123, 126)) return {};
    return std::unexpected(movement(ME{ME::UnsupportedMode{m}}));
}

// The active kelbo holds the continuation lock for its whole turn and its
// binding ticks every tick, so the lock does not refuse the binding tick.
[[nodiscard]] std::expected<void, PE> binding_tick(PreparedControl& c) {
    auto& b = c.binding;
    // Water drops the partly filled accumulator and also skips the decay of the trail speed, so
    // the speed keeps its value until the kelbo is out. The countdown below runs in both cases.
    if (step_word(c, W::kInWater) != 0) {
        b.trail_accumulator = 0;
    } else {
        const auto speed = static_cast<std::int32_t>(b.trail_speed);
        // Each tick adds a quarter of the speed, and the loop posts one pair of messages per whole
        // kFixedOne, keeping the remainder for later ticks. Starting from an empty accumulator, a
        // speed of 8 * kFixedOne posts two pairs.
        b.trail_accumulator = add_signed(b.trail_accumulator, speed / 4);
        while (static_cast<std::int32_t>(b.trail_accumulator) >= kFixedOne) {
            if (!post_message(c, mk::kTrail, step_word(c, W::kX), add_signed(step_word(c, W::kY), 7 * kFixedOne),
                              665) ||
                !post_message(c, mk::kTrailSpeed, 12u * 65536u, b.trail_speed, static_cast<std::uint32_t>(speed / 20)))
                return std::unexpected(service(MPE{MPE::RequestsFull{}}));
            b.trail_accumulator -= static_cast<std::uint32_t>(kFixedOne);
        }
        // Decays by 6553 per tick without going below zero: 7000 becomes 447, and 6553 becomes 0.
        // It comes after the loop so that the messages carry the speed from before the decay.
        b.trail_speed = speed < 6554 ? 0u : static_cast<std::uint32_t>(speed - 6553);
    }
    if (b.trail_countdown != 0) b.trail_countdown -= 1;
    return {};
}

// A positive counter drops by one per call. A negative one stays as it is unless clamp is set,
// which turns it into 0, so a negative value acts as a mark that lasts until a clamping call.
void decay_counter(std::uint32_t& counter, bool clamp) {
    auto v = static_cast<std::int32_t>(counter);
    if (v > 0) v -= 1;
    if (clamp && v < 0) v = 0;
    counter = static_cast<std::uint32_t>(v);
}

// Held flags are good for one step: the paths that consume them end here, and the input has to be
// applied again for the next step.
void clear_held(PreparedControl& c) {
    step_word(c, W::kInput1023) = 0;
    c.input_1024 = 0;
    c.input_1025 = 0;
    c.input_1026 = 0;
}

// The walk rule. Returns whether the step left the kelbo unsupported (only
// reported with `commit_fall`).
[[nodiscard]] std::expected<bool, CommonControlError> walk_rule(PreparedControl& c, const MovementTerrain& terrain,
                                                                bool commit_fall) {
    const std::uint32_t m = step_word(c, W::kMode);
    // complete_mobility_prefix tests for this same set before calling, but the physical phase of
    // step_in_place does not, so a mode such as 103 gets its error from here.
    if (!(m == 101 || m == 102 || in_range(m, 116, 119) || in_range(m, 123, 126)))
        return std::unexpected(CommonControlError{CommonControlError::UnsupportedMode{m}});
    bool left = step_word(c, W::kInput1023) != 0;
    bool right = c.input_1024 != 0;
    // Opposite directions cancel out. The later code works with these resolved values, so holding
    // left and right behaves exactly like holding neither.
    if (left && right) left = right = false;
    bool up = c.input_1025 != 0;
    bool down = c.input_1026 != 0;
    if (up && down) up = down = false;
    // Counts a positive value down and keeps a negative one only while its direction is held: -1
    // stays -1 when held and becomes 0 on release. Because up and down are already resolved,
    // holding both counts as releasing both.
    auto resolve_counter = [](std::uint32_t& counter, bool held) {
        auto v = static_cast<std::int32_t>(counter);
        if (v > 0)
            v -= 1;
        else if (v < 0 && !held)
            v = 0;
        counter = static_cast<std::uint32_t>(v);
    };
    resolve_counter(c.hold_counter_1025, up);
    resolve_counter(c.hold_counter_1026, down);

    bool unsupported = false;
    // Captures by reference, so it sees unsupported as it stands when called. If a fall is being
    // reported, the resolved directions are written back for the caller to use; in every other
    // case the flags are cleared.
    auto finish = [&]() -> std::expected<bool, CommonControlError> {
        if (commit_fall && unsupported) {
            step_word(c, W::kInput1023) = left ? 1 : 0;
            c.input_1024 = right ? 1 : 0;
            c.input_1025 = up ? 1 : 0;
            c.input_1026 = down ? 1 : 0;
        } else {
            clear_held(c);
        }
        return commit_fall && unsupported;
    };
    auto entry = [&](std::uint32_t target) -> std::expected<void, CommonControlError> {
        if (auto r = enter(c, target); !r) return std::unexpected(common_service(r.error()));
        return {};
    };

    // Without a horizontal direction, walking ends in standing. A vertical direction while
    // standing or walking is an error; in the other accepted modes it passes through and is
    // cleared by finish.
    if (!left && !right) {
        if (!up && !down) {
            if (m == mode::kWalking)
                if (auto r = entry(mode::kStanding); !r) return std::unexpected(r.error());
        } else if (m == mode::kStanding || m == mode::kWalking) {
            return std::unexpected(CommonControlError{CommonControlError::VerticalControlUnavailable{m}});
        }
        return finish();
    }
    // Modes numbered above kWalking take no walking step, so their position and facing stay
    // untouched although a direction was held.
    if (m > mode::kWalking) return finish();
    const std::int32_t facing = step_sword(c, W::kFacing);
    if (facing != 1 && facing != -1)
        return std::unexpected(
            CommonControlError{CommonControlError::Movement{ME{ME::UnsupportedDirection{step_word(c, W::kFacing)}}}});
    const std::int32_t d = left ? -1 : 1;
    // The cycle goes on only if the kelbo was already walking the same way. Starting or turning
    // round resets frame and phase and anchors the walk at the current x, since the offsets below
    // are measured from that anchor.
    const bool continuing = m == mode::kWalking && facing == d;
    if (!continuing) {
        step_word(c, W::kWalkFrame) = 0;
        step_word(c, W::kWalkCyclePhase) = 0;
        step_word(c, W::kWalkStartX) = step_word(c, W::kX);
    }
    step_word(c, W::kFacing) = static_cast<std::uint32_t>(d);
    // Tested after the facing was written, so a locked kelbo can still turn on the spot but does
    // not move.
    if ((c.walk_lock & 0xFFu) != 0) return finish();

    const std::int32_t x = step_sword(c, W::kX);
    const std::int32_t y = step_sword(c, W::kY);
    // Maps the low 16 bits of the phase onto entries 0 to 14: 0x8000 gives 7, and 0xFFFF gives
    // 983025 >> 16 = 14. The mask keeps the index within those fifteen entries.
    const std::size_t index = continuing ? ((step_word(c, W::kWalkCyclePhase) & 0xFFFFu) * 15u) >> 16 : 0;
    // The table holds distances from the walk's start, not from the last step, so the move is the
    // difference to the current x. With a start of 1000, an entry of 300 and x at 1200, a walk to
    // the right moves by 100.
    const std::int32_t target = static_cast<std::int32_t>(
        add_signed(step_word(c, W::kWalkStartX), d * kWalkTable[index]) - static_cast<std::uint32_t>(x));
    auto ground_error = [](const TerrainQueryError& e) {
        return CommonControlError{CommonControlError::Movement{
            ME{ME::Walk{WalkError<MPE>{typename WalkError<MPE>::Ground{MPE{MPE::Terrain{e}}}}}}}};
    };
    auto step = terrain.ground(x, y, target, kWalkClimb);
    if (!step) return std::unexpected(ground_error(step.error()));
    GroundStep result = *step;
    // Status 1 means the step found footing and 0 that the way is blocked, which ends in standing.
    // Status -1 is settled by the retry below.
    std::uint32_t chosen = result.status == 1 ? mode::kWalking : mode::kStanding;
    if (result.status == -1) {
        // No ground was found at the full distance, so a single kFixedOne in the same direction is
        // tried from the original x. This lets the kelbo approach an edge closely before it counts
        // as unsupported.
        auto again = terrain.ground(x, result.y, d * kFixedOne, kWalkClimb);
        if (!again) return std::unexpected(ground_error(again.error()));
        result = *again;
        if (result.status >= 0) {
            chosen = mode::kWalking;
        } else {
            unsupported = true;
            if (auto r = entry(mode::kFalling); !r) return std::unexpected(r.error());
            chosen = mode::kStanding;
        }
    }
    // The mode word is read again instead of using m, because the entry into falling just above
    // may have changed it.
    if (chosen != step_word(c, W::kMode))
        if (auto r = entry(chosen); !r) return std::unexpected(r.error());
    // Checks the final position once more, since a result with status 0 or -1 was never shown to
    // be free. When something is in the way the position stays, but a mode entered above is kept.
    auto blocked = terrain.contact(result.x, result.y);
    if (!blocked)
        return std::unexpected(CommonControlError{CommonControlError::Movement{
            ME{ME::Walk{WalkError<MPE>{typename WalkError<MPE>::Commit{MPE{MPE::Terrain{blocked.error()}}}}}}}});
    if (!*blocked) {
        step_word(c, W::kX) = static_cast<std::uint32_t>(result.x);
        step_word(c, W::kY) = static_cast<std::uint32_t>(result.y);
        step_word(c, W::kSettled) = 0;
        // The slope belongs to the old position now. This flag makes step_in_place measure it
        // again once the kelbo is not moving.
        step_word(c, W::kGroundAnglePending) = 1;
    }
    // With commit_fall the caller learns of the fall through the return value. Without it, a fall
    // under the continuation lock has to stop the step as an error.
    if (unsupported && !commit_fall && step_word(c, W::kContinuationLock) != 0)
        return std::unexpected(CommonControlError{CommonControlError::Movement{ME{ME::FallingContinuation{}}}});
    return finish();
}

// Runs inputs, then the physical phase, then the mode rules with reconciliation; the two flags
// switch the later halves on separately. An error can leave c half changed, so pass a copy.
[[nodiscard]] std::expected<void, PE> step_in_place(PreparedControl& c, const MovementTerrain& terrain,
                                                    std::span<const std::uint32_t> inputs, std::uint32_t* random,
                                                    bool physical, bool mode_rules) {
    if (inputs.size() > kMaxStepInputs) return std::unexpected(PE{PE::EventsFull{}});
    // All codes are checked before the first one is applied, so an unknown code is reported ahead
    // of any error the earlier inputs would cause.
    for (auto code : inputs)
        if (!valid_code(code)) return std::unexpected(PE{PE::UnsupportedEvent{code}});
    // Order matters, because each input sees the mode left by the one before. Two kJumpB codes in
    // one step while standing start a wind-up and then set its boost.
    for (auto code : inputs)
        if (auto r = apply_input_in_place(c, code); !r) return r;
    if (!in_range(step_word(c, W::kMode), 101, 126))
        return std::unexpected(movement(ME{ME::UnsupportedMode{step_word(c, W::kMode)}}));

    if (physical) {
        if (auto r = provider_phase_step(c.movement, kTickPhaseDelta); !r)
            return std::unexpected(PE{PE::Provider{r.error()}});
        if (c.binding_present & 1u)
            if (auto r = binding_tick(c); !r) return r;
        const std::uint32_t m = step_word(c, W::kMode);
        if (m == 118 || m == 123 || m == 124) {
            step_word(c, W::kAirFallDamage) = c.fall_damage_factor & 0xFFu;
            // The limit is strict: a vertical speed of 0x7FFFF keeps the mode, 0x80000 leads to
            // the fast fall. That change needs a binding and no continuation lock, otherwise the
            // step fails.
            if (step_sword(c, W::kVy) > 0x7FFFF) {
                if ((c.binding_present & 1u) == 0 || step_word(c, W::kContinuationLock) != 0)
                    return std::unexpected(movement(ME{ME::FastFallContinuation{}}));
                if (auto r = enter(c, mode::kFastFall); !r) return std::unexpected(service(r.error()));
            }
        }
        // Runs after the possible change to fast fall and reads the mode afresh. With commit_fall
        // false the returned flag is always false, so only the error is looked at.
        if (auto r = walk_rule(c, terrain, false); !r) return std::unexpected(common(r.error()));
    }
    // A caller that asks for the physical phase alone gets no reconciliation, slope or lean
    // update.
    if (!mode_rules) return {};

    const std::uint32_t m = step_word(c, W::kMode);
    if (in_range(m, 103, 113) || m == 115 || in_range(m, 120, 122)) {
        // engine-driven modes keep their state here
    } else if (m == 114 || m == 125) {
        PoseRecord pose = current_pose(c.movement);
        if (pose.provider == 23 && pose.rate == 0) {
            // The rotation's low 16 bits take the sign of the facing: 0x4000 facing left is stored
            // as 0xFFFFC000. A pose with another provider or a nonzero rate is left alone.
            pose.phase = static_cast<std::uint32_t>(
                step_sword(c, W::kFacing) * static_cast<std::int32_t>(step_word(c, W::kRotationPhase) & 0xFFFFu));
            set_current_pose(c.movement, pose);
        }
    } else if (m == mode::kGettingUp) {
        // The voice comes before the check for the end of the pose, so it is still posted if one
        // step passes both marks. Clearing the pending word afterwards keeps it to a single
        // message.
        if (step_word(c, W::kSpeechPending) != 0 && static_cast<std::int32_t>(current_pose(c.movement).phase) > 44135) {
            if (!post_message(c, mk::kVoice, step_word(c, W::kIdentity1), 22, 0))
                return std::unexpected(service(MPE{MPE::RequestsFull{}}));
            step_word(c, W::kSpeechPending) = 0;
        }
        if (static_cast<std::int32_t>(current_pose(c.movement).phase) >= kFixedOne)
            if (auto r = enter(c, mode::kStanding); !r) return std::unexpected(service(r.error()));
    } else if (m == mode::kDown) {
        // The kelbo stays down until its motion has ended. Getting up needs the random state, so a
        // null pointer is accepted in the other modes but fails here.
        if (!kelbo_moving(c)) {
            if (random == nullptr) return std::unexpected(movement(ME{ME::FastFallContinuation{}}));
            if (auto r = enter_fall(c, mode::kGettingUp, random); !r) return std::unexpected(service(r.error()));
        }
    } else if (m == mode::kTumbling) {
        const std::int32_t vx = step_sword(c, W::kVx);
        // Speeds from -26214 to 26214 leave the facing as it was, which keeps small sideways
        // changes from flipping the kelbo back and forth.
        if (vx < -26214) step_word(c, W::kFacing) = static_cast<std::uint32_t>(-1);
        if (vx > 26214) step_word(c, W::kFacing) = 1;
        PoseRecord pose = current_pose(c.movement);
        if (pose.provider == 18) {
            const auto a = vector_phase(vx, static_cast<std::int32_t>(0u - step_word(c, W::kVy)));
            if (a && pose.rate == 0) {
                const std::int64_t a16 = static_cast<std::uint32_t>(*a) & 0xFFFFu;
                // Folds the circle so that mirrored directions share a phase: 0x4000 and 0xC000
                // both give 0x8000. The scaling below then maps the largest value, 0x10000, to
                // 0xFFFF so that it still fits in 16 bits.
                const std::int64_t folded = a16 < 32769 ? 2 * a16 : 0x20000 - 2 * a16;
                pose.phase = static_cast<std::uint32_t>(folded * 0xFFFF / 65536);
                set_current_pose(c.movement, pose);
            }
        }
    } else {
        if (auto r = apply_mode_rule(c); !r) return std::unexpected(movement(r.error()));
    }

    // Reconciliation of the mode with the motion.
    const std::uint32_t now = step_word(c, W::kMode);
    // The mode rules may have entered another mode, so it is read and checked again before being
    // matched with the motion.
    if (!in_range(now, 101, 126))
        return std::unexpected(PE{PE::Reconcile{ReconcileError{ReconcileError::UnsupportedMode{now}}}});
    const bool moving = kelbo_moving(c);
    std::uint32_t target = 0;
    // Modes that need a kelbo at rest turn into falling once it moves, and those in the next test
    // turn into standing once it stops. No mode is in both lists, and 0 can mean no change because
    // valid modes start at 101.
    if ((now == 101 || now == 102 || now == 116 || now == 117 || now == 119) && moving) target = mode::kFalling;
    if ((now == 114 || now == 118 || now == 122 || now == 123 || in_range(now, 124, 126)) && !moving)
        target = mode::kStanding;
    if (target != 0)
        if (auto r = enter(c, target); !r)
            return std::unexpected(PE{PE::Reconcile{ReconcileError{ReconcileError::Service{r.error()}}}});

    // Motion is tested again because the entry above may have altered it. If no slope can be
    // measured the pending flag stays set, so later steps try again while the stored slope is 0.
    if (step_word(c, W::kGroundAnglePending) != 0 && !kelbo_moving(c)) {
        auto slope = ground_angle(terrain, step_sword(c, W::kX), step_sword(c, W::kY), kWalkClimb);
        if (!slope) return std::unexpected(PE{PE::Reconcile{ReconcileError{ReconcileError::Service{slope.error()}}}});
        if (*slope) {
            c.ground_slope = static_cast<std::uint32_t>(**slope);
            step_word(c, W::kGroundAnglePending) = 0;
        } else {
            c.ground_slope = 0;
        }
    }
    // Multiplying by the facing makes a positive result mean ground that falls away in front of
    // the kelbo, and a negative one ground that rises. The 64-bit product cannot overflow.
    const std::int64_t s =
        static_cast<std::int64_t>(static_cast<std::int32_t>(c.ground_slope)) * step_sword(c, W::kFacing);
    const auto lean = static_cast<std::int32_t>(c.lean);
    std::int32_t next = lean;
    // Starting to lean needs at least 21627 either way, but a lean lasts until the slope is level
    // or reversed. A value of 30000 starts it, 5000 keeps it and 0 ends it. Changing from 1 to -1
    // takes two steps, passing through 0.
    if (lean == 0) {
        next = s >= 21627 ? 1 : (s < -21626 ? -1 : 0);
    } else if (lean == 1) {
        next = s > 0 ? 1 : 0;
    } else if (lean == -1) {
        next = s < 0 ? -1 : 0;
    }
    c.lean = static_cast<std::uint32_t>(next);
    return {};
}

}  // namespace

bool kelbo_moving(const PreparedControl& c) {
    const auto& w = c.movement.words;
    const std::uint32_t m = w[W::kMode];
    // These three modes count as at rest even with velocity left in the words. Otherwise being in
    // water or under gravity is enough to count as moving, even at zero speed.
    if (m == 111 || m == 120 || m == 121) return false;
    return w[W::kVy] != 0 || w[W::kVx] != 0 || w[W::kInWater] != 0 || w[W::kFurtherMotion] != 0 ||
           w[W::kGravityActing] != 0;
}

[[nodiscard]] std::expected<void, PreparedControlError> apply_input(PreparedControl& control, std::uint32_t code) {
    // Working on a copy makes the input all or nothing: on an error the caller's control is as it
    // was.
    PreparedControl copy = control;
    if (auto r = apply_input_in_place(copy, code); !r) return r;
    control = copy;
    return {};
}

[[nodiscard]] std::expected<void, PreparedControlError> step_inner(PreparedControl& control,
                                                                   const MovementTerrain& terrain,
                                                                   std::span<const std::uint32_t> inputs,
                                                                   std::uint32_t* random, bool physical_phase,
                                                                   bool mode_rules) {
    PreparedControl copy = control;
    // The random state is copied as well and written back only on success, so a failed step uses
    // up no draws and can be repeated with the same result.
    std::uint32_t draw_state = random != nullptr ? *random : 0;
    if (auto r =
            step_in_place(copy, terrain, inputs, random != nullptr ? &draw_state : nullptr, physical_phase, mode_rules);
        !r)
        return r;
    control = copy;
    if (random != nullptr) *random = draw_state;
    return {};
}

[[nodiscard]] std::expected<void, PreparedControlError> advance_match_prefix(PreparedControl& control,
                                                                             const MovementTerrain& terrain) {
    PreparedControl c = control;
    c.further[1] = 0;
    const std::uint32_t m = step_word(c, W::kMode);
    // These modes take a short path without the walk rule, which would refuse them. It also admits
    // 129 to 131, which step_in_place rejects as being above 126.
    if (in_range(m, 103, 110) || m == 113 || m == 115 || in_range(m, 129, 131)) {
        if (auto r = provider_phase_step(c.movement, kTickPhaseDelta); !r)
            return std::unexpected(PE{PE::Provider{r.error()}});
        if (c.binding_present & 1u)
            if (auto r = binding_tick(c); !r) return r;
        if (m == 108 && step_sword(c, W::kVy) >= 8 * kFixedOne) {
            step_word(c, W::kAirFallDamage) = c.fall_damage_factor & 0xFFu;
            if ((c.binding_present & 1u) == 0 || step_word(c, W::kContinuationLock) != 0)
                return std::unexpected(movement(ME{ME::FastFallContinuation{}}));
            if (auto r = enter(c, mode::kFastFall); !r) return std::unexpected(service(r.error()));
        }
        // Either vertical direction keeps negative values in both counters here, whereas
        // complete_mobility_prefix looks at each counter's own direction.
        const bool vertical_held = c.input_1025 != 0 || c.input_1026 != 0;
        decay_counter(c.hold_counter_1025, !vertical_held);
        decay_counter(c.hold_counter_1026, !vertical_held);
        clear_held(c);
    } else {
        // No random state is needed, since only the mode rules draw from it and they are switched
        // off.
        if (auto r = step_in_place(c, terrain, {}, nullptr, true, false); !r) return r;
    }
    control = c;
    return {};
}

[[nodiscard]] std::expected<bool, PreparedControlError> advance_mobility_prefix(PreparedControl& control) {
    PreparedControl c = control;
    const std::uint32_t m = step_word(c, W::kMode);
    if (!in_range(m, 101, 126)) return std::unexpected(movement(ME{ME::UnsupportedMode{m}}));
    if (auto r = provider_phase_step(c.movement, kTickPhaseDelta); !r)
        return std::unexpected(PE{PE::Provider{r.error()}});
    if (c.binding_present & 1u)
        if (auto r = binding_tick(c); !r) return std::unexpected(r.error());
    // Only reports the speed condition and leaves the mode alone. The change itself happens in
    // complete_mobility_prefix, when its caller allows it.
    const bool fast = (m == 108 || m == 118 || m == 119 || m == 124) && step_sword(c, W::kVy) > 0x7FFFF;
    control = c;
    return fast;
}

[[nodiscard]] std::expected<bool, PreparedControlError> complete_mobility_prefix(PreparedControl& control,
                                                                                 const MovementTerrain& terrain,
                                                                                 bool allow_fast_fall) {
    PreparedControl c = control;
    std::uint32_t m = step_word(c, W::kMode);
    if (allow_fast_fall && (m == 108 || m == 118 || m == 123 || m == 124)) {
        if (auto r = enter(c, mode::kFastFall); !r) return std::unexpected(service(r.error()));
        // The local copy has to follow the new mode, because the branches below choose by m.
        m = mode::kFastFall;
    }
    bool result = false;
    if (m == 101 || m == 102 || in_range(m, 116, 119) || in_range(m, 123, 126)) {
        auto walked = walk_rule(c, terrain, true);
        if (!walked) return std::unexpected(common(walked.error()));
        result = *walked;
    } else if (in_range(m, 103, 115)) {
        // The held flags must be read before clear_held wipes them, or each counter would be
        // treated as released.
        decay_counter(c.hold_counter_1025, c.input_1025 == 0);
        decay_counter(c.hold_counter_1026, c.input_1026 == 0);
        clear_held(c);
    } else if (!in_range(m, 120, 122)) {
        // Modes 120 to 122 pass through unchanged, held flags included; this error is for modes
        // outside 101 to 126.
        return std::unexpected(service(MPE{MPE::UnsupportedProfile{"normal mobility common mode"}}));
    }
    control = c;
    return result;
}

[[nodiscard]] std::expected<std::uint32_t, PreparedControlError> apply_match_damage(PreparedControl& control,
                                                                                    std::int32_t amount,
                                                                                    bool allow_second_receipt) {
    if ((control.binding_present & 1u) == 0)
        return std::unexpected(service(MPE{MPE::UnsupportedProfile{"match health binding"}}));
    PreparedControl c = control;
    auto& b = c.binding;
    const auto health = static_cast<std::int32_t>(b.health);
    const bool a_taken = c.receipt_a[receipt_word::kTag] == 1;
    // Nothing to deal is a success that returns 0 and changes nothing. A used first receipt counts
    // as such too, unless the caller allows a second.
    if (health <= 0 || amount <= 0 || (a_taken && !allow_second_receipt)) return 0u;
    std::array<std::uint32_t, 7>* receipt = !a_taken                               ? &c.receipt_a
                                            : c.receipt_b[receipt_word::kTag] != 1 ? &c.receipt_b
                                                                                   : nullptr;
    // A tag of 1 marks a receipt as used. The first is filled before the second, and with both
    // used the damage is refused.
    if (receipt == nullptr) return std::unexpected(service(MPE{MPE::RequestsFull{}}));
    // Damage is capped by the health left: health 30 and amount 50 deal 30 and leave 0. The
    // remainder is computed in 64 bits and held between 0 and 9999.
    const auto dealt = static_cast<std::uint32_t>(std::min(health, amount));
    const auto after =
        static_cast<std::uint32_t>(std::clamp<std::int64_t>(static_cast<std::int64_t>(health) - amount, 0, 9999));
    *receipt = {1,
                static_cast<std::uint32_t>(c.message_count()),
                step_word(c, W::kIdentity1),
                step_word(c, W::kIdentity2),
                dealt,
                step_word(c, W::kMode) != 109 ? 1u : 0u,
                after};
    // The receipt was filled first so that its second field holds the message count from before
    // this message. If the post fails, the receipt is discarded together with the copy.
    if (!post_message(c, mk::kDamage, step_word(c, W::kIdentity1), step_word(c, W::kIdentity2), dealt))
        return std::unexpected(service(MPE{MPE::RequestsFull{}}));
    b.damage_total += dealt;
    if (b.reset_b != 0) b.reset_a = 0;
    b.health = after;
    control = c;
    return dealt;
}

}  // namespace kx::sim
