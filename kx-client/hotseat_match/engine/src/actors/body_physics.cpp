// The body algorithm and the tick's body physics step.
#include "kx/client/hotseat_match/engine/actors/body_physics.hpp"

#include <array>
#include <climits>
#include <cstdlib>

#include "kx/client/hotseat_match/engine/actors/actor_requests.hpp"
#include "kx/client/hotseat_match/engine/weapons/animals.hpp"
#include "kx/client/hotseat_match/engine/core/entity_events.hpp"
#include "kx/client/hotseat_match/engine/core/tick.hpp"
#include "kx/client/hotseat_match/engine/objects/world_objects.hpp"
#include "kx/sim/ballistics.hpp"
#include "kx/sim/fixed_point.hpp"
#include "kx/sim/random.hpp"

namespace kx::client::hotseat_match::engine {
namespace {

using sim::MovementSessionError;
using W = sim::KelboMovementWords;

// Goes in front of texts built by fault; the reaction errors that sweep wraps under code 5 keep
// their own text.
constexpr std::string_view kPrefix = "match projectile physics: ";

// Multiplies 16.16 values through a 64-bit product, then keeps the low 32 bits of the shifted
// result. The shift rounds toward negative infinity, not toward zero: mul16(1, 0x8000) is 0, but
// mul16(-1, 0x8000) is -1.
std::int32_t mul16(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(
        static_cast<std::uint64_t>((static_cast<std::int64_t>(a) * static_cast<std::int64_t>(b)) >> 16)));
}
// Takes 64 bits so that the magnitude of INT32_MIN can be held; callers widen their 32-bit speeds
// by passing them.
std::int64_t magnitude(std::int64_t v) { return v < 0 ? -v : v; }

// The codes group the failures of a step: 0 a removed body, 1 a contact category, 2 preparation
// and force queries, 3 the sweep, 4 the spin and 5 the reaction. step_projectile_physics looks at
// code 5 when it picks an error label.
BodyStepFault fault(std::uint8_t code, std::string_view what) {
    return BodyStepFault{code, std::string(kPrefix) + std::string(what)};
}

using Query = std::expected<std::optional<StagedContact>, BodyStepFault>;

// Keeps two outcomes apart that are easy to mix up: an error means the lookup failed, while a
// successful empty optional means the position is free. Callers therefore test the result first
// and the contact inside it second.
[[nodiscard]] Query query(const StagedContacts& contacts, std::int32_t x, std::int32_t y, std::uint32_t mask,
                          std::uint8_t code, std::string_view what) {
    auto hit = contacts.query(x, y, mask);
    if (!hit) return std::unexpected(fault(code, what));
    return *hit;
}

// One pixel row or column beside (x, y); none when the coordinate overflows.
std::optional<std::int32_t> offset(std::int32_t v, std::int32_t by) {
    // The sum is formed in 64 bits before the range test. For example 0x7FFF8000 plus 0x10000 does
    // not fit and gives none, where a 32-bit sum would wrap to the far side of the map.
    const std::int64_t r = static_cast<std::int64_t>(v) + by;
    if (r < INT32_MIN || r > INT32_MAX) return std::nullopt;
    return static_cast<std::int32_t>(r);
}

// The air step: gravity, wind and air friction. Returns whether it ran.
[[nodiscard]] std::expected<void, BodyStepFault> apply_air_step(BallisticBody& b, const BodyStepInputs& in, bool wind,
                                                                const StagedContacts& contacts) {
    // Gravity is scaled by the body's own factor a8. When the product is zero the whole step is
    // skipped, wind and friction included, and force keeps the 0 that step_body gave it.
    const std::int32_t g = mul16(in.gravity, b.motion.a8);
    if (g == 0) return {};
    constexpr std::string_view kForceQuery = "contact preparation or force query";
    if (b.vx == 0 && b.vy == 0) {
        // A body at rest first looks one pixel in the direction gravity pulls, upward when g is
        // negative. A contact there carries it, so no speed builds up and force stays 0, which
        // lets settle_at_rest put it to sleep. If the probe coordinate overflows, the body is
        // treated as unsupported.
        if (auto probe_y = offset(b.y, g < 0 ? -sim::kFixedOne : sim::kFixedOne)) {
            auto hit = query(contacts, b.x, *probe_y, b.mask, 2, kForceQuery);
            if (!hit) return std::unexpected(hit.error());
            if (*hit) {
                b.vx = b.vy = 0;
                b.force = 0;
                return {};
            }
        }
    }
    const std::int32_t w = wind ? mul16(in.wind, b.motion.a4) : 0;
    // Gravity is added through unsigned arithmetic, so an extreme speed wraps instead of being
    // signed overflow.
    b.vy = static_cast<std::int32_t>(static_cast<std::uint32_t>(b.vy) + static_cast<std::uint32_t>(g));
    // Wind acts only when the neighbouring pixel on the side it blows toward is free, so a body
    // against a wall gains no speed into it. A wind of zero probes the left side, and a failing
    // query there still fails the step.
    if (auto side_x = offset(b.x, w >= 1 ? sim::kFixedOne : -sim::kFixedOne)) {
        auto hit = query(contacts, *side_x, b.y, b.mask, 2, kForceQuery);
        if (!hit) return std::unexpected(hit.error());
        if (!*hit) b.vx = static_cast<std::int32_t>(static_cast<std::uint32_t>(b.vx) + static_cast<std::uint32_t>(w));
    }
    // Friction comes after gravity and wind, so it also damps what this tick added. Because mul16
    // rounds down, a speed of -1 stays -1 under a factor just below one and does not decay to zero
    // by friction alone.
    b.vx = mul16(b.vx, b.motion.a0);
    b.vy = mul16(b.vy, b.motion.a0);
    // Marks that the air step ran to its end. The return value carries only a query failure, so
    // this field is what settle_at_rest uses to tell a body that hangs for one tick from one that
    // rests.
    b.force = 1;
    return {};
}

// The rest probe after the move.
[[nodiscard]] std::expected<void, BodyStepFault> settle_at_rest(BallisticBody& b, const StagedContacts& contacts) {
    // A stopped body with a contact one pixel below sleeps even if the air step ran this tick,
    // since force is cleared here. A wet body in that place stays awake.
    if (b.vx == 0 && b.vy == 0) {
        if (auto below = offset(b.y, sim::kFixedOne)) {
            auto hit = query(contacts, b.x, *below, b.mask, 2, "contact preparation or force query");
            if (!hit) return std::unexpected(hit.error());
            if (*hit) {
                b.force = 0;
                if (b.wet == 0) b.sleeping = 1;
                return {};
            }
        }
    }
    // Without a contact below, sleep needs force to be 0 too. At the top of its arc a body can
    // have zero speed for one tick, but the air step has left force at 1, so it stays awake and
    // falls on.
    b.sleeping = (b.vx == 0 && b.vy == 0 && b.wet == 0 && b.force == 0) ? 1 : 0;
    return {};
}

// Water: a fast, flat body skims off the surface once; anything else sinks.
// Returns false when the body sank (no air step).
[[nodiscard]] std::expected<bool, BodyStepFault> apply_water(BallisticBody& b, const BodyStepInputs& in, bool was_wet,
                                                             const StagedContacts& contacts, BodyStepReport& report) {
    // Takes the signed pixel row out of the 16.16 coordinate. Rows grow downward, so a row greater
    // than the waterline lies under water. A body whose mask lacks the water bit passes through as
    // if it were in air.
    const auto row = static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint32_t>(b.y) >> 16));
    if (row <= in.waterline || ((b.mask >> kWaterMaskBit) & 1u) == 0) return true;
    const std::int64_t ax = magnitude(b.vx);
    const std::int64_t ay = magnitude(b.vy);
    const auto surface = static_cast<std::int32_t>(static_cast<std::uint32_t>(in.waterline) << 16);
    // The skim needs a dry body on the previous tick, more than 6 pixels per tick sideways, less
    // than 8 vertically and a path flatter than one in three. A speed of (10.0, 3.0) skims because
    // 9 < 10; (9.0, 3.0) does not because 9 < 9 fails. The 64-bit magnitudes keep 3 * ay from
    // overflowing.
    if (!was_wet && 3 * ay < ax && ax > 0x60000 && ay < 0x80000) {
        auto hit = query(contacts, b.x, surface, b.mask, 2, "contact preparation or force query");
        if (!hit) return std::unexpected(hit.error());
        // The body is lifted to the waterline row only if that spot is free; with a contact there
        // it falls through to the sinking case below.
        if (!*hit) {
            b.vy = -b.vy;
            b.y = surface;
            // 52428 is about 0.8 in 16.16, so a skim costs a fifth of the horizontal speed. The
            // body now sits on the waterline row, which counts as dry, and returning true still
            // gives it the air step of this tick.
            b.vx = mul16(b.vx, 52428);
            report.skimmed = true;
            return true;
        }
    }
    b.vx = mul16(b.vx, 52428);
    // Sinking damps both speeds to about 0.8 and then adds the full gravity, not scaled by a8. The
    // vertical speed therefore tends toward about five times gravity, where the fifth that is lost
    // equals what is added.
    b.vy = static_cast<std::int32_t>(static_cast<std::uint32_t>(mul16(b.vy, 52428)) +
                                     static_cast<std::uint32_t>(in.gravity));
    // Set only when the body sinks. On the next tick it bars a skim, and until then it keeps
    // settle_at_rest from putting the body to sleep.
    b.wet = 1;
    return false;
}

