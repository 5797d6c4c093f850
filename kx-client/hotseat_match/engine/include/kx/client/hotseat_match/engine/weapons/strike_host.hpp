// The strike host: a strike does not fire from the kelbo but registers a
// carrier, a projectile record that enters 1,024 pixels before its target on
// the side it flies from, well above the landscape, and drops its payloads
// once it is within its drop lead of the target, one a tick, until all are
// out; it then flies on and leaves the world. A carrier without a sprite
// drops everything at once at its launch.
//
// Beside the carrier the host keeps the contact particle burst that contact
// hits and blasts raise, and the test of whether a projectile record still
// keeps the turn waiting.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "kx/client/hotseat_match/engine/actors/body_physics.hpp"
#include "kx/client/hotseat_match/engine/core/match_core.hpp"
#include "kx/client/hotseat_match/engine/turns/turn_steps.hpp"

namespace kx::client::hotseat_match::engine {

struct ProjectileVisit;
struct ProjectileFootprints;
class ProjectileProfiles;
class ProjectileKindVisits;
class BlastHooks;

// What a launch from outside the projectile visit needs of it: the carrier's
// first visit may already drop payloads, which launch and explode there.
struct ProjectileServices {
    BlastHooks& blast_hooks;
    const ProjectileProfiles& profiles;
    const ProjectileFootprints& footprints;
    ProjectileKindVisits& kinds;
};

// What a kelbo's strike choice gives the packet of its strike.
struct StrikeChoice {
    std::int32_t x = 0;  // the kelbo's position, 16.16
    std::int32_t y = 0;
    TargetChoice target;  // whole pixels
    std::uint32_t team = 0;
    std::uint32_t kelbo = 0;
    std::int32_t direction = 0;  // -1 or +1
    std::uint8_t fuse = 0;
    std::uint8_t bounce = 0;
};

// The strike choice of an occupied slot with a present target; a command
// can reach the refusals "current strike actor" and "admitted strike target".
[[nodiscard]] StepValue<StrikeChoice> strike_choice(const TickWork& work, std::size_t slot);
// The launch packet of a choice: bounce 30, 60 or 0 by the bounce setting, a
// fuse of (setting + 1) seconds below 5, else none.
StrikePacket strike_packet(const StrikeChoice& choice);

// One launch of a strike, as the launch list of the caller keeps it.
struct StrikeLaunchEntry {
    std::size_t weapon = 0;
    StrikePacket packet;
    bool operator==(const StrikeLaunchEntry&) const = default;
};

// Launches the carrier of the selected weapon of `slot` with `packet`: the
// use's request and pending ammunition, the kelbo settled against the
// terrain of the tick, the retreat time, the carrier's record and identity,
// and its first visit. `launches` (when given) receives the launch.
[[nodiscard]] StepResult launch_strike(TurnFlow& flow, const ProjectileServices& services, std::size_t slot,
                                       const StrikePacket& packet, std::vector<StrikeLaunchEntry>* launches = nullptr);

// One visit of the carrier in `slot`: whether it stays alive.
[[nodiscard]] StepValue<bool> step_strike_carrier(ProjectileVisit& visit, std::size_t slot, bool first_visit);
// The projectile visit's entry for a carrier: whether it is to be removed.
[[nodiscard]] StepValue<bool> visit_strike_carrier(ProjectileVisit& visit, std::size_t slot);
// The carrier in `slot` counts as activity: the visit's flag and request 18.
[[nodiscard]] StepResult record_carrier_activity(TickWork& work, std::size_t slot);
// One payload of the strike weapon `weapon` from its packet. A registry that
// has no empty slot and has reached its length limit takes no payload.
[[nodiscard]] StepResult construct_strike_payload(ProjectileVisit& visit, std::size_t weapon,
                                                  const StrikePacket& packet);

// What the body physics step asks of the strikes: a strike body's contact
// profile comes from its weapon's prepared record, and its explosions are
// the projectile visit's own (the crater queued through the terrain burst,
// then the blast on the revivo, graves and records, leaving the body out).
// Without projectile services (no running visit machinery) it refuses.
class StrikeBodyHost : public BodyPhysicsHost {
public:
    StrikeBodyHost(const RootCaptionSource& captions, TurnFlowHooks& hooks, sim::ActorTable& buffer)
        : captions_(captions), hooks_(hooks), buffer_(buffer) {}
    void set_projectile_services(const ProjectileServices* services) { services_ = services; }
    std::optional<StrikeContactProfile> strike_contact_profile(const TickWork& work, std::size_t slot) override;
    [[nodiscard]] std::expected<void, std::string> strike_explosion(TickWork& work, sim::ActorTable& actors,
                                                                    std::size_t slot,
                                                                    const StrikeExplosion& explosion) override;

private:
    const RootCaptionSource& captions_;
    TurnFlowHooks& hooks_;
    sim::ActorTable& buffer_;
    const ProjectileServices* services_ = nullptr;
};

// The contact particle burst: 2n + 1 particles (n from the power) 2 pixels
// apart across the direction from the source to the point, all flying along
// it, three draws of random state C each, into the tick's particle list.
// A power above 255 fails with "InvalidPower(p)"; below 3 nothing is made.
[[nodiscard]] StepResult emit_contact_particles(TickWork& work, std::uint32_t owner, std::int32_t x, std::int32_t y,
                                                std::int32_t source_x, std::int32_t source_y, std::int32_t power,
                                                std::uint32_t flags);

// The marker of a record's retained world state: present (a mine's or a
// free animal's life in the record), taken out of the record for its step,
// or absent (plain projectiles and strike carriers).
enum class RetainedWorldMarker : std::uint8_t { kPresent = 0, kTakenOut = 1, kAbsent = 2 };
RetainedWorldMarker retained_world_marker(const MatchProjectile& record);

// Whether the record still moves or has work pending, so that the turn
// waits: by its world kind, then by its retained world state (a mine whose
// fuse runs is busy).
bool projectile_is_busy(const MatchProjectile& record);

}  // namespace kx::client::hotseat_match::engine
