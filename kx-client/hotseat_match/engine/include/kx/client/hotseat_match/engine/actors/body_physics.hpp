// The body physics step of a tick: every loose body that is not a kelbo
// (mines, animals, thrown weapons, strike bodies, crates, oil drums, other
// world bodies and the graves) moves through one algorithm: a rest check,
// water, the air step, a swept move of at most two segments through the
// staged contacts with the kind's contact reaction, spin, a speed bound and
// a rest probe. All arithmetic is 16.16 fixed point with 64-bit products.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "kx/client/hotseat_match/engine/actors/ballistic_body.hpp"
#include "kx/client/hotseat_match/engine/actors/staged_contacts.hpp"
#include "kx/sim/movement_errors.hpp"

namespace kx::client::hotseat_match::engine {

struct TickWork;

// The match words one body step reads.
struct BodyStepInputs {
    std::int32_t gravity = 0;    // 16.16
    std::int32_t wind = 0;       // 16.16
    std::int32_t waterline = 0;  // pixel row
    std::uint64_t tick = 0;
};

inline constexpr std::int32_t kStoppedSpeed = 26214;       // 0.4 pixel a tick
inline constexpr std::int32_t kBodySpeedBound = 0x200000;  // 32 pixels a tick
inline constexpr std::int32_t kSpinRadius = 0x100000;      // 16.0
inline constexpr std::uint32_t kWaterMaskBit = 22;
inline constexpr std::uint32_t kGraveEntityBase = 560;

// What happened at one sweep stop, handed to the kind's reaction.
struct BodyContactEvent {
    StagedContact contact;
    std::uint8_t side = 0;  // 1 ceiling, 2 right wall, 3 floor, 4 left wall
};

// The kind-specific reaction at a contact; a failure text ends the step
// under the kind's label.
class BodyReaction {
public:
    virtual ~BodyReaction() = default;
    [[nodiscard]] virtual std::expected<void, std::string> react(BallisticBody& body, const BodyContactEvent& event,
                                                                 StagedContacts& contacts, std::uint32_t& random) = 0;
};

// Why the body algorithm failed: the code and text of the generic step, and
// the reaction's own text.
struct BodyStepFault {
    std::uint8_t code = 0;
    std::string text;
};

struct BodyStepReport {
    bool skimmed = false;
    bool wet_changed = false;
    std::uint8_t segments = 0;
    std::uint8_t contacts = 0;
};

// One body for one tick. `rest_key` is the slot (graves: 560 + i), `wind`
// false for graves. The random state is read and written in place.
[[nodiscard]] std::expected<BodyStepReport, BodyStepFault> step_body(BallisticBody& body, const BodyStepInputs& inputs,
                                                                     std::int64_t rest_key, bool wind,
                                                                     StagedContacts& contacts, BodyReaction& reaction,
                                                                     std::uint32_t& random);

// The shared bounce: a momentum exchange with a flying kelbo, or a
// reflection damped by the body's coefficients; speeds below 0.4 stop, and
// so does the contacted thing's velocity in its own row.
void bounce_off_contact(BallisticBody& body, const BodyContactEvent& event, StagedContacts& contacts);
bool exchange_with_moving_kelbo(BallisticBody& body, const BodyContactEvent& event, StagedContacts& contacts);
// The contact countdown and the horizontal reversal; true when the contact
// detonates the body.
bool count_down_contact(BallisticBody& body, std::uint8_t side, std::uint32_t& random);
// A detonating contact: the impact velocity noted, the body disabled and
// marked for the projectile visit.
void detonate_on_contact(BallisticBody& body);
// The contacted thing's velocity after a bounce (zero below 0.4), written
// into its own staged row.
void settle_contacted_velocity(const BodyContactEvent& event, StagedContacts& contacts);
// The staged rows a contact changed write their velocities into their bodies.
void write_changed_rows(StagedContacts& contacts, std::vector<MatchProjectile>& records);
// A mine's bounce: at a wall a sliding mine first tries to step one pixel up
// or down over it.
void mine_bounce(BallisticBody& body, const BodyContactEvent& event, StagedContacts& contacts, bool slide);

// `advance_projectile_body`: the generic weapon body's whole step; its
// failure texts begin "match projectile physics: ".
[[nodiscard]] std::expected<BodyStepReport, std::string> advance_projectile_body(BallisticBody& body,
                                                                                 const BodyStepInputs& inputs,
                                                                                 std::int64_t slot,
                                                                                 StagedContacts& contacts,
                                                                                 std::uint32_t& random);

// One explosion a strike body raises at a contact: either the contact blast
// (power, the 16.16 scale 1.0 and the body's speed) or the random blast
// (its size and the profile's blast parameter, with fire for variant 2).
struct StrikeExplosion {
    std::int32_t x = 0;  // 16.16
    std::int32_t y = 0;
    bool random_blast = false;
    std::int32_t power = 0;  // the contact blast's power, or the random blast's size
    std::int32_t scale = 0x10000;
    std::int32_t speed = 0;
    std::int32_t parameter = 0;
    bool fire = false;
    bool operator==(const StrikeExplosion&) const = default;
};

// What the step needs of the weapons: the animal's position test, the strike
// bodies' profiles and their explosions. The defaults refuse or know of
// nothing; the engine's strike host (`StrikeBodyHost`) serves the strikes.
class BodyPhysicsHost {
public:
    virtual ~BodyPhysicsHost() = default;
    // Whether the animal may stand at (x, y); it is moved there when it may.
    [[nodiscard]] virtual std::expected<bool, std::string> accept_animal_position(TickWork&, std::size_t /*slot*/,
                                                                                  std::int32_t /*x*/,
                                                                                  std::int32_t /*y*/) {
        return std::unexpected(std::string("animal checked profile"));
    }
    // The strike profile of the weapon of the strike body in `slot`; none
    // when the weapon has none.
    virtual std::optional<StrikeContactProfile> strike_contact_profile(const TickWork&, std::size_t /*slot*/) {
        return std::nullopt;
    }
    // Raises one explosion of the strike body in `slot` (`apply_body_explosion`,
    // or the blast with fire). The match random state is in the shared words.
    [[nodiscard]] virtual std::expected<void, std::string> strike_explosion(TickWork&, sim::ActorTable&,
                                                                            std::size_t /*slot*/,
                                                                            const StrikeExplosion&) {
        return std::unexpected(std::string("No checked strike contact profile."));
    }
};

// `step_projectile_physics`: every body of the projectile table in slot
// order, then the graves, then the kelbo velocities the contacts changed.
[[nodiscard]] std::expected<void, sim::MovementSessionError> step_projectile_physics(
    TickWork& work, sim::ActorTable& actors, const ProjectileFootprints& footprints,
    std::span<const PendingBodyVelocity> pending, StagedContacts& contacts, BodyPhysicsHost& host);

}  // namespace kx::client::hotseat_match::engine
