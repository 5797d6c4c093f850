// Ballistic bodies, the shooting cycle, blasts, spin and contacts.
#include "kx/sim/ballistics.hpp"

#include <algorithm>
#include <cstdlib>

#include <fmt/format.h>

#include "kx/sim/random.hpp"
#include "kx/sim/vectors.hpp"

namespace kx::sim {
namespace {

// The product is taken in 64 bits and the fraction is dropped: 30 gives 19660.
std::int32_t percent_fraction(std::uint32_t percent) {
    return static_cast<std::int32_t>(static_cast<std::int64_t>(percent) * 65536 / 100);
}

// Bits 8 to 23 of the draw, centred on zero, give -32768 to 32767, which is scaled by spread as a
// percentage. A spread of 100 thus reaches about half a unit either way in 16.16. The product
// wraps in 32 bits before the division.
std::int32_t jitter(std::int32_t spread, std::uint32_t draw_value) {
    const std::int32_t centred = static_cast<std::int32_t>((draw_value >> 8) & 0xFFFFu) - 32768;
    const auto product =
        static_cast<std::int32_t>(static_cast<std::uint32_t>(spread) * static_cast<std::uint32_t>(centred));
    return product / 100;
}

// Takes one 20 ms tick off and stops at 0, since an unsigned 15 - 20 would wrap to a huge fuse.
std::uint32_t count_down(std::uint32_t value) { return value > 20 ? value - 20 : 0; }

// Working in 64 bits lets the lowest 32-bit value have a magnitude too.
std::int64_t magnitude(std::int64_t v) { return v < 0 ? -v : v; }

int sign_class(std::int32_t v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); }

}  // namespace

// The mode decides how speed, drift and direction start: mode 4 takes only a direction from the
// sign of vx, mode 3 scales speed and drift by the descriptor, and other modes use the power
// alone.
BallisticBody BallisticBody::new_with_mode(const LaunchData& launch, const BallisticDescriptor& descriptor,
                                           std::uint8_t power, std::uint32_t mode) {
    BallisticBody body;
    body.launch = launch;
    body.x = launch.x;
    body.y = launch.y;
    body.vx = launch.vx;
    body.vy = launch.vy;
    body.spread = descriptor.spread;
    if (mode == 4) {
        body.speed = 0;
        body.drift = 0;
        body.direction = launch.vx < 0 ? -1 : 1;
    } else if (mode == 3) {
        // A descriptor drift of 0 means it sets none, and the launch's own value is used.
        const std::uint32_t drift = descriptor.drift_percent != 0 ? descriptor.drift_percent : launch.drift_percent;
        body.drift = percent_fraction(drift);
        // The whole-number division comes first, so power 50 at 75 percent is 37, not 37.5, and
        // the speed becomes 24248.
        body.speed = percent_fraction(static_cast<std::uint32_t>(power) * descriptor.speed_percent / 100);
        body.direction = 1;
    } else {
        body.speed = static_cast<std::int32_t>(static_cast<std::uint32_t>(power) * 65536u / 100u);
        body.drift = 0;
        body.direction = 1;
    }
    body.restitution = 39321;
    body.first_countdown = descriptor.first_fuse_ms;
    body.second_countdown = descriptor.second_fuse_ms;
    // Kept unchanged so that advance_event_with_fuse_policy can recognise the second fuse's first
    // step.
    body.second_initial = descriptor.second_fuse_ms;
    body.warning_armed = descriptor.warning_voice;
    return body;
}

