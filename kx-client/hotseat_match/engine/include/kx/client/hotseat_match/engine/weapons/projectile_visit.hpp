// The projectile half of a tick. After the actor step has moved the bodies,
// `visit_projectiles` launches the deferred constructors, explodes the
// flagged records, removes the actors queued for removal, steps the graves
// (bubbles, sinking, breaking) and turns the dying kelbo into its grave,
// applies the graves' blasts, and then visits every live record once in the
// order of its key, children launched on the way included.
#pragma once

#include <cstdint>
#include <expected>
#include <string>

#include "kx/client/hotseat_match/engine/weapons/blasts.hpp"
#include "kx/client/hotseat_match/engine/weapons/projectile_launch.hpp"

namespace kx::client::hotseat_match::engine {

inline constexpr std::int32_t kGraveBreakDamage = 100;

struct ProjectileVisit;

// The visits of the records by kind, and the explosion, homing, trail and
// late-fuse steps of a plain record. Each visit works on
// `visit.work().state.projectiles[slot]` and answers whether it removed the
// record. The defaults run the mines' lives, leave the other records with a
// part alone (crates and oil drums take their own visit after this one) and
// announce no homing; the
// late-fuse warning, homing, trails, explosions and their children, the
// terrain burst with its debris and sparks, the flames a fire weapon leaves,
// the flames' own step and the animals' ticks are the real ones.
class ProjectileKindVisits {
public:
    virtual ~ProjectileKindVisits() = default;
    // A record with a world part (`visit_world_projectile` with the match's
    // mine host).
    [[nodiscard]] virtual std::expected<bool, std::string> visit_world(ProjectileVisit& visit, std::size_t slot);
    // A strike carrier flies on and drops its payloads (`visit_strike_carrier`).
    [[nodiscard]] virtual std::expected<bool, std::string> visit_strike_carrier(ProjectileVisit& visit,
                                                                                std::size_t slot);
    // A flame record's step (kind 7) through the fire children.
    [[nodiscard]] virtual std::expected<bool, std::string> visit_emission(ProjectileVisit& visit, std::size_t slot,
                                                                          std::uint32_t kind);
    [[nodiscard]] virtual std::expected<bool, std::string> visit_melee(ProjectileVisit&, std::size_t,
                                                                       std::size_t /*owner*/) {
        return false;
    }
    // An animal's tick (`visit_animal_projectile`).
    [[nodiscard]] virtual std::expected<bool, std::string> visit_animal(ProjectileVisit& visit, std::size_t slot);
    // The explosions of the records flagged to explode at once, in key order;
    // each exploded record is dropped.
    [[nodiscard]] virtual StepResult explode_flagged_projectiles(ProjectileVisit& visit);
    // One explosion of the record in `slot`: its blast, flames and children.
    // It marks the record removed.
    [[nodiscard]] virtual StepResult explode_projectile(ProjectileVisit& visit, std::size_t slot);
    // One tick of the record's homing; a steered velocity replaces the body's.
    [[nodiscard]] virtual StepResult homing_steer(ProjectileVisit& visit, std::size_t slot);
    // The warning cue of the team whose kelbo is nearest a body about to go off.
    [[nodiscard]] virtual StepResult late_fuse_warning(ProjectileVisit& visit, std::size_t slot);
    // The record's trail: puffs while it is dry, bubbles under water.
    [[nodiscard]] virtual StepResult emit_trail(ProjectileVisit& visit, std::size_t slot);
    // The emission callback of an explosion: the terrain burst of its blast
    // (which queues the crater) and the flames of a fire weapon.
    [[nodiscard]] virtual StepResult terrain_burst(ProjectileVisit& visit, const MatchBlast& blast);
    [[nodiscard]] virtual StepResult construct_flames(ProjectileVisit& visit, std::size_t slot);
    // The team's homing cue, once a tick when its projectile's delay runs out.
    [[nodiscard]] virtual StepResult announce_homing(ProjectileVisit&, std::uint32_t /*team*/) { return {}; }
};

// What one visit borrows.
struct ProjectileVisit {
    TurnFlow& flow;
    BlastHooks& blast_hooks;
    const ProjectileProfiles& profiles;
    const ProjectileFootprints& footprints;
    ProjectileKindVisits& kinds;

    TickWork& work() { return flow.work; }
    std::vector<MatchProjectile>& records() { return flow.work.state.projectiles; }
};

// Applies `blast` to the live records of the projectile table: damage is
// accumulated, the push moves bodies that are not held, a damaged crate
// breaks up and a damaged dry oil drum bursts. The exploding record (`key`)
// is left out when `exclude_self` is set.
[[nodiscard]] StepResult blast_hit_receiver(std::vector<MatchProjectile>& records, const MatchBlast& blast,
                                            bool exclude_self, std::uint64_t key, BlastNotice& notice);

// The blast on the revivo and graves and then on the records, against the
// staged terrain (the blast itself must already be queued).
[[nodiscard]] StepResult apply_queued_blast(ProjectileVisit& visit, const MatchBlast& blast, bool exclude_self,
                                            std::uint64_t key);

// One trail entry: a wet one (a bubble) with one draw of random state B, a
// dry one (a puff) with two.
struct ClusterTrailEmission {
    bool wet = false;
    std::uint32_t first = 0;
    std::uint32_t second = 0;
    bool operator==(const ClusterTrailEmission&) const = default;
};

// Adds a tick's share of the rate (the first of `rates` for a dry body, over
// 25; the second for a wet one, over 200) to `counter` and appends an entry
// for every whole unit.
void accumulate_projectile_trail(std::int32_t& counter, std::pair<std::int32_t, std::int32_t> rates, bool dry,
                                 std::uint32_t& random, std::vector<ClusterTrailEmission>& out);

// What an explosion launched: children still flying, and children that
// exploded at once.
struct SpawnedChildren {
    std::uint32_t launched = 0;
    std::uint32_t exploded = 0;
    bool operator==(const SpawnedChildren&) const = default;
};

// Launches the children of the exploding `parent` (none for a child) from
// (x, y) with the parent's impact velocity; a child flagged to explode at
// once explodes and is dropped before the next one is made.
[[nodiscard]] std::expected<SpawnedChildren, std::string> spawn_child_projectiles(
    ProjectileVisit& visit, const MatchProjectile& parent, const ProjectileProfile& profile, std::int32_t x,
    std::int32_t y, std::int32_t impact_vx, std::int32_t impact_vy);

// Removes the record's physical identity and empties its slot.
[[nodiscard]] StepResult drop_projectile(TickWork& work, std::size_t slot);

// Grows the extent box of the position: under water, in the world or off it.
void finish_projectile_visit(TickWork& work, std::int32_t x, std::int32_t y, bool wet);

[[nodiscard]] StepResult visit_projectiles(ProjectileVisit& visit);

}  // namespace kx::client::hotseat_match::engine
