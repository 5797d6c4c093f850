// The fire rules' host: stamps, effects, contacts, flames, fire blasts,
// sparks, debris and the sheep of a broken crate.
#include "kx/client/hotseat_match/engine/weapons/fire_host.hpp"

#include <cstdlib>

#include <fmt/format.h>

#include "kx/base/expected.hpp"
#include "kx/client/hotseat_match/engine/actors/actor_requests.hpp"
#include "kx/client/hotseat_match/engine/objects/crate_drops.hpp"
#include "kx/client/hotseat_match/engine/core/entity_events.hpp"
#include "kx/client/hotseat_match/engine/core/fall_sprites.hpp"
#include "kx/client/hotseat_match/engine/weapons/projectile_launch.hpp"
#include "kx/client/hotseat_match/engine/weapons/projectile_visit.hpp"
#include "kx/client/hotseat_match/engine/turns/selection_pause.hpp"
#include "kx/client/hotseat_match/engine/actors/staged_contacts.hpp"
#include "kx/client/hotseat_match/engine/core/terrain_queries.hpp"
#include "kx/client/hotseat_match/engine/core/tick.hpp"
#include "kx/client/hotseat_match/engine/objects/world_objects.hpp"
#include "kx/sim/actor_messages.hpp"
#include "kx/sim/fixed_point.hpp"
#include "kx/sim/movement_step.hpp"
#include "kx/sim/random.hpp"
#include "kx/sim/rope_constraint.hpp"