// Where a segment was stopped, given along its longer (major) and shorter (minor) axis. sweep has
// to turn the pair back into x and y with the same vertical test that sweep_segment used.
struct Stop {
    std::int32_t major = 0;
    std::int32_t minor = 0;
    std::int32_t fraction = 0;  // travelled, 16.16 of the segment
    BodyContactEvent event;
};

// Moves a coordinate to the far edge of its own pixel in the direction of travel: 0x00054000
// becomes 0x0005FFFF going forward and 0x00050000 going backward. The body so ends as close to the
// obstacle as it can without leaving its last free pixel.
std::int32_t pixel_edge(std::int32_t v, bool positive) {
    return static_cast<std::int32_t>((static_cast<std::uint32_t>(v) & 0xFFFF0000u) | (positive ? 0xFFFFu : 0u));
}

// One sweep segment from (x, y) by (dx, dy); none when it reached its target.
[[nodiscard]] std::expected<std::optional<Stop>, BodyStepFault> sweep_segment(BallisticBody& b, std::int32_t dx,
                                                                              std::int32_t dy,
                                                                              const StagedContacts& contacts) {
    // The target is formed in 64 bits and refused when it leaves the 32-bit range, so the
    // narrowing casts further down cannot change a coordinate.
    const std::int64_t tx = static_cast<std::int64_t>(b.x) + dx;
    const std::int64_t ty = static_cast<std::int64_t>(b.y) + dy;
    if (tx < INT32_MIN || tx > INT32_MAX || ty < INT32_MIN || ty > INT32_MAX)
        return std::unexpected(fault(3, "sweep coordinate overflow"));
    // A move that stays inside one pixel needs no query, since contacts are looked up by pixel
    // here; only the fraction changes.
    if ((tx >> 16) == (b.x >> 16) && (ty >> 16) == (b.y >> 16)) {
        b.x = static_cast<std::int32_t>(tx);
        b.y = static_cast<std::int32_t>(ty);
        return std::nullopt;
    }
    // The walk advances along the axis with the larger shift, so the other axis moves at most one
    // pixel for each pixel walked. Equal shifts count as horizontal.
    const bool vertical = magnitude(dx) < magnitude(dy);
    const std::int64_t major0 = vertical ? b.y : b.x;
    const std::int64_t minor0 = vertical ? b.x : b.y;
    const std::int64_t major_target = vertical ? ty : tx;
    const std::int64_t minor_shift = vertical ? dx : dy;
    const bool positive = major_target > major0;
    const bool minor_positive = minor_shift > 0;
    const std::int64_t total = magnitude(major_target - major0);
    // Swaps the walking axes back to x and y for the lookup, so the loop below needs no separate
    // vertical version.
    auto at = [&](std::int64_t major, std::int64_t minor) {
        return vertical ? query(contacts, static_cast<std::int32_t>(minor), static_cast<std::int32_t>(major), b.mask, 3,
                                "sweep contact query")
                        : query(contacts, static_cast<std::int32_t>(major), static_cast<std::int32_t>(minor), b.mask, 3,
                                "sweep contact query");
    };
    // Numbers the side by the direction in which the body ran into it: 1 going up, 2 going right,
    // 3 going down, 4 going left. The reactions test these numbers, for example mine_bounce for 2
    // and 4.
    auto side_of = [&](bool along_major, bool forward) -> std::uint8_t {
        const bool vertical_side = along_major ? vertical : !vertical;
        return vertical_side ? (forward ? 3 : 1) : (forward ? 2 : 4);
    };
    std::int64_t major = major0;
    std::int64_t minor = minor0;
    std::int32_t travelled = 0;
    while (true) {
        // Steps to the first position in the next pixel, or straight to the target when less than
        // a pixel is left, so it never passes the target. From 0x28000 a forward step goes to
        // 0x30000 and a backward one to 0x1FFFF, which is the last position of the pixel before.
        std::int64_t next;
        if (magnitude(major_target - major) < sim::kFixedOne)
            next = major_target;
        else
            next = positive ? ((major >> 16) + 1) << 16 : ((major >> 16) << 16) - 1;
        auto hit = at(next, minor);
        if (!hit) return std::unexpected(hit.error());
        // Blocked along the walking axis: the body stays in the pixel it had reached, and the
        // fraction is that of the last completed step. A contact on the very first step thus gives
        // a fraction of 0.
        if (*hit) {
            Stop stop{pixel_edge(static_cast<std::int32_t>(major), positive), static_cast<std::int32_t>(minor),
                      travelled, BodyContactEvent{**hit, side_of(true, positive)}};
            return stop;
        }
        // The share of the walk done so far in 16.16, measured from the start. One pixel out of
        // four gives 0x4000, and with a minor shift of 0x20000 the minor axis is then 0x8000, half
        // a pixel, from its start. Working from minor0 each time keeps rounding errors from adding
        // up.
        const auto f =
            total == 0 ? 0
                       : static_cast<std::int32_t>((total - magnitude(major_target - next)) * sim::kFixedOne / total);
        const std::int64_t new_minor = minor0 + ((static_cast<std::int64_t>(f) * minor_shift) >> 16);
        // When the minor axis changes pixel, the corner is taken in two moves: first the major
        // step at the old minor, then the minor step. Checking just the diagonal pixel would let a
        // body slip past an obstacle beside it.
        if ((new_minor >> 16) != (minor >> 16)) {
            auto cross = at(next, new_minor);
            if (!cross) return std::unexpected(cross.error());
            if (*cross) {
                // Here the major step had succeeded, so it is kept with its fraction f, and only
                // the minor axis is held at the edge of its old pixel. The reported side belongs
                // to the minor axis.
                Stop stop{static_cast<std::int32_t>(next), pixel_edge(static_cast<std::int32_t>(minor), minor_positive),
                          f, BodyContactEvent{**cross, side_of(false, minor_positive)}};
                return stop;
            }
        }
        major = next;
        minor = new_minor;
        travelled = f;
        if (next == major_target) {
            // The position is written only when the target is reached. After a contact b.x and b.y
            // are still the segment's start, and sweep sets them from the Stop.
            b.x = static_cast<std::int32_t>(tx);
            b.y = static_cast<std::int32_t>(ty);
            return std::nullopt;
        }
    }
}

