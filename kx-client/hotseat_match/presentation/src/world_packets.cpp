// The packet builders around a body. Arithmetic on 16.16 positions is done
// in 64 bits and wrapped back to 32 bits on purpose, as the engine's words
// wrap.
#include "kx/client/hotseat_match/presentation/world_packets.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "kx/base/expected.hpp"
#include "kx/client/hotseat_match/engine/core/match_core.hpp"
#include "kx/sim/rope_constraint.hpp"
#include "kx/sim/vectors.hpp"

#include "match_words.hpp"

namespace kx::client::hotseat_match::presentation::world_queue {
namespace {

using transforms::Point;

// One pixel in 16.16 fixed point.
constexpr std::int64_t kPx = 65'536;

// The cast through unsigned keeps the low 32 bits, so 2,147,483,648 becomes -2,147,483,648 with no
// signed overflow.
std::int32_t wrap(std::int64_t v) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(v)); }
std::int32_t rank_of(std::uint32_t base, std::uint64_t r) { return wrap(static_cast<std::int64_t>(base + r)); }

// Negating in 64 bits keeps the lowest 32-bit value defined; it wraps back to itself.
std::int32_t negated(std::int32_t v) { return wrap(-std::int64_t{v}); }

// The y velocity is flipped before the phase is taken. An empty result is passed on, and the
// callers turn it into an error.
std::optional<std::int32_t> direction(Point velocity) {
    return sim::vector_phase(velocity.x, negated(velocity.y));
}

// The projectile record an identity names, or why it names none.
struct Named {
    const engine::MatchProjectile* record = nullptr;  // none: not a projectile
};
// There are three outcomes: an identity of another kind succeeds with no record, a stale one is an
// error, and a match yields a pointer into the core's table. That pointer holds only while the
// table is left unchanged.
[[nodiscard]] std::expected<Named, std::string> named_projectile(const engine::MatchCore& core,
                                                                 const DrawIdentity& identity,
                                                                 std::string_view stale) {
    if (identity.tag != DrawIdentity::kProjectile) return Named{};
    const auto& table = core.state.projectiles;
    // The index is tested before the entry is read. The serial tells a reused slot from the
    // projectile that the identity was made for.
    if (identity.index >= table.size() || table[identity.index].empty() ||
        table[identity.index].serial != identity.word)
        return fail(stale);
    return Named{&table[identity.index]};
}

std::optional<std::uint32_t> projectile_rank(const engine::MatchCore& core, const DrawIdentity& identity) {
    return core.common_registry.rank(engine::RegistryEntity::projectile(identity.index, identity.word));
}

// The arrow's point: the position held inside the world's edges.
Point arrow_point(Point p, OffworldBounds b) {
    // With a margin of 0, x is held between 48 and 1872 pixels, so a body at -100 gets its arrow
    // at 48. For y there is just an upper edge; a body far down keeps its own y.
    const std::int64_t ax = std::min<std::int64_t>(1872 * kPx - b.margin, std::max<std::int64_t>(p.x, b.margin + 48 * kPx));
    const std::int64_t ay = std::max<std::int64_t>(p.y, std::int64_t{b.top} + 48 * kPx);
    return {wrap(ax), wrap(ay)};
}

// The distance text of an off-world body: tenths of its distance from the
// arrow, placed 32 pixels back along its flight.
void distance_entry(Point p, Point velocity, Point arrow, const DrawIdentity& identity, std::int32_t rank,
                    WorldQueue& queue) {
    std::int32_t number = 0;
    // A distance of 345 pixels is shown as 34, since the division drops the rest. If the vector
    // cannot be normalized the number stays 0.
    if (const auto d = sim::normalize_vector(wrap(std::int64_t{p.x} - arrow.x), wrap(std::int64_t{p.y} - arrow.y)))
        number = static_cast<std::int32_t>(static_cast<std::int16_t>(static_cast<std::uint32_t>(d->length) >> 16)) / 10;
    Point at = arrow;
    // Without a flight direction the text stays on the arrow itself.
    if (const auto u = sim::normalize_vector(velocity.x, velocity.y))
        at = {wrap(std::int64_t{arrow.x} - 32 * std::int64_t{u->x}), wrap(std::int64_t{arrow.y} - 32 * std::int64_t{u->y})};
    push_entry(queue, {identity, packet::WorldText{15, at.x, at.y, fmt::format("{}", number)}, rank});
}

