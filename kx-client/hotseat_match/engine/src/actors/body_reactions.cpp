// The contact reactions shared by the bodies: the bounce with its momentum
// exchange against a flying kelbo, the contact countdown with its reversal,
// the detonating contact, and the generic weapon body's whole step.
#include <cstdlib>

#include "kx/client/hotseat_match/engine/actors/body_physics.hpp"
#include "kx/sim/ballistics.hpp"
#include "kx/sim/random.hpp"

namespace kx::client::hotseat_match::engine {
namespace {

// Multiplies two values with 16 fractional bits: the product is formed in 64 bits so it cannot
// overflow, then shifted back. The shift rounds towards negative infinity, so -3 times 32768 (one
// half) gives -2, not -1.
std::int32_t mul16(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(
        static_cast<std::uint64_t>((static_cast<std::int64_t>(a) * static_cast<std::int64_t>(b)) >> 16)));
}
// Widening before taking the absolute value keeps the most negative 32-bit input valid.
std::int64_t magnitude(std::int32_t v) { return std::llabs(static_cast<std::int64_t>(v)); }
bool below_stop(std::int32_t vx, std::int32_t vy) { return magnitude(vx) + magnitude(vy) < kStoppedSpeed; }

}  // namespace

// Hands the velocity carried by the event to whatever was touched: a kelbo row if the entity is
// below kActorSlots, otherwise the body row whose slot maps to that entity. Speeds under the stop
// threshold are written as zero, and an entity that matches no row changes nothing.
void settle_contacted_velocity(const BodyContactEvent& event, StagedContacts& contacts) {
    std::int32_t vx = event.contact.vx;
    std::int32_t vy = event.contact.vy;
    if (below_stop(vx, vy)) vx = vy = 0;
    const std::uint64_t entity = event.contact.entity;
    if (entity < sim::kActorSlots) {
        KelboRow& row = contacts.kelbo_row(entity);
        // A row with presence 2 keeps its velocity, yet the function still returns, since the
        // entity was an actor index.
        if (row.presence != 2) {
            row.vx = vx;
            row.vy = vy;
        }
        return;
    }
    if (entity == kTerrainEntity) return;
    for (BodyRow& row : contacts.body_rows())
        if (projectile_entity(row.slot) == entity) {
            row.vx = vx;
            row.vy = vy;
            row.changed = 1;
            return;
        }
}

namespace {

// The generic weapon body's reaction, without impact effects.
class GenericReaction : public BodyReaction {
public:
    [[nodiscard]] std::expected<void, std::string> react(BallisticBody& body, const BodyContactEvent& event,
                                                         StagedContacts& contacts, std::uint32_t& random) override {
        // Must precede the mask test, because it keeps the shift count within 0 to 31.
        if (event.contact.category >= 32)
            return std::unexpected(std::string("match projectile physics: unsupported contact category"));
        // With an impact mask of 4, only category 2 detonates here. This path returns before the
        // countdown, so it draws no random number.
        if ((body.profile.impact_mask >> event.contact.category) & 1u) {
            detonate_on_contact(body);
            return {};
        }
        // True means the countdown detonated the body, so no bounce follows. A reversal returns
        // false, and the bounce then works on the reversed vx.
        if (count_down_contact(body, event.side, random)) return {};
        bounce_off_contact(body, event, contacts);
        return {};
    }
};

}  // namespace

// Returns true only when both velocities have been replaced. Each false return leaves the kelbo
// and the body untouched, so the caller can fall back to the plain bounce.
bool exchange_with_moving_kelbo(BallisticBody& body, const BodyContactEvent& event, StagedContacts& contacts) {
    const std::uint64_t entity = event.contact.entity;
    if (entity >= sim::kActorSlots) return false;
    KelboRow& row = contacts.kelbo_row(entity);
    if (row.presence == 2) return false;
    if (row.state != 118 && (row.state < 123 || row.state > 126)) return false;
    const sim::MovingBody kelbo{row.vx, row.vy, static_cast<std::int32_t>(row.word_418),
                                static_cast<std::int32_t>(row.word_455)};
    const sim::MovingBody moving{body.vx, body.vy, body.impulse94, body.motion.bc};
    auto exchanged = sim::moving_body_contact(kelbo, moving, event.side);
    if (!exchanged) return false;
    // The result pair follows the argument order: first is the kelbo, second the body.
    row.vx = exchanged->first.vx;
    row.vy = exchanged->first.vy;
    body.vx = exchanged->second.vx;
    body.vy = exchanged->second.vy;
    return true;
}