// Moves the body for one tick in at most two segments. The first uses the incoming velocity; after
// a contact the reaction may change it, and the second covers the rest of the tick with the new
// one. Whatever is left after a second contact is dropped, which bounds the work and limits a step
// to two reactions.
[[nodiscard]] std::expected<void, BodyStepFault> sweep(BallisticBody& b, StagedContacts& contacts,
                                                       BodyReaction& reaction, std::uint32_t& random,
                                                       BodyStepReport& report) {
    std::int32_t remaining = sim::kFixedOne;
    for (int segment = 0; segment < 2; ++segment) {
        if (remaining > sim::kFixedOne) return std::unexpected(fault(3, "sweep remaining fraction"));
        const std::int32_t dx = mul16(b.vx, remaining);
        const std::int32_t dy = mul16(b.vy, remaining);
        if (dx == INT32_MIN || dy == INT32_MIN) return std::unexpected(fault(3, "sweep signed magnitude overflow"));
        report.segments = static_cast<std::uint8_t>(segment + 1);
        // Has to be the same test as in sweep_segment, otherwise the major and minor values of the
        // stop would be written to the wrong axes.
        const bool vertical = magnitude(dx) < magnitude(dy);
        auto stop = sweep_segment(b, dx, dy, contacts);
        if (!stop) return std::unexpected(stop.error());
        if (!*stop) return {};
        // The stop position is stored before the reaction runs, since the reactions probe around
        // b.x and b.y and may move the body themselves, as mine_bounce does.
        b.x = vertical ? (*stop)->minor : (*stop)->major;
        b.y = vertical ? (*stop)->major : (*stop)->minor;
        // The reactions use the category as a shift count on 32-bit masks, which is defined only
        // below 32, so this check has to come before react.
        if ((*stop)->event.contact.category >= 32) return std::unexpected(fault(1, "unsupported contact category"));
        ++report.contacts;
        if (auto r = reaction.react(b, (*stop)->event, contacts, random); !r)
            return std::unexpected(BodyStepFault{5, std::move(r.error())});
        // Takes off the part of the tick already used. A stop at fraction 0x4000 leaves 0xC000, so
        // the second segment runs three quarters of the new velocity; a second stop no longer
        // matters because the loop ends.
        remaining -= mul16((*stop)->fraction, remaining);
        if (remaining == 0) return {};
    }
    return {};
}

}  // namespace