// Runs one tick in a fixed order: jitter, fuses, the horizontal limit, then the single outcome. It
// changes velocity but not position. A resting body skips jitter and fuses, yet can still drown or
// leave the limit.
BodyEvent advance_event_with_fuse_policy(BallisticBody& body, const BallisticWorld& world, std::uint32_t& random,
                                         bool policy, bool hold) {
    BodyEvent event;
    const bool resting = body.resting != 0;
    if (!resting && body.moving()) {
        // Both draws are taken even when spread is 0, so the shared random sequence moves by the
        // same amount. The first belongs to vx and the second to vy; swapping them would change
        // the match.
        const std::uint32_t r1 = lcg_advance(random);
        const std::uint32_t r2 = lcg_advance(r1);
        random = r2;
        body.vx = static_cast<std::int32_t>(static_cast<std::uint32_t>(body.vx) +
                                            static_cast<std::uint32_t>(jitter(body.spread, r1)));
        body.vy = static_cast<std::int32_t>(static_cast<std::uint32_t>(body.vy) +
                                            static_cast<std::uint32_t>(jitter(body.spread, r2)));
    }
    if (!resting) {
        // The fuses run one after the other. A first fuse of 40 takes two ticks to reach 0, and
        // the second is looked at only on the third tick.
        if (body.first_countdown != 0) {
            body.first_countdown = count_down(body.first_countdown);
            // A 1000 ms fuse reaches 800 after ten ticks and 780 on the eleventh, which triggers
            // the warning. Disarming it keeps the extra random draw to that one tick.
            if (body.first_countdown <= 799 && body.warning_armed) {
                random = lcg_advance(random);
                event.warning = static_cast<std::uint8_t>(((random >> 16) & 0xFFu) % 3);
                body.warning_armed = false;
            }
        } else if (body.second_countdown == 0) {
            // Expiry comes on the tick after the second fuse reached 0, or at once if both fuses
            // started at 0.
            body.expired = true;
        } else if (!(policy && hold && body.moving())) {
            // Compared before counting down, so it is true only on the first step. With policy and
            // hold set, a moving body does not get here and its second fuse waits.
            event.second_countdown_started = body.second_countdown == body.second_initial;
            body.second_countdown = count_down(body.second_countdown);
        }
    }
    // The division truncates, so the body expires from 12500 whole pixels either side of x = 960.
    if (magnitude(static_cast<std::int64_t>(body.x >> 16) - 960) / 4 > 3124) body.expired = true;
    // Water is tested before expiry, so a body that meets both on one tick reports only drowning.
    if ((body.y >> 16) >= world.waterline) {
        body.finished = true;
        event.drowned = true;
    } else if (body.expired) {
        body.finished = true;
        event.expired = true;
    } else if (resting) {
        body.settle = 0x400000;
    }
    return event;
}

// Each call advances the cycle one tick: phase 1 charges, 2 waits and fires, 3 recovers, and 4
// reports Done once and returns to idle phase 0.
ShotOutcome ShootingState::advance_weapon(std::uint32_t weapon, std::uint32_t id_a, std::uint32_t id_b, std::int32_t x,
                                          std::int32_t y, std::int32_t facing, std::uint32_t& random) {
    ShotOutcome outcome;
    switch (phase) {
        case 0: return outcome;
        case 1:
            // From zero, the 76th tick passes 65536 and is capped there; the timer of 1 then adds
            // one waiting tick before the shot.
            charge += 873;
            if (charge >= 65536) {
                charge = 65536;
                timer = 1;
                phase = 2;
            }
            return outcome;
        case 2: {
            const std::int32_t before = timer--;
            if (before != 0) return outcome;
            random = lcg_advance(random);  // keeps every machine's sequence in step
            // Aim 0x8000 is level: facing right it gives phase 16384, a sine of +1, and facing
            // left 49152, a sine of -1. Since phase_vector returns the negated cosine as c, the y
            // terms below subtract it to keep aim 0 pointing down.
            const std::int32_t theta = facing < 0 ? (0x20000 - aim) / 2 : aim / 2;
            const auto [s, c] = phase_vector(static_cast<std::uint32_t>(theta));
            LaunchPacket p;
            const bool from_shooter = weapon == 5 || weapon == 6 || weapon == 7 || weapon == 8 || weapon == 33 ||
                                      weapon == 34 || weapon == 37;
            // These weapons launch from the shooter's own position and recover for longer; the
            // others start 14 pixels out along the aim.
            if (from_shooter) {
                p.x = x;
                p.y = y;
                timer = 5;
            } else {
                p.x = x + 14 * s;
                p.y = y - 14 * c;
                timer = 0;
            }
            // A full charge of 1.0 gives a launch speed of 24.0 along the aim.
            p.vx = fixed_mul(charge, s) * 24;
            p.vy = fixed_mul(charge, -c) * 24;
            p.id_a = id_a;
            p.id_b = id_b;
            p.bounce = bounce == 1 ? 60 : 30;
            // Settings 0 to 4 become 1000 to 5000 ms; from 5 up the packet carries 0.
            p.fuse_ms = fuse < 5 ? (fuse + 1u) * 1000u : 0u;
            phase = 3;
            outcome.kind = ShotOutcome::Kind::Fire;
            outcome.packet = p;
            return outcome;
        }
        case 3: {
            // The value before the decrement is tested, so a timer of 5 holds this phase for six
            // ticks and a timer of 0 for one.
            const std::int32_t before = timer;
            if (timer > 0) timer -= 1;
            if (before == 0) phase = 4;
            return outcome;
        }
        default:
            phase = 0;
            outcome.kind = ShotOutcome::Kind::Done;
            return outcome;
    }
}

std::string to_string(const BlastPowerError& error) {
    return fmt::format("common terrain burst power outside0..255: {}", error.power);
}

