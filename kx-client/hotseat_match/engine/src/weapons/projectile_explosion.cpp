// What happens when a projectile goes off and what it does on its way: the
// explosions of the flagged records, one explosion (the blast size drawn from
// the match random state, its terrain burst, the blast on the revivo, graves
// and records, the flames, the children), the children it launches, the
// homing step of a record with a target, its trail and its late-fuse warning.
#include <algorithm>
#include <climits>
#include <optional>

#include <fmt/format.h>

#include "kx/base/check.hpp"
#include "kx/base/expected.hpp"
#include "kx/client/hotseat_match/engine/actors/actor_requests.hpp"
#include "kx/client/hotseat_match/engine/turns/controller_replies.hpp"
#include "kx/client/hotseat_match/engine/core/entity_events.hpp"
#include "kx/client/hotseat_match/engine/core/fall_sprites.hpp"
#include "kx/client/hotseat_match/engine/weapons/fire_children.hpp"
#include "kx/client/hotseat_match/engine/weapons/homing.hpp"
#include "kx/client/hotseat_match/engine/weapons/launch_support.hpp"
#include "kx/client/hotseat_match/engine/weapons/projectile_visit.hpp"
#include "kx/client/hotseat_match/engine/turns/selection_pause.hpp"
#include "kx/client/hotseat_match/engine/objects/world_objects.hpp"
#include "kx/sim/random.hpp"
#include "kx/sim/weapon_rules.hpp"