// Runs one body through a tick: sleep check, water, air, sweep, spin, speed limit and rest test,
// in that order. It changes b as it goes, so after an error b is only partly stepped;
// step_projectile_physics passes a copy and stores it back only on success.
[[nodiscard]] std::expected<BodyStepReport, BodyStepFault> step_body(BallisticBody& b, const BodyStepInputs& in,
                                                                     std::int64_t rest_key, bool wind,
                                                                     StagedContacts& contacts, BodyReaction& reaction,
                                                                     std::uint32_t& random) {
    BodyStepReport report;
    if (b.removed == 1) return std::unexpected(fault(0, "already removed body"));
    if (b.enabled != 1 || b.held90 != 0) return report;
    // A sleeping body is woken for a check when tick plus rest_key is a multiple of 13, so that it
    // notices when its support is gone. With key 4 that happens at tick 9, with key 5 at tick 8,
    // which spreads the checks over the ticks. Any speed, force or wetness also wakes it.
    const auto key =
        static_cast<std::int32_t>(static_cast<std::uint32_t>(in.tick + static_cast<std::uint64_t>(rest_key)));
    if (key % 13 == 0 || b.vx != 0 || b.vy != 0 || b.force != 0 || b.wet != 0)
        b.sleeping = 0;
    else if (b.sleeping == 1)
        return report;
    if (auto r = contacts.prepare(b.x, b.y); !r) return std::unexpected(fault(2, "contact preparation or force query"));
    // The old wetness has to be read before the field is cleared: apply_water needs it to refuse a
    // skim, and the report compares it with the new state. Clearing wet and force first means that
    // each is set again only by the stage that applies this tick.
    const bool was_wet = b.wet != 0;
    b.wet = 0;
    b.force = 0;
    auto air = apply_water(b, in, was_wet, contacts, report);
    if (!air) return std::unexpected(air.error());
    // A body that sank already got its damping and gravity in apply_water, so it skips the air
    // step.
    if (*air)
        if (auto r = apply_air_step(b, in, wind, contacts); !r) return std::unexpected(r.error());
    report.wet_changed = was_wet != (b.wet != 0);
    if (auto r = sweep(b, contacts, reaction, random, report); !r) return std::unexpected(r.error());
    // The spin follows the velocity left by the sweep, before the speed limit is applied.
    auto spin = sim::angular_motion_words(b.vx, b.vy, kSpinRadius, b.angular_velocity, b.angular_phase);
    if (!spin)
        return std::unexpected(fault(4, spin.error().kind == sim::FixedDivisionError::Kind::DivideByZero
                                            ? "angular zero divisor"
                                            : "angular quotient overflow"));
    b.angular_velocity = spin->first;
    b.angular_phase = spin->second;
    // The limit comes after the sweep, so this tick's movement used the unlimited speed and the
    // bound takes effect in what the next tick starts from.
    b.vx = std::clamp(b.vx, -kBodySpeedBound, kBodySpeedBound);
    b.vy = std::clamp(b.vy, -kBodySpeedBound, kBodySpeedBound);
    // Runs last because sleep depends on the final position, velocity and force of the tick.
    if (auto r = settle_at_rest(b, contacts); !r) return std::unexpected(r.error());
    return report;
}

}  // namespace kx::client::hotseat_match::engine

namespace kx::client::hotseat_match::engine {
namespace {

// The class passed with effects that go out through EffectSink, the same for all families.
constexpr std::uint32_t kEffectRequestClass = 17;
constexpr std::size_t kCrateModeWord = object_word::kState + 4;
constexpr std::size_t kCrateClockWord = object_word::kState + 8;

// Takes a fifth of the sum of both speed components, not of the true length. A velocity of (3.0,
// -2.0) gives 1.0, or 0x10000. Even the largest sum, 2^32, fits after the division. Reactions call
// it before the bounce, so it reflects the speed of arrival.
std::int32_t effect_speed(const BallisticBody& b) {
    return static_cast<std::int32_t>((magnitude(b.vx) + magnitude(b.vy)) / 5);
}
// Half the body's speed: what one contact adds to its contact distance.
std::int32_t contact_speed(const BallisticBody& b) {
    return static_cast<std::int32_t>((magnitude(b.vx) + magnitude(b.vy)) / 2);
}

// An impact effect of a body: five words under its entity id, after a drain
// of the actor queues.
struct ImpactEffect {
    std::uint32_t kind = 0;
    std::int32_t speed = 0;
};

// Ties effects to one body through its entity, parent and owner, so the step builds a new sink for
// each body. It holds references to the journal and the actors, and KindReaction in turn refers to
// the sink, so the sink has to outlive the reaction.
struct EffectSink {
    TickWork& work;
    sim::ActorTable& actors;
    std::uint64_t entity = 0;
    std::uint64_t parent = 0;
    std::uint64_t owner = 0;

    [[nodiscard]] std::expected<void, std::string> record(const ImpactEffect& effect) const {
        // Actor requests that are already queued go to the journal before this effect, which keeps
        // the journal in the order in which things happened. The drained flags are not needed
        // here.
        std::array<std::uint8_t, sim::kActorSlots> drained{};
        if (auto r = drain_actor_requests(work.journal, actors, drained); !r)
            return std::unexpected(sim::to_string(r.error()));
        const std::array<std::uint32_t, 5> payload{effect.kind, 0, 0x10000, static_cast<std::uint32_t>(effect.speed),
                                                   0};
        return push_unowned_entity_effect(work.journal, entity, parent, owner, payload, kEffectRequestClass);
    }
};

// Selects the reaction and the error label. family_of yields the families of the projectile
// records; Grave is passed in directly by the grave pass. Animal and StrikeBody have reaction
// classes of their own, and World runs through advance_projectile_body.
enum class Family : std::uint8_t { Mine, Animal, VovuDidu, Weapon, StrikeBody, OilDrum, World, Crate, Grave };

// None means that a contact makes no effect of its own, though the weapon still bounces. Weapon 34
// has one only when the projectile is not a child.
std::optional<std::uint32_t> weapon_impact_kind(std::uint8_t weapon, std::uint32_t descriptor_class, bool child) {
    if (weapon == 38) return 79u;
    if (descriptor_class != 3) return std::nullopt;
    switch (weapon) {
        case 7:
        case 33: return 77u;
        case 34: return child ? std::nullopt : std::optional<std::uint32_t>(72u);
        case 5:
        case 6:
        case 8:
        case 17:
        case 37: return 79u;
        default: return std::nullopt;
    }
}

// The reaction of one family, with the effects it notes for after the step.
class KindReaction : public BodyReaction {
public:
    // Keeps the sink by reference and the distance by pointer, so both have to live until the step
    // and record_noted are done. A null distance simply turns the counting off.
    KindReaction(Family family, const EffectSink& sink, std::optional<std::uint32_t> impact_kind, bool slide = false,
                 std::int32_t* contact_distance = nullptr)
        : family_(family), sink_(sink), impact_kind_(impact_kind), slide_(slide), contact_distance_(contact_distance) {}