// Damage falls off linearly with the sum of the axis distances, less a 10 pixel allowance. At
// power 50 the reach is 104 pixels: a body 62 pixels to the side counts as 52, takes half, 25
// damage, and at scale 100 is pushed at 5.0.
[[nodiscard]] std::expected<BlastHit, BlastPowerError> blast_hit(std::int32_t bx, std::int32_t by, std::int32_t cx,
                                                                 std::int32_t cy, std::uint32_t power,
                                                                 std::int32_t scale) {
    if (power > 255) return std::unexpected(BlastPowerError{power});
    // The added 4 pixels keep reach above zero even at power 0, so the division below is defined.
    const std::int64_t reach = (2 * static_cast<std::int64_t>(power) + 4) * 65536;
    const std::int64_t dx = static_cast<std::int64_t>(bx) - cx;
    const std::int64_t dy = static_cast<std::int64_t>(by) - cy;
    const std::int64_t d = magnitude(dx) + magnitude(dy) - 10 * 65536;
    if (d > reach) return BlastHit{};
    const std::int64_t share = (reach - std::max<std::int64_t>(d, 0)) * 65536 / reach;
    const auto damage = static_cast<std::int32_t>((share * power) >> 16);
    if (damage == 0) return BlastHit{};
    // A body exactly at the centre has no direction; it takes the damage but no push. The
    // narrowing cannot lose bits, because the reach test has already bounded both distances.
    const auto unit = normalize_vector(static_cast<std::int32_t>(dx), static_cast<std::int32_t>(dy));
    const std::int64_t ux = unit ? unit->x : 0;
    const std::int64_t uy = unit ? unit->y : 0;
    auto push = [&](std::int64_t u) { return static_cast<std::int32_t>((u * damage) / 5 * scale / 100); };
    return BlastHit{push(ux), push(uy), damage};
}

// Derives the spin as the speed divided by the circumference and adds it to the phase. A radius of
// 0 returns the previous words unchanged.
[[nodiscard]] std::expected<std::pair<std::int32_t, std::int32_t>, FixedDivisionError> angular_motion_words(
    std::int32_t vx, std::int32_t vy, std::int32_t radius, std::int32_t previous_spin, std::int32_t previous_phase) {
    if (radius == 0) return std::pair{previous_spin, previous_phase};
    const auto circumference = static_cast<std::int32_t>(
        static_cast<std::uint32_t>(static_cast<std::uint64_t>((static_cast<std::int64_t>(radius) * 411774) >> 16)));
    if (circumference == 0) return std::unexpected(FixedDivisionError{FixedDivisionError::Kind::DivideByZero});
    // A body moving mostly vertically still spins: with vx 0 and vy 6.0 the speed used is 2.0. It
    // takes the sign of vx, with zero counted as positive.
    const std::int64_t third = magnitude(vy) / 3;
    std::int32_t speed = vx;
    if (magnitude(vx) < third) speed = static_cast<std::int32_t>(vx < 0 ? -third : third);
    auto spin = fixed_div(speed, circumference);
    if (!spin) return std::unexpected(spin.error());
    const auto phase =
        static_cast<std::int32_t>(static_cast<std::uint32_t>(previous_phase) + static_cast<std::uint32_t>(*spin));
    return std::pair{*spin, phase};
}

// Kinds 1 and 3 exchange momentum along y, 2 and 4 along x. The pointers refer to the by-value
// parameters, so a failure leaves the caller's bodies as they were.
[[nodiscard]] std::expected<std::pair<MovingBody, MovingBody>, MovingContactError> moving_body_contact(
    MovingBody a, MovingBody b, std::int32_t kind) {
    std::int32_t* an;
    std::int32_t* bn;
    std::int32_t* bt;
    if (kind == 1 || kind == 3) {
        an = &a.vy;
        bn = &b.vy;
        bt = &b.vx;
    } else if (kind == 2 || kind == 4) {
        an = &a.vx;
        bn = &b.vx;
        bt = &b.vy;
    } else {
        return std::unexpected(MovingContactError{MovingContactError::Kind::UnsupportedKind, kind});
    }
    const std::int32_t pa = fixed_mul(a.mass, *an);
    const std::int32_t pb = fixed_mul(b.mass, *bn);
    std::int32_t tangent = fixed_mul(a.friction, *bt);
    // Tangential speeds below about 0.4 are cut to zero so that b does not creep.
    if (magnitude(tangent) < 0x6666) tangent = 0;
    *bt = tangent;
    // With momentum of the same sign and b no faster than a, nothing is exchanged, but b's
    // friction has already been applied.
    if (sign_class(pa) == sign_class(pb) && magnitude(*bn) <= magnitude(*an)) return std::pair{a, b};
    std::int32_t difference =
        static_cast<std::int32_t>(static_cast<std::uint32_t>(pb) - static_cast<std::uint32_t>(pa));
    // Half the difference evens the bodies out: at masses of 1.0 and speeds 0 and 4.0, both end at
    // 2.0. Smaller differences are passed whole.
    if (magnitude(difference) > 0x6665) difference >>= 1;
    auto qa = fixed_div(difference, a.mass);
    if (!qa) return std::unexpected(MovingContactError{MovingContactError::Kind::Division, kind, qa.error()});
    auto qb = fixed_div(difference, b.mass);
    if (!qb) return std::unexpected(MovingContactError{MovingContactError::Kind::Division, kind, qb.error()});
    *an = static_cast<std::int32_t>(static_cast<std::uint32_t>(*an) + static_cast<std::uint32_t>(*qa));
    *bn = static_cast<std::int32_t>(static_cast<std::uint32_t>(*bn) - static_cast<std::uint32_t>(*qb));
    // A body whose two speeds together stay below about 0.4 is stopped.
    for (MovingBody* body : {&a, &b})
        if (magnitude(body->vx) + magnitude(body->vy) < 0x6666) body->vx = body->vy = 0;
    return std::pair{a, b};
}

