// The firearms: the per-tick visit of a shooter and the shot rule with its
// rays, terrain march and impacts.
#include "kx/client/hotseat_match/engine/weapons/firearm_world.hpp"

#include <algorithm>
#include <cstdlib>

#include "kx/base/check.hpp"
#include "kx/base/expected.hpp"
#include "kx/client/hotseat_match/engine/core/fall_sprites.hpp"
#include "kx/client/hotseat_match/engine/weapons/fire_children.hpp"
#include "kx/client/hotseat_match/engine/actors/match_pose.hpp"
#include "kx/client/hotseat_match/engine/core/match_random.hpp"
#include "kx/client/hotseat_match/engine/weapons/melee_host.hpp"
#include "kx/client/hotseat_match/engine/turns/selection_pause.hpp"
#include "kx/client/hotseat_match/engine/weapons/utility_actions.hpp"
#include "kx/client/hotseat_match/engine/weapons/weapon_services.hpp"
#include "kx/client/hotseat_match/engine/objects/world_objects.hpp"
#include "kx/sim/actor_messages.hpp"
#include "kx/sim/fixed_point.hpp"
#include "kx/sim/vectors.hpp"

namespace kx::client::hotseat_match::engine {
namespace {

using W = sim::KelboMovementWords;
namespace ph = firearm_phase;

// Category bit 18 of a collision mask. A profile needs this bit, and a range of at least 1, before
// its rays march over the terrain at all.
constexpr std::uint32_t kTerrainBit = 1u << 18;
// Taken out of the profile's mask in the search for contacts, so an actor or record of category
// 18, 21 or 22 never stops a ray. Terrain is tested by the march instead.
constexpr std::uint32_t kIgnoredBits = (1u << 18) | (1u << 21) | (1u << 22);
// Categories 9, 10, 13, 14 and 23: the actors an impact may damage. It is separate from the
// profile's collision mask, which decides what stops a ray.
constexpr std::uint32_t kImpactKelboMask = 0x806600;
constexpr std::int32_t kImpactHitValue = 3;
// On the aim's scale 0x20000 is a full circle, so the accepted aims cover half a circle and the
// facing supplies the other half.
constexpr std::uint32_t kMaxAim = 0x10000;

// The poses and sounds of one firearm.
struct FirearmLook {
    std::uint32_t aim_sprite;
    std::uint32_t ready_sprite;
    std::uint32_t recoil_sprite;
    // Loaded into `remaining` when the shot is fired. The visit that finds 0 moves on, so 2 ticks
    // mean two counting visits and a change on the third.
    std::uint32_t recoil_ticks;
    std::uint32_t finish_sprite;
    std::uint32_t sound;
    std::int32_t casing;
    // True when the sound is posted for the first shot of an action and not again until the next
    // action; `firearm_loop` remembers it.
    bool once_per_action;
};

FirearmLook look(std::int32_t id) {
    switch (id) {
        case firearm_id::kShotgun: return {396, 393, 399, 10, 393, 48, 662, false};
        case firearm_id::kHandgun: return {408, 408, 411, 2, 408, 50, 658, false};
        case firearm_id::kUzi: return {381, 381, 384, 2, 381, 0x1002E, 658, true};
        default: return {420, 420, 423, 0, 420, 0x1002F, 658, true};
    }
}

// Equal to the Shotgun's `aim_sprite`. The aiming phase tells the reload from the wait that
// follows it by this sprite alone, so the two values must change together.
constexpr std::uint32_t kShotgunReloadSprite = 396;
constexpr std::uint32_t kShotgunReloadSound = 49;

std::int32_t signed_word_of(const sim::PreparedControl& c, std::size_t w) {
    return static_cast<std::int32_t>(c.movement.words[w]);
}

// Multiplies in 64 bits, so two 16.16 values cannot overflow before the shift. The shift rounds
// towards minus infinity, not towards zero.
std::int32_t mul16(std::int64_t a, std::int64_t b) { return static_cast<std::int32_t>((a * b) >> 16); }

// Health is read as signed, so a value driven below zero counts as dead instead of as a huge
// positive number.
bool bound_alive(const sim::PreparedControl& c) {
    return c.binding_present == 1 && static_cast<std::int32_t>(c.binding.health) > 0;
}

bool acting_kelbo(const TickWork& work, std::size_t slot) { return is_turn_kelbo(work.state.turn, slot); }

[[nodiscard]] StepResult drain_firearm_requests(TickWork& work) {
    return drain_actor_requests_checked(work.journal, work.actors);
}

// A full request queue comes back as an error, which ends the caller's step too; the sound is not
// dropped silently.
[[nodiscard]] StepResult post_fire_sound(sim::ActorTable& table, std::size_t slot, std::uint32_t sound) {
    sim::PreparedControl& c = table.slots[slot];
    if (!sim::post_message(c, sim::message_kind::kVoice, c.movement.words[W::kIdentity1], sound, 0))
        return std::unexpected(sim::to_string(sim::requests_full_at(slot)));
    return {};
}

// `enter_firearm_pose`: the pose with the sprite at `frame`.
[[nodiscard]] StepResult enter_firearm_pose(const MatchPoses& poses, sim::ActorTable& table, std::size_t slot,
                                            std::uint32_t pose, std::uint32_t sprite, std::uint32_t frame) {
    auto record = poses.pose(sprite);
    if (!record) return std::unexpected(std::move(record.error()));
    // For the ready and aiming poses the callers pass the aim here, so the phase shows the angle.
    // Recoil starts at 0, and the finish pose takes over the phase that recoil reached.
    record->phase = frame;
    if (auto r = actor_enter_match_pose(table, slot, MatchPoseRequest{pose, true, std::span(&*record, 1)}); !r)
        return std::unexpected(sim::to_string(r.error()));
    return {};
}

// Changes the caller's copy of the firearm state, so the caller must still store it. The
// ammunition and `firearm_loop` are written to the slot directly.
void end_action(TickWork& work, std::size_t slot, FirearmState& state) {
    settle_pending_ammunition(work.controls, static_cast<std::uint32_t>(slot));
    state.phase = ph::kDone;
    state.remaining = 0;
    state.repeat_remaining_ms = 0;
    work.controls.slots[slot].firearm_loop = false;
}

// The common sprite of a casing thrown out behind the shooter.
[[nodiscard]] StepResult throw_casing(TickWork& work, const FirearmShot& shot, std::int32_t casing) {
    // Draws from the effects state, not the match state, so a casing does not shift the draws that
    // decide spread and damage. The first draw is the vertical speed, the second the horizontal
    // one.
    std::uint32_t& state = work.actors.shared[sim::shared_word::kEffectsRandom];
    state = sim::lcg_advance(state);
    const auto q1 = static_cast<std::int32_t>(state & 0xFFFF);
    state = sim::lcg_advance(state);
    const auto q2 = static_cast<std::int32_t>(state & 0xFFFF);
    sim::CommonSpriteRecord record;
    record.kind = sim::CommonSpriteRecord::kTrailKind;
    record.x = shot.x;
    record.y = shot.y;
    // The bracket runs from -1.5 to just under -0.5 pixels, so the product points against the
    // facing. With facing 1 and q2 = 0x8000 the casing moves one pixel back. The vertical speed
    // has the same range and points up.
    record.vx = shot.facing * (q2 - 0x18000);
    record.vy = q1 - 0x18000;
    record.ay = static_cast<std::int32_t>(work.actors.shared[sim::shared_word::kRegistryForce]);
    record.sprite = casing + (shot.facing == 1 ? 0x40000 : 0);
    record.lifetime = 0xA0000;
    record.age_rate = 6553;
    if (auto r = queue_common_sprite(work.journal, work.actors, work.state.sprites, record); !r)
        return std::unexpected(sim::to_string(r.error()));
    return {};
}

std::uint16_t low16(std::uint32_t v) { return static_cast<std::uint16_t>(v & 0xFFFF); }

// The phase offset of a draw spread over `spread` (of 360).
std::int32_t spread_offset(std::uint32_t draw, std::int32_t spread) {
    // A circle has 65536 phase units and the draw is centred on zero. A spread of 36 gives -3276
    // to 3276, a spread of 360 half a circle to either side, and 0 gives no offset.
    return static_cast<std::int32_t>((static_cast<std::int64_t>(low16(draw)) - 0x8000) * spread / 360);
}

// The nearest contact along a ray from `o` in direction (dx, dy) within
// `best` steps: the new best, when one counts.
std::optional<std::int32_t> nearest_contact(const TickWork& work, const FirearmProfile& profile, std::size_t shooter,
                                            std::int32_t ox, std::int32_t oy, std::int32_t dx, std::int32_t dy,
                                            std::int32_t best) {
    // Built once for both loops below, so actors and world records are filtered by the same
    // categories.
    const std::uint32_t mask = profile.collision_mask & ~kIgnoredBits;
    std::optional<std::int32_t> found;
    const auto consider = [&](std::int32_t x, std::int32_t y, std::uint32_t category) {
        // The range test must come first, as shifting a 32-bit value by 32 or more is undefined.
        if (category > 31 || (mask >> category & 1u) == 0) return;
        const std::int64_t rx = static_cast<std::int64_t>(x) - ox;
        const std::int64_t ry = static_cast<std::int64_t>(y) - oy;
        // The dot product with the ray's unit direction: how far ahead the point lies, in 16.16
        // pixels.
        const std::int64_t along = ((dx * rx) >> 16) + ((dy * ry) >> 16);
        // Points behind the origin, or up to ten pixels ahead of it, do not count.
        if (along <= 0xA0000) return;
        const std::int64_t steps = along >> 16;
        // The cross product gives the sideways distance. For a ray pointing right, a point 100
        // pixels ahead and 12 below has along = 100 and off = 12: inside the 16 pixel width, but
        // outside the 8 pixels of category 13.
        const std::int64_t off = std::llabs(((dx * ry) >> 16) - ((dy * rx) >> 16));
        const std::int64_t width = category == 13 ? 8 * sim::kFixedOne : 16 * sim::kFixedOne;
        // `best` starts at the range, so a contact at exactly that distance is out of reach. The
        // strict comparison keeps the first of two equal contacts, and actors are visited before
        // world records.
        if (steps < best && off < width) {
            best = static_cast<std::int32_t>(steps);
            found = best;
        }
    };
    for (std::size_t s = 0; s < sim::kActorSlots; ++s) {
        const sim::PreparedControl& c = work.actors.slots[s];
        // The shooter cannot stop its own ray. `impact` makes no such exception, so a shooter
        // close to the point of impact can still be hit.
        if (s == shooter || c.empty()) continue;
        consider(signed_word_of(c, W::kX), signed_word_of(c, W::kY), c.movement.words[W::kFootprintClass]);
    }
    for (const MatchProjectile& r : work.state.projectiles) {
        if (r.empty() || r.removed() || (r.byte(object_word::kSecondaryByte) == 2 && r.kind() == world_kind::kPlain))
            continue;
        consider(r.word(object_word::kX), r.word(object_word::kY), world_record_category(r));
    }
    return found;
}

// The draws of a ray that stops nowhere: two of the match state, then the
// effects state for the ray's trail.
void miss_draws(sim::ActorTable& table, std::int32_t damage) {
    // The values are thrown away, but the draws must stay: each later draw depends on how far the
    // state has advanced.
    draw_match_random(table);
    draw_match_random(table);
    if (damage < -29) return;
    std::uint32_t& state = table.shared[sim::shared_word::kEffectsRandom];
    // A damage of 25 gives 2 * 2 + 6 = 10 advances. From -30 down the count would be 0 or less,
    // which is where the return above cuts off.
    for (std::int32_t n = (damage / 10) * 2 + 6; n > 0; --n) state = sim::lcg_advance(state);
}

}  // namespace

// Slots are grouped in eights and the fire source counts from 1, so slot 10 becomes team 2, kelbo
// 3. A slot beyond the table fails the check instead of naming a team that does not exist.
StepResult FireChildrenBursts::terrain_burst(TurnFlow& flow, BlastHooks& hooks, const FirearmBurst& burst) {
    KX_CHECK(burst.slot < sim::kActorSlots, "a firearm burst is made by a kelbo slot");
    const auto team = static_cast<std::uint32_t>(burst.slot / 8 + 1);
    const auto kelbo = static_cast<std::uint32_t>(burst.slot % 8 + 1);
    NormalFireContext context(flow, hooks, FireSource::actor(team, kelbo));
    return visit_fire_children(
        context, FireChildEvent{TerrainBurst{burst.effect, burst.x, burst.y, burst.power, burst.impulse, 0}});
}

// Fails when the mask held here and the landscape's mask differ in storage length, since a lookup
// would then mix two layouts. The test runs at each step of a ray.
StepValue<bool> FirearmWorld::terrain_solid(std::int32_t x, std::int32_t y) const {
    const TerrainPlanes& landscape = flow_.work.core.terrain;
    if (terrain_.mask_bits.size() != landscape.mask_bits.size())
        return std::unexpected(sim::to_string(sim::MaskError{sim::MaskError::Kind::WrongStorageLength,
                                                             landscape.mask_bits.size(), terrain_.mask_bits.size()}));
    // Left of the map or above it counts as open, so a ray leaving that way marches on to its full
    // range unless it comes back to solid ground.
    if (x < 0 || y < 0) return false;
    return terrain_.solid(x, y);
}

// The burst comes first, then actors in slot order, then world records in registry order. The
// first error ends the walk, and hits already applied stay applied.
StepResult FirearmWorld::impact(const FirearmImpact& impact) {
    TickWork& work = flow_.work;
    // 1. The terrain burst of the fire children.
    KX_TRY(bursts_.terrain_burst(
        flow_, hooks_, FirearmBurst{impact.slot, impact.x, impact.y, impact.effect, impact.damage, impact.impulse}));
    // 2. Every contact within the radius, the revivo first.
    const std::int64_t radius = impact.radius;
    // The reach is a square, but the loss follows dx + dy. With radius 25 and damage 25, a contact
    // 10 across and 6 down has k = 12 and takes (50 - 12) * 25 / 50 = 19. Under 8 pixels in sum it
    // takes the full damage. `resolve_firearm_shot` passes a radius of at least 16 pixels, so the
    // diameter is not zero.
    const auto share = [&](std::int32_t x, std::int32_t y) -> std::optional<std::int32_t> {
        const std::int64_t dx = std::llabs(static_cast<std::int64_t>(x) - impact.x);
        const std::int64_t dy = std::llabs(static_cast<std::int64_t>(y) - impact.y);
        if (dx >= radius || dy >= radius) return std::nullopt;
        const std::int64_t diameter = (2 * radius) >> 16;
        const std::int64_t k = dx + dy < 8 * sim::kFixedOne ? 0 : ((dx + dy) >> 16) - 4;
        return static_cast<std::int32_t>((diameter - k) * impact.damage / diameter);
    };
    // Only the damage falls with distance; each contact gets the same push and the same point of
    // impact.
    const auto hit_of = [&](std::int32_t damage) {
        return ContactHit{impact.x, impact.y, impact.push_x, impact.push_y, kImpactHitValue, damage};
    };
    for (std::size_t s = 0; s < sim::kActorSlots; ++s) {
        const sim::PreparedControl& c = work.actors.slots[s];
        if (c.empty()) continue;
        const std::uint32_t category = c.movement.words[W::kFootprintClass];
        if (category > 31 || (kImpactKelboMask >> category & 1u) == 0) continue;
        const auto damage = share(signed_word_of(c, W::kX), signed_word_of(c, W::kY));
        if (!damage) continue;
        // Requests still queued are worked off before the hit, and the hit's own requests right
        // after it, so the next slot is judged on the settled state.
        KX_TRY(drain_firearm_requests(work));
        KX_TRY(apply_contact_hit(flow_, hooks_, work.actors, s, hit_of(*damage), terrain_.mask()));
        KX_TRY(drain_firearm_requests(work));
    }
    // The size is read anew on each pass, because a hit or a drain can change the registry during
    // the walk.
    for (std::size_t i = 0; i < work.state.projectiles.size(); ++i) {
        const MatchProjectile& r = work.state.projectiles[i];
        if (r.empty() || r.removed()) continue;
        const std::int32_t kind = r.kind();
        const bool plain = kind == world_kind::kPlain && r.byte(object_word::kSecondaryByte) != 2;
        // Takes mines, plain records whose secondary byte is not 2, and every kind from 2 up.
        // Categories play no part here, unlike for actors.
        if (!(kind == world_kind::kMine || plain || kind >= 2)) continue;
        const auto damage = share(r.word(object_word::kX), r.word(object_word::kY));
        if (!damage) continue;
        KX_TRY(drain_firearm_requests(work));
        // The drain may have removed the record, so the index is tested again. `r` must not be
        // used after the drain, as it may refer to storage that has moved.
        if (i >= work.state.projectiles.size() || work.state.projectiles[i].empty())
            return std::unexpected(std::string("The contacted mine is no longer in the physical registry."));
        KX_TRY(apply_record_hit(work, i, hit_of(*damage)));
        KX_TRY(drain_firearm_requests(work));
    }
    return {};
}

// The order of match draws is part of the result: one for the trigger spread, then for each ray
// one for direction, one for damage and, on a miss, two more. The caller must have checked facing,
// aim and shot numbers, since the push divides by `shots`.
StepValue<FirearmShotResult> resolve_firearm_shot(const FirearmProfile& profile, const FirearmShot& shot,
                                                  FirearmWorld& world) {
    TurnFlow& flow = world.flow();
    TickWork& work = flow.work;
    sim::ActorTable& table = work.actors;
    // 1. The aim with its spread.
    const std::int32_t base =
        shot.facing >= 0 ? static_cast<std::int32_t>(shot.aim) : 0x20000 - static_cast<std::int32_t>(shot.aim);
    // Facing left mirrors the aim: 0x4000 becomes 0x1C000, and halving gives phase 0xE000 instead
    // of 0x2000. The trigger spread is added before the halving, so it turns the shot half as far
    // as the same number in `ray_spread` would.
    const std::int32_t angle = base + spread_offset(draw_match_random(table), profile.trigger_spread);
    const auto [bx, by] = sim::phase_vector(static_cast<std::uint32_t>(angle / 2));
    // 2. The shooter settles on the terrain.
    RecoveryAction recovery;
    const SlotControls& controls = work.controls.slots[shot.slot];
    // Each word passes through 32 unsigned bits first; a negative one would otherwise fill the
    // upper half of the revision with ones.
    recovery.revision = {static_cast<std::uint64_t>(static_cast<std::uint32_t>(controls.animal[3])),
                         static_cast<std::uint64_t>(static_cast<std::uint32_t>(controls.animal[4]))};
    // This may move the shooter, but `shot` already holds the position read before it, and the
    // rays start from there.
    KX_TRY(recover_actor_terrain_contact(recovery, current_staged_terrain(flow), work.core.terrain, shot.slot, table));
    // 3. The retreat time, whether or not the shooter is the active kelbo.
    const bool shooter_alive = !table.slots[shot.slot].empty() && bound_alive(table.slots[shot.slot]);
    // Granted before the rays run, so a shooter killed by its own impact still counts as alive
    // here.
    grant_retreat_time(work.state.turn, profile.retreat_ms, shooter_alive);
    // 4. The ammunition.
    work.controls.slots[shot.slot].pending_ammunition = 1;
    // 5. The fire sound: once an action for the automatic weapons.
    KX_TRY(check_actor_slot(table, shot.slot));
    const FirearmLook l = look(profile.id);
    // A reference into the slot's controls, so setting it below outlasts this shot.
    // `start_firearm_use` and `end_action` clear it.
    bool& loop = work.controls.slots[shot.slot].firearm_loop;
    if (!l.once_per_action || !loop) {
        KX_TRY(post_fire_sound(table, shot.slot, l.sound));
        if (l.once_per_action) loop = true;
    }
    // 6. The casing.
    KX_TRY(throw_casing(work, shot, l.casing));
    // 7. The rays.
    FirearmShotResult result;
    // A profile without rays has by now spent its ammunition, sounded and thrown its casing; it
    // just hits nothing.
    if (profile.rays < 1) return result;
    // The search and the march start from the whole pixel. The point of impact is later measured
    // from the unrounded position.
    const std::int32_t ox = shot.x & ~0xFFFF;
    const std::int32_t oy = shot.y & ~0xFFFF;
    // The part of the damage left to chance. Damage 50 with a variation of 20 gives 10, so a ray
    // deals 40 plus up to 10.
    const std::int32_t spread =
        static_cast<std::int32_t>(static_cast<std::int64_t>(profile.damage) * profile.damage_variation / 100);
    const bool terrain = (profile.collision_mask & kTerrainBit) != 0 && profile.range >= 1;
    for (std::int32_t ray = 0; ray < profile.rays; ++ray) {
        ++result.rays;
        // a. The ray's direction around the shot.
        const std::int32_t offset = spread_offset(draw_match_random(table), profile.ray_spread);
        const auto [px, py] = sim::phase_vector(static_cast<std::uint32_t>(offset));
        // The sine and cosine sum formulas, taking each vector as (x, -y): the ray is the shot's
        // direction turned by its offset. The length stays about 1.0, so one step of the march is
        // one pixel.
        const std::int32_t dx = mul16(-by, px) + mul16(bx, -py);
        const std::int32_t dy = mul16(bx, -px) + mul16(-py, -by);
        // b. Its damage.
        const std::uint32_t g = draw_match_random(table) & 0xFF;
        // The draw is scaled by 255, so both ends can be reached: with the 40 and 10 from above, g
        // = 0 gives 40, 128 gives 45 and 255 gives 50.
        const std::int32_t damage = (profile.damage - spread) + static_cast<std::int32_t>(g * spread / 255);
        // c. The nearest contact along it.
        const auto contact = nearest_contact(work, profile, shot.slot, ox, oy, dx, dy, profile.range);
        // d., e. Where it stops: the first solid step, or the contact.
        std::optional<std::int32_t> distance;
        if (terrain) {
            std::int32_t x = ox;
            std::int32_t y = oy;
            // The first point tested is the origin itself, so a shooter standing in solid ground
            // hits at distance 0.
            for (std::int32_t j = 0; j < profile.range; ++j) {
                auto solid =
                    world.terrain_solid(static_cast<std::int16_t>(x >> 16), static_cast<std::int16_t>(y >> 16));
                if (!solid) return std::unexpected(std::move(solid.error()));
                if (*solid) {
                    // The march does not stop at the contact, so the nearer of the two is chosen
                    // here. With a contact at 40, a wall at 55 gives 40 and a wall at 30 gives 30.
                    distance = contact && j >= *contact ? *contact : j;
                    break;
                }
                // Added as unsigned, so a coordinate leaving the 32-bit range wraps instead of
                // being undefined.
                x = static_cast<std::int32_t>(static_cast<std::uint32_t>(x) + static_cast<std::uint32_t>(dx));
                y = static_cast<std::int32_t>(static_cast<std::uint32_t>(y) + static_cast<std::uint32_t>(dy));
            }
        }
        // Reached with a contact when the march met no solid ground within the range, or when the
        // profile has no march.
        if (!distance && contact) distance = *contact;
        if (!distance) {
            // g. A miss.
            miss_draws(table, damage);
            // `last_hit` describes the last ray only. `distance` keeps the value of the latest ray
            // that hit.
            result.last_hit = false;
            continue;
        }
        // f. The impact.
        const auto along = [&](std::int32_t from, std::int32_t d) {
            return static_cast<std::int32_t>(static_cast<std::int64_t>(from) +
                                             static_cast<std::int64_t>(d) * *distance);
        };
        const auto push = [&](std::int32_t d) {
            // Later shots of a burst push harder: shot 1 of 2 gets half. With an impulse of 60 and
            // a direction of 1.0 that is 1.0 * 60 / 30 * 1 / 2 = 1.0. Multiplying before dividing
            // keeps the fraction.
            return static_cast<std::int32_t>(static_cast<std::int64_t>(d) * profile.impulse / 30 * shot.shot /
                                             shot.shots);
        };
        // The radius comes from the profile's full damage, at least 16 pixels, and not from the
        // damage drawn for this ray. A weak draw thus reaches as far as a strong one.
        FirearmImpact impact{shot.slot, along(shot.x, dx), along(shot.y, dy),
                             push(dx),  push(dy),          std::max(profile.damage, 16) * sim::kFixedOne,
                             damage,    profile.effect,    profile.impulse};
        // Applied before the next ray is traced, so that ray searches among the contacts this
        // impact has left.
        KX_TRY(world.impact(impact));
        ++result.hits;
        result.last_hit = true;
        result.distance = *distance;
    }
    return result;
}

// Runs one tick of an action: aiming, recoil, burst wait, then aiming again for the next shot, or
// ready or done. It returns true only on the visit that closes the use in the normal way; being
// interrupted gives false, as does an action still running.
StepValue<bool> fire_firearm_shot(FirearmWorld& world, const MatchPoses& poses, std::size_t slot,
                                  const FirearmProfile& profile, std::uint32_t aim) {
    TurnFlow& flow = world.flow();
    TickWork& work = flow.work;
    sim::ActorTable& table = work.actors;
    // 1. A shooter that left its poses or died ends the action.
    KX_TRY(check_actor_slot(table, slot));
    // Worked on as a copy. Both normal exits store it, while an error leaves the stored state as
    // it was before this visit.
    FirearmState state = work.controls.slots[slot].firearm;
    const auto store = [&] { work.controls.slots[slot].firearm = state; };
    {
        const sim::PreparedControl& c = table.slots[slot];
        const std::uint32_t mode = c.movement.words[W::kMode];
        // Modes 103 to 107 are the poses this action enters itself. Another mode means something
        // else has taken over the shooter, for instance a hit.
        if (mode < 103 || mode > 107 || !bound_alive(c)) {
            // Only a running action is closed. A ready or finished one has its state stored
            // unchanged.
            if (state.phase >= ph::kAiming && state.phase <= ph::kBurstWait) end_action(work, slot, state);
            store();
            return false;
        }
    }
    // 2.
    KX_TRY(drain_firearm_requests(work));
    const bool active = acting_kelbo(work, slot);
    const FirearmLook l = look(profile.id);
    const bool shotgun = profile.id == firearm_id::kShotgun;
    // Read anew at each call, because the pose can change within the visit.
    const auto sprite = [&] { return sim::current_pose(table.slots[slot].movement).provider; };
    // 3. The Shotgun's reload.
    if (state.phase == ph::kAiming && shotgun && sprite() == kShotgunReloadSprite && state.remaining == 20)
        KX_TRY(post_fire_sound(table, slot, kShotgunReloadSound));
    // 4. By phase.
    bool finished = false;
    switch (state.phase) {
        case ph::kAiming: {
            // The Shotgun's first wait. From 20 it takes 20 visits to reach 0; the 21st changes
            // the sprite and loads 24, another 24 count down, and the 46th fires. The other
            // firearms start at 1 and fire on the second visit.
            if (shotgun && sprite() == kShotgunReloadSprite) {
                if (state.remaining != 0) {
                    --state.remaining;
                } else {
                    state.remaining = 24;
                    KX_TRY(enter_firearm_pose(poses, table, slot, 105, l.ready_sprite, aim));
                }
                break;
            }
            if (state.remaining != 0) {
                --state.remaining;
                break;
            }
            const std::int32_t facing = static_cast<std::int32_t>(table.slots[slot].movement.words[W::kFacing]);
            // `resolve_firearm_shot` relies on these limits: the facing is multiplied into speeds,
            // the aim is mirrored within 0x20000, and the push divides by `shots`.
            if (aim > kMaxAim || (facing != 1 && facing != -1) || state.shots < 1 || state.shots > 255 ||
                state.shot < 1 || state.shot > state.shots)
                return std::unexpected(std::string("The firearm shot is outside its checked domain."));
            const sim::PreparedControl& c = table.slots[slot];
            const FirearmShot shot{
                slot, signed_word_of(c, W::kX), signed_word_of(c, W::kY), aim, facing, state.shot, state.shots};
            auto fired = resolve_firearm_shot(profile, shot, world);
            if (!fired) return std::unexpected(std::move(fired.error()));
            // The shot itself can knock the shooter out of its pose or empty the slot, so both are
            // tested again. Forcing the recoil pose would then override what the hit has set.
            if (table.slots[slot].empty() || table.slots[slot].movement.words[W::kMode] != 105) {
                state.phase = ph::kDone;
                state.remaining = 0;
                state.repeat_remaining_ms = 0;
            } else {
                state.phase = ph::kRecoil;
                state.remaining = l.recoil_ticks;
                KX_TRY(enter_firearm_pose(poses, table, slot, 106, l.recoil_sprite, 0));
            }
            break;
        }
        case ph::kRecoil: {
            if (state.remaining != 0) {
                --state.remaining;
                break;
            }
            state.phase = ph::kBurstWait;
            const sim::PoseRecord pose = sim::current_pose(table.slots[slot].movement);
            // With the finish sprite already showing, only the mode changes and no record is
            // passed. Otherwise the new sprite continues from the phase of the old one.
            if (pose.provider == l.finish_sprite) {
                if (auto r = actor_enter_match_pose(table, slot, MatchPoseRequest{107, false, {}}); !r)
                    return std::unexpected(sim::to_string(r.error()));
            } else {
                KX_TRY(enter_firearm_pose(poses, table, slot, 107, l.finish_sprite, pose.phase));
            }
            break;
        }
        case ph::kBurstWait: {
            if (state.shot < state.shots) {
                // A tick takes 20 ms, and the test keeps the unsigned value from wrapping below
                // zero. A delay of 50 goes 30, 10, 0 and the next shot is set up on the third
                // visit. Recoil and aiming come on top of the delay.
                state.repeat_remaining_ms = state.repeat_remaining_ms > 20 ? state.repeat_remaining_ms - 20 : 0;
                if (state.repeat_remaining_ms >= 1) break;
                state.shot += 1;
                state.phase = ph::kAiming;
                state.remaining = shotgun ? 20 : 1;
                state.repeat_remaining_ms = static_cast<std::uint32_t>(std::max(profile.repeat_delay, 0));
                KX_TRY(enter_firearm_pose(poses, table, slot, 105, l.aim_sprite, aim));
                break;
            }
            // A shooter whose turn has passed is finished even with actions left over.
            if (!active || state.actions_used >= static_cast<std::uint32_t>(std::max(profile.actions, 0))) {
                state.phase = ph::kDone;
                KX_TRY(flow.hooks.enter_idle_pose(work, table, slot));
                if (auto r = actor_enter_match_pose(table, slot, MatchPoseRequest{101, false, {}}); !r)
                    return std::unexpected(sim::to_string(r.error()));
                end_action(work, slot, state);
                finished = true;
            } else {
                // Actions are left, so the weapon stays raised in mode 103, which
                // `start_firearm_use` accepts for the next one.
                state.phase = ph::kReady;
                KX_TRY(enter_firearm_pose(poses, table, slot, 103, l.ready_sprite, aim));
            }
            break;
        }
        default: break;
    }
    store();
    return finished;
}

// False means that the use cannot begin now and nothing was changed; an error means that a step
// failed.
StepValue<bool> start_firearm_use(TurnFlow& flow, const MatchPoses& poses, std::size_t slot) {
    TickWork& work = flow.work;
    SlotControls& controls = work.controls.slots[slot];
    const auto& weapons = work.core.weapons;
    // The descriptor indexes the weapon table, so negative and too large values are turned away
    // before the lookup.
    if (!controls.current_selection || controls.descriptor < 0 ||
        static_cast<std::size_t>(controls.descriptor) >= weapons.size())
        return false;
    const PreparedWeaponRecord& record = weapons[static_cast<std::size_t>(controls.descriptor)];
    if (!record.firearm) return false;
    const FirearmProfile& profile = *record.firearm;
    KX_TRY(check_actor_slot(work.actors, slot));
    const sim::PreparedControl& c = work.actors.slots[slot];
    const std::uint32_t mode = c.movement.words[W::kMode];
    FirearmState state = controls.firearm;
    const bool ready = state.phase == ph::kReady || state.phase == ph::kDone;
    const bool at_rest = c.movement.words[W::kVx] == 0 && c.movement.words[W::kVy] == 0;
    // The count of actions runs for the whole turn: a finished use leaves it
    // at the allowance, and only the team's turn start clears it.
    if (!ready || mode < 101 || mode > 103 || !at_rest || !bound_alive(c) || controls.shot_phase != 0 ||
        state.actions_used >= static_cast<std::uint32_t>(std::max(profile.actions, 0)) || profile.shots < 1 ||
        profile.shots > 255)
        return false;
    // Counted at the start, so an action that is interrupted has still used up its place in the
    // allowance.
    state.actions_used += 1;
    state.shot = 1;
    state.shots = static_cast<std::uint32_t>(profile.shots);
    state.phase = ph::kAiming;
    state.remaining = profile.id == firearm_id::kShotgun ? 20 : 1;
    state.repeat_remaining_ms = static_cast<std::uint32_t>(std::max(profile.repeat_delay, 0));
    // Stored before the pose is entered, so if the pose fails the action already counts as begun.
    controls.firearm = state;
    controls.firearm_loop = false;
    KX_TRY(enter_firearm_pose(poses, work.actors, slot, 105, look(profile.id).aim_sprite, controls.aim));
    return true;
}

}  // namespace kx::client::hotseat_match::engine