    [[nodiscard]] std::expected<void, std::string> react(BallisticBody& b, const BodyContactEvent& event,
                                                         StagedContacts& contacts, std::uint32_t& random) override {
        // The category is below 32 here because sweep has checked it.
        const bool impact = ((b.profile.impact_mask >> event.contact.category) & 1u) != 0;
        switch (family_) {
            case Family::Mine: {
                // A mine records its effect at once, then either trades velocity with a moving
                // kelbo or bounces. It does not look at the impact mask or count down contacts, so
                // a contact handled here does not call detonate.
                if (auto r = sink_.record({73, effect_speed(b)}); !r) return r;
                if (!exchange_with_moving_kelbo(b, event, contacts)) mine_bounce(b, event, contacts, slide_);
                return {};
            }
            case Family::VovuDidu:
                // The order matters: a detonating contact or one used up by the countdown leaves
                // neither effect nor bounce. The effect comes before the bounce because it needs
                // the speed of arrival.
                if (impact) return detonate(b);
                if (count_down_contact(b, event.side, random)) return {};
                if (auto r = sink_.record({79, effect_speed(b)}); !r) return r;
                bounce_off_contact(b, event, contacts);
                return {};
            case Family::Weapon:
                // The distance is raised before the impact test, so the contact that detonates the
                // weapon counts as well. It applies only to bodies with bit 24 in their collision
                // mask, and the sum wraps on overflow.
                if (contact_distance_ != nullptr && ((b.profile.collision_mask >> 24) & 1u) != 0)
                    *contact_distance_ = static_cast<std::int32_t>(static_cast<std::uint32_t>(*contact_distance_) +
                                                                   static_cast<std::uint32_t>(contact_speed(b)));
                if (impact) return detonate(b);
                if (count_down_contact(b, event.side, random)) return {};
                // Noted instead of recorded, so the effect reaches the journal through
                // record_noted once the whole step has succeeded.
                if (impact_kind_) note({*impact_kind_, effect_speed(b)});
                bounce_off_contact(b, event, contacts);
                return {};
            case Family::OilDrum:
            case Family::Grave:
                // Unlike for weapons, the effect is noted first, so drums and graves get one even
                // for a contact that detonates them or is used up by the countdown.
                note({family_ == Family::OilDrum ? 73u : 75u, effect_speed(b)});
                if (impact) return detonate(b);
                if (count_down_contact(b, event.side, random)) return {};
                bounce_off_contact(b, event, contacts);
                return {};
            case Family::Crate:
                // A crate skips both the impact test and the countdown: each contact makes an
                // effect and a bounce.
                if (auto r = sink_.record({76, effect_speed(b)}); !r) return r;
                bounce_off_contact(b, event, contacts);
                return {};
            case Family::Animal:
            case Family::StrikeBody:
            case Family::World: break;
        }
        // Reached by families that must not come through this class; sweep turns the text into a
        // code 5 fault and the step ends.
        return std::unexpected(std::string("unsupported body reaction"));
    }

    // The effects noted during the step, in contact order.
    [[nodiscard]] std::expected<void, std::string> record_noted() const {
        // To be called after step_body has succeeded and while the sink still exists. It does not
        // empty the list, so a second call would record the effects twice.
        for (const ImpactEffect& effect : noted_)
            if (auto r = sink_.record(effect); !r) return r;
        return {};
    }

private:
    // Wraps the detonation in the result type so that react can return it directly.
    [[nodiscard]] std::expected<void, std::string> detonate(BallisticBody& b) {
        detonate_on_contact(b);
        return {};
    }
    void note(const ImpactEffect& effect) {
        // The bound protects push_back, which does not check its index. Two places are enough
        // because sweep reacts at most twice in a step.
        if (noted_.size() < noted_.capacity()) noted_.push_back(effect);
    }

