// The dry-motion step of revivo, its obstacle list, contact services and
// contact responses.
#include "kx/sim/dry_motion.hpp"

#include <algorithm>
#include <cstdlib>

#include "kx/sim/actor_messages.hpp"
#include "kx/sim/ballistics.hpp"
#include "kx/sim/movement_modes.hpp"
#include "kx/sim/obstacle_filters.hpp"
#include "kx/sim/random.hpp"
#include "kx/sim/rope_constraint.hpp"
#include "kx/sim/vectors.hpp"

namespace kx::sim {
namespace {

// The unit vector a rope segment at the running angle points along: 0x8000
// hangs straight down.
std::pair<std::int32_t, std::int32_t> rope_direction(std::uint32_t phase) {
    // At 0x8000 the sine is 0 and the cosine is minus one, so negating the cosine gives (0, 1),
    // which is down because y grows downward.
    const auto [sine, cosine] = constraint_coefficients(phase);
    return {sine, -cosine};
}

using W = KelboMovementWords;
using MPE = MovementPreparedError;
using DE = DryMotionError<MovementPreparedError>;
using PE = PreparedControlError;

constexpr std::int32_t kPixel = 65536;
// A sweep that keeps meeting contacts without covering ground ends after this many passes.
constexpr int kMaxSweepPasses = 8;

// Gives the raw word by reference for flags and counters. Velocities and positions are signed
// 16.16 values in the same words and go through sword and set.
std::uint32_t& word(PreparedControl& c, std::size_t i) { return c.movement.words[i]; }
std::int32_t sword(const PreparedControl& c, std::size_t i) { return static_cast<std::int32_t>(c.movement.words[i]); }
void set(PreparedControl& c, std::size_t i, std::int32_t v) { c.movement.words[i] = static_cast<std::uint32_t>(v); }
bool in(std::uint32_t v, std::uint32_t lo, std::uint32_t hi) { return v >= lo && v <= hi; }
// Works in 64 bits, so the magnitude of INT32_MIN and sums of two magnitudes do not overflow.
std::int64_t mag(std::int64_t v) { return v < 0 ? -v : v; }
std::int32_t clamp_speed(std::int32_t v) { return std::clamp(v, -kMaxSweepSpeed, kMaxSweepSpeed); }
// Adds as unsigned, so overflow wraps around instead of being undefined behaviour.
std::int32_t wrap_add(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

PE physics(DE e) { return PE{PE::Physics{std::move(e)}}; }
PE service(MPE e) { return physics(DE{DE::Service{std::move(e)}}); }
PE terrain_failure(const TerrainQueryError& e) { return service(MPE{MPE::Terrain{e}}); }
// Used when the kelbo that was hit fails to change mode; entry_failure below reports the same
// failure for the moving kelbo itself.
PE contact_failure(MPE e) {
    return physics(
        DE{DE::MovementContact{MovementContactError<MPE>{MovementContactError<MPE>::Contacted{std::move(e)}}}});
}
PE entry_failure(MPE e) {
    return physics(DE{DE::MovementContact{MovementContactError<MPE>{MovementContactError<MPE>::Entry{std::move(e)}}}});
}
PE requests_full() { return service(MPE{MPE::RequestsFull{}}); }

// Besides the velocity, the flags left by the previous step count as motion. run uses this to
// decide whether a settled kelbo can be passed over, so it must be asked before those flags are
// cleared.
bool moving(const PreparedControl& c) {
    const auto& w = c.movement.words;
    return w[W::kVy] != 0 || w[W::kVx] != 0 || w[W::kInWater] != 0 || w[W::kFurtherMotion] != 0 ||
           w[W::kGravityActing] != 0;
}

[[nodiscard]] std::expected<void, PE> post(PreparedControl& c, std::uint32_t kind, std::uint32_t a, std::uint32_t b,
                                           std::uint32_t d) {
    // A full message queue becomes an error that ends the step, so a message is not lost silently.
    if (!post_message(c, kind, a, b, d)) return std::unexpected(requests_full());
    return {};
}

[[nodiscard]] std::expected<void, PE> enter_mode(PreparedControl& c, std::uint32_t target,
                                                 std::uint32_t* random = nullptr) {
    if (auto r = enter_fall(c, target, random); !r) return std::unexpected(entry_failure(r.error()));
    return {};
}

void follow_facing(PreparedControl& c, std::uint64_t tick) {
    const std::int32_t vx = sword(c, W::kVx);
    // A turn at tick 100 blocks the next until tick 111. The stored tick is also renewed when the
    // direction stays the same, which starts the wait anew. The speed needed is above 26214, or
    // 0.4 pixels a tick, so slow jitter does not flip the kelbo.
    if (tick - static_cast<std::uint64_t>(word(c, W::kFacingTick)) <= 10) return;
    if (vx > 26214 || vx < -26214) {
        set(c, W::kFacing, vx > 0 ? 1 : -1);
        word(c, W::kFacingTick) = static_cast<std::uint32_t>(tick);
    }
}

// One step of one kelbo. run applies forces and calls sweep, sweep reports a hit to
// contact_response, and that picks by mode between landing and movement_contact, which asks
// respond before it bounces off the obstacle. The members are references, so a Step must not
// outlive the call that built it. Writes to c go to the caller's working copy, while writes to
// others reach the table at once.
struct Step {
    PreparedControl& c;
    ActorTable& others;
    PhysicsServices& services;
    const DryMotionContext& context;
    std::uint32_t& random;
    // A kelbo was pushed: it moves only in its own step, so the sweep ends
    // here rather than push it again from the same place.
    bool pushed_kelbo = false;

    std::int32_t x() const { return sword(c, W::kX); }
    std::int32_t y() const { return sword(c, W::kY); }

    // Tests the footprint set up by prepare_contacts, so run calls that first. Bodies count as
    // contacts here as well as terrain.
    [[nodiscard]] std::expected<bool, PE> touches(std::int32_t px, std::int32_t py) const {
        auto hit = services.query_contact(px, py, &others);
        if (!hit) return std::unexpected(terrain_failure(hit.error()));
        return hit->kind != PhysicsServices::Contact::Kind::None;
    }
    [[nodiscard]] std::expected<bool, PE> ground_below() const { return touches(x(), wrap_add(y(), kPixel)); }

    // A hard hit of a falling kelbo: damage and the puff. A kelbo knocked fast
    // along a slope can hit hard more than twice in one sweep (each step up
    // the slope is a contact); once both damage receipts of the step are
    // taken, a further hit deals no damage, as the health binding's own
    // damage does, instead of failing the tick.
    [[nodiscard]] std::expected<void, PE> fall_damage(std::uint32_t edge) {
        auto& b = c.binding;
        // Edges 1 and 3 are the top and bottom sides, where the vertical speed is the impact; on
        // the two other sides it is the horizontal speed.
        const std::int64_t impact = edge == 1 || edge == 3 ? mag(sword(c, W::kVy)) : mag(sword(c, W::kVx));
        // Speed up to 7 pixels a tick costs nothing. With a factor of 10, an impact of 16 pixels
        // gives 10 * 9 = 90, and 90 / 18 = 5 damage. An impact of 8 pixels gives 10, which is
        // below 18 and ends here without damage or puff.
        const std::int64_t hit = static_cast<std::int64_t>(word(c, W::kAirFallDamage)) * (impact - 7 * kPixel);
        if (hit < 18 * kPixel) return {};
        const auto health = static_cast<std::int32_t>(b.health);
        const bool a_taken = c.receipt_a[receipt_word::kTag] == 1;
        auto* receipt = !a_taken ? &c.receipt_a : c.receipt_b[receipt_word::kTag] != 1 ? &c.receipt_b : nullptr;
        if (health >= 1 && b.no_fall_damage == 0 && receipt != nullptr) {
            const auto damage = static_cast<std::uint16_t>((hit >> 16) / 18);
            // The damage dealt is capped by the health left: with health 3 and damage 5, the
            // receipt and the message carry 3 and the new health is 0.
            const auto dealt = static_cast<std::uint32_t>(std::min<std::int32_t>(health, damage));
            const auto after = static_cast<std::uint32_t>(
                std::clamp<std::int64_t>(static_cast<std::int64_t>(health) - damage, 0, 9999));
            *receipt = {1,
                        static_cast<std::uint32_t>(c.message_count()),
                        word(c, W::kIdentity1),
                        word(c, W::kIdentity2),
                        dealt,
                        word(c, W::kMode) != 109 ? 1u : 0u,
                        after};
            // Posted after the receipt is filled, so the receipt's second word holds the message
            // count from before this message. Swapping the two would shift it by one.
            if (auto r = post(c, message_kind::kDamage, word(c, W::kIdentity1), word(c, W::kIdentity2), dealt); !r)
                return r;
            b.health = after;
            b.damage_total += dealt;
            if (b.reset_b != 0) b.reset_a = 0;
        }
        // The puff follows a hard hit even when no damage was dealt, because health was gone,
        // damage was switched off or both receipts were taken.
        if (auto r = post(c, message_kind::kTrail, word(c, W::kX),
                          static_cast<std::uint32_t>(wrap_add(y(), 7 * kPixel)), b.puff_variant != 0 ? 664u : 663u);
            !r)
            return r;
        return post(c, message_kind::kTrailSpeed, 12u << 16, static_cast<std::uint32_t>(kPixel), 6553);
    }

    // The hook's answer to a body contact: true when it set the kelbo's velocity.
    [[nodiscard]] std::expected<bool, PE> respond(const PhysicsServices::Contact& hit, std::uint32_t edge) {
        // A false answer tells movement_contact to bounce the kelbo by its own restitution words.
        // Terrain takes that way without further tests.
        if (hit.kind != PhysicsServices::Contact::Kind::Body) return false;
        ObstacleBody& body = services.obstacles()[hit.index];
        const std::uint32_t m = word(c, W::kMode);
        const std::uint32_t footprint = word(c, W::kFootprintClass);
        // For kind 0 the body's index is a slot in the actor table, as registry_obstacles_into
        // writes it. The other kelbo is changed in the table directly, not through the pending
        // velocities.
        if (body.kind == 0 && body.index < kActorSlots && !others.slots[body.index].empty()) {
            PreparedControl& other = others.slots[body.index];
            const std::uint32_t other_mode = other.movement.words[W::kMode];
            // A tumbling kelbo pushes one that is not tumbling itself. Two
            // tumbling kelbos exchange their velocities as any two moving bodies
            // do: were the push applied to both, each would take the other's
            // grown speed back every tick it touches it, and two that lie
            // against each other would speed up for ever and never rest.
            if (footprint == 10 && in(m, 124, 126) && !in(other_mode, 124, 126)) {
                // A kelbo pinned against a wall on the pushed side takes no push: it
                // would only bounce off the wall and lose the speed again, and the
                // mover, taking that speed back every tick, would never stop.
                const std::int32_t push = fixed_mul(sword(c, W::kVx), sword(other, W::kMotionScale));
                const bool pinned = push != 0 && services.pinned_by_terrain(other.movement.words[W::kFootprintClass],
                                                                            sword(other, W::kX), sword(other, W::kY),
                                                                            push > 0 ? kPixel : -kPixel);
                // Nor does a kelbo at rest on the ground whose floor would take
                // the push away before it moves (its contact retention leaves
                // less than 0.4 pixels a tick): the mover, taking the pushed
                // speed back, would keep it for ever against a kelbo that never
                // moves.
                const bool damped = push != 0 && !pinned && sword(other, W::kVx) == 0 && sword(other, W::kVy) == 0 &&
                                    mag(fixed_mul(sword(other, W::kContactRetention), push)) < 26214 &&
                                    services.standing_on_terrain(other.movement.words[W::kFootprintClass],
                                                                 sword(other, W::kX), sword(other, W::kY));
                // A kelbo that takes no push still changes mode and gets its voice below, and the
                // mover still takes over its velocity. Against a pinned kelbo at rest the mover
                // therefore stops.
                if (other.movement.words[W::kPhysicsSuspended] == 0 && !pinned && !damped)
                    set(other, W::kVx, wrap_add(sword(other, W::kVx), push));
                if (other_mode != m)
                    if (auto r = enter_fall(other, m, &random); !r) return std::unexpected(contact_failure(r.error()));
                const std::uint32_t s0 = random;
                random = lcg_advance(random);
                // Uses the state from before the advance and gives 38, 39 or 40: for s0 = 1 the
                // low byte is 108, the remainder 0 and the voice 38. The state must advance
                // exactly once here, or later draws of the step change.
                const std::uint32_t voice = ((s0 * 13u + 95u) & 255u) % 3u + 38u;
                if (!post_message(other, message_kind::kVoice, other.movement.words[W::kIdentity1], voice, 1))
                    return std::unexpected(requests_full());
                set(c, W::kVx, sword(other, W::kVx));
                set(c, W::kVy, sword(other, W::kVy));
                pushed_kelbo = true;
                return true;
            }
            const std::int64_t lower = static_cast<std::int64_t>(y()) - sword(other, W::kY);
            const std::int64_t dx = mag(static_cast<std::int64_t>(x()) - sword(other, W::kX));
            // Applies when the mover is more than 8 pixels below the other kelbo and nearer to it
            // sideways than in height: 10 below and 6 aside qualifies, 10 below and 12 aside does
            // not. The other kelbo takes the mover's vertical speed with no sideways speed, and
            // the mover ends with the same pair.
            if (footprint == 11 && lower > 8 * kPixel && dx < lower) {
                if (other_mode != mode::kFastFall)
                    if (auto r = enter_fall(other, mode::kFastFall, &random); !r)
                        return std::unexpected(contact_failure(r.error()));
                set(other, W::kVx, 0);
                set(other, W::kVy, sword(c, W::kVy));
                set(c, W::kVx, sword(other, W::kVx));
                set(c, W::kVy, sword(other, W::kVy));
                return true;
            }
            // Two moving kelbos exchange velocities. In other modes the kelbo that was hit keeps
            // its velocity, and the false answer makes the mover bounce.
            if (other_mode == 118 || in(other_mode, 123, 126)) {
                MovingBody a{sword(c, W::kVx), sword(c, W::kVy), sword(c, W::kMotionScale),
                             sword(c, W::kContactRetention)};
                MovingBody b{sword(other, W::kVx), sword(other, W::kVy), sword(other, W::kMotionScale),
                             sword(other, W::kContactRetention)};
                auto exchanged = moving_body_contact(a, b, static_cast<std::int32_t>(edge));
                if (!exchanged) return false;
                set(c, W::kVx, exchanged->first.vx);
                set(c, W::kVy, exchanged->first.vy);
                set(other, W::kVx, exchanged->second.vx);
                set(other, W::kVy, exchanged->second.vy);
                return true;
            }
            return false;
        }
        if (body.kind == 1 && body.pushable != 0) {
            // Reads the velocity through the pending list, so a second contact in the same step
            // builds on the first one's result. The body itself is not written; its new velocity
            // is queued for the caller.
            const auto [bvx, bvy] = services.body_velocity(hit.index);
            MovingBody a{sword(c, W::kVx), sword(c, W::kVy), sword(c, W::kMotionScale), sword(c, W::kContactRetention)};
            MovingBody b{bvx, bvy, body.motion_scale != 0 ? body.motion_scale : kPixel, body.retention};
            auto exchanged = moving_body_contact(a, b, static_cast<std::int32_t>(edge));
            if (!exchanged) return false;
            // Checked before anything is written, because set_body_velocity drops an entry when
            // the list is full and the mover would then have changed speed alone.
            if (services.pending().size() >= kMaxPendingVelocities) return std::unexpected(requests_full());
            services.set_body_velocity(hit.index, exchanged->second.vx, exchanged->second.vy);
            set(c, W::kVx, exchanged->first.vx);
            set(c, W::kVy, exchanged->first.vy);
            return true;
        }
        return false;
    }

    // Either respond has set the velocity already, or the kelbo bounces here. Both ways then pass
    // through the same cut-off for slow motion and the facing update.
    [[nodiscard]] std::expected<void, PE> movement_contact(const PhysicsServices::Contact& hit, std::uint32_t edge) {
        auto handled = respond(hit, edge);
        if (!handled) return std::unexpected(handled.error());
        const std::uint32_t m = word(c, W::kMode);
        if (!*handled) {
            const std::int32_t r = sword(c, W::kSideRestitution);
            const std::int32_t f = sword(c, W::kFloorRestitution);
            const std::int32_t k = sword(c, W::kContactRetention);
            const std::int32_t vx = sword(c, W::kVx);
            const std::int32_t vy = sword(c, W::kVy);
            auto bounce = [&] {
                set(c, W::kVx, -fixed_mul(r, vx));
                set(c, W::kVy, fixed_mul(k, vy));
            };
            // On a floor or ceiling the sideways speed is kept by the retention and the vertical
            // speed turned round by the floor restitution: 4 pixels a tick down at 0.5 becomes 2
            // up.
            if (edge == 1 || edge == 3) {
                set(c, W::kVx, fixed_mul(k, vx));
                set(c, W::kVy, -fixed_mul(f, vy));
            } else if (m == mode::kAirborne) {
                bounce();
            } else {
                // Outside the airborne mode, a side contact first tries the pixel ahead and one
                // up, then ahead and one down, so a kelbo can follow a slope of one pixel per
                // column. A step keeps 30/32 of the retained speed. Only with both places blocked
                // does the kelbo bounce.
                const std::int32_t forward = vx > 0 ? kPixel : (vx < 0 ? -kPixel : 0);
                bool stepped = false;
                for (std::int32_t dy : {-kPixel, kPixel}) {
                    const std::int32_t tx = wrap_add(x(), forward);
                    const std::int32_t ty = wrap_add(y(), dy);
                    auto blocked = touches(tx, ty);
                    if (!blocked) return std::unexpected(blocked.error());
                    if (*blocked) continue;
                    set(c, W::kX, tx);
                    set(c, W::kY, ty);
                    set(c, W::kVx, fixed_mul(vx, k * 30 / 32));
                    word(c, W::kSettled) = 0;
                    stepped = true;
                    break;
                }
                if (!stepped) bounce();
            }
        }
        // Below 0.4 pixels a tick in total the kelbo stops dead. Without this cut-off ever smaller
        // bounces would keep it from settling; with it, the next pass in run finds zero velocity
        // and tests the ground.
        if (mag(sword(c, W::kVx)) + mag(sword(c, W::kVy)) < 26214) {
            set(c, W::kVx, 0);
            set(c, W::kVy, 0);
        }
        if (hit.kind == PhysicsServices::Contact::Kind::Body) {
            const auto [bvx, bvy] = services.body_velocity(hit.index);
            // The same cut-off for the body that was hit. The test for a nonzero speed avoids
            // spending a pending entry on a body already at rest.
            if (mag(bvx) + mag(bvy) < 26214 && (bvx != 0 || bvy != 0)) services.set_body_velocity(hit.index, 0, 0);
        }
        // These modes do not turn with the motion here. For 124 to 126, contact_response decides
        // at its end, by the mode the contact left behind.
        if (!(m == 118 || m == 122 || in(m, 124, 126))) follow_facing(c, context.tick);
        return {};
    }

    // Dispatches a contact by mode. Falling kelbos may take damage and change mode, some modes
    // land when ground is below, and a further group only bounces. A mode in none of these groups
    // is an error.
    [[nodiscard]] std::expected<void, PE> contact_response(const PhysicsServices::Contact& hit, std::uint32_t edge) {
        std::uint32_t m = word(c, W::kMode);
        if (m == 114) {
            if (auto r = enter_mode(c, mode::kFastFall); !r) return r;
            m = mode::kFastFall;
        }
        if (in(m, 124, 126)) {
            if ((c.binding_present & 1u) == 0)
                return std::unexpected(service(MPE{MPE::UnsupportedProfile{"unbound fall health"}}));
            // Taken before movement_contact changes the velocity, since the damage, trail and
            // voice tests below depend on the speed at impact.
            const std::int64_t avx = mag(sword(c, W::kVx));
            const std::int64_t avy = mag(sword(c, W::kVy));
            word(c, W::kMaxAirVx) = static_cast<std::uint32_t>(std::max<std::int64_t>(word(c, W::kMaxAirVx), avx));
            word(c, W::kMaxAirVy) = static_cast<std::uint32_t>(std::max<std::int64_t>(word(c, W::kMaxAirVy), avy));
            // The trail speed grows by a sixth of the impact speed and is capped at 65536: an
            // impact of 3 pixels a tick adds half a pixel.
            c.binding.trail_speed = static_cast<std::uint32_t>(
                std::min<std::int64_t>(static_cast<std::int32_t>(c.binding.trail_speed) + (avx + avy) / 6, kPixel));
            if (auto r = fall_damage(edge); !r) return r;
            // A nearly vertical fall ends without a bounce. At 10 pixels a tick downward, the
            // largest sideways speed met so far must be below 0.5. This contact is included, as
            // the maximum was raised above.
            if (hit.contact_class == kTerrainContactClass && sword(c, W::kVy) >= 8 * kPixel &&
                static_cast<std::int64_t>(word(c, W::kMaxAirVx)) < avy / 20) {
                set(c, W::kVx, 0);
                set(c, W::kVy, 0);
                word(c, W::kSpin) = 0;
                word(c, W::kSpeechPending) = 1;
                return enter_mode(c, mode::kGettingUp, &random);
            }
            // A hard contact gives one of the voices 35 to 40 and sets the countdown. Contacts
            // stay silent while the countdown is not zero, so repeated hits in one sweep do not
            // each post a voice.
            if (avx + avy > 3 * kPixel && c.binding.trail_countdown == 0) {
                random = lcg_advance(random);
                if (auto r =
                        post(c, message_kind::kVoice, word(c, W::kIdentity1), draw::low_byte_mod(random, 6) + 35, 1);
                    !r)
                    return r;
                c.binding.trail_countdown = 12;
            }
            if (auto r = movement_contact(hit, edge); !r) return r;
            // Edge 1 is a hit from below against something overhead, which leaves the mode alone.
            // Otherwise the sideways speed left after the bounce decides: below 4 pixels a tick
            // the kelbo is down, else it keeps falling fast.
            if (edge != 1) {
                const std::uint32_t target = mag(sword(c, W::kVx)) < 4 * kPixel ? mode::kDown : mode::kFastFall;
                if (word(c, W::kMode) != target)
                    if (auto r = enter_mode(c, target); !r) return r;
            }
            // The mode is read again because the lines above may have changed it.
            const std::uint32_t now = word(c, W::kMode);
            if (now != 118 && now != 122) follow_facing(c, context.tick);
            return {};
        }
        if (m == 108 || m == 118 || m == 122 || m == 123) {
            if (edge == 1) {
                if (!(m == 118 && hit.contact_class == 9)) {
                    random = lcg_advance(random);
                    if (auto r = post(c, message_kind::kVoice, word(c, W::kIdentity1),
                                      draw::low_byte_mod(random, 3) + 38, 1);
                        !r)
                        return r;
                }
                return movement_contact(hit, edge);
            }
            // A side contact can land the kelbo too, provided it is not rising by a full pixel a
            // tick or more. At half a pixel upward with solid ground right below, it lands instead
            // of bouncing off the wall.
            const bool floor = edge == 3 || sword(c, W::kVy) >= -0xFFFF;
            if (floor) {
                auto below = ground_below();
                if (!below) return std::unexpected(below.error());
                if (*below) {
                    // Mode 108 stays as it is. In both cases the velocity goes to zero without a
                    // bounce, so the next pass in run can mark the kelbo as settled.
                    if (m != 108)
                        if (auto r = enter_mode(c, mode::kLanding); !r) return r;
                    set(c, W::kVx, 0);
                    set(c, W::kVy, 0);
                    word(c, W::kSpin) = 0;
                    return {};
                }
            }
            return movement_contact(hit, edge);
        }
        if (in(m, 101, 107) || m == 110 || m == 113 || in(m, 115, 117) || m == 119) return movement_contact(hit, edge);
        // Of the modes run admits, 109, 111, 112, 120, 121 and 129 to 131 end here when they meet
        // a contact. The error carries the mode number.
        return std::unexpected(physics(DE{DE::Contact{KelboContactError<MPE>{typename KelboContactError<MPE>::Landing{
            LandingError<MPE>{typename LandingError<MPE>::UnsupportedMode{m}}}}}}));
    }

    // One sweep pass; false when the pass ended the sweep.
    [[nodiscard]] std::expected<bool, PE> sweep(std::int32_t& remaining) {
        using SE = MotionSweepError<MPE>;
        auto sweep_error = [](SE e) { return physics(DE{DE::Sweep{std::move(e)}}); };
        // remaining is the part of the tick still to be moved, with 65536 as the whole, so a
        // larger value is a broken precondition.
        if (remaining > kPixel)
            return std::unexpected(
                sweep_error(SE{typename SE::RemainingOutOfRange{static_cast<std::uint32_t>(remaining)}}));
        const std::int32_t vx = sword(c, W::kVx);
        const std::int32_t vy = sword(c, W::kVy);
        // The path for the rest of the tick: 3 pixels a tick with 0x8000 remaining gives 1.5
        // pixels. The 64-bit product cannot overflow.
        const std::int64_t dx = (static_cast<std::int64_t>(vx) * remaining) >> 16;
        const std::int64_t dy = (static_cast<std::int64_t>(vy) * remaining) >> 16;
        if (dx == INT32_MIN || dy == INT32_MIN)
            return std::unexpected(sweep_error(SE{typename SE::SignedMagnitudeOverflow{}}));
        const std::int64_t ex = static_cast<std::int64_t>(x()) + dx;
        const std::int64_t ey = static_cast<std::int64_t>(y()) + dy;
        if (ex < INT32_MIN || ex > INT32_MAX || ey < INT32_MIN || ey > INT32_MAX)
            return std::unexpected(sweep_error(SE{typename SE::CoordinateOverflow{}}));
        const std::int32_t sx = x() >> 16, sy = y() >> 16;
        const auto tx = static_cast<std::int32_t>(ex >> 16), ty = static_cast<std::int32_t>(ey >> 16);
        // Contacts are tested by whole pixels, so a move inside the current pixel needs no query
        // and just updates the fractions.
        if (sx == tx && sy == ty) {
            set(c, W::kX, static_cast<std::int32_t>(ex));
            set(c, W::kY, static_cast<std::int32_t>(ey));
            remaining = 0;
            return false;
        }
        // The longer axis moves one pixel per step and the other follows, so no pixel along the
        // path is jumped over. Equal distances count as horizontal.
        const bool horizontal = mag(tx - sx) >= mag(ty - sy);
        const std::int64_t steps = horizontal ? mag(tx - sx) : mag(ty - sy);
        const std::int32_t major_dir = horizontal ? (tx > sx ? 1 : -1) : (ty > sy ? 1 : -1);
        std::int32_t free_x = x(), free_y = y();
        std::int32_t minor_px = horizontal ? sy : sx;
        for (std::int64_t i = 1; i <= steps; ++i) {
            const std::int32_t major_px = (horizontal ? sx : sy) + static_cast<std::int32_t>(i) * major_dir;
            // Interpolated from the start each time, so rounding does not build up. A minor
            // distance of 1.5 pixels over 3 steps gives offsets of 0.5, 1.0 and 1.5.
            const std::int64_t minor_fixed = horizontal ? y() + dy * i / steps : x() + dx * i / steps;
            const auto new_minor_px = static_cast<std::int32_t>(minor_fixed >> 16);
            struct Probe {
                std::int32_t px, py;
                bool major;
            };
            // A diagonal step is tested as two moves, first along the major axis and then along
            // the minor one. This stops the kelbo from slipping between two solid pixels that
            // touch at a corner, and it shows which axis was blocked.
            Probe probes[2] = {{horizontal ? major_px : minor_px, horizontal ? minor_px : major_px, true},
                               {horizontal ? major_px : new_minor_px, horizontal ? new_minor_px : major_px, false}};
            const int count = new_minor_px != minor_px ? 2 : 1;
            for (int p = 0; p < count; ++p) {
                auto hit = services.query_contact(probes[p].px << 16, probes[p].py << 16, &others);
                if (!hit) return std::unexpected(sweep_error(SE{typename SE::Contact{MPE{MPE::Terrain{hit.error()}}}}));
                if (hit->kind == PhysicsServices::Contact::Kind::None) continue;
                // Stop at the last free position, flush against what was hit.
                const bool major_axis = probes[p].major;
                const bool on_x = horizontal == major_axis;
                const std::int32_t direction = major_axis ? major_dir : ((horizontal ? dy : dx) > 0 ? 1 : -1);
                // The edge names the kelbo's side that was hit: 1 top, 2 right, 3 bottom, 4 left.
                std::uint32_t edge = on_x ? (direction > 0 ? 2u : 4u) : (direction > 0 ? 3u : 1u);
                std::int32_t& axis = on_x ? free_x : free_y;
                // Keeps the last free pixel and moves the fraction to its far side: going right
                // from 10.25 into a wall at 11 ends just below 11, going left into 9 ends at
                // exactly 10.
                axis = static_cast<std::int32_t>((static_cast<std::uint32_t>(axis) & 0xFFFF0000u) |
                                                 (direction > 0 ? 0xFFFFu : 0u));
                set(c, W::kX, free_x);
                set(c, W::kY, free_y);
                // Takes off the share of the path already covered: a hit on step 3 of 4 covers 2
                // of 4, so 65536 becomes 32768. A hit on the first step takes nothing off, which
                // is why run limits the number of passes.
                remaining =
                    static_cast<std::int32_t>(remaining - static_cast<std::int64_t>(remaining) * (i - 1) / steps);
                if (i == 1 && remaining == kPixel) remaining = kPixel;  // nothing covered
                if (auto r = contact_response(*hit, edge); !r) return std::unexpected(r.error());
                return !pushed_kelbo;
            }
            if (horizontal) {
                // The major axis keeps the fraction it started with, while the minor one takes its
                // interpolated value. A later hit stops the kelbo at this position.
                free_x = (major_px << 16) | (x() & 0xFFFF);
                free_y = static_cast<std::int32_t>(minor_fixed);
            } else {
                free_y = (major_px << 16) | (y() & 0xFFFF);
                free_x = static_cast<std::int32_t>(minor_fixed);
            }
            minor_px = new_minor_px;
        }
        set(c, W::kX, static_cast<std::int32_t>(ex));
        set(c, W::kY, static_cast<std::int32_t>(ey));
        remaining = 0;
        return false;
    }

    // One pass of a rope swing. The chain pivots about its last wrap point;
    // all arithmetic is 16.16 integer arithmetic (see rope_points).
    [[nodiscard]] std::expected<void, PE> swing() {
        if (!context.attached_c0)
            return std::unexpected(service(MPE{MPE::UnsupportedProfile{"attached coefficient C0"}}));
        if (!context.attached_c8)
            return std::unexpected(service(MPE{MPE::UnsupportedProfile{"attached coefficient C8"}}));
        // run has checked that the count lies between 1 and 256, so n - 1 is a valid index into
        // the points below.
        const auto n = static_cast<std::size_t>(c.rope_words[3]);
        // A segment keeps its wrap in its first word and its angle relative to
        // the segment before it in its second.
        auto phase_word = [&](std::size_t i) -> std::uint32_t& { return c.rope_segments[2 * i + 1]; };
        auto wrap_word = [&](std::size_t i) -> std::uint32_t& { return c.rope_segments[2 * i]; };
        auto total_phase = [&] {
            std::uint32_t sum = 0;
            for (std::size_t i = 0; i < n; ++i) sum += phase_word(i);
            return sum;
        };
        // Finds the last wrapped segment, or 0 if none is wrapped. The segments before it lie
        // against terrain and keep their angles; the chain turns as one piece from this segment
        // on.
        auto first_free = [&] {
            std::size_t f = 0;
            for (std::size_t i = 0; i < n; ++i)
                if (wrap_word(i) != 0) f = i;
            return f;
        };
        auto fault = [&] {
            return std::unexpected(service(MPE{MPE::UnsupportedProfile{"451150 fixed division fault"}}));
        };

        std::int32_t vx = fixed_mul(*context.attached_c0, sword(c, W::kVx));
        std::int32_t vy = fixed_mul(*context.attached_c0, sword(c, W::kVy));
        // Only the part of the velocity across the rope swings it. With the rope hanging down, the
        // direction is (0, 1) and growing phase moves the end left, so moving right at 2 pixels a
        // tick gives a speed of -2.
        auto [dx0, dy0] = rope_direction(total_phase());
        // Increasing phase moves the end along (−dy, dx).
        std::int32_t speed =
            std::clamp(wrap_add(fixed_mul(vx, -dy0), fixed_mul(vy, dx0)), -kRopeMaxSwingSpeed, kRopeMaxSwingSpeed);
        std::size_t pivot = first_free();
        const std::int64_t free_length = static_cast<std::int64_t>(n - pivot) * kRopeSegmentLength;
        const std::int32_t circumference = fixed_mul(static_cast<std::int32_t>(free_length), kTwoPi);
        // Speed over circumference is the part of a full turn made in this tick, with 0x10000 as
        // the whole turn. At 2 pixels a tick on a circumference of 100 this is about 1310. A rope
        // shortened by a wrap turns faster at the same speed.
        auto turn = fixed_div(speed, circumference);
        if (!turn) return fault();
        const std::int32_t delta = std::clamp(*turn, -kRopeMaxTurn, kRopeMaxTurn);
        // One substep per whole pixel of speed plus one, so that the swing is tested against
        // terrain in small turns: 5.5 pixels a tick gives 6 substeps.
        const std::int32_t substeps = (static_cast<std::int32_t>(mag(speed)) >> 16) + 1;
        for (std::int32_t k = 0; k < substeps; ++k) {
            // The last substep takes the remainder, so the parts add up to the planned turn: 20
            // over 6 substeps is five times 3 and then 5.
            const std::int32_t part = delta / substeps + (k == substeps - 1 ? delta % substeps : 0);
            phase_word(pivot) += static_cast<std::uint32_t>(part);
            // A wrap is released once the swing carries the pivot segment back
            // across the segment before it.
            if (pivot > 0 && wrap_word(pivot) != 0) {
                // The low 16 bits are read as a signed angle. A wrap stored as 1 is released when
                // the bend turns negative, as with 0xFFF0, which reads as -16. The pivot then goes
                // back to the wrap before it, or to segment 0.
                const auto bend = static_cast<std::int16_t>(phase_word(pivot) & 0xFFFFu);
                const auto side = static_cast<std::int32_t>(wrap_word(pivot));
                if ((side > 0 && bend < 0) || (side < 0 && bend > 0)) {
                    wrap_word(pivot) = 0;
                    pivot = first_free();
                }
            }
            // A chain point that lands on solid terrain wraps the rope there.
            const auto points = rope_points(c);
            // The last point is left out, as it is the kelbo's own position and is tested with its
            // footprint after the loop. The first point found inside terrain makes the next
            // segment the pivot, and the search stops there for this substep.
            for (std::size_t i = pivot; i + 1 < n; ++i) {
                if (!services.view().terrain ||
                    !services.view().terrain->get(points[i].first >> 16, points[i].second >> 16))
                    continue;
                wrap_word(i + 1) = static_cast<std::uint32_t>(part >= 0 ? 1 : -1);
                pivot = i + 1;
                // 39321 is 0.6 in 16.16. The cut affects the velocity built after the loop; the
                // turn for this tick was fixed before it.
                speed = fixed_mul(speed, 39321);
                break;
            }
        }
        // Computed again because the loop changed the angles after its last point list was used or
        // may have changed the wraps since.
        const auto points = rope_points(c);
        const auto [end_x, end_y] = points[n - 1];
        auto [dx, dy] = rope_direction(total_phase());
        vx = fixed_mul(-dy, speed);
        vy = fixed_mul(dx, speed);
        auto blocked = touches(end_x, end_y);
        if (!blocked) return std::unexpected(blocked.error());
        if (*blocked) {
            // A contact during the swing reverses the velocity and keeps 0.6 of it.
            vx = -fixed_mul(vx, 39321);
            vy = -fixed_mul(vy, 39321);
        } else {
            set(c, W::kX, end_x);
            set(c, W::kY, end_y);
        }
        // Flipping the top bit makes a rope that hangs straight down read 0. Angles slightly to
        // either side then lie near 0 or near 0x10000: 0x8100 becomes 0x0100, and 0x7F00 becomes
        // 0xFF00, also 0x100 away. Within C8 of the vertical, the matching sign of the motion
        // along the rope costs a twentieth of the velocity.
        const std::uint32_t a = (total_phase() & 0xFFFFu) ^ 0x8000u;
        const std::int64_t along = static_cast<std::int64_t>(fixed_mul(vx, dx)) + fixed_mul(vy, dy);
        const auto c8 = static_cast<std::int64_t>(*context.attached_c8);
        if ((a > 0x8000 && 0x10000 - static_cast<std::int64_t>(a) < c8 && along > 0) ||
            (a <= 0x8000 && a < c8 && along < 0)) {
            vx = vx * 19 / 20;
            vy = vy * 19 / 20;
        }
        set(c, W::kVx, vx);
        set(c, W::kVy, vy);
        // run returns straight after a swing, so the spin update of its sweep loop does not happen
        // and is done here instead.
        auto spun =
            angular_motion_words(vx, vy, sword(c, W::kSpinRadius), sword(c, W::kSpin), sword(c, W::kRotationPhase));
        if (!spun) return std::unexpected(physics(DE{DE::Angular{spun.error()}}));
        set(c, W::kSpin, spun->first);
        set(c, W::kRotationPhase, spun->second);
        return {};
    }

    // Checks the state, applies water, gravity and wind, then sweeps until the tick is used up or
    // the kelbo rests. A kelbo on a rope swings instead and skips water, wind and the sweep.
    [[nodiscard]] std::expected<void, PE> run() {
        const std::uint32_t m = word(c, W::kMode);
        if (!(in(m, 101, 126) || in(m, 129, 131))) return std::unexpected(physics(DE{DE::UnsupportedWord{0x8c, m}}));
        // The flag must agree with the mode: 0 while airborne, 1 otherwise. A mismatch is reported
        // before anything is written.
        const std::uint32_t expected38 = m == mode::kAirborne ? 0 : 1;
        if (word(c, W::kNotAirborne) != expected38)
            return std::unexpected(physics(DE{DE::UnsupportedWord{0x88, word(c, W::kNotAirborne)}}));
        if (!context.water_and_rope && word(c, W::kRopeAttached) != 0)
            return std::unexpected(physics(DE{DE::UnsupportedWord{0x104, word(c, W::kRopeAttached)}}));
        if (!context.water_and_rope && word(c, W::kInWater) != 0)
            return std::unexpected(physics(DE{DE::UnsupportedWord{0xf8, word(c, W::kInWater)}}));
        const bool wet_profile = (word(c, W::kMotionFlags) & 0x400000u) != 0;
        const bool below_water = (y() >> 16) >= context.waterline;
        if (!context.water_and_rope && wet_profile && below_water)
            return std::unexpected(
                physics(DE{DE::UnsupportedWaterProfile{word(c, W::kMotionFlags), y() >> 16, context.waterline}}));

        if (word(c, W::kPhysicsOn) == 0 || word(c, W::kPhysicsSuspended) != 0) return {};
        if (!moving(c) && word(c, W::kSettled) != 0) {
            // A settled kelbo is looked at again on one tick in 13, shifted by its slot so that
            // the slots do not all fall on the same tick: slot 3 runs at tick 10. Ground that
            // vanishes under it may thus go unnoticed for up to 12 ticks.
            if ((context.tick + context.slot) % 13 != 0) return {};
        }
        word(c, W::kSettled) = 0;

        // Must come before the first contact query of the step. It fixes the starting position as
        // the reference, and bodies overlapping the kelbo there are ignored for the whole step.
        if (auto r = services.prepare_contacts(word(c, W::kFootprintClass), x(), y()); !r)
            return std::unexpected(terrain_failure(r.error()));
        // Read before the flag is cleared; the comparison further down needs it to notice that the
        // kelbo entered or left the water.
        const bool was_in_water = word(c, W::kInWater) != 0;
        word(c, W::kInWater) = 0;
        word(c, W::kFurtherMotion) = 0;
        word(c, W::kGravityActing) = 0;

        const bool rope = word(c, W::kRopeAttached) != 0;
        if (rope) {
            const std::uint32_t segments = c.rope_words[3];
            // swing indexes the last point and rope_points stops at 256, so a count outside this
            // range would read past the points.
            if (segments < 1 || segments > 256)
                return std::unexpected(physics(DE{DE::UnsupportedWord{0x114, segments}}));
            const std::int32_t g = fixed_mul(context.gravity, sword(c, W::kGravityShare));
            set(c, W::kVy, wrap_add(sword(c, W::kVy), g));
            if (g != 0) word(c, W::kGravityActing) = 1;
            return swing();
        }

        bool in_water = false;
        if (context.water_and_rope && wet_profile && below_water) {
            in_water = true;
            const std::int32_t vx = sword(c, W::kVx), vy = sword(c, W::kVy);
            bool skipped = false;
            // A fast, flat entry skips off the surface. Moving 9 pixels sideways and 2 down
            // qualifies; 9 and 4 does not, since 9 is not above 3 * 4. A kelbo that was in water
            // on the previous step cannot skip.
            if (!was_in_water && mag(vx) > 6 * kPixel && mag(vx) > 3 * mag(vy) && mag(vy) < 8 * kPixel) {
                const std::int32_t surface = (context.waterline - 1) << 16;
                auto blocked = touches(x(), surface);
                if (!blocked) return std::unexpected(blocked.error());
                // The skip needs the row just above the waterline to be free. It then keeps about
                // 0.8 of the sideways speed and turns the vertical speed round. If that row is
                // blocked, the kelbo sinks as usual.
                if (!*blocked) {
                    skipped = true;
                    in_water = false;
                    set(c, W::kY, surface);
                    set(c, W::kVx, fixed_mul(vx, 52428));
                    set(c, W::kVy, -vy);
                    if (auto r = post(c, message_kind::kWater, word(c, W::kIdentity1), 26, 1); !r) return r;
                    if (word(c, W::kMode) != mode::kTumbling)
                        if (auto r = enter_mode(c, mode::kTumbling); !r) return r;
                }
            }
            // In water both speeds drop to about 0.8 before gravity is added, so the sinking speed
            // levels off. Gravity acts in full here, without the kelbo's gravity share.
            if (!skipped) {
                set(c, W::kVx, fixed_mul(vx, 52428));
                set(c, W::kVy, wrap_add(context.gravity, fixed_mul(vy, 52428)));
                word(c, W::kInWater) = 1;
            }
        }
        // Posted when the kelbo enters or leaves the water. A skip counts as neither, since both
        // flags are false then, and has posted its own message.
        if (in_water != was_in_water) {
            const std::int64_t speed = mag(sword(c, W::kVx)) + mag(sword(c, W::kVy));
            if (auto r = post(c, message_kind::kWater, word(c, W::kIdentity1), 25,
                              static_cast<std::uint32_t>(speed / 5 + 0x8000));
                !r)
                return r;
        }

        if (!in_water) {
            const std::int32_t g = fixed_mul(context.gravity, sword(c, W::kGravityShare));
            if (g != 0) {
                bool resting = false;
                // A kelbo at rest against something in the direction gravity pulls gets no
                // gravity, or it would hit the floor anew each tick and not settle. With a
                // negative share the pull is upward and the pixel above is tested.
                if (sword(c, W::kVx) == 0 && sword(c, W::kVy) == 0) {
                    auto under = touches(x(), wrap_add(y(), g > 0 ? kPixel : -kPixel));
                    if (!under) return std::unexpected(under.error());
                    resting = *under;
                }
                if (!resting) {
                    const std::int32_t retention = sword(c, W::kVelocityRetention);
                    set(c, W::kVy, fixed_mul(retention, wrap_add(sword(c, W::kVy), g)));
                    const std::int32_t wind = fixed_mul(context.wind, sword(c, W::kWindShare));
                    if (wind != 0) {
                        // Wind is left out when the next pixel downwind is blocked, so it does not
                        // press a kelbo into a wall. It acts only together with gravity, and so
                        // not on a resting kelbo.
                        auto side = touches(wrap_add(x(), wind > 0 ? kPixel : -kPixel), y());
                        if (!side) return std::unexpected(side.error());
                        if (!*side) set(c, W::kVx, fixed_mul(retention, wrap_add(sword(c, W::kVx), wind)));
                    }
                    word(c, W::kGravityActing) = 1;
                }
            }
        }

        std::int32_t remaining = kPixel;
        // The speeds are clamped on every pass, because a contact in the pass before may have
        // raised them.
        for (int pass = 0; pass < kMaxSweepPasses && remaining > 0; ++pass) {
            set(c, W::kVx, clamp_speed(sword(c, W::kVx)));
            set(c, W::kVy, clamp_speed(sword(c, W::kVy)));
            if (sword(c, W::kVx) == 0 && sword(c, W::kVy) == 0) {
                auto below = ground_below();
                if (!below) return std::unexpected(below.error());
                // Settled needs ground below and no water. With the velocity at zero and the
                // gravity flag cleared, moving answers false next time and the kelbo is mostly
                // passed over. Without ground the loop ends too, but the kelbo stays unsettled.
                if (*below && word(c, W::kInWater) == 0) {
                    word(c, W::kGravityActing) = 0;
                    word(c, W::kSettled) = 1;
                }
                break;
            }
            auto more = sweep(remaining);
            if (!more) return std::unexpected(more.error());
            // Runs before the test that leaves the loop, so the pass that ends the sweep also
            // updates spin and rotation, using the velocity left by its contact.
            auto spun = angular_motion_words(sword(c, W::kVx), sword(c, W::kVy), sword(c, W::kSpinRadius),
                                             sword(c, W::kSpin), sword(c, W::kRotationPhase));
            if (!spun) return std::unexpected(physics(DE{DE::Angular{spun.error()}}));
            set(c, W::kSpin, spun->first);
            set(c, W::kRotationPhase, spun->second);
            if (!*more) break;
        }
        return {};
    }
};

}  // namespace

std::int32_t rope_last_segment(const PreparedControl& control) {
    const std::size_t n = std::min<std::size_t>(control.rope_words[3], 256);
    // The last segment holds what the whole segments before it leave of the
    // rope's length: nothing at all for a length that is a multiple of 8
    // pixels, whose chain has one more segment than it has whole ones.
    const auto length = static_cast<std::int64_t>(static_cast<std::int32_t>(control.rope_words[2]));
    const std::int64_t whole = static_cast<std::int64_t>(n > 0 ? n - 1 : 0) * kRopeSegmentLength;
    // Taking 8 pixels per segment, 20 pixels in 3 segments leave 20 - 16 = 4 for the last, and 16
    // pixels in 3 leave 0. A length that does not fit the count, such as 40 pixels in 3, gives a
    // full segment.
    return static_cast<std::int32_t>(length >= whole && length <= whole + kRopeSegmentLength ? length - whole
                                                                                             : kRopeSegmentLength);
}

// Returns the end point of each segment in order from the anchor in the first two rope words, so
// the last entry is the free end of the rope. The stored angles are relative to the segment
// before, which is why they are summed on the way. No segments give an empty list.
std::vector<std::pair<std::int32_t, std::int32_t>> rope_points(const PreparedControl& control) {
    const std::size_t n = std::min<std::size_t>(control.rope_words[3], 256);
    std::vector<std::pair<std::int32_t, std::int32_t>> points;
    points.reserve(n);
    auto x = static_cast<std::int32_t>(control.rope_words[0]);
    auto y = static_cast<std::int32_t>(control.rope_words[1]);
    const std::int32_t last = rope_last_segment(control);
    // Segments mostly continue straight on: a direction is computed again
    // only where the running angle changes.
    std::uint32_t sum = 0;
    std::pair<std::int32_t, std::int32_t> direction = rope_direction(0);
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint32_t bend = control.rope_segments[2 * i + 1];
        sum += bend;
        if (bend != 0 || i == 0) direction = rope_direction(sum);
        const auto [ux, uy] = direction;
        const std::int32_t step = i + 1 == n ? last : kRopeSegmentLength;
        x = wrap_add(x, fixed_mul(ux, step));
        y = wrap_add(y, fixed_mul(uy, step));
        points.emplace_back(x, y);
    }
    return points;
}

[[nodiscard]] std::expected<std::vector<ObstacleBody>, MovementSessionError> registry_obstacles(
    const KelboFootprints& footprints, const ActorTable& slots, bool exclude_self, std::size_t self_index,
    std::span<const ObstacleBody> extra) {
    std::vector<ObstacleBody> list;
    if (auto r = registry_obstacles_into(list, footprints, slots, exclude_self, self_index, extra); !r)
        return std::unexpected(r.error());
    return list;
}

[[nodiscard]] std::expected<void, MovementSessionError> registry_obstacles_into(
    std::vector<ObstacleBody>& list, const KelboFootprints& footprints, const ActorTable& slots, bool exclude_self,
    std::size_t self_index, std::span<const ObstacleBody> extra) {
    // Clearing keeps the storage, so a caller that passes the same list each time saves the
    // allocation.
    list.clear();
    for (std::size_t s = 0; s < kActorSlots; ++s) {
        const PreparedControl& c = slots.slots[s];
        if (c.empty() || (exclude_self && s == self_index)) continue;
        ObstacleBody body;
        body.kind = 0;
        // The slot number, not the position in the list: the two differ once a slot is empty or
        // the kelbo itself is left out. respond uses it to find the kelbo in the table.
        body.index = s;
        const std::uint32_t footprint_class = c.movement.words[W::kFootprintClass];
        body.mask = footprints.for_class(footprint_class);
        body.x = sword(c, W::kX);
        body.y = sword(c, W::kY);
        body.vx = sword(c, W::kVx);
        body.vy = sword(c, W::kVy);
        body.mode = c.movement.words[W::kMode];
        body.motion_scale = sword(c, W::kMotionScale);
        body.retention = sword(c, W::kContactRetention);
        body.active = c.movement.words[W::kPhysicsOn] != 0 ? 1 : 0;
        // Capped so that narrowing cannot wrap a large class into a small valid one. Classes above
        // 31 are ignored by query_contact.
        body.body_class = static_cast<std::uint8_t>(std::min<std::uint32_t>(footprint_class, 255));
        list.push_back(body);
    }
    // On this error the list already holds the kelbos, so it must not be used. The limit counts
    // kelbos and extra bodies together.
    if (list.size() + extra.size() > kMaxObstacles)
        return std::unexpected(MovementSessionError::bounds("registry obstacles"));
    list.insert(list.end(), extra.begin(), extra.end());
    return {};
}

RegistryBody registry_body(const ObstacleBody& o) {
    RegistryBody b;
    b.active = o.active;
    b.body_class = o.body_class;
    b.mask = o.mask.mask;
    b.width = o.mask.width;
    b.height = o.mask.height;
    b.offset_x = static_cast<std::int16_t>(o.mask.origin_x);
    b.offset_y = static_cast<std::int16_t>(o.mask.origin_y);
    b.position_x = o.x;
    b.position_y = o.y;
    return b;
}

PhysicsServices::PhysicsServices(MonoMask terrain, const KelboFootprints& footprints, std::span<ObstacleBody> obstacles)
    : terrain_(terrain), footprints_(footprints), obstacles_(obstacles) {
    // One registry body per obstacle in the same order, because query_contact returns a position
    // in bodies_ that is used as an index into obstacles_.
    bodies_.reserve(obstacles.size());
    for (const auto& o : obstacles) bodies_.push_back(registry_body(o));
    view_.terrain = terrain_;
    view_.bodies = bodies_;
    view_.class_mask = ~0u;
}

std::expected<void, TerrainQueryError> PhysicsServices::prepare_contacts(std::uint32_t footprint_class, std::int32_t x,
                                                                         std::int32_t y) {
    view_.footprint = footprints_.for_class(footprint_class);
    if (auto ok = view_.check(); !ok) return ok;
    view_.reference_x = x >> 16;
    view_.reference_y = y >> 16;
    // A kelbo that starts inside terrain ignores terrain until the next prepare_contacts, so it
    // can move out instead of being blocked in every direction.
    start_overlap_ = view_.terrain_contact(x, y);
    prepared_ = true;
    return {};
}

std::expected<PhysicsServices::Contact, TerrainQueryError> PhysicsServices::query_contact(
    std::int32_t x, std::int32_t y, const ActorTable* actors) const {
    if (auto ok = view_.check(); !ok) return std::unexpected(ok.error());
    // The lowest contact class wins; at the terrain's own class the terrain
    // is tested first. Bodies met at the reference position never count.
    std::optional<std::size_t> best;
    for (std::size_t i = 0; i < bodies_.size(); ++i) {
        const RegistryBody& body = bodies_[i];
        // The class selects a bit in a 32-bit mask, so classes above 31 are sorted out before the
        // shift.
        if ((body.active & 1u) == 0 || body.body_class > 31 || (view_.class_mask >> body.body_class & 1u) == 0)
            continue;
        // An equal class does not replace the body found first, so the list order decides between
        // them. This test also saves the mask comparison for bodies that could not win.
        if (best && bodies_[*best].body_class <= body.body_class) continue;
        if (!marked_kelbo_obstacle(obstacles_, actors, i)) continue;
        const FootprintMask& foot = view_.footprint;
        // Tested at the reference position from prepare_contacts. A body already overlapping there
        // is skipped, which lets two kelbos caught in each other move apart.
        if (MovementTerrain::meets(foot, body, static_cast<std::int64_t>(foot.origin_x) + view_.reference_x,
                                   static_cast<std::int64_t>(foot.origin_y) + view_.reference_y))
            continue;
        if (MovementTerrain::meets(foot, body, static_cast<std::int64_t>(foot.origin_x) + (x >> 16),
                                   static_cast<std::int64_t>(foot.origin_y) + (y >> 16)))
            best = i;
    }
    const bool test_terrain = !start_overlap_ && (view_.class_mask >> terrain_layer_ & 1u) != 0;
    // With terrain at class 5, a body of class 3 wins without a terrain test. A body of class 5 or
    // 7 is reported only when the terrain is not hit.
    if (best && bodies_[*best].body_class < terrain_layer_)
        return Contact{Contact::Kind::Body, *best, bodies_[*best].body_class};
    if (test_terrain && view_.terrain_contact(x, y)) return Contact{Contact::Kind::Terrain, 0, terrain_layer_};
    if (best) return Contact{Contact::Kind::Body, *best, bodies_[*best].body_class};
    return Contact{};
}

bool PhysicsServices::pinned_by_terrain(std::uint32_t footprint_class, std::int32_t x, std::int32_t y,
                                        std::int32_t dx) const {
    // Works on a copy of the view, because the prepared footprint belongs to the moving kelbo and
    // its sweep is still using it.
    MovementTerrain view = view_;
    view.footprint = footprints_.for_class(footprint_class);
    if (!view.check()) return false;
    // Pinned means free where it stands and blocked by terrain at dx. A kelbo already inside
    // terrain does not count, nor does one held by another body.
    return !view.terrain_contact(x, y) && view.terrain_contact(wrap_add(x, dx), y);
}

bool PhysicsServices::standing_on_terrain(std::uint32_t footprint_class, std::int32_t x, std::int32_t y) const {
    MovementTerrain view = view_;
    view.footprint = footprints_.for_class(footprint_class);
    if (!view.check()) return false;
    return !view.terrain_contact(x, y) && view.terrain_contact(x, wrap_add(y, kPixel));
}

std::pair<std::int32_t, std::int32_t> PhysicsServices::body_velocity(std::size_t index) const {
    const ObstacleBody& body = obstacles_[index];
    // Searched from the newest entry back, as a body hit several times has several entries and the
    // last one holds its current velocity. Without an entry the obstacle's own velocity stands.
    for (auto it = pending_.rbegin(); it != pending_.rend(); ++it)
        if (it->identity == body.index) return {it->vx, it->vy};
    return {body.vx, body.vy};
}

void PhysicsServices::set_body_velocity(std::size_t index, std::int32_t vx, std::int32_t vy) {
    if (pending_.size() >= kMaxPendingVelocities) {
        // The velocity is dropped and the loss kept in a flag, since this method returns no error.
        overflow_ = true;
        return;
    }
    pending_.push_back(PendingVelocity{obstacles_[index].index, vx, vy});
}

[[nodiscard]] std::expected<void, PreparedControlError> step_dry_motion(PreparedControl& control, ActorTable& others,
                                                                        PhysicsServices& services,
                                                                        const DryMotionContext& context,
                                                                        std::uint32_t& random) {
    if (context.terrain_body.words[0] != 0 || context.terrain_body.words[1] != 0 ||
        context.terrain_body.body_class > 31)
        return std::unexpected(service(MPE{MPE::UnsupportedProfile{"static terrain body"}}));
    // The low byte of the kelbo's damage factor must match the context. A mismatch ends the step
    // before any change is made.
    if ((control.fall_damage_factor & 0xFFu) != context.fall_damage)
        return std::unexpected(service(MPE{MPE::UnsupportedProfile{"registry/entry context binding"}}));
    // The step works on copies of the control and the random state, and both are written back only
    // after run succeeds. After an error the caller's own two values are as they were.
    PreparedControl copy = control;
    std::uint32_t draws = random;
    // The other revivo are changed only through the table, which the caller
    // discards as a whole when the step fails.
    Step step{copy, others, services, context, draws};
    if (auto r = step.run(); !r) return r;
    control = copy;
    random = draws;
    return {};
}

}  // namespace kx::sim
