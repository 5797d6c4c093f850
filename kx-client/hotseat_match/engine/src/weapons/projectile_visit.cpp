// The projectile visit, stage by stage, and the plain projectile's step.
#include "kx/client/hotseat_match/engine/weapons/projectile_visit.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "kx/base/expected.hpp"
#include "kx/client/hotseat_match/engine/actors/actor_requests.hpp"
#include "kx/client/hotseat_match/engine/actors/actor_step.hpp"
#include "kx/client/hotseat_match/engine/core/entity_events.hpp"
#include "kx/client/hotseat_match/engine/core/fall_sprites.hpp"
#include "kx/client/hotseat_match/engine/turns/selection_pause.hpp"
#include "kx/client/hotseat_match/engine/objects/world_objects.hpp"
#include "kx/sim/ballistics.hpp"
#include "kx/sim/random.hpp"

namespace kx::client::hotseat_match::engine {
namespace {

using W = sim::KelboMovementWords;
namespace sw = sim::shared_word;

// Runs one tick for the projectiles and graves of a match. visit_projectiles launches what was
// deferred, explodes flagged records, steps the graves and applies their blasts, then visits the
// live records in key order, including those launched on the way. A plain record passes through
// smoke, animation, fuses, steering, and then either its explosion or its trail; other kinds go to
// the visit's hooks. Random draws come from words shared by the whole match, so a changed order of
// steps changes later results. The first error ends the visit.
constexpr std::int32_t kGravePhaseStep = 1'310;  // 0.02
// A quarter of 0x10000, so a wet grave lets out a bubble on every fourth visit.
constexpr std::int32_t kBubbleStep = 0x4000;
constexpr std::uint32_t kWetGraveMask = 0x400000;
// The wet mask plus bit 0x40000, the one projectile_launch.cpp names terrain only. A grave that
// turns wet loses that bit.
constexpr std::uint32_t kGraveMask = 0x440000;
// A smoke rate of 0x10000 falls to 0 in 21 visits: twenty steps leave 16, and the clamp takes the
// rest.
constexpr std::int32_t kSmokeDecay = 3'276;  // 0.05
constexpr std::int32_t kWorldWidth = 1'920;
constexpr std::uint32_t kDeferredClass = 29;
constexpr std::uint8_t kVodaVizivud = 34;

// Advances the shared state in place and returns all of it; callers mask out the low bits they
// need. One draw more or less shifts what later users of the same word get.
std::uint32_t draw_next(std::uint32_t& state) {
    state = sim::lcg_advance(state);
    return state;
}

// The push scaled by the body's impulse word, as an unsigned 64-bit product.
std::int32_t scaled_push(std::int32_t push, std::int32_t impulse) {
    // The sign survives the unsigned product because the low 32 bits are kept after the division:
    // a push of -65,536 at factor 0x10000 comes back as -65,536. Fractions round down, not towards
    // zero, so -1 at 0x8000 gives -1.
    const std::uint64_t product = static_cast<std::uint64_t>(static_cast<std::int64_t>(push)) *
                                  static_cast<std::uint64_t>(static_cast<std::uint32_t>(impulse));
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(product / 65'536));
}

std::int32_t sink_row(const MatchCore& core) {
    // A configured row of 0 or more wins; a negative one stands for the bottom of the terrain.
    return core.configuration.grave_sink_row >= 0 ? core.configuration.grave_sink_row : core.terrain.height;
}

// Stage 1: the deferred constructors that are plain ballistic projectiles.
[[nodiscard]] StepResult launch_deferred(ProjectileVisit& v) {
    TickWork& work = v.work();
    for (auto& entry : work.state.deferred_constructors) {
        // Entries stay in the list after their launch, and this flag keeps them from being
        // launched again on the next tick. It is set only once the launch has succeeded.
        if (entry.launched) continue;
        if (entry.weapon >= work.core.weapons.size() || work.core.weapons[entry.weapon].kind != kDeferredClass)
            continue;
        auto profile = v.profiles.construct_child_projectiles(work, entry.weapon, entry.request.child != 0);
        if (!profile) return std::unexpected(std::move(profile.error()));
        // Takes the variant -1 profiles that launch_projectile would not turn into animals. The
        // others are passed over without an error and keep launched false.
        if (profile->variant != -1 || profile->body_mode != 2) continue;
        auto slot = launch_projectile(work, v.profiles, v.footprints, entry.weapon, entry.request);
        if (!slot) return std::unexpected(std::move(slot.error()));
        entry.launched = true;
    }
    return {};
}

// Steps 6 and 7 of a grave: its body is out of play, its identity removed.
[[nodiscard]] StepResult remove_grave(TickWork& work, std::size_t index) {
    // A grave is known by its index with key 0. make_grave registers it under the same pair, so
    // the removal has to name it that way too.
    work.state.graves[index].body.removed = 1;
    KX_TRY(remove_physical_task(work.journal, RegistryEntity::grave(static_cast<std::uint16_t>(index), 0)));
    work.state.graves[index].clear();
    return {};
}

[[nodiscard]] StepResult step_grave(TickWork& work, std::size_t index) {
    MatchGrave& grave = work.state.graves[index];
    // 1. A moving grave is raised and counts for the activity box.
    if (grave.body.moving()) {
        KX_TRY(push_entity_event(work.journal, RegistryEntity::grave(static_cast<std::uint16_t>(index), 0)));
        work.state.activity.box.extend(grave.body.x, grave.body.y);
    }
    // 2. Sinking from now on.
    if (grave.body.wet != 0 && grave.wet == 0) {
        // Runs once per grave, since grave.wet guards it.
        grave.body.mask = kWetGraveMask;
        grave.wet = 1;
    }
    // 3. Sunk out of the match.
    if ((grave.body.y >> 16) >= sink_row(work.core)) return remove_grave(work, index);
    // 4. The phase, and a wet grave's bubbles.
    grave.phase += kGravePhaseStep;
    if (grave.wet != 0) {
        // The subtraction keeps any remainder, so the rhythm would hold even with a step that does
        // not divide 0x10000. The random word is advanced only when a bubble is due; the low two
        // bits plus one give a variant from 1 to 4.
        grave.bubble_phase += kBubbleStep;
        if (grave.bubble_phase >= 0x10000) {
            grave.bubble_phase -= 0x10000;
            const std::uint32_t variant = (draw_next(work.actors.shared[sw::kEffectsRandom]) & 3u) + 1;
            const auto row = static_cast<std::int32_t>(work.actors.shared[sw::kWaterline]);
            KX_TRY(emit_scene_child(work.state.environment.scene_tasks,
                                    SceneEmission{grave.body.x, grave.body.y, 0, 0, variant}, row, work.journal));
        }
    }
    // 5. Enough damage at rest breaks it.
    if (grave.damage >= kGraveBreakDamage && !grave.body.moving()) {
        // The centre lies ten pixels below the grave. The blast is only queued here;
        // visit_projectiles applies it after all graves have been stepped. A damaged grave that
        // still moves is kept until it comes to rest.
        work.context.terrain_changes.queue_blast(MatchBlast{grave.body.x, grave.body.y + (10 << 16), 20, 100, 0});
        return remove_grave(work, index);
    }
    return {};
}

// The dying kelbo becomes its grave, falling at 2 pixels a tick.
[[nodiscard]] StepResult make_grave(TickWork& work, std::size_t slot) {
    sim::PreparedControl& actor = work.actors.slots[slot];
    if (actor.empty()) return std::unexpected(slot_bounds_error("match actor slot"));
    // The grave takes the kelbo's own slot as its index, and the team follows from it: slot 10
    // gives 10 / 8 + 1 = 2.
    const auto team = static_cast<std::uint32_t>(slot / 8 + 1);
    KX_TRY(construct_child_task(work.journal, RegistryEntity::grave(static_cast<std::uint16_t>(slot), 0), 0, 0, 0,
                                ParentAddress{2, team}));
    MatchGrave grave;
    BallisticBody& b = grave.body;
    b.contact = BodyContact{0, 8, 0, 0};
    b.profile = BodyProfile{100, 0, 0, 100, 60, 100, kGraveMask, 0, 0, 0, 0};
    b.x = static_cast<std::int32_t>(actor.movement.words[W::kX]);
    b.y = static_cast<std::int32_t>(actor.movement.words[W::kY]);
    b.vx = 0;
    // Two pixels a tick in 16.16, with a minus sign. Rows grow towards the sink row, so this speed
    // points away from it. The motion block below has to start with the same value.
    b.vy = -131'072;
    b.mask = kGraveMask;
    // Filled by position, so the order of the fields matters. The factors are 16.16: 39,321 is 60
    // percent, and a friction of 50 percent becomes 32,768.
    b.motion = BodyMotion{
        0,       -131'072, 0x10000, 0,
        0x10000, 39'321,   39'321,  static_cast<std::int32_t>(work.core.configuration.friction_percent * 65'536 / 100),
        1};
    b.impulse94 = 0x10000;
    b.enabled = 1;
    grave.team = static_cast<std::int32_t>(actor.movement.words[W::kIdentity1]);
    grave.facing = static_cast<std::int32_t>(actor.movement.words[W::kFacing]);
    work.state.graves[slot] = grave;

    // The actor may be cleared only from here on: actor is a reference into the table, and the
    // grave's place, team and facing were read through it above.
    KX_TRY(remove_physical_task(work.journal, RegistryEntity::actor(static_cast<std::uint8_t>(slot))));
    actor = sim::PreparedControl{};
    actor.messages[0].present = sim::kEmptySlotWord;
    work.state.actor_steps.forget_death(slot);
    settle_pending_ammunition(work.controls, slot);
    return {};
}

// Stage 6, step 2: the record's own visit.
[[nodiscard]] std::expected<bool, std::string> visit_record(ProjectileVisit& v, std::size_t slot);

// Appends the records launched since `seen` (keys at or above it) in key order.
void append_new_projectiles(const std::vector<MatchProjectile>& records, std::uint64_t& seen, std::uint64_t next,
                            std::vector<std::pair<std::uint64_t, std::size_t>>& order) {
    // An unchanged counter means nothing was launched, and the scan of the table is spared.
    if (next == seen) return;
    std::vector<std::pair<std::uint64_t, std::size_t>> fresh;
    // With seen at 12 and next at 14 this finds keys 12 and 13. A record launched and already gone
    // again is not found. Newly launched keys are the highest so far, so sorting the fresh ones
    // alone keeps the whole order sorted.
    for (std::size_t i = 0; i < records.size(); ++i)
        if (!records[i].empty() && records[i].key() >= seen && records[i].key() < next)
            fresh.emplace_back(records[i].key(), i);
    std::sort(fresh.begin(), fresh.end());
    order.insert(order.end(), fresh.begin(), fresh.end());
    seen = next;
}

[[nodiscard]] StepResult visit_records(ProjectileVisit& v) {
    TickWork& work = v.work();
    // Keys are kept beside the slots because a slot can be emptied and filled again during the
    // visit, while a key belongs to one launch.
    std::vector<std::pair<std::uint64_t, std::size_t>> order;
    for (std::size_t i = 0; i < v.records().size(); ++i)
        if (!v.records()[i].empty()) order.emplace_back(v.records()[i].key(), i);
    if (order.empty()) return {};
    std::sort(order.begin(), order.end());
    // Read after the deferred launches of this tick, whose records are therefore already in the
    // first list and are not appended a second time.
    std::uint64_t seen = work.state.world.appearance;
    // Counted by index, with the pair copied out, because the append at the end of the body can
    // move the vector's storage.
    for (std::size_t n = 0; n < order.size(); ++n) {
        const auto [key, slot] = order[n];
        // Earlier visits may have dropped this record or put another in its slot; the key
        // comparison catches both. Held records are left alone for this tick but stay in the
        // table.
        if (slot < v.records().size() && !v.records()[slot].empty() && v.records()[slot].key() == key &&
            !v.records()[slot].held()) {
            auto removed = visit_record(v, slot);
            if (!removed) return std::unexpected(std::move(removed.error()));
            if (*removed) KX_TRY(drop_projectile(work, slot));
        }
        append_new_projectiles(v.records(), seen, work.state.world.appearance, order);
    }
    return {};
}

// The sprite animation's divisor, none when it does not advance.
[[nodiscard]] std::expected<std::optional<std::int32_t>, std::string> animation_divisor(
    const ProjectileProfile& profile, bool child) {
    // Two kinds of no: an empty optional means the sprite stands still, an error means the record
    // should not carry an animation at all. A larger divisor is slower: a rate of 65,536 adds 655
    // to the phase per visit at 100 and 2,621 at 25.
    switch (profile.variant) {
        case -1:
            if (profile.weapon_id == 48) return std::nullopt;
            if (profile.weapon_id == 38) return child ? std::optional<std::int32_t>{50} : std::nullopt;
            return std::unexpected(std::string("The projectile sprite has no checked family profile."));
        case 0:
        case 1:
            switch (profile.sprite_kind) {
                case 4: return 100;
                case 5: return 50;
                case 6: return 25;
                default: return std::nullopt;
            }
        case 3: return profile.sprite_flag == 1 ? std::optional<std::int32_t>{50} : std::nullopt;
        default: return std::nullopt;
    }
}

[[nodiscard]] StepResult emit_smoke(TickWork& work, std::size_t slot) {
    MatchProjectile& r = work.state.projectiles[slot];
    if (!r.trail.smoke) return {};
    const BallisticBody body = r.body();
    // The rate collects in the counter, and each full 0x10000 is one particle. At half rate that
    // is one particle every second visit.
    r.trail.smoke_counter += r.trail.smoke_rate;
    while (r.trail.smoke_counter >= 0x10000) {
        r.trail.smoke_counter -= 0x10000;
        std::uint32_t& b = work.actors.shared[sw::kEffectsRandom];
        // Four separate declarators, so the draws happen in this written order. Moved into one
        // argument list, their order would no longer be fixed.
        const std::uint32_t d1 = draw_next(b), d2 = draw_next(b), d3 = draw_next(b), d4 = draw_next(b);
        sim::CommonSpriteRecord particle;
        particle.kind = 0xC0000;
        // The offset runs from -2 pixels to just under +2 around the body, on both axes. The
        // speeds below run from -0.5 to just under +0.5.
        particle.x = body.x - (2 << 16) + static_cast<std::int32_t>((d4 & 0xFFFF) * 4);
        particle.y = body.y - (2 << 16) + static_cast<std::int32_t>((d3 & 0xFFFF) * 4);
        particle.vx = static_cast<std::int32_t>(d2 & 0xFFFF) - 0x8000;
        particle.vy = static_cast<std::int32_t>(d1 & 0xFFFF) - 0x8000;
        particle.sprite = 505;
        particle.lifetime = 0x10000;
        particle.age_rate = 1'310;
        if (auto q = queue_common_sprite(work.journal, work.actors, work.state.sprites, particle); !q)
            return std::unexpected(sim::to_string(q.error()));
    }
    // Lowered after the particles of this visit, so the first visit still works with the full
    // starting rate. At 0 the counter stops growing and no more smoke comes.
    r.trail.smoke_rate = std::clamp(r.trail.smoke_rate - kSmokeDecay, 0, 0x10000);
    return {};
}

// What advance_ballistic_projectile reports back to step_projectile, which acts on it. The body's
// fuses and speed are already stored by then.
struct AdvanceEvent {
    bool detonate = false;
    bool late_notice = false;
    bool effect = false;
    bool no_steering = false;
};

// One tick of the body's fuses and jitter by the simulation's rule; a body
// under the waterline is finished without exploding.
AdvanceEvent advance_ballistic_projectile(TickWork& work, MatchProjectile& record) {
    // Works on a copy of the body and of the rule's input. Speed and the two countdowns are taken
    // back from the rule; the position goes in for the waterline and is not written back.
    BallisticBody body = record.body();
    sim::BallisticBody rule;
    rule.x = body.x;
    rule.y = body.y;
    rule.vx = body.vx;
    rule.vy = body.vy;
    rule.spin = body.angular_velocity;
    rule.spread = body.profile.random;
    // A negative fuse becomes 0 first, as the cast to unsigned would otherwise turn -1 into a
    // countdown of over four billion.
    rule.first_countdown = static_cast<std::uint32_t>(std::max(body.fuse1, 0));
    rule.second_countdown = static_cast<std::uint32_t>(std::max(body.fuse2, 0));
    rule.second_initial = static_cast<std::uint32_t>(std::max(body.profile.secondary_fuse, 0));
    // The fuses stop while the body is held still under its team's control;
    // a body that merely sleeps on the ground still burns its fuse, or a
    // Grenade at rest would never go off and its turn never end.
    rule.resting = body.held90 != 0 ? 1u : 0u;
    rule.warning_armed = body.profile.late_notice != 0;
    const sim::BallisticWorld world{static_cast<std::int32_t>(work.actors.shared[sw::kWaterline])};
    const sim::BodyEvent event = sim::advance_event_with_fuse_policy(rule, world, work.actors.shared[sw::kMatchRandom],
                                                                     record.fuse_policy, true);
    // Compares the fuse before and after the step, so it has to stand above the line that
    // overwrites body.fuse1. A body that had no fuse to begin with does not count as run out.
    const bool fuse_ran_out = body.fuse1 != 0 && rule.first_countdown == 0;
    body.vx = rule.vx;
    body.vy = rule.vy;
    body.fuse1 = static_cast<std::int32_t>(rule.first_countdown);
    body.fuse2 = static_cast<std::int32_t>(rule.second_countdown);
    // Disarms the warning, so it is given once.
    if (event.warning) body.profile.late_notice = 0;
    AdvanceEvent out;
    out.late_notice = event.warning.has_value();
    out.effect = event.second_countdown_started;
    out.no_steering = event.drowned;
    // Drowning outranks an expired fuse and a contact found at launch: the body is marked removed
    // and step_projectile drops it without an explosion.
    out.detonate = !event.drowned && (event.expired || body.detonating == 1);
    if (event.drowned) body.removed = 1;
    record.set_body(body);
    if (fuse_ran_out && record.launch_effect) {
        const std::int32_t code = *record.launch_effect;
        if (code == 65'565 || code == 65'566 || code == 65'569 || code == 65'570) record.launch_effect.reset();
    }
    return out;
}

// The step of a plain record; answers whether it is to be dropped.
[[nodiscard]] std::expected<bool, std::string> step_projectile(ProjectileVisit& v, std::size_t slot) {
    TickWork& work = v.work();
    KX_TRY(emit_smoke(work, slot));
    MatchProjectile& r = v.records()[slot];
    // Record references are fetched anew after calls into the profiles and hooks, since a launch
    // in between could move the table.
    if (r.animation) {
        if (r.weapon < 0) return std::unexpected(std::string("The projectile sprite has no checked family profile."));
        auto profile = v.profiles.construct_child_projectiles(work, static_cast<std::size_t>(r.weapon), r.child);
        if (!profile) return std::unexpected(std::move(profile.error()));
        auto divisor = animation_divisor(*profile, r.child);
        if (!divisor) return std::unexpected(std::move(divisor.error()));
        MatchProjectile& again = v.records()[slot];
        // For example a rate of 67,456 at divisor 50 adds 1,349.
        if (*divisor) again.animation->phase += again.animation->rate / **divisor;
    }
    const AdvanceEvent event = advance_ballistic_projectile(work, v.records()[slot]);
    if (event.late_notice) KX_TRY(v.kinds.late_fuse_warning(v, slot));
    {
        const MatchProjectile& rec = v.records()[slot];
        if (event.effect && !rec.child && rec.weapon >= 0) {
            // A failed profile lookup means no effect here and is not passed up, unlike in the
            // animation step above. The argument is false because children were excluded just
            // before.
            auto profile = v.profiles.construct_child_projectiles(work, static_cast<std::size_t>(rec.weapon), false);
            if (profile && profile->weapon_id == kVodaVizivud) {
                KX_TRY(drain_actor_requests_checked(work.journal, work.actors));
                KX_TRY(push_unowned_entity_effect(work.journal, projectile_entity(slot), rec.key(), 0, {}, 21));
            }
        }
    }
    // Mode 0 means no homing. Steering comes before the detonation test, so a body still steers on
    // the tick it explodes.
    if (!event.no_steering && v.records()[slot].homing.mode != 0) KX_TRY(v.kinds.homing_steer(v, slot));
    if (event.detonate) {
        KX_TRY(v.kinds.explode_projectile(v, slot));
        // The record may outlive its explosion; the removed flag decides, not the explosion
        // itself. This way out skips the trail and the extents.
        return v.records()[slot].removed();
    }
    if (!v.records()[slot].removed()) KX_TRY(v.kinds.emit_trail(v, slot));
    // Read again because the trail hook may have changed the record. A drowned body gets no trail,
    // but its last position still enters the extents.
    const BallisticBody body = v.records()[slot].body();
    finish_projectile_visit(work, body.x, body.y, body.wet != 0);
    return v.records()[slot].removed();
}

[[nodiscard]] std::expected<bool, std::string> visit_record(ProjectileVisit& v, std::size_t slot) {
    const MatchProjectile& r = v.records()[slot];
    // World objects are sorted out first, whatever their part says. A record of part kNone falls
    // through to the plain step.
    if (r.world_part()) return v.kinds.visit_world(v, slot);
    switch (r.part) {
        case ProjectilePart::kStrikeCarrier: return v.kinds.visit_strike_carrier(v, slot);
        case ProjectilePart::kFlame: return v.kinds.visit_emission(v, slot, 7);
        case ProjectilePart::kMelee: {
            const LaunchRequest& q = r.request;
            // The source becomes an actor slot just below, so each bound is needed: team 2, kelbo
            // 3 gives slot 10, while kelbo 9 would reach into the next team.
            if (q.team < 1 || q.team > 6 || q.team > v.work().core.team_count || q.kelbo < 1 || q.kelbo > 8)
                return std::unexpected(std::string("The ordered attack task has an invalid source identity."));
            return v.kinds.visit_melee(v, slot, (q.team - 1) * 8 + (q.kelbo - 1));
        }
        case ProjectilePart::kAnimal: return v.kinds.visit_animal(v, slot);
        case ProjectilePart::kNone: break;
    }
    return step_projectile(v, slot);
}

}  // namespace

[[nodiscard]] StepResult blast_hit_receiver(std::vector<MatchProjectile>& records, const MatchBlast& blast,
                                            bool exclude_self, std::uint64_t key, BlastNotice& notice) {
    for (MatchProjectile& r : records) {
        // exclude_self spares the record that caused the blast, found by its key; without it the
        // key is ignored. Melee and strike carrier records and held records take neither damage
        // nor push.
        if (r.empty() || (exclude_self && r.key() == key) || r.part == ProjectilePart::kMelee || r.held() ||
            r.part == ProjectilePart::kStrikeCarrier)
            continue;
        // A flame takes the blast through its own state and leaves the loop here, so it gathers no
        // blast_damage and gets no push from this function.
        if (r.part == ProjectilePart::kFlame) {
            if (r.flame) {
                if (auto heated = r.flame->receive_blast(blast.power, blast.x, blast.y); !heated)
                    return std::unexpected(
                        fmt::format("Flame blast arithmetic is unavailable: {}", sim::to_string(heated.error())));
            }
            continue;
        }
        if (r.removed()) continue;
        BallisticBody body = r.body();
        const auto hit =
            sim::blast_hit(body.x, body.y, blast.x, blast.y, static_cast<std::uint32_t>(blast.power), blast.impulse);
        if (!hit)
            return std::unexpected(fmt::format("Projectile blast is unavailable: {}", sim::to_string(hit.error())));
        r.blast_damage += hit->damage;
        if (r.kind() != world_kind::kOilDrum && blast.notice != 0)
            KX_TRY(note_blast_percent(notice, hit->damage, blast.power));
        // A body with held90 set still took the damage above but is not moved. The sums are
        // unsigned so that extreme speeds wrap instead of overflowing.
        if (body.held90 == 0) {
            body.vx = static_cast<std::int32_t>(static_cast<std::uint32_t>(body.vx) +
                                                static_cast<std::uint32_t>(scaled_push(hit->push_x, body.impulse94)));
            body.vy = static_cast<std::int32_t>(static_cast<std::uint32_t>(body.vy) +
                                                static_cast<std::uint32_t>(scaled_push(hit->push_y, body.impulse94)));
        }
        r.set_body(body);
        // Judged by the damage gathered so far, not by this hit alone: a crate hurt earlier breaks
        // up even if this blast adds 0.
        if (r.blast_damage != 0 && r.kind() == world_kind::kCrate) {
            r.set(object_word::kMotionFactor, 0x10000);
            r.set(63, 0);
            r.set(59, crate_mode::kBreakUp);
        } else if (r.blast_damage != 0 && r.kind() == world_kind::kOilDrum && r.word(56) == 0) {
            r.set(55, 1);
        }
    }
    return {};
}

[[nodiscard]] StepResult apply_queued_blast(ProjectileVisit& visit, const MatchBlast& blast, bool exclude_self,
                                            std::uint64_t key) {
    TickWork& work = visit.work();
    {
        // Kelbos are hit first, against the landscape with the queued changes; the view lives just
        // for that call. The records follow, and both write to the same match state, so the order
        // matters.
        auto view = work.context.terrain_changes.apply_terrain_change(landscape_of(work.core));
        if (!view) return std::unexpected(std::move(view.error()));
        KX_TRY(apply_blast(visit.flow, visit.blast_hooks, work.actors, blast, view->planes()));
    }
    // Counted once the kelbos have been dealt with, even if a record then fails.
    ++work.state.blasts_applied;
    return blast_hit_receiver(work.state.projectiles, blast, exclude_self, key, work.state.blast_notice);
}

[[nodiscard]] StepResult drop_projectile(TickWork& work, std::size_t slot) {
    // The key has to be read before the record is cleared. The slot itself stays in the table,
    // empty, so the indices of other records do not shift and a later launch can use it again.
    KX_TRY(remove_task_slot(work.journal, slot, work.state.projectiles[slot].key()));
    work.state.projectiles[slot] = MatchProjectile{};
    return {};
}

void finish_projectile_visit(TickWork& work, std::int32_t x, std::int32_t y, bool wet) {
    const RuleConfiguration& c = work.core.configuration;
    // Margins are pixels shifted to 16.16 in 64 bits. A margin of 100 accepts x from 6,553,600 to
    // 119,275,520, which is pixel 1,820. Height is checked against the top alone.
    const std::int64_t m = static_cast<std::int64_t>(c.world_margin) << 16;
    const bool in_world = m <= x && x <= (static_cast<std::int64_t>(kWorldWidth) << 16) - m &&
                          y >= static_cast<std::int64_t>(c.world_top) * 65'536;
    // Box 0 takes wet bodies wherever they are, 1 those inside the world, 2 the rest.
    work.state.projectile_extents[wet ? 0 : in_world ? 1 : 2].extend(x, y);
}

[[nodiscard]] StepResult visit_projectiles(ProjectileVisit& v) {
    TickWork& work = v.work();
    // Emptied before any step, as the boxes gather the positions of this tick only.
    work.state.projectile_extents = {};
    // 1. Deferred constructors; 2. flagged explosions, then the posted messages.
    KX_TRY(launch_deferred(v));
    KX_TRY(v.kinds.explode_flagged_projectiles(v));
    KX_TRY(drain_actor_requests_checked(work.journal, work.actors));
    // 3. The actors queued for removal.
    KX_TRY(remove_queued_actors(work));
    // 4. The graves, then the kelbo that dies this tick.
    const std::size_t blasts_before = work.context.terrain_changes.blasts().size();
    // The blast count was noted just before this loop, so that the blasts queued by the graves can
    // be told from older ones.
    for (std::size_t i = 0; i < work.state.graves.size(); ++i)
        if (work.state.graves[i].present()) KX_TRY(step_grave(work, i));
    if (work.context.dying_actor) {
        const std::size_t slot = *work.context.dying_actor;
        if (slot >= sim::kActorSlots) return std::unexpected(slot_bounds_error("match actor slot"));
        // Made after the loop, so a new grave takes its first step on the next tick. The dying
        // actor is reset only after success.
        KX_TRY(make_grave(work, slot));
        work.context.dying_actor.reset();
    }
    // 5. The graves' blasts, in queue order.
    const std::vector<MatchBlast> grave_blasts(
        work.context.terrain_changes.blasts().begin() + static_cast<std::ptrdiff_t>(blasts_before),
        work.context.terrain_changes.blasts().end());
    // Goes through a copy, so a change to the queue during a blast does not disturb the loop. No
    // record is the source of a grave's blast, hence no exclusion and key 0.
    for (const MatchBlast& blast : grave_blasts) KX_TRY(apply_queued_blast(v, blast, false, 0));
    // 6. Every live record in key order.
    return visit_records(v);
}

}  // namespace kx::client::hotseat_match::engine