    Family family_;
    const EffectSink& sink_;
    std::optional<std::uint32_t> impact_kind_;
    bool slide_ = false;
    std::int32_t* contact_distance_ = nullptr;
    struct Noted {
        std::array<ImpactEffect, 2> items{};
        std::size_t count = 0;
        std::size_t size() const { return count; }
        std::size_t capacity() const { return items.size(); }
        void push_back(const ImpactEffect& e) { items[count++] = e; }
        const ImpactEffect* begin() const { return items.data(); }
        const ImpactEffect* end() const { return items.data() + count; }
    } noted_;
};

// Errors of the whole physics step take this one form, and the label tells which stage or family
// failed.
MovementSessionError bounds_error(std::string_view label) { return MovementSessionError::bounds(label); }

std::string_view family_label(Family family) {
    switch (family) {
        case Family::Mine: return "mine shared physics/contact";
        case Family::Animal: return "animal shared physics/contact";
        case Family::VovuDidu: return "Ming synchronous physics/contact";
        case Family::Weapon: return "match projectile physics";
        case Family::StrikeBody: return "strike synchronous physics/contact";
        case Family::OilDrum:
        case Family::World: return "world shared physics/contact";
        case Family::Crate: return "crate shared physics/contact";
        case Family::Grave: return "match grave physics";
    }
    return "match projectile physics";
}

// The second test compares the numeric kind, so renumbering world_kind would change footprints.
// Strike bodies do not come here; their selector is taken from the strike profile.
std::uint32_t footprint_selector(const MatchProjectile& r) {
    if (r.kind() == world_kind::kCrate) return 4;
    if (r.kind() >= world_kind::kOilDrum) return 6;
    return 3;
}

// Either the flag or the kind makes a mine, so a record of another kind with the flag set also
// reacts like one.
bool mine_state(const MatchProjectile& r) { return r.mine_state || r.kind() == world_kind::kMine; }

// The order of the tests decides: a mine wins over an animal, and an animal over the plain weapon
// cases. The weapon index is tested against zero and the table size before use, so a plain body
// without a valid weapon is a strike body or a Weapon. Any kind left over becomes World.
Family family_of(const MatchProjectile& r, const MatchCore& core) {
    if (mine_state(r)) return Family::Mine;
    if (r.part == ProjectilePart::kAnimal || (r.kind() == world_kind::kAnonymous && r.animal)) return Family::Animal;
    if (r.kind() == world_kind::kPlain) {
        if (r.weapon >= 0 && static_cast<std::size_t>(r.weapon) < core.weapons.size() &&
            core.weapons[static_cast<std::size_t>(r.weapon)].weapon_number == 38)
            return Family::VovuDidu;
        return r.strike_body ? Family::StrikeBody : Family::Weapon;
    }
    if (r.kind() == world_kind::kOilDrum) return Family::OilDrum;
    if (r.kind() == world_kind::kCrate) return Family::Crate;
    return Family::World;
}

// Adds a fixed amount per tick in three crate modes, and falling runs about twice as fast as
// parachute or wet: ten ticks add 26210 against 13100. The body loop calls this once on each path
// of a record that is neither empty nor held, so a crate that sleeps keeps its clock running too.
void advance_crate_clock(MatchProjectile& r) {
    if (r.kind() != world_kind::kCrate) return;
    const std::int32_t mode = r.word(kCrateModeWord);
    std::int32_t step = 0;
    if (mode == crate_mode::kParachute || mode == crate_mode::kWet) step = 1310;
    if (mode == crate_mode::kFalling) step = 2621;
    if (step != 0)
        r.set(kCrateClockWord, static_cast<std::int32_t>(static_cast<std::uint32_t>(r.word(kCrateClockWord)) +
                                                         static_cast<std::uint32_t>(step)));
}

// The animal's landing test at a contact (its weapon's detonation mask
// decides a detonating contact first).
class AnimalReaction : public BodyReaction {
public:
    // Refers to the record itself, not to a copy, so the table must not grow while the reaction is
    // in use.
    AnimalReaction(MatchProjectile& record, std::uint32_t detonation_mask) : record_(record), mask_(detonation_mask) {}
    [[nodiscard]] std::expected<void, std::string> react(BallisticBody& b, const BodyContactEvent& event,
                                                         StagedContacts& contacts, std::uint32_t& random) override {
        // Kept because the bounce below can reverse vx, while the facing follows the direction of
        // arrival.
        const std::int32_t pre_vx = b.vx;
        // Adds half the sum of both speeds for each contact, a detonating one included. It goes
        // straight into the record and not into the copied body, so it stays even if the step
        // fails later.
        record_.animal_life.contact_motion_rate = static_cast<std::int32_t>(
            static_cast<std::uint32_t>(record_.animal_life.contact_motion_rate) +
            static_cast<std::uint32_t>((std::abs(std::int64_t{b.vx}) + std::abs(std::int64_t{b.vy})) / 2));
        // In phase 2 any contact detonates; otherwise the weapon's mask decides.
        if (record_.control.phase == 2 || ((mask_ >> event.contact.category) & 1u)) {
            detonate_on_contact(b);
            return {};
        }
        // The landing test: the animal's position tests over the step's contacts.
        NormalAnimalContext context(contacts, b);
        auto below = context.accept_position(b.x, b.y + sim::kFixedOne);
        if (!below) return std::unexpected(std::move(below.error()));
        // If the position one pixel lower is refused, the animal has ground under it: it stops
        // dead, without a bounce and without a random draw.
        if (!*below) {
            b.vx = b.vy = 0;
            return {};
        }
        auto back = context.accept_position(b.x, b.y - sim::kFixedOne);
        if (!back) return std::unexpected(std::move(back.error()));
        bounce_off_contact(b, event, contacts);
        // Drawn on each bounce even if the facing stays, so the number of draws does not depend on
        // the outcome. The threshold is 2^28 out of 2^32, a chance of one in sixteen.
        random = sim::lcg_advance(random);
        if (random < 0x10000000u) facing = pre_vx < 0 ? -1 : 1;
        return {};
    }
    // Stays empty unless a draw hit. The caller copies it into the record after the step, and with
    // two bounces in one step the later hit wins.
    std::optional<std::int32_t> facing;

private:
    MatchProjectile& record_;
    std::uint32_t mask_;
};

// A strike body's contact: a detonation, or its profile's contact blast, the
// shared bounce and the random blast of the sides the profile names.
class StrikeReaction : public BodyReaction {
public:
    // Takes the slot number instead of a record reference because an explosion can grow the
    // projectile table and move its records. The profile is kept as a copy.
    StrikeReaction(TickWork& work, sim::ActorTable& actors, BodyPhysicsHost& host, std::size_t slot,
                   const StrikeContactProfile& profile)
        : work_(work), actors_(actors), host_(host), slot_(slot), profile_(profile) {}
    [[nodiscard]] std::expected<void, std::string> react(BallisticBody& b, const BodyContactEvent& event,
                                                         StagedContacts& contacts, std::uint32_t& random) override {
        if (((b.profile.impact_mask >> event.contact.category) & 1u) != 0) {
            detonate_on_contact(b);
            return {};
        }
        if (count_down_contact(b, event.side, random)) return {};
        // The contact blast comes before the bounce, so its place and speed are those of the
        // arrival.
        if (profile_.variant != 2 && profile_.contact_power != 0) {
            StrikeExplosion blast;
            blast.x = b.x;
            blast.y = b.y;
            blast.power = profile_.contact_power;
            blast.speed = effect_speed(b);
            if (auto r = explode(blast, contacts, random); !r) return r;
        }
        bounce_off_contact(b, event, contacts);
        // The side numbers run from 1 to 4, so side_mask uses bits 1 to 4; a contact from above,
        // side 3, tests the value 8. This blast follows the bounce and takes the position the
        // bounce has left.
        if (profile_.random_enabled && ((profile_.side_mask >> event.side) & 1u) != 0 && profile_.base_size != 0) {
            random = sim::lcg_advance(random);
            const std::int64_t base = profile_.base_size;
            const std::int64_t spread = base * profile_.spread_percent / 100;
            StrikeExplosion blast;
            blast.x = b.x;
            blast.y = b.y;
            blast.random_blast = true;
            // The low byte of the draw picks a power between base - spread and base. With base 100
            // and 20 percent the spread is 20: byte 0 gives 80, byte 128 gives 90 and byte 255
            // gives 100. The products are formed in 64 bits.
            blast.power = static_cast<std::int32_t>(base - spread + spread * (random & 255u) / 255);
            blast.parameter = profile_.blast_parameter;
            blast.fire = profile_.variant == 2;
            if (auto r = explode(blast, contacts, random); !r) return r;
        }
        return {};
    }

private:
    // The explosion draws from the match random state in the shared words.
    // The revivo it knocks keep their new velocity and state: their staged
    // rows follow them, so that the kelbo velocities the step writes back at
    // its end do not undo the push.
    [[nodiscard]] std::expected<void, std::string> explode(const StrikeExplosion& blast, StagedContacts& contacts,
                                                           std::uint32_t& random) {
        namespace sw = sim::shared_word;
        std::array<std::array<std::uint32_t, 3>, sim::kActorSlots> before{};
        // Remembers each actor's motion so that the actors which the explosion changed can be told
        // from the rest afterwards.
        for (std::size_t s = 0; s < sim::kActorSlots; ++s)
            if (!actors_.slots[s].empty()) before[s] = kelbo_motion(actors_.slots[s]);
        // The step carries the random state in a local value, while the explosion uses the shared
        // word. It is stored before the call and read back after it, even on failure; without this
        // the explosion would repeat draws or its own draws would be lost.
        actors_.shared[sw::kMatchRandom] = random;
        auto r = host_.strike_explosion(work_, actors_, slot_, blast);
        random = actors_.shared[sw::kMatchRandom];
        if (!r) return r;
        for (std::size_t s = 0; s < sim::kActorSlots; ++s) {
            KelboRow& row = contacts.kelbo_row(s);
            if (row.presence == 2 || actors_.slots[s].empty()) continue;
            const auto now = kelbo_motion(actors_.slots[s]);
            // An untouched actor keeps its staged row, which may already hold a velocity from an
            // earlier contact. Where the explosion did change the actor, the row takes the new
            // values, and the final write-back then finds no difference.
            if (now == before[s]) continue;
            row.vx = static_cast<std::int32_t>(now[0]);
            row.vy = static_cast<std::int32_t>(now[1]);
            row.state = now[2];
        }
        return {};
    }
    static std::array<std::uint32_t, 3> kelbo_motion(const sim::PreparedControl& c) {
        return {c.movement.words[W::kVx], c.movement.words[W::kVy], c.movement.words[W::kMode]};
    }
    TickWork& work_;
    sim::ActorTable& actors_;
    BodyPhysicsHost& host_;
    std::size_t slot_;
    StrikeContactProfile profile_;
};

constexpr std::uint32_t kBreakupDetonationMask = 0x41E00;  // categories 9-12 and 18

// What the body algorithm's first checks decide before any query: a removed
// body goes on to fail there, a disabled, held or sleeping one stays put.
bool moves_this_tick(const BallisticBody& b, std::uint64_t tick, std::size_t slot) {
    if (b.removed == 1) return true;
    if (b.enabled != 1 || b.held90 != 0) return false;
    const auto key = static_cast<std::int32_t>(static_cast<std::uint32_t>(tick + slot));
    const bool wake = key % 13 == 0 || b.vx != 0 || b.vy != 0 || b.force != 0 || b.wet != 0;
    return wake || b.sleeping != 1;
}

}  // namespace

// With slide set, a mine that runs into a wall sideways tries to move one pixel diagonally past it
// before it bounces like other bodies.
void mine_bounce(BallisticBody& b, const BodyContactEvent& event, StagedContacts& contacts, bool slide) {
    if (slide && (event.side == 2 || event.side == 4)) {
        const std::int32_t column = b.vx >= 0 ? sim::kFixedOne : -sim::kFixedOne;
        const auto x = offset(b.x, column);
        // The upper row is tried first, then the lower. An overflowing coordinate, a failed query
        // or a contact rules a row out, and if both are out the plain bounce follows.
        for (const std::int32_t row : {-sim::kFixedOne, sim::kFixedOne}) {
            const auto y = offset(b.y, row);
            if (!x || !y) continue;
            auto hit = contacts.query(*x, *y, b.mask);
            if (hit && !*hit) {
                b.x = *x;
                b.y = *y;
                // Climbing costs speed: with bc at 0x10000 the factor is 61440, so 15/16 of vx
                // remains. The vertical speed is kept unless the sum of both falls under the stop
                // threshold, when both are cleared.
                b.vx = mul16(b.vx, static_cast<std::int32_t>(static_cast<std::int64_t>(b.motion.bc) * 30 / 32));
                b.sleeping = 0;
                if (magnitude(b.vx) + magnitude(b.vy) < kStoppedSpeed) b.vx = b.vy = 0;
                settle_contacted_velocity(event, contacts);
                return;
            }
        }
    }
    bounce_off_contact(b, event, contacts);
}

// Works directly on the projectiles and graves in work.state. After an error the bodies stepped
// before it keep their new state and the journal keeps their effects, so a caller can't take a
// failed call as one that changed nothing.
[[nodiscard]] std::expected<void, MovementSessionError> step_projectile_physics(
    TickWork& work, sim::ActorTable& actors, const ProjectileFootprints& footprints,
    std::span<const PendingBodyVelocity> pending, StagedContacts& contacts, BodyPhysicsHost& host) {
    namespace sw = sim::shared_word;
    std::vector<MatchProjectile>& records = work.state.projectiles;
    // Force, wind, waterline and tick are read once, so all bodies and graves of this tick move
    // under the same values even if an explosion changes the shared words.
    const BodyStepInputs in{static_cast<std::int32_t>(actors.shared[sw::kRegistryForce]),
                            static_cast<std::int32_t>(actors.shared[sw::kWind]),
                            static_cast<std::int32_t>(actors.shared[sw::kWaterline]), actors.tick_counter()};
    // One random state runs through all bodies and then the graves, so the processing order
    // decides who gets which draw.
    std::uint32_t random = actors.shared[sw::kMatchRandom];

    // 1. Pending velocities.
    for (const PendingBodyVelocity& p : pending) {
        // A velocity for a slot that is out of range or empty is dropped. This runs before any row
        // is staged, so the contacts already see the new speeds, and with two entries for one slot
        // the later wins.
        if (p.slot >= records.size() || records[p.slot].empty()) continue;
        BallisticBody body = records[p.slot].body();
        body.vx = p.vx;
        body.vy = p.vy;
        records[p.slot].set_body(body);
    }
    contacts.install_kelbo_rows(actors);
    contacts.use_terrain(work.context.staged_terrain ? *work.context.staged_terrain : work.core.terrain);

    // 2. The bodies in slot order.
    const std::size_t count = std::min(records.size(), kMaxTaskSlots);
    bool keep_rows = false;
    for (std::size_t slot = 0; slot < count; ++slot) {
        MatchProjectile& record = records[slot];
        // Refers into a vector that a strike body's explosion can grow, so it must not be used
        // after that body's step; the code goes back to records[slot] there.
        if (record.empty() || record.held()) continue;
        // A strike body takes its footprint from its weapon's strike profile;
        // a strike body without one is an inconsistency of the match.
        std::optional<StrikeContactProfile> strike;
        if (record.kind() == world_kind::kPlain && record.strike_body) {
            strike = host.strike_contact_profile(work, slot);
            if (!strike) return std::unexpected(bounds_error("projectile footprint selection"));
        }
        const std::uint32_t selector = strike ? strike->footprint_selector : footprint_selector(record);
        auto footprint = projectile_footprint(footprints, selector);
        if (!footprint) return std::unexpected(bounds_error("projectile footprint selection"));
        // A body that will not move this tick needs no staged rows: it costs
        // work only on its check tick.
        if (!moves_this_tick(record.body(), in.tick, slot)) {
            // The clock is separate from the movement and has to advance for a resting crate as
            // well. keep_rows stays as it was, since nothing moved.
            advance_crate_clock(record);
            continue;
        }
        // Between two bodies only the one that moved and the bodies its
        // contacts changed differ, unless a strike body's explosion ran.
        if (keep_rows) {
            contacts.restage_body_rows(records, slot, selector);
        } else {
            contacts.stage_body_rows(records, slot, selector);
        }
        // Decided here for the next body that moves. After a strike body all rows are staged
        // afresh, as its explosion may have changed any record.
        keep_rows = !strike;
        if (auto r = contacts.set_moving_footprint(**footprint); !r)
            return std::unexpected(bounds_error("projectile footprint preparation"));
        if (record.part == ProjectilePart::kMelee || record.emission_child ||
            record.part == ProjectilePart::kStrikeCarrier) {
            // These parts are staged but not stepped by this function; their records keep position
            // and speed.
            advance_crate_clock(record);
            continue;
        }
        // A copy, so that an error inside the step leaves the record's body as it was.
        BallisticBody body = record.body();
        const Family family = family_of(record, work.core);
        const bool world = family == Family::OilDrum || family == Family::Crate;
        // Effects of oil drums and crates carry owner 0, and other families pass on the owner from
        // the record.
        const EffectSink sink{work, actors, projectile_entity(slot), record.key(),
                              world ? 0 : record.wide(object_word::kOwner)};
        // Kept outside the record while the step runs; KindReaction raises it through a pointer,
        // and it is stored along with the body on success. For the other families the same value
        // is written back.
        std::int32_t contact_distance = record.contact_distance;
        if (family == Family::World) {
            auto r = advance_projectile_body(body, in, static_cast<std::int64_t>(slot), contacts, random);
            if (!r) return std::unexpected(bounds_error(family_label(family)));
        } else if (family == Family::Animal) {
            // A crate's sheep has no descriptor: its detonation mask is fixed.
            const AnimalProfile* profile = animal_profile_of(work.core, record.weapon);
            AnimalReaction reaction(record, profile != nullptr ? profile->detonation_mask : kBreakupDetonationMask);
            auto r = step_body(body, in, static_cast<std::int64_t>(slot), true, contacts, reaction, random);
            if (!r) return std::unexpected(bounds_error(family_label(family)));
            // Written only after the step has succeeded, and left alone if no bounce drew a new
            // facing.
            if (reaction.facing && records[slot].animal) (*records[slot].animal)[0] = *reaction.facing;
        } else if (family == Family::StrikeBody) {
            StrikeReaction reaction(work, actors, host, slot, *strike);
            auto r = step_body(body, in, static_cast<std::int64_t>(slot), true, contacts, reaction, random);
            if (!r) return std::unexpected(bounds_error(family_label(family)));
        } else {
            std::optional<std::uint32_t> impact;
            if (family == Family::Weapon && record.weapon >= 0 &&
                static_cast<std::size_t>(record.weapon) < work.core.weapons.size()) {
                const PreparedWeaponRecord& w = work.core.weapons[static_cast<std::size_t>(record.weapon)];
                impact = weapon_impact_kind(w.weapon_number, w.kind, record.child);
            }
            // Built for one body only: the noted effects and the distance pointer belong to this
            // step.
            KindReaction reaction(family, sink, impact, record.mine_slide != 0, &contact_distance);
            auto r = step_body(body, in, static_cast<std::int64_t>(slot), true, contacts, reaction, random);
            if (!r) {
                // For weapons a reaction error gets the general label, while other faults pass on
                // their text, such as "match projectile physics: sweep contact query".
                if (family == Family::Weapon)
                    return std::unexpected(bounds_error(r.error().code == 5 ? "match projectile physics"
                                                                            : std::string_view(r.error().text)));
                return std::unexpected(bounds_error(family_label(family)));
            }
            if (auto e = reaction.record_noted(); !e) return std::unexpected(bounds_error(family_label(family)));
        }
        // A strike body's explosion may have grown the table: the record is
        // found again through its slot.
        MatchProjectile& moved = records[slot];
        moved.set_body(body);
        moved.contact_distance = contact_distance;
        advance_crate_clock(moved);
        // Passes on speeds that contacts gave to other bodies. Doing it right away means a
        // sleeping body in a later slot is awake when the loop reaches it and moves this same
        // tick, while one in an earlier slot waits for the next.
        write_changed_rows(contacts, records);
    }

    // 3. The graves, with every body staged and no wind.
    contacts.stage_body_rows(records, std::nullopt, 3);
    // Without a grave footprint the graves are left out of this tick, and that is not an error.
    if (const sim::FootprintMask* grave = footprints.grave) {
        if (auto r = contacts.set_moving_footprint(*grave); !r)
            return std::unexpected(bounds_error("grave footprint preparation"));
        for (std::size_t i = 0; i < work.state.graves.size(); ++i) {
            MatchGrave& g = work.state.graves[i];
            if (!g.present()) continue;
            // A grave's entity number also serves as its rest key below, so graves spread their
            // sleep checks over the ticks as projectiles do. Parent and owner are 0.
            const EffectSink sink{work, actors, kGraveEntityBase + i, 0, 0};
            KindReaction reaction(Family::Grave, sink, std::nullopt);
            BallisticBody body = g.body;
            auto r =
                step_body(body, in, static_cast<std::int64_t>(kGraveEntityBase + i), false, contacts, reaction, random);
            if (!r) return std::unexpected(bounds_error("match grave physics"));
            if (auto e = reaction.record_noted(); !e) return std::unexpected(bounds_error("match grave physics"));
            g.body = body;
        }
    }
    // 4. Changed rows again.
    write_changed_rows(contacts, records);

    // 5. Kelbo velocities.
    for (std::size_t s = 0; s < sim::kActorSlots; ++s) {
        const KelboRow& row = contacts.kelbo_row(s);
        // Rows with presence 2 are left out, as in StrikeReaction; any other row has to have an
        // actor behind it, or the step fails.
        if (row.presence == 2) continue;
        sim::PreparedControl& c = actors.slots[s];
        if (c.empty()) return std::unexpected(bounds_error("match actor slot"));
        auto& w = c.movement.words;
        // Writes only where the velocity differs, so an actor whom no body pushed keeps its
        // kSettled word. The row's state is not written back here.
        if (static_cast<std::int32_t>(w[W::kVx]) != row.vx || static_cast<std::int32_t>(w[W::kVy]) != row.vy) {
            w[W::kVx] = static_cast<std::uint32_t>(row.vx);
            w[W::kVy] = static_cast<std::uint32_t>(row.vy);
            w[W::kSettled] = 1;
        }
    }
    // Stored last and only on success, so the next user of the shared word continues after the
    // draws made here.
    actors.shared[sw::kMatchRandom] = random;
    return {};
}

// Copies only the velocity, so position, fuses and the other fields of the target stay as its own
// step left them.
void write_changed_rows(StagedContacts& contacts, std::vector<MatchProjectile>& records) {
    for (const BodyRow& row : contacts.body_rows()) {
        if (row.changed == 0 || row.slot >= records.size()) continue;
        MatchProjectile& target = records[row.slot];
        // The key has to match the one staged with the row: if the slot has since been emptied or
        // taken by another record, the old row's speed must not reach it.
        if (target.empty() || target.key() != row.identity) continue;
        BallisticBody body = target.body();
        body.vx = row.vx;
        body.vy = row.vy;
        target.set_body(body);
    }
}

}  // namespace kx::client::hotseat_match::engine