// Just the low 16 bits of the phase count, so the result lies between -32,767 and 32,768. A phase
// of 81,920 is taken as 16,384 and gives 16,384.
std::int32_t arrow_phase(std::int32_t direction_phase) {
    return 32'768 - static_cast<std::int32_t>(static_cast<std::uint16_t>(direction_phase));
}

}  // namespace

// The configuration holds whole pixels; the bounds returned are 16.16 like the positions they are
// compared with.
OffworldBounds offworld_bounds(const engine::MatchCore& core) {
    return {wrap(std::int64_t{core.configuration.world_margin} * kPx),
            wrap(std::int64_t{core.configuration.world_top} * kPx)};
}

// A length of 0 means no countdown: `fuse_digits` then refuses every value, as none is both above
// 0 and below 0.
std::int32_t fuse_length(std::uint32_t kind) {
    switch (kind) {
        case 5:
        case 6:
        case 7:
        case 8:
        case 17:
        case 38: return 5000;
        case 33:
        case 34: return 3000;
        default: return 0;
    }
}

// The time is rounded up, so 2001 shows 3, 2000 shows 2 and 1 still shows 1. A fuse at its full
// length shows nothing yet. The font changes below 3000, while the digit 3 is still shown: 3000
// uses font 15 and 2999 font 9.
std::optional<FuseDigits> fuse_digits(std::int32_t m, std::int32_t length, std::int32_t hidden) {
    if (hidden != 0 || m <= 0 || m >= length) return std::nullopt;
    return FuseDigits{fmt::format("{}", (std::int64_t{m} + 999) / 1000), static_cast<std::uint8_t>(m < 3000 ? 9 : 15)};
}

// A body that needs no text is a success with nothing queued; a stale identity or a missing rank
// is an error. The entry is pushed last, so a failure leaves the queue as it was.
std::expected<void, std::string> fuse_text(const engine::MatchCore& core, const DrawIdentity& identity,
                                           WorldQueue& queue) {
    auto named = named_projectile(core, identity, "The fuse text has a stale task identity.");
    if (!named) return std::unexpected(std::move(named.error()));
    if (!named->record) return {};
    const words::ProjectileWords w = words::projectile(*named->record);
    if (!w.free_flying()) return {};
    // A launch that set no fuse of its own runs on its weapon kind's.
    std::int32_t length = w.fuse_length();
    // The weapon index is checked against the table first. An index outside it gives length 0 and
    // so no text.
    if (length == 0) {
        const auto weapon = named->record->weapon;
        length = weapon >= 0 && static_cast<std::size_t>(weapon) < core.weapons.size()
                     ? fuse_length(core.weapons[static_cast<std::size_t>(weapon)].weapon_number)
                     : 0;
    }
    const auto digits = fuse_digits(w.fuse_left(), length, w.hidden() ? 1 : 0);
    if (!digits) return {};
    const auto rank = projectile_rank(core, identity);
    if (!rank) return fail("The fuse text has no physical registry rank.");
    // The text is placed 8 pixels left of and above the body. A registry rank of 3 gives a draw
    // rank of 0x50006.
    push_entry(queue, {identity,
                       packet::FuseText{digits->font, wrap(std::int64_t{w.body.x} - 8 * kPx),
                                        wrap(std::int64_t{w.body.y} - 8 * kPx), digits->text},
                       rank_of(0x50000u, 2ull * *rank)});
    return {};
}

std::expected<void, std::string> projectile_indicator(const engine::MatchCore& core, const DrawIdentity& identity,
                                                      WorldQueue& queue) {
    auto named = named_projectile(core, identity, "The projectile indicator has a stale task identity.");
    if (!named) return std::unexpected(std::move(named.error()));
    if (!named->record) return {};
    const words::ProjectileWords w = words::projectile(*named->record);
    if (!w.free_flying() || w.hidden()) return {};
    const OffworldBounds b = offworld_bounds(core);
    const std::int64_t x = w.body.x, y = w.body.y;
    // The edges count as inside: with a margin of 0, x may run from 0 to 1920 pixels. There is no
    // test at the bottom, so falling below the world does not bring up an arrow.
    if (b.margin <= x && x <= 1920 * kPx - b.margin && y >= b.top) return {};
    const auto rank = projectile_rank(core, identity);
    if (!rank) return fail("The projectile indicator has no physical registry rank.");
    const std::uint32_t team = named->record->owner_team;
    // Team 0 passes this test, and `offworld_arrow` then draws the distance without an arrow.
    if (team > core.team_count) return fail("The projectile indicator has an invalid owning team.");
    return offworld_arrow({w.body.x, w.body.y}, {w.body.vx, w.body.vy}, team, *rank, b, identity, queue);
}