namespace kx::client::hotseat_match::engine {
namespace {

using W = sim::KelboMovementWords;
namespace sw = sim::shared_word;
namespace fw = flame_word;

constexpr std::size_t kAirborne = 32;  // actor word 450
// Kind word put into the journal for an effect whose source is an actor; effects of a world entry
// carry kWorldEffectKind instead.
constexpr std::uint32_t kActorEffectKind = 13;
constexpr std::uint32_t kWorldEffectKind = 21;
constexpr std::int32_t kDebrisPieceDivisor = 6;

// Advances the caller's stream in place, so every call uses up one step. Adding, dropping or
// reordering a draw changes all later values taken from that stream.
std::uint32_t draw(std::uint32_t& state) {
    state = sim::lcg_advance(state);
    return state;
}

// The result is 0 to 65535 and never negative, so callers can subtract an offset from it to centre
// a range.
std::int32_t low16(std::uint32_t value) { return static_cast<std::int32_t>(value & 0xFFFFu); }

// The effect words of a fire effect as a sound payload.
std::array<std::uint32_t, 4> effect_sound(const FireEffectRecord& record) {
    // Position and flags are left out: the world path in record_effect appends the flags itself,
    // and the common cue goes without them.
    return {record.effect, record.count, 0x10000, 0x10000};
}

// World entry identity of a projectile table index.
std::uint64_t world_identity(std::size_t index) { return index < 512 ? index + 48 : index + 97; }

// Live sprite records of one kind.
std::size_t live_sprites(const sim::CommonSpriteRecords& sprites, std::int32_t kind) {
    std::size_t n = 0;
    // Only the first `count` records are scanned, and the kind must match exactly.
    for (std::size_t i = 0; i < sprites.count; ++i)
        if (sprites.records[i].kind == kind) ++n;
    return n;
}

// The sprite record of a particle: one life, aged by its rate, falling by `gravity`.
sim::CommonSpriteRecord particle_sprite(const FireParticle& p, std::int32_t gravity) {
    sim::CommonSpriteRecord r;
    r.kind = p.kind;
    r.x = p.x;
    r.y = p.y;
    r.vx = p.vx;
    r.vy = p.vy;
    r.ay = gravity;
    r.lifetime = sim::kFixedOne;
    // The particle's `lifetime` is really the rate at which the sprite ages, so a larger value
    // makes it vanish sooner.
    r.age_rate = p.lifetime;
    r.sprite = p.sprite;
    return r;
}

// Turns the simulation's error value into the text errors used by the rest of this host.
std::expected<void, std::string> queue_sprite(TickWork& work, const sim::CommonSpriteRecord& record) {
    if (auto q = queue_common_sprite(work.journal, work.actors, work.state.sprites, record); !q)
        return std::unexpected(sim::to_string(q.error()));
    return {};
}

}  // namespace

// Packs a child request into the word layout that construct() reads. The four parameters are, in
// order, contact power, burn time, spread threshold and generation; swapping them would still
// compile. A burn time of zero is refused later by construct().
FlameConstruction fire_child_construction(std::int32_t x, std::int32_t y, std::int32_t vx, std::int32_t vy,
                                          const std::array<std::int32_t, 4>& parameters, std::int32_t kind) {
    FlameConstruction c;
    c.words[fw::kX] = x;
    c.words[fw::kY] = y;
    c.words[fw::kVx] = vx;
    c.words[fw::kVy] = vy;
    c.words[fw::kKind] = kind;
    c.words[fw::kContactPower] = parameters[0];
    c.words[fw::kBurnTime] = parameters[1];
    c.words[fw::kSpreadThreshold] = parameters[2];
    c.words[fw::kGeneration] = parameters[3];
    return c;
}

NormalFireContext::NormalFireContext(TurnFlow& flow, BlastHooks& blast_hooks, FireSource source)
    : flow_(flow), blast_hooks_(blast_hooks), source_(source) {}

std::expected<bool, std::string> NormalFireContext::solid(std::int32_t x, std::int32_t y) {
    TickWork& w = work();
    // Pending terrain changes are applied before the mask is read, so the answer includes burns
    // and craters queued earlier in the same tick.
    auto view = w.context.terrain_changes.apply_terrain_change(landscape_of(w.core));
    if (!view) return std::unexpected(std::move(view.error()));
    const TerrainPlanes& planes = view->planes();
    return terrain_mask_hit(planes.mask(), planes.mask().layout.storage_length, pack_position(x, y));
}

std::expected<void, std::string> NormalFireContext::stamp(std::uint8_t variant, std::int32_t x, std::int32_t y) {
    // A landscape kept as its mask alone or a match without the fire
    // footprints shows no burns: the flame burns nothing rather than
    // failing the tick.
    const MatchCore& core = work().core;
    // The resource pointer is tested first because the later terms read through it.
    const bool burns = core.stamp_resources && core.stamp_resources->fire_masks && core.stamp_resources->fire_ring &&
                       core.terrain.retained();
    if (!burns) return {};
    // Queued after the blasts so far; the memoised view picks it up at the
    // next terrain test, so this context sees its own burn at once.
    return work().context.terrain_changes.queue_stamp(Stamp::fire_burn(variant), x, y);
}

// Has no way to return a failure, so the first error is kept and later ones are dropped. Whoever
// runs rules through this context must call take_first_error() afterwards, or the failure goes
// unnoticed.
void NormalFireContext::effect(const FireEffectRecord& record) {
    if (auto r = record_effect(record); !r && !first_error_) first_error_ = std::move(r.error());
}

std::expected<void, std::string> NormalFireContext::take_first_error() {
    if (!first_error_) return {};
    std::string text = std::move(*first_error_);
    // Clearing the slot means an error is reported once; a second call succeeds unless a new
    // effect has failed in between.
    first_error_.reset();
    return std::unexpected(std::move(text));
}

// Routes an effect by its source: an actor gets a fire effect on its slot, a world entry an
// unowned entity effect, and no source at all a common cue.
std::expected<void, std::string> NormalFireContext::record_effect(const FireEffectRecord& record) {
    TickWork& w = work();
    // Requests still pending in the actor table go into the journal first, so the effect is queued
    // behind them.
    KX_TRY(drain_actor_requests_checked(w.journal, w.actors));
    switch (source_.kind) {
        case FireSource::Kind::kActor: {
            // Team and kelbo count from 1. The check has to come before the slot arithmetic, where
            // a zero would wrap round to a huge index.
            if (source_.team < 1 || source_.team > 6 || source_.team > w.core.team_count || source_.kelbo < 1 ||
                source_.kelbo > 8)
                return std::unexpected(std::string("The committed fire source has no admitted actor identity."));
            // Eight slots per team: team 2, kelbo 3 gives 1 * 8 + 2 = slot 10.
            const std::size_t slot = (source_.team - 1) * 8 + (source_.kelbo - 1);
            return push_fire_effect(w.journal, slot, source_.team, record, kActorEffectKind);
        }
        case FireSource::Kind::kWorld: {
            const auto& records = w.state.projectiles;
            // The source is held as a table index, so the entry must still exist and be live when
            // the effect is raised; its key is read from that record.
            if (source_.entry >= records.size() || !records[source_.entry].live())
                return std::unexpected(std::string("The world fire source has left its active visit."));
            const auto s = effect_sound(record);
            return push_unowned_entity_effect(w.journal, world_identity(source_.entry), records[source_.entry].key(), 0,
                                              {s[0], s[1], s[2], s[3], record.flags}, kWorldEffectKind);
        }
        case FireSource::Kind::kNone: break;
    }
    CommonCue cue;
    cue.target_kind = 3;
    cue.sound = effect_sound(record);
    return queue_common_cue(w.journal, cue, w.core.team_kelbo_counts, w.core.team_count);
}

// Writes two linked records: a request in the journal and the effect details it points to by
// index.
std::expected<void, std::string> push_fire_effect(RequestJournal& journal, std::size_t slot, std::uint32_t source,
                                                  const FireEffectRecord& record, std::uint32_t kind) {
    // A full effect list is not an error: the effect is dropped and the caller sees success. This
    // test comes before the slot check, so a bad slot is reported only while there is room.
    if (journal.fire_effects.size() >= kMaxFireEffects) return {};
    if (slot >= sim::kActorSlots) return std::unexpected(slot_bounds_error("match fire effect budget"));
    // Room for both records is checked before either is pushed, so a refusal leaves the two lists
    // in step.
    if (!journal.budget_allows(RequestJournal::kRequestBytes + RequestJournal::kFireEffectBytes,
                               RequestJournal::List::Requests))
        return std::unexpected(slot_bounds_error("match detached request budget"));
    // Taken before the push below, so it is the position the new FireEffect will occupy. The
    // request's last word uses it to find count and flags.
    const auto index = static_cast<std::uint32_t>(journal.fire_effects.size());
    journal.requests.push_back(JournalRequest{slot, {kind, source, static_cast<std::uint32_t>(record.x), index}});
    journal.fire_effects.push_back(FireEffect{static_cast<std::uint32_t>(slot),
                                              kind,
                                              static_cast<std::int32_t>(record.effect),
                                              {record.count, record.flags}});
    return {};
}

// Applies one flame contact to an actor: particles, damage, push, then the message. The slot is
// not range-checked here; contact() passes only identities below kActorSlots.
std::expected<void, std::string> NormalFireContext::contact_actor(std::size_t slot, const FireContact& contact) {
    TickWork& w = work();
    sim::ActorTable& table = w.actors;
    // Earlier requests are drained before this contact adds its own, which keeps the journal in
    // the order things happened.
    KX_TRY(drain_actor_requests_checked(w.journal, table));
    sim::PreparedControl& actor = table.slots[slot];
    if (actor.empty()) return std::unexpected(slot_bounds_error("match actor slot"));
    // Checked before anything is changed, so an actor without its health binding gets neither
    // particles nor damage.
    if (actor.binding_present != 1)
        return std::unexpected(
            fmt::format("Contact effects are unavailable: {}", slot_bounds_error("match health binding")));
    // The particles of the burn fly away from the flame.
    if (contact.power > 0)
        if (auto r = blast_hooks_.emit_contact_particles(
                w, slot, static_cast<std::int32_t>(actor.movement.words[W::kX]),
                static_cast<std::int32_t>(actor.movement.words[W::kY]), contact.x, contact.y, contact.power);
            !r)
            return std::unexpected(fmt::format("Contact effects are unavailable: {}", r.error()));
    if (auto r = sim::apply_match_damage(actor, contact.power, false); !r)
        return std::unexpected(
            fmt::format("Contact effects are unavailable: {}",
                        sim::to_string(sim::MovementSessionError{sim::MovementSessionError::Actor{slot, r.error()}})));
    // The push of a blast of the contact's power at full impulse, along the
    // flame's direction.
    auto& words = actor.movement.words;
    // The product is formed in 64 bits so that it cannot overflow before the division. A component
    // of 65536 with power 10 gives 131072. The division rounds toward zero.
    const std::int64_t px = static_cast<std::int64_t>(contact.ux) * contact.power / 5;
    const std::int64_t py = static_cast<std::int64_t>(contact.uy) * contact.power / 5;
    // The velocity words are unsigned, so a negative push is added as its two's complement and the
    // sum wraps instead of overflowing.
    words[W::kVx] = static_cast<std::uint32_t>(words[W::kVx] + static_cast<std::uint32_t>(px));
    words[W::kVy] = static_cast<std::uint32_t>(words[W::kVy] + static_cast<std::uint32_t>(py));
    words[kAirborne] = 1;
    // Sent after damage and push are in place, with the power as its value. The drain that follows
    // moves any requests it raised into the journal before returning.
    if (auto r = sim::post_actor_message_9(table, slot, static_cast<std::uint32_t>(contact.power)); !r)
        return std::unexpected(fmt::format("Contact effects are unavailable: {}", sim::to_string(r.error())));
    return drain_actor_requests_checked(w.journal, table);
}

// Sorts a contact by identity: the low numbers are actor slots, the others are entries of the
// projectile table, of which only oil drums accept heat.
std::expected<void, std::string> NormalFireContext::contact(std::uint64_t identity, const FireContact& contact) {
    if (identity < sim::kActorSlots) return contact_actor(static_cast<std::size_t>(identity), contact);
    if (identity >= 560 && identity <= 608) return std::unexpected(std::string(kContactUnavailableText));
    // Reverses world_identity: 48 to 559 are entries 0 to 511, and 609 is entry 512. The gap must
    // be refused first, because 560 - 97 = 463 would name an entry whose identity is 511.
    const std::uint64_t index = identity < 560 ? identity - 48 : identity - 97;
    auto& records = work().state.projectiles;
    if (index >= records.size() || !records[index].live()) return std::unexpected(std::string(kContactUnavailableText));
    MatchProjectile& drum = records[index];
    if (drum.kind() != world_kind::kOilDrum)
        return std::unexpected(std::string("The physical contact has no retained oil receiver."));
    // The drum's block: 55 its burst flag, 57 the heat the flames brought.
    constexpr std::size_t kBurst = object_word::kState;
    constexpr std::size_t kHeatWord = object_word::kState + 2;
    // Once the burst flag is set, further heat is ignored and the contact still counts as handled.
    if (drum.word(kBurst) != 0) return {};
    // Heat adds up over all contacts with the drum. The sum is made unsigned so that it wraps
    // rather than overflowing a signed value.
    const std::int32_t heat = static_cast<std::int32_t>(static_cast<std::uint32_t>(drum.word(kHeatWord)) +
                                                        static_cast<std::uint32_t>(contact.power));
    drum.set(kHeatWord, heat);
    // Only the flag is set here; no blast is raised from within the contact.
    if (heat >= kDrumHeatThreshold) drum.set(kBurst, 1);
    return {};
}

// Builds a flame as an entry of the projectile table and returns its index. The record is put
// together locally and stored last, so a failure on the way leaves the table and the appearance
// counter as they were.
std::expected<std::size_t, std::string> NormalFireContext::construct(const FlameConstruction& construction) {
    TickWork& w = work();
    auto& records = w.state.projectiles;
    auto slot = vacant_object_index(records);
    if (!slot) return std::unexpected(std::move(slot.error()));
    if (*slot > kMaxWorldEntries) return std::unexpected(std::string(kRegistryFullText));
    // The counter supplies the new key and is then raised by one, so its largest value is refused
    // before it could wrap to zero and repeat old keys.
    if (w.state.world.appearance == UINT64_MAX)
        return std::unexpected(std::string("The live entity order is exhausted."));
    const std::uint64_t key = w.state.world.appearance;

    sim::FlameState flame;
    // The ten construction words are copied as a base. The assignments after the loop win wherever
    // they touch the same word, so they must stay below it.
    for (std::size_t i = 0; i < 10; ++i) flame.words[i] = construction.words[i];
    flame.words[sim::FlameState::kX] = construction.words[fw::kX];
    flame.words[sim::FlameState::kY] = construction.words[fw::kY];
    flame.words[sim::FlameState::kVx] = construction.words[fw::kVx];
    flame.words[sim::FlameState::kVy] = construction.words[fw::kVy];
    flame.words[fw::kHeat] = sim::FlameState::kMaxHeat;
    std::uint32_t& random = w.actors.shared[sw::kMatchRandom];
    // Both values come from the match stream, not the effects stream, and both are drawn before
    // the burn time is checked, so a refused flame has still used up two steps.
    const std::uint32_t d1 = draw(random);
    const std::uint32_t d2 = draw(random);
    flame.words[fw::kAnimation] = low16(d1);
    // Scales the burn time into the divisor for the heat loss. Zero is rejected next because the
    // division would otherwise fail.
    const std::int64_t burn = static_cast<std::int64_t>(construction.words[fw::kBurnTime]) * 50;
    if (burn == 0)
        return std::unexpected(std::string("Flame constructor is unavailable: fixed division denominator is zero"));
    // Base loss plus a random extra of 0 to 131. A burn time of 100 gives 65536000 / 5000 = 13107,
    // so the flame loses 13107 to 13238. Longer burn times mean a smaller loss.
    const std::int64_t loss = 65'536'000 / burn + ((static_cast<std::int64_t>((d2 >> 2) % 16384) * 8389) >> 20);
    flame.words[fw::kHeatLoss] = static_cast<std::int32_t>(loss);
    flame.words[fw::kSceneFlag] = construction.heat_flag;

    const ParentAddress parent =
        source_.kind == FireSource::Kind::kActor ? ParentAddress{2, source_.team} : ParentAddress{6, 0};
    const RegistryEntity entity = RegistryEntity::projectile(static_cast<std::uint16_t>(*slot), key);
    // Both numbers must be at least 1 before the slot is worked out, since subtracting from zero
    // would wrap. Otherwise the child is registered without an owner and with slot 0.
    const bool owned = source_.kind == FireSource::Kind::kActor && source_.team >= 1 && source_.kelbo >= 1;
    // Registered before the record is stored: if the journal refuses the task, no unregistered
    // flame is left in the table.
    KX_TRY(construct_child_task(w.journal, entity, 0, owned ? 1 : 0,
                                owned ? (source_.team - 1) * 8 + (source_.kelbo - 1) : 0, parent));

    MatchProjectile record;
    record.state = 0;
    BallisticBody body;  // not enabled: the body physics passes a flame over
    body.x = construction.words[fw::kX];
    body.y = construction.words[fw::kY];
    record.set_body(body);
    record.set(object_word::kKind, world_kind::kPlain);
    record.part = ProjectilePart::kFlame;
    // An emitted child: the fire visit moves it, the body physics leaves it.
    record.emission_child = true;
    record.flame = flame;
    record.set_key(key);
    // Only an actor's flame carries a team and kelbo; others keep the record's default owner.
    if (source_.kind == FireSource::Kind::kActor) {
        record.owner_team = source_.team;
        record.request.team = source_.team;
        record.request.kelbo = source_.kelbo;
    }
    // The free index may be a gap or one past the end; in the second case the table has to grow
    // before the assignment.
    if (*slot == records.size()) records.emplace_back();
    records[*slot] = std::move(record);
    w.state.world.appearance = key + 1;
    return *slot;
}

// A capped spark that finds the limit reached is skipped with success. Sparks get no gravity, so
// they keep their starting velocity.
std::expected<void, std::string> NormalFireContext::construct_spark(const SparkRecord& spark, bool capped) {
    TickWork& w = work();
    if (capped && live_sprites(w.state.sprites, FireParticle::kSparkKind) >= kMaxLiveSparks) return {};
    return queue_sprite(w, particle_sprite(spark, 0));
}

// Debris is always capped, and a piece beyond the limit is dropped with success. The kind is
// overwritten so that the count above also finds this piece later.
std::expected<void, std::string> NormalFireContext::construct_debris(const DebrisRecord& debris) {
    TickWork& w = work();
    if (live_sprites(w.state.sprites, FireParticle::kDebrisKind) >= kMaxLiveDebris) return {};
    FireParticle piece = debris;
    piece.kind = FireParticle::kDebrisKind;
    // Unlike sparks, debris falls by the match's own force word.
    return queue_sprite(w, particle_sprite(piece, static_cast<std::int32_t>(w.actors.shared[sw::kRegistryForce])));
}

// Produces the crater and visible side of a burst; harm to actors and objects is left to
// apply_fire_blast. All random values come from the effects stream, in a fixed order: sound,
// debris, sparks.
std::expected<void, std::string> NormalFireContext::terrain_burst(const TerrainBurst& burst) {
    TickWork& w = work();
    // 1. The power bound.
    if (burst.power < 0 || burst.power > 255)
        return std::unexpected(fmt::format("common terrain burst power outside0..255: {}", burst.power));
    std::uint32_t& effects = w.actors.shared[sw::kEffectsRandom];
    // 2. The burst's sound.
    if (burst.subkind == 1) {
        const std::uint32_t d = draw(effects);
        // Picks effect 37, 38 or 39: a draw whose low byte is 200 gives 200 % 3 = 2, hence 39.
        effect(FireEffectRecord{burst.x, burst.y, 37 + (d % 256) % 3, 7, 0});
    } else if (burst.subkind >= 3 && burst.subkind <= 5) {
        // Sounds one time in sixteen on average. The draw is made either way, so the stream
        // advances by one whether or not anything is heard.
        if ((draw(effects) & 0xFu) == 0) effect(FireEffectRecord{burst.x, burst.y, 51, 6, 0});
    }
    // 3. The crater, seen at once by this context's terrain tests.
    w.context.terrain_changes.queue_blast(MatchBlast{burst.x, burst.y, burst.power, burst.impulse, burst.notice});
    // 4. Debris.
    if (burst.power >= 6) {
        // Speed scale of the pieces, growing with power: 50 gives 409602. It is 64 bits wide
        // because the products below exceed 32 bits.
        const std::int64_t s = static_cast<std::int64_t>(burst.power) * 8192 + 2;
        // One piece per six points of power: 6 gives 1, 50 gives 8, 255 gives 42.
        for (std::int32_t i = 0; i < burst.power / kDebrisPieceDivisor; ++i) {
            // Four draws per piece, taken from left to right. They are spent even when
            // construct_debris drops the piece at its limit, so the stream does not depend on how
            // many sprites are alive.
            const std::uint32_t d1 = draw(effects), d2 = draw(effects), d3 = draw(effects), d4 = draw(effects);
            DebrisRecord piece;
            piece.x = burst.x;
            piece.y = burst.y;
            // Centred on zero: at power 50 it spans about -204801 to 204795.
            piece.vx = static_cast<std::int32_t>((s * (low16(d1) - 32768)) >> 16);
            // The larger offset keeps this negative for every draw. At power 50 it runs from
            // -614403 to -204808, so all pieces start in the same vertical direction.
            piece.vy = static_cast<std::int32_t>((s * (low16(d2) - 98304)) >> 16);
            piece.sprite = (d3 & 0x8000u) != 0 ? 0x251 : 0x40251;
            // An ageing rate from 655 to 2293, so the slowest pieces last about three and a half
            // times as long as the fastest.
            piece.lifetime = low16(d4) / 40 + 655;
            KX_TRY(construct_debris(piece));
        }
    }
    // 5. The sparks and the burst's sprite.
    auto sprite = burst_sparks(*this, burst.subkind, burst.power, burst.x, burst.y);
    if (!sprite) return std::unexpected(std::move(sprite.error()));
    // Empty for a subkind without a burst sprite; the sparks have been queued all the same.
    if (*sprite) KX_TRY(queue_sprite(w, **sprite));
    return {};
}

// Queues two rings of sparks through the context, without the live-spark limit, and hands back the
// burst's own sprite for the caller to queue.
std::expected<std::optional<sim::CommonSpriteRecord>, std::string> burst_sparks(NormalFireContext& context,
                                                                                std::int32_t subkind,
                                                                                std::int32_t power, std::int32_t x,
                                                                                std::int32_t y) {
    TickWork& w = context.work();
    std::uint32_t& effects = w.actors.shared[sw::kEffectsRandom];
    // Close to a tenth of the power plus 3: 100 gives 20500 / 2048 = 10, so 13 sparks per ring;
    // 255 gives 28. The smallest ring is 3, so the later division by this count is sound.
    const std::int32_t per_ring =
        static_cast<std::int32_t>((static_cast<std::uint32_t>(power) * 205u % 65536u) / 2048u) + 3;
    const std::int32_t sprite = power < 30 ? 635 : power > 44 ? 637 : 636;
    const std::int64_t p5 = static_cast<std::int64_t>(power) + 5;
    std::uint32_t running = 0;
    for (int ring = 1; ring <= 2; ++ring) {
        for (std::int32_t i = 0; i < per_ring; ++i) {
            // Aims each spark at the middle of its equal share of a 65536-step turn. With 4 sparks
            // the phases are 8192, 24576, 40960 and 57344. Both rings use the same directions.
            const auto phase = static_cast<std::uint32_t>((static_cast<std::int64_t>(2 * i + 1) << 15) / per_ring);
            const auto [c, s] = sim::constraint_coefficients(phase);
            const std::uint32_t d = draw(effects);
            // Runs on across both rings and is used below to spread the kinds: with 13 sparks per
            // ring the first three remainders are 13, 26 and 7.
            running += static_cast<std::uint32_t>(per_ring);
            SparkRecord spark;
            spark.sprite = sprite;
            // The multiplier and shift divide by about 60 here and by about 30 for the speed. At
            // power 100 the first ring starts at offset 1 with speed 3, the second at offset 1
            // with speed 7.
            const std::int64_t offset = ring == 1 ? (p5 * 34953) >> 21 : (p5 % 65536) / 100;
            const std::int64_t speed = ring == 1 ? (p5 * 34953) >> 20 : p5 / 15;
            spark.x = static_cast<std::int32_t>(x + offset * c);
            spark.y = static_cast<std::int32_t>(y + offset * s);
            spark.vx = static_cast<std::int32_t>(speed * c);
            spark.vy = static_cast<std::int32_t>(speed * s);
            // Ageing rates of 1638 to 2293 for the first ring and 983 to 1638 for the second, so
            // the faster ring also stays visible longer.
            spark.lifetime = low16(d) / 100 + (ring == 1 ? 1638 : 983);
            spark.kind = static_cast<std::int32_t>(running % 32 + 0x60001);
            KX_TRY(context.construct_spark(spark, false));
        }
    }
    sim::CommonSpriteRecord r;
    r.x = x;
    r.y = y;
    r.lifetime = sim::kFixedOne;
    switch (subkind) {
        case 1:
            // The sprite steps up at powers 40, 60 and 80.
            r.sprite = power <= 39 ? 653 : power <= 59 ? 654 : power <= 79 ? 655 : 656;
            r.age_rate = 6553;
            break;
        case 2:
            r.sprite = 661;
            // A fifth of the rate used for the other bursts, so this sprite lasts about five times
            // as long.
            r.age_rate = 1310;
            break;
        case 3:
        case 4:
        case 5:
            r.sprite = 657;
            r.age_rate = 6553;
            break;
        default: return std::nullopt;
    }
    return std::optional{r};
}

// Runs a whole blast in order: crater and effects, then actors against the changed terrain, then
// the objects. Errors raised through effect() are not in the result; they wait for
// take_first_error().
std::expected<void, std::string> NormalFireContext::apply_fire_blast(std::int32_t x, std::int32_t y,
                                                                     const FireBlastParameters& parameters,
                                                                     std::uint8_t flag) {
    if (parameters.receiver != 0)
        return std::unexpected(std::string("The fire blast flags have no admitted normal receiver."));
    // A power outside the range makes no blast and is no error, unlike in terrain_burst, which
    // would report it.
    if (parameters.power < 0 || parameters.power > 255) return {};
    const auto wrapped = [](std::string text) { return fmt::format("Fire terrain effects are unavailable: {}", text); };
    if (auto r = terrain_burst(TerrainBurst{parameters.subkind, x, y, parameters.power, parameters.impulse, flag}); !r)
        return std::unexpected(wrapped(std::move(r.error())));
    TickWork& w = work();
    const MatchBlast blast{x, y, parameters.power, parameters.impulse, flag};
    {
        // Taken after terrain_burst has queued the crater, so actors are judged against terrain
        // that already has the hole.
        auto view = w.context.terrain_changes.apply_terrain_change(landscape_of(w.core));
        if (!view) return std::unexpected(wrapped(std::move(view.error())));
        if (auto r = apply_blast(flow_, blast_hooks_, w.actors, blast, view->planes()); !r)
            return std::unexpected(wrapped(std::move(r.error())));
    }
    // Counted once the actors are done and before the objects are, so a failure in the object step
    // still leaves the blast counted.
    ++w.state.blasts_applied;
    if (auto r = blast_hit_receiver(w.state.projectiles, blast, false, 0, w.state.blast_notice); !r)
        return std::unexpected(wrapped(std::move(r.error())));
    return {};
}

// Puts the sheep into the projectile table, and sets it off at once if something blocks its place.
// The entry is stored in both cases, because the blast names it as its source.
std::expected<void, std::string> NormalFireContext::construct_breakup_sheep(const FireRequest& sheep,
                                                                            const WorldFootprints& footprints) {
    TickWork& w = work();
    auto& records = w.state.projectiles;
    auto slot = vacant_object_index(records);
    if (!slot) return std::unexpected(std::move(slot.error()));
    if (w.state.world.appearance == UINT64_MAX)
        return std::unexpected(std::string("World appearance order is exhausted."));
    const std::uint64_t key = w.state.world.appearance;

    LaunchRequest request{0, 0, sheep.x, sheep.y, sheep.vx, sheep.vy};
    request.extra = {static_cast<std::uint32_t>(sheep.parameters[0]), static_cast<std::uint32_t>(sheep.parameters[1])};
    BodyProfile settings{100, 0, 0, 100, 0, 100, kTerrainClassMask, kTerrainClassMask, 0, 0, 0};
    BallisticBody body = new_ballistic_body(request, settings, w.core.configuration.friction_percent, 4);
    bool blocked = false;
    // Without an object footprint no room test is made and the sheep counts as unblocked.
    if (footprints.object != nullptr) {
        auto met = place_ballistic_body(world_view(w, w.actors, footprints), sheep.x, sheep.y, kTerrainClassMask,
                                        *footprints.object);
        if (!met) return std::unexpected(std::move(met.error()));
        blocked = *met;
    }
    KX_TRY(construct_child_task(w.journal, RegistryEntity::projectile(static_cast<std::uint16_t>(*slot), key), 0, 0, 0,
                                ParentAddress{6, 0}));
    MatchProjectile record;
    record.state = 0;
    record.set_body(body);
    record.set(object_word::kKind, world_kind::kAnonymous);
    record.set_key(key);
    record.request = request;
    // The first value is the direction: -1 when moving toward negative x, otherwise 1, which
    // includes standing still.
    record.animal = std::array<std::int32_t, 3>{sheep.vx < 0 ? -1 : 1, 0, 0x10000};
    if (*slot == records.size()) records.emplace_back();
    records[*slot] = std::move(record);
    w.state.world.appearance = key + 1;
    if (!blocked) return {};
    // A sheep with no room goes off where the crate was.
    draw(w.actors.shared[sw::kMatchRandom]);
    const FireSource previous = source_;
    // While this is set, the blast's effects are attributed to the sheep's entry, which
    // record_effect requires to be live. The old source is put back on success and failure alike,
    // as the result is held until then.
    source_ = FireSource::world(*slot);
    auto r = apply_fire_blast(sheep.x, sheep.y, FireBlastParameters{1, 100, 75, 0}, 0);
    source_ = previous;
    return r;
}

std::expected<void, std::string> EngineFireHost::apply_fire_blast(TickWork& work, sim::ActorTable& table,
                                                                  const FireRequest& blast) {
    // Rebuilds the tick work around the table passed in, so changes to actors land there, while
    // state, journal and context are still those of the running tick.
    TickWork step{work.core, work.controls, table, work.state, work.journal, work.context};
    TurnFlow flow{step, flow_.captions, flow_.hooks, flow_.buffer};
    NormalFireContext context(flow, blast_hooks_);
    const auto& p = blast.parameters;
    // A failure of the blast itself returns here; only after a success is an error kept by
    // effect() looked up.
    KX_TRY(context.apply_fire_blast(blast.x, blast.y, FireBlastParameters{p[0], p[1], p[2], p[3]}, 0));
    return context.take_first_error();
}

std::expected<void, std::string> EngineFireHost::construct_fire_child(TickWork& work, sim::ActorTable& table,
                                                                      const FireRequest& child) {
    TickWork step{work.core, work.controls, table, work.state, work.journal, work.context};
    TurnFlow flow{step, flow_.captions, flow_.hooks, flow_.buffer};
    NormalFireContext context(flow, blast_hooks_);
    auto built = context.construct(
        fire_child_construction(child.x, child.y, child.vx, child.vy, child.parameters, child.kind_word));
    // The index of the new flame is not passed on; the caller learns only whether it was built.
    if (!built) return std::unexpected(std::move(built.error()));
    return context.take_first_error();
}

std::expected<void, std::string> EngineFireHost::construct_breakup_sheep(TickWork& work, sim::ActorTable& table,
                                                                         const FireRequest& sheep) {
    TickWork step{work.core, work.controls, table, work.state, work.journal, work.context};
    TurnFlow flow{step, flow_.captions, flow_.hooks, flow_.buffer};
    NormalFireContext context(flow, blast_hooks_);
    // The footprints come from the host, so whether the sheep gets a room test depends on what the
    // host was given.
    KX_TRY(context.construct_breakup_sheep(sheep, footprints_));
    return context.take_first_error();
}

}  // namespace kx::client::hotseat_match::engine