void bounce_off_contact(BallisticBody& body, const BodyContactEvent& event, StagedContacts& contacts) {
    // An exchange has already set the kelbo's velocity, and going on to settle_contacted_velocity
    // would overwrite it with the event's.
    if (exchange_with_moving_kelbo(body, event, contacts)) return;
    // Sides 1 and 3 reverse vy and scale it by b8, while the other sides reverse vx and scale it
    // by b4; the remaining axis keeps its sign and is scaled by bc. With vy 131072 and b8 32768,
    // the new vy is -65536.
    if (event.side == 1 || event.side == 3) {
        body.vx = mul16(body.vx, body.motion.bc);
        body.vy = -mul16(body.vy, body.motion.b8);
    } else {
        body.vx = -mul16(body.vx, body.motion.b4);
        body.vy = mul16(body.vy, body.motion.bc);
    }
    if (below_stop(body.vx, body.vy)) body.vx = body.vy = 0;
    settle_contacted_velocity(event, contacts);
}

// Returns true only if this contact used up the count and detonated the body. The side must have
// its bit set in edge_mask; otherwise neither the count nor the random state changes.
bool count_down_contact(BallisticBody& body, std::uint8_t side, std::uint32_t& random) {
    if (body.contact.present != 1 || side < 1 || side > 4) return false;
    if (((static_cast<std::uint32_t>(body.contact.edge_mask) >> side) & 1u) == 0) return false;
    // A count already at zero never detonates here and only leaves the reversal chance. Starting
    // from 3, two contacts survive and the third detonates.
    if (body.contact.remaining != 0) {
        const bool last = body.contact.remaining == 1;
        --body.contact.remaining;
        if (last) {
            detonate_on_contact(body);
            return true;
        }
    }
    // The state advances on each surviving counted contact, even when reverse_percent is 0, so
    // moving this draw would shift later random results.
    random = sim::lcg_advance(random);
    // The low ten bits modulo 100 give 0 to 99, with 0 to 23 slightly more likely: a percentage of
    // 50 succeeds for 524 of 1024 values.
    if (static_cast<std::int32_t>((random & 1023u) % 100u) < body.contact.reverse_percent) {
        const auto ay = static_cast<std::int32_t>(magnitude(body.vy));
        // Turns vx round and adds the size of vy to it: vx 300 with vy -200 becomes -500, and vx
        // -300 becomes 500. A zero vx goes positive.
        body.vx = body.vx <= 0 ? ay - body.vx : -ay - body.vx;
    }
    return false;
}

// Saves the velocity as it stands at the contact, so it must run before any bounce changes it.
void detonate_on_contact(BallisticBody& body) {
    body.impact_vx = body.vx;
    body.impact_vy = body.vy;
    body.enabled = 0;
    body.detonating = 1;
}

[[nodiscard]] std::expected<BodyStepReport, std::string> advance_projectile_body(BallisticBody& body,
                                                                                 const BodyStepInputs& inputs,
                                                                                 std::int64_t slot,
                                                                                 StagedContacts& contacts,
                                                                                 std::uint32_t& random) {
    GenericReaction reaction;
    // Draws are made on a copy and stored back only after a successful step, so a failed step
    // leaves the caller's random state as it was.
    std::uint32_t copy = random;
    auto report = step_body(body, inputs, slot, true, contacts, reaction, copy);
    if (!report) return std::unexpected(std::move(report.error().text));
    random = copy;
    return *report;
}

}  // namespace kx::client::hotseat_match::engine