// The direction is worked out before anything is pushed, so an error leaves the queue unchanged. A
// stationary body fails just when it has a team; with team 0 it still gets its distance text.
std::expected<void, std::string> offworld_arrow(Point p, Point v, std::uint32_t team, std::uint32_t rank,
                                                OffworldBounds bounds, const DrawIdentity& identity,
                                                WorldQueue& queue) {
    const Point arrow = arrow_point(p, bounds);
    if (team != 0) {
        const auto phase = direction(v);
        if (!phase) return fail("Original stationary owned-projectile off-world arrow is undefined.");
        push_entry(queue, {identity, packet::EffectSprite{615 + team, arrow_phase(*phase), arrow.x, arrow.y},
                           rank_of(0x50001u, 4ull * rank)});
    }
    distance_entry(p, v, arrow, identity, rank_of(0xB0000u, 4ull * rank), queue);
    return {};
}

// The parts are queued in a fixed order and an error ends the work at once, leaving earlier
// entries in the queue. The rope capture calls this too and collects the pixel lines in the order
// they are pushed, then matches them by position between ticks, so the fired rope must stay ahead
// of the tether line.
std::expected<void, std::string> actor_overlay(const engine::MatchCore& core, const PendingAimTable* pending,
                                               std::size_t s, std::int32_t counter, std::uint8_t label_detail,
                                               WorldQueue& queue) {
    if (s >= sim::kActorSlots || core.actors->slots[s].empty())
        return fail("The admitted actor identity is no longer live.");
    const auto rank = core.common_registry.rank(engine::RegistryEntity::actor(static_cast<std::uint8_t>(s)));
    if (!rank) return fail("The actor overlay has no common rank.");
    const words::KelboWords k = words::kelbo(core, s);
    const DrawIdentity none;
    const std::int64_t x = k.x(), y = k.y();
    if (k.health_context() && k.notice_flag() != 0) {
        // The notice rises 55 pixels over the first half of its timer.
        const std::int64_t c = std::min<std::int64_t>(2 * std::int64_t{k.notice_timer()}, 65'536);
        // `c` is a 16.16 fraction that stops at 65,536. A timer of 16,384 gives a half, so the
        // notice stands 42 + 27.5 pixels above the body; from 32,768 on it stays at 97.
        push_entry(queue, {none, packet::HealthNotice{s, k.x(), wrap(y - 42 * kPx - 55 * c)},
                           rank_of(0xB0103u, 4ull * *rank)});
    }

    if (k.rope_line_flag() != 0) {
        const std::int32_t a = k.rope_angle();
        const auto [ux, uy] = sim::constraint_coefficients(static_cast<std::uint32_t>(a));
        // The angle's coefficients times the rope length give the offset from body to rope end.
        // The line and the sprite share this point, so they meet.
        const Point e{wrap(x + std::int64_t{ux} * k.rope_length()), wrap(y + std::int64_t{uy} * k.rope_length())};
        push_entry(queue, {none, packet::PixelLine{{{k.x(), k.y()}, e}}, 0xC0000});
        push_entry(queue, {none, packet::EffectSprite{475, wrap(32'768 - std::int64_t{a}), e.x, e.y}, 0x40000});
    }

    const OffworldBounds b = offworld_bounds(core);
    // This area is 16 pixels wider on each tested side than the one for projectiles: with a margin
    // of 0, an actor at x = -10 gets no arrow, while a projectile there does.
    const bool inside = std::int64_t{b.margin} - 16 * kPx <= x && x <= 1936 * kPx - b.margin &&
                        y >= std::int64_t{b.top} - 16 * kPx;
    if (!inside) {
        const Point arrow = arrow_point({k.x(), k.y()}, b);
        const auto phase = direction({k.vx(), k.vy()});
        // An actor outside the bounds with no direction ends the whole overlay with an error,
        // whatever its team.
        if (!phase)
            return std::unexpected(fmt::format(
                "Original stationary off-world arrow is undefined (actor{}, position={}, map bounds={}, velocity=0).", s,
                fmt::format("({}, {})", x >> 16, y >> 16),
                fmt::format("({}, {}, {})", b.margin >> 16, (1920 * kPx - b.margin) >> 16, b.top >> 16)));
        push_entry(queue, {none, packet::EffectSprite{615 + k.team(), arrow_phase(*phase), arrow.x, arrow.y},
                           rank_of(0xB0001u, 4ull * *rank)});
        // `distance_entry` would quietly put the text on the arrow when there is no direction, so
        // that case is turned into an error here.
        if (!sim::normalize_vector(k.vx(), k.vy())) return fail("The off-world text has no defined velocity direction.");
        distance_entry({k.x(), k.y()}, {k.vx(), k.vy()}, arrow, none, rank_of(0xB0000u, 4ull * *rank), queue);
    }

    if (auto labels = label_packets(core, pending, s, *rank, counter, label_detail, queue); !labels) return labels;

    if (k.tether_flag() != 0) {
        const std::uint32_t count = k.segments();
        // The count is bounded before it sizes the point list and drives the loop over the segment
        // angles.
        if (k.tether_storage() == 0 || count < 1 || count > 256)
            return fail("The attached actor draw has no bounded active constraint storage.");
        const Point p0{k.anchor_x(), k.anchor_y()};
        push_entry(queue,
                   {none, packet::EffectSprite{474, wrap(std::int64_t{k.segment_angle(0)} + 0x8100), p0.x, p0.y},
                    0xBFFFF});
        transforms::PointList points;
        // One point for the start of each segment and one for the body: 3 segments give 4 points.
        points.reserve(count + 1);
        Point at = p0;
        std::uint32_t angle = 0;
        for (std::size_t i = 0; i < count; ++i) {
            points.push_back(at);
            // Each stored angle is relative to the segment before it, so the running sum gives the
            // true angle. It is unsigned so that it may wrap. Every segment is 8 pixels long.
            angle += static_cast<std::uint32_t>(k.segment_angle(i));
            const auto [ux, uy] = sim::constraint_coefficients(angle);
            at = {wrap(std::int64_t{at.x} + 8 * std::int64_t{ux}), wrap(std::int64_t{at.y} - 8 * std::int64_t{uy})};
        }
        // The line ends at the body's own position, not at the point the last segment works out
        // to, so it meets the actor exactly.
        points.push_back({k.x(), k.y()});
        push_entry(queue, {none, packet::PixelLine{std::move(points)}, 0xC0000});
    }
    return {};
}

std::expected<void, std::string> label_packets(const engine::MatchCore& core, const PendingAimTable* pending,
                                               std::size_t s, std::uint32_t rank, std::int32_t counter,
                                               std::uint8_t label_detail, WorldQueue& queue) {
    // The slot is checked here again because this function can be called without `actor_overlay`.
    if (s >= sim::kActorSlots || core.actors->slots[s].empty()) return fail("The admitted label actor is absent.");
    const words::KelboWords k = words::kelbo(core, s);
    const DrawIdentity none;
    const std::int64_t x = k.x(), y = k.y();
    const std::uint32_t t = k.team();

    // A factor of 0 means no labels, and the health and team checks are then skipped as well.
    if (const std::int64_t f = k.label_factor(); f != 0) {
        if (!k.health_context()) return fail("The label actor has no health context.");
        if (t < 1 || t > 6) return fail("The label actor has no normal physical team.");
        // The engine keeps no label flash: the team's own font always.
        const auto font = static_cast<std::uint8_t>(t + 8);
        // The factor scales the height measured from 384 pixels above the world's origin. At
        // 65,536 `h` equals y; at half of that a y of 100 pixels gives 242 - 384 = -142, so the
        // label slides in from above.
        const std::int64_t h = ((f * (y + 384 * kPx)) >> 16) - 384 * kPx;
        const bool compact = false;
        // Detail 0 draws both label lines, 1 keeps the lower one and anything higher draws none.
        if (label_detail == 0)
            push_entry(queue, {none, packet::NameLabel{font, 0, s, k.x(), wrap(h - (compact ? 25 : 42) * kPx)},
                               rank_of(0xB0101u, 4ull * rank)});
        if (label_detail <= 1 && !compact)
            push_entry(queue,
                       {none, packet::NameLabel{font, 1, s, k.x(), wrap(h - 25 * kPx)}, rank_of(0xB0100u, 4ull * rank)});
    }

    // Where the aim comes from: the rope's own aim, or the runtime's table.
    bool present = false;
    std::int32_t reach = 0, alpha = 0;
    // The rope's aim goes first even when a table is given. With neither, `present` stays false
    // and no aim is drawn.
    if (k.rope_aim()) {
        present = true;
        reach = k.rope_reach();
        alpha = k.aim_angle();
    } else if (pending) {
        const PendingAim& e = pending->slots[s];
        present = e.present != 0;
        reach = pending->full_reach ? 65'536 : e.reach;
        alpha = e.override_angle ? e.angle : k.aim_angle();
    }
    if (words::aiming(core, s) && present) {
        const std::uint32_t state = k.state();
        // State 104 alone is not enough: its power dots need the busy word set as well.
        if (state == 103 || k.busy() != 0) {
            const std::int32_t facing = k.facing();
            // Facing left mirrors the angle before it is halved: an alpha of 32,768 gives 16,384
            // to the right and 49,152 to the left.
            const std::int64_t beta = (facing < 0 ? 131'072 - std::int64_t{alpha} : std::int64_t{alpha}) / 2;
            const auto [ux, uy] = sim::constraint_coefficients(static_cast<std::uint32_t>(beta));
            // The aim starts 14 pixels from the body, and `ox`, `oy` reach up to 80 pixels further
            // at a reach of 65,536, which puts the sprite 94 pixels out.
            const std::int64_t bx = x + 14 * std::int64_t{ux}, by = y + 14 * std::int64_t{uy};
            const std::int64_t ox = (std::int64_t{ux} * 80 * reach) >> 16, oy = (std::int64_t{uy} * 80 * reach) >> 16;
            if (reach != 0) {
                const std::uint32_t word = 603 + t + (facing >= 0 ? 0x40000u : 0u);
                push_entry(queue, {none,
                                   packet::EffectSprite{word, wrap(std::int64_t{alpha} - 2 * std::int64_t{reach} + 0x20200),
                                                        wrap(bx + ox), wrap(by + oy)},
                                   0x10000});
            }
            if (state == 104) {
                const std::int32_t charge = k.charge();
                // The dot count is the charge divided by 4096, so a charge of 0x5800 gives 5 dots
                // and 65,536 gives the highest count allowed, 16. A negative count draws none.
                const std::int32_t n = static_cast<std::int16_t>((static_cast<std::uint32_t>(charge) >> 12) & 0xFFFFu);
                if (n > 16) return fail("The committed charge exceeds the checked normal power-dot domain.");
                for (std::int32_t i = 1; i <= n; ++i) {
                    // `d` is a 16.16 fraction of the way along the aim. The charge's low 12 bits
                    // shift all dots together, so they move smoothly until the next one appears.
                    // With a charge of 0x5800 the fifth dot has 2048 + 17,203 = 19,251, about 29%
                    // of the way.
                    const std::int64_t d = (charge & 4095) + (std::int64_t{i - 1} * 0x10CCC) / 16;
                    push_entry(queue, {none,
                                       packet::EffectSprite{603, (i - 1) * 4096, wrap(bx + ((ox * d) >> 16)),
                                                            wrap(by + ((oy * d) >> 16))},
                                       wrap(0xA0000 + std::int64_t{i})});
                }
            }
        }
    }

    if (const std::int64_t g = k.marker_factor(); g != 0) {
        // counter × 65536 passes 32 bits past a counter of 32,767: the
        // product is formed in 64 bits and the phase wraps.
        const std::int32_t phase = wrap(std::int64_t{counter} * 65'536 / 100);
        // At a full factor of 65,536 the marker stands 80 pixels above the body, and it slides in
        // as the labels do. The phase advances by 65,536 every 100 counts, so a counter of 50
        // gives 32,768.
        push_entry(queue, {none,
                           packet::EffectSprite{609 + t, phase, k.x(), wrap(((g * (y + 384 * kPx)) >> 16) - 464 * kPx)},
                           0x30000});
    }
    return {};
}

}  // namespace kx::client::hotseat_match::presentation::world_queue