// Checks everything before storing it, so that query can index bodies_ and excluded_ without
// further tests.
std::expected<ContactRegistry, ContactRegistryError> ContactRegistry::build(
    std::vector<Body> bodies, std::array<std::vector<std::size_t>, 32> categories, std::vector<bool> excluded) {
    using E = ContactRegistryError;
    if (bodies.size() > kMaxBodies) return std::unexpected(E{E::TooManyBodies{bodies.size(), kMaxBodies}});
    std::size_t slots = 0;
    for (const auto& list : categories) slots += list.size();
    if (slots > kMaxBucketSlots) return std::unexpected(E{E::TooManyBucketSlots{kMaxBucketSlots}});
    for (std::size_t c = 0; c < categories.size(); ++c)
        for (std::size_t s = 0; s < categories[c].size(); ++s)
            if (categories[c][s] >= bodies.size())
                return std::unexpected(E{E::InvalidBucketReference{static_cast<std::uint8_t>(c), s, categories[c][s]}});
    if (excluded.size() != bodies.size())
        return std::unexpected(E{E::InitialFlagsMismatch{bodies.size(), excluded.size()}});
    std::vector<std::uint32_t> ids;
    for (const auto& body : bodies) ids.push_back(body.identity);
    // Sorting a copy brings equal identities together; the bodies keep their order because the
    // categories refer to them by index.
    std::sort(ids.begin(), ids.end());
    for (std::size_t i = 1; i < ids.size(); ++i)
        if (ids[i] == ids[i - 1]) return std::unexpected(E{E::DuplicateBodyId{ids[i]}});
    ContactRegistry registry;
    registry.bodies_ = std::move(bodies);
    registry.categories_ = std::move(categories);
    registry.excluded_ = std::move(excluded);
    return registry;
}

// An empty category mask answers false even without a prepared baseline; any other mask needs one.
std::expected<bool, ContactRegistryError> ContactRegistry::query(const Stamp& footprint, std::int32_t x, std::int32_t y,
                                                                 std::uint32_t category_mask,
                                                                 std::uint32_t excluded_identity) const {
    if (category_mask == 0) return false;
    if (!baseline_) return std::unexpected(ContactRegistryError{ContactRegistryError::BaselineNotPrepared{}});
    // The footprint's own pixels serve as the "landscape" the bodies are stamped on.
    const std::int64_t left = static_cast<std::int64_t>(x) - footprint.anchor_x;
    const std::int64_t top = static_cast<std::int64_t>(y) - footprint.anchor_y;
    for (std::size_t c = 0; c < 32; ++c) {
        if ((category_mask >> c & 1u) == 0) continue;
        for (std::size_t index : categories_[c]) {
            const Body& body = bodies_[index];
            if (!body.solid || body.identity == excluded_identity || excluded_[index]) continue;
            const std::int64_t bx = body.x - left;
            const std::int64_t by = body.y - top;
            // Positions that do not fit 32 bits are skipped before the narrowing casts below could
            // wrap them into a false overlap.
            if (bx < INT32_MIN || bx > INT32_MAX || by < INT32_MIN || by > INT32_MAX) continue;
            MonoMask area = footprint.mask;
            // The clip is narrowed on a copy, so the overlap test stays within the footprint's
            // size and the footprint is unchanged.
            area.layout.clip.x1 = std::min<std::int32_t>(area.layout.clip.x1, footprint.width);
            area.layout.clip.y1 = std::min<std::int32_t>(area.layout.clip.y1, footprint.height);
            if (nonzero_overlap(area, body.stamp, static_cast<std::int32_t>(bx), static_cast<std::int32_t>(by)))
                return true;
        }
    }
    return false;
}

// Relies on equal values being adjacent: for 3, 3, 5 index 0 leads to 2, and the last entry leads
// to the size.
std::size_t next_distinct_contact(std::span<const std::uint32_t> sorted, std::size_t index) {
    std::size_t next = index + 1;
    while (next < sorted.size() && sorted[next] == sorted[index]) ++next;
    return next;
}

}  // namespace kx::sim