namespace kx::client::hotseat_match::engine {
namespace {

namespace sw = sim::shared_word;

// Sets projectiles off and runs their homing, trail and warning steps. An explosion rebuilds the
// weapon profile from the record's weapon and child flag, then works in a fixed order: blast size,
// crater, blast, flames, children, and last the removed mark. A child that must go off at once
// comes back through the same explosion, and this ends there because a child launches no children.
// Blast sizes and child packets use the match random state while trails draw from a separate
// effects state, so the order of steps is part of the result.
constexpr std::uint8_t kVovuDidu = 38;
constexpr std::uint32_t kExplosionEffectRequest = 21;
constexpr std::uint32_t kLargestBlast = 255;
// A weapon's flame touches as the world objects' fires do, and carries their kind word.
constexpr std::int32_t kWeaponFlameContactPower = 1;
constexpr std::int32_t kFlameKindWord = 4;

// Returns the whole new state; callers mask or shift out the bits they need.
std::uint32_t draw(std::uint32_t& state) {
    state = sim::lcg_advance(state);
    return state;
}

// N less up to `variation` percent of it, by one draw of the match random state.
[[nodiscard]] std::expected<std::int32_t, std::string> blast_size(const ProjectileProfile& profile,
                                                                  std::uint32_t& random) {
    // Drawn even when the variation is 0, so each blast advances the random state by exactly one
    // step.
    const std::uint32_t r = draw(random) & 0xFFu;
    const std::int64_t n = profile.blast;
    // With blast 100 and variation 20, q is 20: r = 0 gives 80, r = 128 gives 80 + 2560 / 255 =
    // 90, and r = 255 gives the full 100.
    const std::int64_t q = n * profile.blast_variation / 100;
    const std::uint32_t size =
        static_cast<std::uint32_t>(n - q) + static_cast<std::uint32_t>(static_cast<std::int64_t>(r) * q) / 255u;
    // The sum is unsigned, so a result below zero appears as a very large number and is refused by
    // this same test.
    if (size > kLargestBlast)
        return std::unexpected(std::string("This blast requires an unavailable terrain composition profile."));
    return static_cast<std::int32_t>(size);
}

// Empty slots plus the room the table may still grow by.
std::size_t free_registry_slots(const std::vector<MatchProjectile>& records) {
    const auto empty = static_cast<std::size_t>(
        std::count_if(records.begin(), records.end(), [](const MatchProjectile& r) { return r.empty(); }));
    // The comparison keeps the subtraction from wrapping once the table has reached or passed the
    // limit.
    return empty + (records.size() < kTaskArenaRecords ? kTaskArenaRecords - records.size() : 0);
}

// Rates count emissions, scaled by the divisors below: a dry rate of 50 makes 50 / 25 = 2 per
// visit, a wet rate of 50 makes 50 / 200, or one in four visits.
struct TrailProfile {
    std::int32_t dry_rate = 0;
    std::int32_t wet_rate = 0;
    std::int32_t sprite = 629;
    std::int32_t lifetime = 100;
};

constexpr std::int32_t kTrailSprite = 629;
constexpr std::int32_t kFragmentTrailSprite = 630;
constexpr std::int32_t kDryTrailDivisor = 25;
constexpr std::int32_t kWetTrailDivisor = 200;

// The offered profiles of the cluster weapons, then those of a strike payload
// by its variant, then the plain weapons' own; none: no trail.
std::optional<TrailProfile> trail_profile(const ProjectileProfile& p, bool child) {
    // These weapons are settled before the variant is looked at, so their trail words in the
    // descriptor are not used.
    switch (p.weapon_id) {
        case 6:
        case 8: return TrailProfile{child ? 20 : 0, 50, kTrailSprite, 100};
        case 7:
        case 33: return TrailProfile{0, 50, kTrailSprite, 100};
        default: break;
    }
    switch (p.variant) {
        case 0:
        case 1: return TrailProfile{p.trail.dry_rate, p.trail.wet_rate, p.trail.sprite, p.trail.lifetime};
        case 2: return TrailProfile{p.trail.dry_rate, p.trail.wet_rate, kTrailSprite, 100};
        // Zero rates are still a profile: the counter stays where it is and nothing is emitted,
        // but the caller runs its remaining checks, which it skips when there is no profile.
        case 3: return p.sprite_flag == 1 ? TrailProfile{5, 200, 631, 20} : TrailProfile{0, 0, kTrailSprite, 100};
        default: break;
    }
    // Reached only when the variant is outside 0 to 3.
    switch (p.weapon_id) {
        case 1: return child ? std::nullopt : std::optional{TrailProfile{50, 50, kTrailSprite, 100}};
        case 3: return TrailProfile{child ? 20 : 50, 50, kTrailSprite, 100};
        case 5:
        case 37: return child ? std::nullopt : std::optional{TrailProfile{0, 50, kTrailSprite, 100}};
        case 38: return TrailProfile{0, 50, child ? kFragmentTrailSprite : kTrailSprite, 100};
        default: return std::nullopt;
    }
}

// The kelbo that launched a record, when it names one.
FireSource fire_source_of(const TickWork& work, const MatchProjectile& record) {
    const LaunchRequest& q = record.request;
    // Teams and kelbos count from 1 here, and the team must also take part in this match. Any
    // other request leaves the source empty, so the fire belongs to no kelbo.
    if (q.team >= 1 && q.team <= 6 && q.team <= work.core.team_count && q.kelbo >= 1 && q.kelbo <= 8)
        return FireSource::actor(q.team, q.kelbo);
    return {};
}

// Hands one event to the fire children through the emission callback.
StepResult fire_emission(ProjectileVisit& visit, FireSource source, std::uint32_t kind, std::size_t slot,
                         FireChildEvent event) {
    NormalFireContext context(visit.flow, visit.blast_hooks, source);
    FireEmissionHost host(context);
    const ProjectileEmission emission{kind, {}, slot, std::move(event)};
    return visit_projectile_emissions(visit.work(), host, emission);
}

}  // namespace

StepResult ProjectileKindVisits::explode_flagged_projectiles(ProjectileVisit& visit) {
    // The list is taken first because explosions add and remove records while it is worked
    // through. Slots are kept, not references, and the key tells whether a slot still holds the
    // same projectile. Children launched meanwhile are not on it; spawn_child_projectiles sets off
    // the flagged ones itself.
    std::vector<std::pair<std::uint64_t, std::size_t>> flagged;
    for (std::size_t slot = 0; slot < visit.records().size(); ++slot) {
        const MatchProjectile& r = visit.records()[slot];
        if (r.live() && r.explode_now) flagged.emplace_back(r.key(), slot);
    }
    std::sort(flagged.begin(), flagged.end());
    for (const auto& [key, slot] : flagged) {
        // An earlier explosion may have taken this one along.
        if (visit.records()[slot].empty() || visit.records()[slot].key() != key) continue;
        KX_TRY(explode_projectile(visit, slot));
        // The explosion only marks the record as removed; taking it out of the table is left to
        // its caller.
        KX_TRY(drop_projectile(visit.work(), slot));
    }
    return {};
}

StepResult ProjectileKindVisits::explode_projectile(ProjectileVisit& visit, std::size_t slot) {
    TickWork& work = visit.work();
    // The record is copied: the launches below may grow the table.
    const MatchProjectile record = visit.records()[slot];
    // Position and impact speed are fixed here, before the blast can move anything, and serve both
    // the blast and the children.
    const BallisticBody body = record.body();
    if (record.weapon < 0) return std::unexpected(std::string("The selected weapon has no child projectile profile."));
    auto profile =
        visit.profiles.construct_child_projectiles(work, static_cast<std::size_t>(record.weapon), record.child);
    if (!profile) return std::unexpected(std::move(profile.error()));

    // 1. The Vovu Didu's own explosion effect (its fragments have none).
    if (profile->weapon_id == kVovuDidu && !record.child) {
        // Pending actor requests are drained before the effect request is queued.
        KX_TRY(drain_actor_requests_checked(work.journal, work.actors));
        KX_TRY(push_unowned_entity_effect(work.journal, projectile_entity(slot), record.key(), 0,
                                          {32, 5, 0x10000, 0x10000, 0}, kExplosionEffectRequest));
    }
    // 2. The blast: its crater first, then the revivo, graves and records.
    auto size = blast_size(*profile, work.actors.shared[sw::kMatchRandom]);
    if (!size) return std::unexpected(std::move(size.error()));
    // A size of 0 makes neither crater nor blast, but flames and children still follow.
    if (*size > 0) {
        // The shift uses the profile's blast, not the drawn size, so it does not vary with the
        // random state. Offset 50 with blast 80 gives 50 * 80 / 200 = 20 whole units, scaled by
        // 65536 to match the body's 16.16 position.
        const std::int64_t drop = static_cast<std::int64_t>(profile->blast_y_offset) * profile->blast / 200;
        const MatchBlast blast{body.x, static_cast<std::int32_t>(body.y + drop * 65'536), *size, profile->blast_power,
                               1};
        KX_TRY(terrain_burst(visit, blast));
        KX_TRY(apply_queued_blast(visit, blast, true, record.key()));
    }
    // 3. Flames; what they launch joins the visit like any new record.
    if (profile->fire) KX_TRY(construct_flames(visit, slot));
    // 4. Children. The Mortar makes none unless all of them fit; a shell
    // (itself a child) makes none, so it needs no room.
    if (profile->child_kind != 0) {
        // Checked before the first child is launched. Other child kinds meet a full table one
        // child at a time, inside the spawn loop.
        if (profile->child_kind == kMortarChildKind && !record.child &&
            free_registry_slots(visit.records()) < profile->children.count)
            return std::unexpected(std::string("The Mortar child registry is full; the match tick was not committed."));
        auto spawned = spawn_child_projectiles(visit, record, *profile, body.x, body.y, body.impact_vx, body.impact_vy);
        if (!spawned) return std::unexpected(std::move(spawned.error()));
    }
    // Looked up anew by slot, since a reference taken before the launches could point into the old
    // table.
    visit.records()[slot].set_removed();
    return {};
}

StepResult ProjectileKindVisits::homing_steer(ProjectileVisit& visit, std::size_t slot) {
    TickWork& work = visit.work();
    MatchProjectile& r = visit.records()[slot];
    BallisticBody body = r.body();
    auto steer = engine::homing_steer(r.homing, body.x, body.y, body.vx, body.vy, body.wet != 0,
                                      body.profile.impact_mask, work.core.terrain.mask());
    if (!steer) return std::unexpected(fmt::format("Target steering arithmetic is unavailable: {}", steer.error()));
    // The body is written back only when the step changed its velocity.
    if (steer->steered) {
        body.vx = steer->vx;
        body.vy = steer->vy;
        r.set_body(body);
    }
    const std::uint32_t team = r.request.team;
    // Team 0 must be turned away before the index below, where team - 1 would wrap.
    if (!steer->announce || team < 1 || team > 6 || team > work.core.team_count) return {};
    std::uint8_t& announced = work.controls.teams[team - 1].homing_announced;
    if (announced != 0) return {};
    // One flag per team, so a second homing projectile of the same team stays silent while it is
    // set.
    announced = 1;
    return announce_homing(visit, team);
}

void accumulate_projectile_trail(std::int32_t& counter, std::pair<std::int32_t, std::int32_t> rates, bool dry,
                                 std::uint32_t& random, std::vector<ClusterTrailEmission>& out) {
    const std::int64_t rate = dry ? rates.first : rates.second;
    // The counter is a 16.16 fraction of an emission. At dry rate 20 a visit adds 52428, so
    // nothing comes out on the first visit; the second reaches 104856, emits one and carries 39320
    // over.
    counter = static_cast<std::int32_t>(counter + (rate << 16) / (dry ? kDryTrailDivisor : kWetTrailDivisor));
    while (counter >= 0x10000) {
        counter -= 0x10000;
        ClusterTrailEmission e;
        e.wet = !dry;
        // A dry entry takes two draws and a wet one takes a single draw, so the medium decides how
        // far the random state moves.
        e.first = draw(random);
        if (dry) e.second = draw(random);
        out.push_back(e);
    }
}

StepResult ProjectileKindVisits::emit_trail(ProjectileVisit& visit, std::size_t slot) {
    TickWork& work = visit.work();
    const MatchProjectile& r = visit.records()[slot];
    if (r.weapon < 0) return {};
    auto profile = visit.profiles.construct_child_projectiles(work, static_cast<std::size_t>(r.weapon), r.child);
    if (!profile) return std::unexpected(std::move(profile.error()));
    const auto trail = trail_profile(*profile, r.child);
    if (!trail) return {};
    const BallisticBody body = visit.records()[slot].body();
    const auto waterline = static_cast<std::int32_t>(work.actors.shared[sw::kWaterline]);
    // The body counts as dry only when all three tests agree. Its y is shifted down to whole units
    // to compare with the waterline, and smaller values lie above the water.
    const bool dry = body.wet == 0 && body.guard_ec == 0 && (body.y >> 16) < waterline;
    std::vector<ClusterTrailEmission> entries;
    // The counter lives in the record, so the fraction left over carries on to the next visit.
    accumulate_projectile_trail(visit.records()[slot].trail.trail_counter, {trail->dry_rate, trail->wet_rate}, dry,
                                work.actors.shared[sw::kEffectsRandom], entries);
    // A lifetime of 100 gives an age rate of 5242, and one of 20 gives 1048.
    const std::int64_t age_rate = static_cast<std::int64_t>(trail->lifetime) * 5'242 / 100;
    // Admits lifetimes from 0 to 32767, the largest that still fits a signed 32-bit integer after
    // scaling by 65536. The test runs even when this visit produced no entries.
    if (trail->lifetime < 0 || static_cast<std::int64_t>(trail->lifetime) * 65'536 > INT32_MAX)
        return std::unexpected(
            std::string("The projectile trail lifetime has no admitted nonnegative bounded packet."));
    for (const ClusterTrailEmission& e : entries) {
        if (e.wet) {
            // The upper half of the draw picks a value from 1 to 3: an upper half of 5 gives 5 % 3
            // + 1 = 3.
            const SceneEmission bubble{body.x, body.y, 0, 0, (e.first >> 16) % 3 + 1};
            KX_TRY(emit_scene_child(work.state.environment.scene_tasks, bubble, waterline, work.journal));
            continue;
        }
        sim::CommonSpriteRecord puff;
        puff.kind = sim::CommonSpriteRecord::kTrailKind;
        puff.x = body.x;
        puff.y = body.y;
        // Centres the low 16 bits on zero, for a drift from -0.5 to just under 0.5 units in 16.16;
        // a low word of 0x8000 gives none.
        puff.vx = static_cast<std::int32_t>(e.first & 0xFFFF) - 0x8000;
        puff.vy = static_cast<std::int32_t>(e.second & 0xFFFF) - 0x8000;
        puff.lifetime = 0x10000;
        puff.age_rate = static_cast<std::int32_t>(age_rate);
        puff.sprite = trail->sprite;
        if (auto q = queue_common_sprite(work.journal, work.actors, work.state.sprites, puff); !q)
            return std::unexpected(sim::to_string(q.error()));
    }
    return {};
}

StepResult ProjectileKindVisits::late_fuse_warning(ProjectileVisit& visit, std::size_t slot) {
    TickWork& work = visit.work();
    const MatchProjectile& r = visit.records()[slot];
    if (r.weapon < 0) return std::unexpected(std::string("The selected weapon has no child projectile profile."));
    auto profile = visit.profiles.construct_child_projectiles(work, static_cast<std::size_t>(r.weapon), r.child);
    if (!profile) return std::unexpected(std::move(profile.error()));
    const BallisticBody body = r.body();
    auto cue = engine::late_fuse_warning(profile->late_fuse, body.x, body.y, 2 * r.trail.smoke_rate,
                                         work.journal.registry, work.actors);
    if (!cue) return std::unexpected(std::move(cue.error()));
    // Two layers: an error has already returned above, and an empty value here just means that no
    // warning is due this visit.
    if (!*cue) return {};
    return queue_common_cue(work.journal, common_cue_of(**cue), work.core.team_kelbo_counts, work.core.team_count);
}

// The crater goes through the same emission host as the flames, but with an empty source and slot
// 0, so it is tied to no kelbo.
StepResult ProjectileKindVisits::terrain_burst(ProjectileVisit& visit, const MatchBlast& blast) {
    return fire_emission(visit, FireSource{}, 4, 0,
                         TerrainBurst{1, blast.x, blast.y, blast.power, blast.impulse, blast.notice});
}

std::expected<bool, std::string> ProjectileKindVisits::visit_emission(ProjectileVisit& visit, std::size_t slot,
                                                                      std::uint32_t kind) {
    // The source is worked out before the flame step runs, while the record is still as it was.
    const FireSource source = fire_source_of(visit.work(), visit.records()[slot]);
    KX_TRY(fire_emission(visit, source, kind, slot, fire_event::FlameStep{slot}));
    // Read again by slot after the step, and tells the caller whether the step removed the record.
    return visit.records()[slot].removed();
}

StepResult ProjectileKindVisits::construct_flames(ProjectileVisit& visit, std::size_t slot) {
    // Copied, as in explode_projectile, because the emission may launch new records.
    const MatchProjectile record = visit.records()[slot];
    if (record.weapon < 0) return std::unexpected(std::string("The selected weapon has no child projectile profile."));
    auto profile =
        visit.profiles.construct_child_projectiles(visit.work(), static_cast<std::size_t>(record.weapon), record.child);
    if (!profile) return std::unexpected(std::move(profile.error()));
    const BallisticBody body = record.body();
    const FlameWords& f = profile->flames;
    // The flame starts at the body's position with no speed of its own. Its contact power is the
    // fixed constant, while burn time, spread threshold and generation come from the weapon.
    const FlameConstruction flame = fire_child_construction(
        body.x, body.y, 0, 0, {kWeaponFlameContactPower, f.burn_time, f.spread_threshold, f.generation},
        kFlameKindWord);
    return fire_emission(visit, fire_source_of(visit.work(), record), 6, slot, fire_event::Construction{flame});
}

[[nodiscard]] std::expected<SpawnedChildren, std::string> spawn_child_projectiles(
    ProjectileVisit& visit, const MatchProjectile& parent, const ProjectileProfile& profile, std::int32_t x,
    std::int32_t y, std::int32_t impact_vx, std::int32_t impact_vy) {
    SpawnedChildren out;
    // Only one generation is launched. This is what ends the recursion through explode_projectile
    // below, and it returns zero counts, not an error.
    if (parent.child) return out;
    TickWork& work = visit.work();
    const ChildSpread& c = profile.children;
    const sim::MortarChildren spread{c.count, c.angle, c.speed, c.speed_spread, c.angle_spread};
    // Ordinals run from 1 to the count, which is what makes the check on the packet below hold.
    for (std::uint32_t ordinal = 1; ordinal <= c.count; ++ordinal) {
        const auto packet = spread.packet(static_cast<std::uint8_t>(ordinal), x, y, impact_vx, impact_vy,
                                          work.actors.shared[sw::kMatchRandom]);
        KX_CHECK(packet.has_value(), "a child ordinal within the child count");
        // Asked again for each child, because a launched child takes room and one that exploded at
        // once has been dropped again.
        if (auto room = vacant_object_index(visit.records()); !room) return std::unexpected(std::move(room.error()));
        const LaunchRequest& q = parent.request;
        // The packet supplies position and velocity; team, kelbo, target and the extra word are
        // inherited from the parent, so later effects are still credited to the same kelbo.
        const LaunchRequest request{q.team,     q.kelbo,    packet->x,  packet->y, packet->vx,
                                    packet->vy, q.target_x, q.target_y, 1,         q.extra};
        auto slot =
            launch_projectile(work, visit.profiles, visit.footprints, static_cast<std::size_t>(parent.weapon), request);
        if (!slot) return std::unexpected(std::move(slot.error()));
        // Such a child goes off within this loop, before the next packet is made, so its own draws
        // come between those of its siblings.
        if (visit.records()[*slot].explode_now) {
            KX_TRY(visit.kinds.explode_projectile(visit, *slot));
            KX_TRY(drop_projectile(work, *slot));
            ++out.exploded;
        } else {
            ++out.launched;
        }
    }
    // On success for a parent that is not a child, launched and exploded add up to the child
    // count.
    return out;
}

}  // namespace kx::client::hotseat_match::engine
