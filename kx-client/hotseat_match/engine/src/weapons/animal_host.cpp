// An animal's tick in the world: its fuses, its walking, climbing, hopping,
// jumping and flying over the contacts staged for it, the water, its
// owner's crates and its detonation.
#include <algorithm>
#include <cstdlib>

#include <fmt/format.h>

#include "kx/base/expected.hpp"
#include "kx/client/hotseat_match/engine/weapons/animals.hpp"
#include "kx/client/hotseat_match/engine/actors/body_physics.hpp"
#include "kx/client/hotseat_match/engine/objects/crate_pickups.hpp"
#include "kx/client/hotseat_match/engine/core/entity_events.hpp"
#include "kx/client/hotseat_match/engine/core/fall_sprites.hpp"
#include "kx/client/hotseat_match/engine/weapons/fire_host.hpp"
#include "kx/client/hotseat_match/engine/core/match_random.hpp"
#include "kx/client/hotseat_match/engine/turns/selection_pause.hpp"
#include "kx/client/hotseat_match/engine/turns/turn_steps.hpp"
#include "kx/sim/random.hpp"
#include "kx/sim/vectors.hpp"

namespace kx::client::hotseat_match::engine {
namespace {

namespace sw = sim::shared_word;

// Positions and speeds are 16.16 fixed point, so one pixel is 0x10000 and the high half of a
// coordinate is its pixel row or column.
constexpr std::int32_t kPixel = 0x10000;
constexpr std::uint32_t kJumpCueSpacing = 26;
constexpr std::uint32_t kDetachedKind = 16;
constexpr std::uint32_t kOwnedEffectKind = 13;
constexpr std::uint32_t kUnownedEffectKind = 21;
constexpr std::uint32_t kJumpCueKind = 17;
constexpr std::int32_t kWorldMiddle = 960;

// Word numbers of the animal profile.
namespace profile_word {
constexpr std::size_t kFlightA = 0;
constexpr std::size_t kFlightB = 1;
constexpr std::size_t kLoopStops = 3;
constexpr std::size_t kSpeed = 10;
constexpr std::size_t kGroundLimit = 11;
// The sign picks what happens at a ledge in walk(): negative detonates, zero stops the animal
// there, positive is the angle in degrees of a jump.
constexpr std::size_t kFallAngle = 12;
constexpr std::size_t kFallPower = 13;
constexpr std::size_t kFallCue = 14;
// Also a mode switch in walk(): negative detonates when stopped or at the water, zero never hops,
// and a positive value probes the ground ahead and hops at this angle. The value 1 also keeps the
// probing going after a ledge jump.
constexpr std::size_t kHopAngle = 15;
constexpr std::size_t kHopPower = 16;
constexpr std::size_t kHopCue = 17;
constexpr std::size_t kSpriteOffset = 18;
constexpr std::size_t kSecondaryCue = 19;
constexpr std::size_t kWalkSprite = 24;
constexpr std::size_t kAnimationKind = 25;
}  // namespace profile_word

// The sum is taken modulo 2^32 in unsigned arithmetic, because signed overflow would be undefined:
// 0x7FFFFFFF plus 1 gives the lowest negative value. A 64-bit addend is cut to its low 32 bits
// first.
std::int32_t wrap_add(std::int32_t a, std::int64_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

// The shift rounds down, so a position just above the top edge, such as -1, is row -1 and not row
// 0.
std::int32_t row_of(std::int32_t y) { return y >> 16; }

// The row below which a sinking body leaves the match.
std::int32_t removal_row(const MatchCore& core) {
    // A negative setting counts as not set and falls back to the terrain height; zero is a real
    // row.
    return core.configuration.grave_sink_row >= 0 ? core.configuration.grave_sink_row : core.terrain.height;
}

// Teams and kelbos count from one, so zero is refused too. Callers that turn the pair into an
// actor slot check it here first, which keeps the slot index in range.
bool owner_admitted(const MatchCore& core, std::uint32_t team, std::uint32_t kelbo) {
    return team >= 1 && team <= 6 && team <= core.team_count && kelbo >= 1 && kelbo <= 8;
}

std::string no_source_identity() { return "The animal has no admitted physical source identity."; }

// The staged contacts of one animal: the revivo, every other body and the
// terrain as the tick's pending changes leave it.
[[nodiscard]] std::expected<void, std::string> stage_for(StagedContacts& contacts, ProjectileVisit& visit,
                                                         std::size_t slot) {
    TickWork& work = visit.work();
    contacts.install_kelbo_rows(work.actors);
    // Terrain already changed earlier in this tick takes precedence, so the animal does not stand
    // on ground that has just been blown away.
    contacts.use_terrain(work.context.staged_terrain ? *work.context.staged_terrain : work.core.terrain);
    contacts.stage_body_rows(visit.records(), slot, 3);
    auto foot = projectile_footprint(visit.footprints, 3);
    if (!foot) return std::unexpected(std::move(foot.error()));
    KX_TRY(contacts.set_moving_footprint(**foot));
    const BallisticBody body = visit.records()[slot].body();
    // Preparing comes last, around the body's current position, once rows, terrain and footprint
    // are in place.
    return contacts.prepare(body.x, body.y);
}

// The movement rules of one animal over its context.
class AnimalRules {
public:
    // The rules hold references, not copies. They change the caller's working body, which reaches
    // the record only when the visit calls set_body, while changes to facing, phase and cue state
    // go straight into the record. All the arguments must outlive this object.
    AnimalRules(TickWork& work, NormalAnimalContext& context, MatchProjectile& record, std::size_t slot,
                const AnimalProfile& profile)
        : work_(work), context_(context), body_(context.body()), record_(record), slot_(slot), profile_(profile) {}

    bool owned() const { return record_.owner_team != 0; }
    // Word 0 of the retained state is the walking direction, -1 or 1. The record must hold that
    // state here, which both visits make sure of before they use the rules.
    std::int32_t& facing() { return (*record_.animal)[0]; }
    std::uint8_t phase() const { return record_.control.phase; }
    std::int32_t waterline() const { return static_cast<std::int32_t>(work_.actors.shared[sw::kWaterline]); }

    // The detached request of an owned animal for its owner kelbo.
    [[nodiscard]] std::expected<void, std::string> owner_request(std::uint32_t code) {
        // Requests still waiting with the actors are drained into the journal first, so that they
        // stay ahead of this one.
        KX_TRY(drain_actor_requests_checked(work_.journal, work_.actors));
        const LaunchRequest& q = record_.request;
        if (!owner_admitted(work_.core, q.team, q.kelbo)) return std::unexpected(no_source_identity());
        return push_detached_request(work_.journal, sim::actor_slot(q.team, q.kelbo), {kDetachedKind, code, q.team, 0});
    }

    // An animal effect: an owned animal's goes to its owner's effects.
    [[nodiscard]] std::expected<void, std::string> effect(std::int32_t cue, std::uint32_t value) {
        KX_TRY(drain_actor_requests_checked(work_.journal, work_.actors));
        const LaunchRequest& q = record_.request;
        if (owned()) {
            if (!owner_admitted(work_.core, q.team, q.kelbo)) return std::unexpected(no_source_identity());
            const FireEffectRecord e{0, 0, static_cast<std::uint32_t>(cue), value, 0};
            return push_fire_effect(work_.journal, sim::actor_slot(q.team, q.kelbo), q.team, e, kOwnedEffectKind);
        }
        // An unowned animal has no actor slot to post to, so the effect is tied to the projectile
        // itself through its entity and key.
        return push_unowned_entity_effect(work_.journal, projectile_entity(slot_), record_.key(), 0,
                                          {static_cast<std::uint32_t>(cue), value, 0x10000, 0x10000, 0},
                                          kUnownedEffectKind);
    }

    // *Falling out of flight*.
    [[nodiscard]] std::expected<void, std::string> fall_out_of_flight() {
        record_.control.phase = 2;
        // A heading has 0x10000 units to the turn, so bit 0x8000 marks its second half: 90 degrees
        // is 0x4000 and faces 1, 270 degrees is 0xC000 and faces -1.
        const std::int32_t f = (record_.control.heading & 0x8000) != 0 ? -1 : 1;
        facing() = f;
        record_.control.facing = f;
        body_.vx /= 3;
        body_.vy /= 3;
        // While held90 is set, wobble() and jump() leave the velocity alone; clearing it lets the
        // fallen animal be pushed again.
        body_.held90 = 0;
        if (owned()) KX_TRY(owner_request(kAnimalReleaseCue));
        if (profile_.words[profile_word::kLoopStops] != 0) record_.launch_effect.reset();
        return {};
    }

    // The fuses; a wet animal's stand still.
    [[nodiscard]] std::expected<void, std::string> fuses() {
        // The two fuses burn one after the other, 20 off per tick. With fuse1 at 40 the second
        // tick brings it to 0 and ends the launch effect, and fuse2 is first looked at on the
        // third tick. In the same way, what follows a spent fuse2 happens one tick after it
        // reaches 0.
        if (body_.wet != 0) return {};
        if (body_.fuse1 > 0) {
            body_.fuse1 = std::max(body_.fuse1 - 20, 0);
            if (body_.fuse1 == 0) record_.launch_effect.reset();
        } else if (body_.fuse2 > 0) {
            // With secondary_at_rest set, the second fuse waits while the body moves. The cue
            // below still starts on the first tick that gets here, even if the fuse is waiting.
            if (!(profile_.secondary_at_rest && body_.moving())) body_.fuse2 = std::max(body_.fuse2 - 20, 0);
            if (record_.animal_life.secondary_cue_started == 0) {
                // The flag is set even when the profile has no cue, and before the effect is sent,
                // so the cue is tried once at most.
                record_.animal_life.secondary_cue_started = 1;
                if (profile_.words[profile_word::kSecondaryCue] != 0)
                    KX_TRY(effect(profile_.words[profile_word::kSecondaryCue], 4));
            }
        } else if (profile_.words[profile_word::kFlightA] == 0) {
            body_.detonating = 1;
        } else if (phase() == 1) {
            KX_TRY(fall_out_of_flight());
        }
        return {};
    }

    // The wobble of a moving dry animal: two draws of the match random state.
    void wobble() {
        if (body_.guard_ec != 0 || body_.wet != 0 || (body_.vx == 0 && body_.vy == 0 && body_.force == 0)) return;
        const std::uint32_t s1 = draw_match_random(work_.actors);
        const std::uint32_t s2 = draw_match_random(work_.actors);
        // Tested after the two draws on purpose: a held animal uses up as many random numbers as a
        // free one, and later draws in the match stay in step.
        if (body_.held90 != 0) return;
        const auto push = [&](std::uint32_t s) {
            // Sixteen bits of the draw are centred on zero, giving -32768 to 32767. With a wobble
            // of 100 and an impulse94 of 0x10000 the largest push is 32767, just under half a
            // pixel per tick.
            const std::int64_t d = static_cast<std::int64_t>((s >> 8) & 0xFFFF) - 0x8000;
            return (d * profile_.wobble / 100) * body_.impulse94 >> 16;
        };
        body_.vx = wrap_add(body_.vx, push(s1));
        body_.vy = wrap_add(body_.vy, push(s2));
    }

    // *Jump*.
    [[nodiscard]] std::expected<void, std::string> jump(std::int32_t angle, std::int32_t power, std::int32_t cue) {
        // Drawn before held90 is tested, so each jump takes one number from the match random state
        // whether or not the animal can move.
        const std::uint32_t s = draw_match_random(work_.actors);
        const std::int64_t scaled = static_cast<std::int64_t>(angle) * 65536;
        // Degrees become 0x10000 units to the turn, rounded down for negative angles too: 90 gives
        // 16384, and -1 gives -183 where plain division would give -182.
        const std::int64_t phase = scaled >= 0 ? scaled / 360 : -((-scaled + 359) / 360);
        const auto [dx, dy] = sim::phase_vector(static_cast<std::uint32_t>(phase));
        if (body_.held90 == 0) {
            // The random part spreads the strength between 2.5 and just under 3.5 pixels, which is
            // doubled and scaled by power in percent. A power of 100 gives 5 to just under 7
            // pixels per tick.
            const std::uint32_t t = 2u * (0x28000u + (s & 0xFFFFu)) * static_cast<std::uint32_t>(power);
            const std::int64_t u = t / 100u;
            // Multiplying by facing mirrors the jump, so a profile needs just one angle for both
            // directions.
            const std::int64_t hx = facing() * (u * dx >> 16);
            // The two minus signs cancel in value but change the rounding: the shift rounds down,
            // and negating afterwards makes the vertical part round up.
            const std::int64_t hy = -(u * -static_cast<std::int64_t>(dy) >> 16);
            // The jump is added to the present velocity rather than replacing it, scaled by
            // impulse94 as a 16.16 factor.
            body_.vx = wrap_add(body_.vx, body_.impulse94 * hx >> 16);
            body_.vy = wrap_add(body_.vy, body_.impulse94 * hy >> 16);
        }
        const auto tick = static_cast<std::uint32_t>(work_.actors.tick_counter());
        // Only the sound is spaced, not the jump: a second jump within 26 ticks is silent. The
        // unsigned difference stays right when the tick counter wraps.
        if (cue != 0 && tick - record_.animal_life.last_sound_tick >= kJumpCueSpacing) {
            KX_TRY(drain_actor_requests_checked(work_.journal, work_.actors));
            KX_TRY(push_unowned_entity_effect(work_.journal, projectile_entity(slot_), record_.key(),
                                              record_.wide(object_word::kOwner),
                                              {static_cast<std::uint32_t>(cue), 0, 0x10000, 0x10000, 0}, kJumpCueKind));
            // Noted only after the cue is in the journal, so a failed push does not start the
            // waiting time.
            record_.animal_life.last_sound_tick = tick;
        }
        return {};
    }

    // A flying animal keeps no momentum: its velocity is set afresh from the heading each tick, at
    // eight times the heading's vector. Being blocked is a hit and detonates it at its old
    // position, before any puff is made.
    [[nodiscard]] std::expected<void, std::string> fly() {
        const auto [ux, uy] = sim::phase_vector(static_cast<std::uint32_t>(record_.control.heading));
        body_.vx = ux * 8;
        body_.vy = uy * 8;
        auto moved = context_.accept_position(wrap_add(body_.x, body_.vx), wrap_add(body_.y, body_.vy));
        if (!moved) return std::unexpected(std::move(moved.error()));
        if (!*moved) {
            body_.detonating = 1;
            return {};
        }
        // Flight ends at the waterline, but this tick still goes on to leave its puff.
        if (row_of(body_.y) >= waterline()) KX_TRY(fall_out_of_flight());
        if (owned() && !owner_admitted(work_.core, record_.request.team, record_.request.kelbo))
            return std::unexpected(no_source_identity());
        // The puff takes its numbers from the effects random word, not from the match random
        // state, so trail sprites do not disturb the draws that steer the animals.
        std::uint32_t& b = work_.actors.shared[sw::kEffectsRandom];
        // Each draw is stored back into the shared word and feeds the next. All four are taken in
        // order and then used out of order, so moving a line here changes the puffs and every
        // later effects draw.
        const std::uint32_t t1 = b = sim::lcg_advance(b);
        const std::uint32_t t2 = b = sim::lcg_advance(b);
        const std::uint32_t t3 = b = sim::lcg_advance(b);
        const std::uint32_t t4 = b = sim::lcg_advance(b);
        sim::CommonSpriteRecord puff;
        puff.kind = 0x60000;
        // The offset runs from 0 to just under 4 pixels, right and down from the body. The speeds
        // below are centred on zero, up to half a pixel either way.
        puff.x = wrap_add(body_.x, static_cast<std::int64_t>(t4 & 0xFFFF) * 4);
        puff.y = wrap_add(body_.y, static_cast<std::int64_t>(t3 & 0xFFFF) * 4);
        puff.vx = static_cast<std::int32_t>(t1 & 0xFFFF) - 0x8000;
        puff.vy = static_cast<std::int32_t>(t2 & 0xFFFF) - 0x8000;
        puff.lifetime = 0x10000;
        puff.age_rate = 1310;
        puff.sprite = 505;
        if (auto q = queue_common_sprite(work_.journal, work_.actors, work_.state.sprites, puff); !q)
            return std::unexpected(sim::to_string(q.error()));
        return {};
    }

    // A probe that succeeds really moves the body. walk() uses it to look ahead, so it has to put
    // the body back before it ends.
    [[nodiscard]] std::expected<bool, std::string> accept(std::int32_t x, std::int32_t y) {
        return context_.accept_position(x, y);
    }

    // Walking is for a dry animal at rest; one with speed or force on it is left to the body
    // physics. The order is: take a ground step, deal with a ledge or wall, probe for a hop,
    // return to the step's position, and only then jump or detonate.
    [[nodiscard]] std::expected<void, std::string> walk() {
        if (body_.guard_ec != 0 || body_.wet != 0 || body_.vx != 0 || body_.vy != 0 || body_.force != 0) return {};
        const auto& w = profile_.words;
        const std::int32_t before = body_.y;
        const std::int32_t dx =
            facing() * static_cast<std::int32_t>(static_cast<std::int64_t>(w[profile_word::kSpeed]) * 0x20000 / 100);
        auto step = context_.ground_step(dx, w[profile_word::kGroundLimit]);
        if (!step) return std::unexpected(std::move(step.error()));
        const std::int32_t hop_angle = w[profile_word::kHopAngle];
        bool stopped = false;
        // Status 1 found ground within the limit, 255 found none below, and 0 met a wall too high
        // to climb. The first two move the body sideways, so at a ledge it already hangs over the
        // drop.
        if (step->status == 1 || step->status == 255) {
            KX_TRY(accept(step->x, step->y));
            if (step->status == 255) {
                const std::int32_t fall = w[profile_word::kFallAngle];
                if (fall < 0) {
                    body_.detonating = 1;
                    return {};
                }
                if (fall > 0) {
                    KX_TRY(jump(fall, w[profile_word::kFallPower], w[profile_word::kFallCue]));
                    // With a hop angle of 1 the probing below still runs after the ledge jump, and
                    // it can add a second jump in the same tick.
                    if (hop_angle != 1) return {};
                } else {
                    // A negative hop angle would turn a stop into a detonation below, so such an
                    // animal is not counted as stopped at a mere ledge.
                    stopped = hop_angle >= 0;
                }
            }
        } else {
            stopped = true;
            // Turned round before the probes and the hop, so both look and go away from the wall.
            // An animal with a negative hop angle keeps its facing because it is about to
            // detonate.
            if (hop_angle >= 0) facing() = -facing();
        }
        const std::int32_t water = waterline();
        const bool above = row_of(step->y) < water;
        // The animal is kept one row above the water: with the waterline at 600, a step that ends
        // on row 600 or lower is brought back to row 599.
        const std::int32_t j = above ? step->y : static_cast<std::int32_t>((water - 1) * kPixel);
        bool hop = false;
        if (hop_angle < 1) {
            hop = stopped || !above;
        } else {
            bool clear = false;
            // The first look is 60 pixels ahead and 8 up; only if that is free is the spot 30
            // pixels ahead at walking height tried.
            auto far = accept(wrap_add(step->x, std::int64_t{facing()} * 60 * kPixel), j - 8 * kPixel);
            if (!far) return std::unexpected(std::move(far.error()));
            if (*far) {
                auto near = accept(wrap_add(step->x, std::int64_t{facing()} * 30 * kPixel), j);
                if (!near) return std::unexpected(std::move(near.error()));
                // The way counts as clear only if the animal is also above water, was not stopped,
                // and rose or sank less than 4 pixels in this step. A steep step therefore leads
                // to a hop.
                clear = *near && above && !stopped && std::abs(std::int64_t{j} - before) < 4 * kPixel;
            }
            if (clear) {
                hop = false;
            } else {
                // A hop needs room: the spot 48 pixels overhead must be free, otherwise the animal
                // stays on the ground this tick.
                auto room = accept(step->x, j - 48 * kPixel);
                if (!room) return std::unexpected(std::move(room.error()));
                hop = *room;
            }
        }
        // The probes may have left the body far from its step. On the way back it is tested
        // against terrain alone, so that another body cannot stop it from returning. The real mask
        // is restored before the error check, so that a failed query cannot leave the wrong one
        // behind.
        const std::uint32_t mask = body_.mask;
        body_.mask = kAnimalTerrainMask;
        auto back = accept(step->x, j);
        body_.mask = mask;
        if (!back) return std::unexpected(std::move(back.error()));
        // Acting comes after the return, so the jump or the blast starts from the step's position
        // and not from a probe's.
        if (hop_angle != 0 && hop) {
            if (hop_angle > 0) return jump(hop_angle, w[profile_word::kHopPower], w[profile_word::kHopCue]);
            body_.detonating = 1;
        }
        return {};
    }

    [[nodiscard]] std::expected<void, std::string> movement() {
        if (phase() == 1) return fly();
        return walk();
    }

    // The owner kelbo is gone or dead: its animal detonates.
    void watch_owner_kelbo() {
        const LaunchRequest& q = record_.request;
        bool alive = false;
        if (q.team >= 1 && q.team <= 6 && q.kelbo >= 1 && q.kelbo <= 8) {
            const sim::PreparedControl& c = work_.actors.slots[sim::actor_slot(q.team, q.kelbo)];
            // Dead means a bound kelbo whose health is below zero. Health of exactly 0 still
            // counts as alive, and so does a filled slot without a binding.
            alive = !c.empty() && !((c.binding_present & 1u) != 0 && static_cast<std::int32_t>(c.binding.health) < 0);
        }
        if (!alive) body_.detonating = 1;
    }

    bool owner_team_present() const {
        const std::uint32_t team = record_.request.team;
        if (team < 1 || team > 6) return false;
        // Each team has eight slots in a row, so team 2 holds slots 8 to 15; one filled slot is
        // enough.
        for (std::size_t k = 0; k < 8; ++k)
            if (!work_.actors.slots[(team - 1) * 8 + k].empty()) return true;
        return false;
    }

    // Crates the owned animal reaches count for its owner.
    [[nodiscard]] std::expected<void, std::string> collect_crates() {
        const LaunchRequest& q = record_.request;
        if (!owner_admitted(work_.core, q.team, q.kelbo)) return std::unexpected(no_source_identity());
        // The animal's own position is searched but the owner's team and kelbo are named, so the
        // crate goes to the owner from any distance.
        const Collector collector{q.team, q.kelbo, body_.x, body_.y, std::nullopt};
        auto outcome = collect_crates_near(work_, work_.actors, collector, work_.state.crates.health_value);
        if (!outcome) return std::unexpected(std::move(outcome.error()));
        if (outcome->kind == PickupOutcome::Kind::Collected)
            ++work_.state.crates.collected[sim::actor_slot(q.team, q.kelbo)];
        return {};
    }

private:
    TickWork& work_;
    NormalAnimalContext& context_;
    BallisticBody& body_;
    MatchProjectile& record_;
    std::size_t slot_;
    const AnimalProfile& profile_;
};

[[nodiscard]] std::expected<void, std::string> journal_tick_sprites(TickWork& work) {
    KX_TRY(drain_actor_requests_checked(work.journal, work.actors));
    if (auto r = journal_fall_sprites(work.journal, work.state.sprites, false); !r)
        return std::unexpected(sim::to_string(r.error()));
    return {};
}

// The tick of a weapon's animal up to its write-back; the body is written
// back whatever happened.
[[nodiscard]] std::expected<void, std::string> animal_tick(ProjectileVisit& visit, std::size_t slot,
                                                           StagedContacts& contacts, BallisticBody& body,
                                                           const AnimalProfile& profile) {
    TickWork& work = visit.work();
    MatchProjectile& record = visit.records()[slot];
    NormalAnimalContext context(contacts, body);
    AnimalRules rules(work, context, record, slot, profile);
    // 2. The animation; 3. the wobble; 4. the fuses.
    auto& animal = *record.animal;
    // Word 1 is the animation position and word 2 its rate, a twenty-fifth of which is added each
    // tick: a rate of 25000 adds 1000. It may wrap freely.
    animal[1] = wrap_add(animal[1], animal[2] / 25);
    rules.wobble();
    KX_TRY(rules.fuses());
    // 5. A detonating animal goes off.
    if (body.detonating != 0) return {};
    // 6. Far off the world's middle it detonates.
    if (std::abs(row_of(body.x) - kWorldMiddle) / 4 > 3124) body.detonating = 1;
    // 7. A wet flying animal falls.
    if (rules.phase() == 1 && body.wet != 0) KX_TRY(rules.fall_out_of_flight());
    // 8. Sunk below the removal row.
    if (row_of(body.y) >= removal_row(work.core)) {
        // Returning here skips the movement rules. The visit tests removal before detonation, so
        // an animal that sinks away goes without a blast even if step 6 has just set it to
        // detonate.
        body.removed = 1;
        return {};
    }
    // 9. The owner's crates and the owner kelbo.
    if (rules.owned()) {
        KX_TRY(rules.collect_crates());
        rules.watch_owner_kelbo();
    }
    // 10. The movement rules.
    KX_TRY(rules.movement());
    // This also catches the flags set in step 6 and by watch_owner_kelbo(). Those animals still
    // make their last move, so the blast happens where that move ends.
    if (body.detonating != 0) return {};
    // 11. The owner's team, the tick's sprites and the water.
    if (rules.owned() && record.animal_life.owner_watch && !rules.owner_team_present()) {
        body.detonating = 1;
        return {};
    }
    KX_TRY(journal_tick_sprites(work));
    return {};
}

}  // namespace

// The fallback profile for animals that have no weapon of their own. It is built once, on first
// use, and shared, so callers must treat it as read-only.
const AnimalProfile& default_animal_profile() {
    static const AnimalProfile profile = [] {
        AnimalProfile p;
        // The position of each number is its meaning, as listed in profile_word. Here the speed of
        // 100 walks 2 pixels per tick, the ground limit is 4, the fall angle of 0 stops at ledges
        // and the hop angle is 25 degrees.
        p.words = {0, 0,  0,   0,  0,   50, 75,  0,     100, 0, 100, 4, 0,  0,
                   0, 25, 100, 18, -10, 0,  100, 5'000, 5,   3, 460, 6, 629};
        p.wobble = 0;
        p.detonation_mask = 0x41E00;
        return p;
    }();
    return profile;
}

// A null result covers a negative or too large weapon number as well as a weapon without an
// animal. The pointer leads into the match core and is valid only while the weapon list stays as
// it is.
const AnimalProfile* animal_profile_of(const MatchCore& core, std::int32_t weapon) {
    if (weapon < 0 || static_cast<std::size_t>(weapon) >= core.weapons.size()) return nullptr;
    const auto& profile = core.weapons[static_cast<std::size_t>(weapon)].animal;
    return profile ? &*profile : nullptr;
}

std::expected<bool, std::string> NormalAnimalContext::blocked(std::int32_t x, std::int32_t y) const {
    auto hit = contacts_.query(x, y, body_.mask);
    if (!hit) return std::unexpected(std::move(hit.error()));
    return hit->has_value();
}

// When the spot is blocked the body is left untouched and false is returned; an error is kept for
// a failed query. A move also wakes a sleeping body.
std::expected<bool, std::string> NormalAnimalContext::accept_position(std::int32_t x, std::int32_t y) {
    auto b = blocked(x, y);
    if (!b) return std::unexpected(std::move(b.error()));
    if (*b) return false;
    body_.x = x;
    body_.y = y;
    body_.sleeping = 0;
    return true;
}

// Works out a step without moving the body. The limit is both the highest climb and the depth of
// the search below; a negative one becomes 0, which leaves only "wall" or "no ground" as results.
std::expected<GroundStep, std::string> NormalAnimalContext::ground_step(std::int32_t dx, std::int32_t limit) const {
    if (limit > kGroundSearchMaximum)
        return std::unexpected(
            fmt::format("Ground search limit {} exceeds the supported maximum {}", limit, kGroundSearchMaximum));
    limit = std::max(limit, 0);
    const std::int32_t x = body_.x;
    const std::int32_t y = body_.y;
    const std::int32_t tx = wrap_add(x, dx);
    auto at = blocked(tx, y);
    if (!at) return std::unexpected(std::move(at.error()));
    if (*at) {
        // Searching upward from the lowest pixel finds the smallest climb: with a limit of 4 and
        // an obstacle 3 pixels high, 1 and 2 are blocked and 3 is taken.
        for (std::int32_t up = 1; up <= limit; ++up) {
            const std::int32_t ty = y - up * kPixel;
            auto b = blocked(tx, ty);
            if (!b) return std::unexpected(std::move(b.error()));
            if (!*b) return GroundStep{1, tx, ty};
        }
        return GroundStep{0, x, y};
    }
    for (std::int32_t down = 1; down <= limit; ++down) {
        const std::int32_t ty = y + down * kPixel;
        auto b = blocked(tx, ty);
        if (!b) return std::unexpected(std::move(b.error()));
        // The animal stands one pixel above the first blocked spot. On level ground that spot is 1
        // down, so y stays the same; with a limit of 4 the deepest step down is 3 pixels.
        if (*b) return GroundStep{1, tx, ty - kPixel};
    }
    return GroundStep{255, tx, y};
}

// Returns true when the projectile is gone after this visit. The tick works on a copy of the body,
// and an error from it is held back until the changed rows and that copy are stored.
std::expected<bool, std::string> visit_animal_projectile(ProjectileVisit& visit, std::size_t slot) {
    TickWork& work = visit.work();
    MatchProjectile& record = visit.records()[slot];
    if (!record.animal) return std::unexpected(std::string("The animal has no retained animal state."));
    const AnimalProfile* profile = animal_profile_of(work.core, record.weapon);
    if (profile == nullptr) return std::unexpected(std::string("checked animal profile"));
    StagedContacts contacts(visit.footprints);
    KX_TRY(stage_for(contacts, visit, slot));
    BallisticBody body = record.body();
    auto ticked = animal_tick(visit, slot, contacts, body, *profile);
    // 12. The changed rows and the animal are written back.
    write_changed_rows(contacts, visit.records());
    MatchProjectile& after = visit.records()[slot];
    // A wet animal that goes on living no longer depends on its owner's team, loses its launch
    // effect and takes the wet collision mask from the next tick.
    if (ticked && body.removed == 0 && body.detonating == 0 && body.wet != 0) {
        after.animal_life.owner_watch = false;
        after.launch_effect.reset();
        body.mask = kAnimalWetMask;
    }
    after.set_body(body);
    if (!ticked) return std::unexpected(std::move(ticked.error()));
    if (body.removed != 0) return true;
    if (body.detonating != 0) {
        // The explosion works from the stored record, so it has to come after set_body.
        KX_TRY(visit.kinds.explode_projectile(visit, slot));
        return visit.records()[slot].removed();
    }
    KX_TRY(visit.kinds.emit_trail(visit, slot));
    finish_projectile_visit(work, body.x, body.y, body.wet != 0);
    return false;
}

// The visit of an animal that has no weapon profile: it walks by the default profile and has
// neither fuses nor flight. True means that it is gone.
std::expected<bool, std::string> visit_anonymous_animal(ProjectileVisit& visit, std::size_t slot) {
    TickWork& work = visit.work();
    // The retained state is taken out of the record for the step.
    std::optional<std::array<std::int32_t, 3>> state = std::move(visit.records()[slot].animal);
    if (!state) return std::unexpected(std::string("The anonymous world projectile lost its retained state."));
    // Moving from an optional leaves it engaged, so it is emptied explicitly. The state goes back
    // in before the rules run, and again after the step whatever its result.
    visit.records()[slot].animal.reset();
    StagedContacts contacts(visit.footprints);
    // A staging error is not returned at once: it goes through step(), so that the retained state
    // and the body are put back first.
    auto staged = stage_for(contacts, visit, slot);
    BallisticBody body = visit.records()[slot].body();
    const auto step = [&]() -> std::expected<void, std::string> {
        if (!staged) return std::unexpected(std::move(staged.error()));
        MatchProjectile& record = visit.records()[slot];
        record.animal = state;
        NormalAnimalContext context(contacts, body);
        AnimalRules rules(work, context, record, slot, default_animal_profile());
        if (body.wet == 0 && body.sleeping == 0 && body.guard_ec == 0) {
            // The default profile has no wobble, so the two numbers are dropped. They are drawn to
            // move the match random state on as a wobbling animal would.
            draw_match_random(work.actors);
            draw_match_random(work.actors);
        }
        if (std::abs(row_of(body.x) - kWorldMiddle) / 4 >= 3125) body.detonating = 1;
        if (body.detonating == 0) KX_TRY(rules.walk());
        // Landing in the water: the first wet tick slows it and tells its owner.
        if (body.wet != 0 && body.mask != kAnimalWetMask) {
            // The mask changes to the wet one at the end of this visit, which is what keeps these
            // lines from slowing the animal again on later ticks.
            body.vx /= 3;
            body.vy /= 3;
            body.held90 = 0;
            if (rules.owned()) KX_TRY(rules.owner_request(kAnimalReleaseCue));
        }
        // Unlike an animal with a weapon, this one is removed at the waterline itself, before its
        // owner is looked at.
        if (row_of(body.y) >= rules.waterline()) {
            body.removed = 1;
            return {};
        }
        if (rules.owned()) rules.watch_owner_kelbo();
        KX_TRY(journal_tick_sprites(work));
        // Picks up a facing that walk() may have turned; without this the write-back below would
        // restore the old direction.
        state = record.animal;
        return {};
    };
    auto stepped = step();
    write_changed_rows(contacts, visit.records());
    MatchProjectile& after = visit.records()[slot];
    after.animal = state;
    if (stepped && body.wet != 0 && body.removed == 0) {
        body.mask = kAnimalWetMask;
        after.launch_effect.reset();
    }
    after.set_body(body);
    if (!stepped) return std::unexpected(std::move(stepped.error()));
    if (body.removed != 0) return true;
    if (body.detonating != 0) {
        // Its blast is a fire blast, like that of a sheep with no room.
        NormalFireContext fire(visit.flow, visit.blast_hooks, FireSource::world(slot));
        // The blast is applied at the working body's position, and the first error kept by the
        // fire context is passed on before the animal is reported gone.
        KX_TRY(fire.apply_fire_blast(body.x, body.y, FireBlastParameters{1, 100, 75, 0}, 0));
        KX_TRY(fire.take_first_error());
        return true;
    }
    finish_projectile_visit(work, body.x, body.y, body.wet != 0);
    return false;
}

std::expected<bool, std::string> ProjectileKindVisits::visit_animal(ProjectileVisit& visit, std::size_t slot) {
    return visit_animal_projectile(visit, slot);
}

std::expected<AnimalFrame, std::string> animal_animation_frame(const AnimalProfile& profile,
                                                               const MatchProjectile& record, std::uint64_t tick) {
    if (!record.animal) return std::unexpected(std::string("The animal has no retained animal state."));
    const BallisticBody body = record.body();
    const auto& w = profile.words;
    const auto& animal = *record.animal;
    if (body.wet != 0) {
        // A full cycle every 50 ticks: the tick (signed 16 bits) × 1310.72, floored.
        const std::int64_t t = static_cast<std::int16_t>(tick) * std::int64_t{131'072};
        // Rounds down for negative ticks too: tick -1 gives -1311 where plain division would give
        // -1310, so the cycle runs evenly through zero.
        const std::int64_t frame = t >= 0 ? t / 100 : -((-t + 99) / 100);
        return AnimalFrame{w[profile_word::kWalkSprite], 1, static_cast<std::int32_t>(frame), body.x, body.y, false};
    }
    if (record.control.phase == 1) {
        // The two flight sprites change places every 5 ticks: ticks 0 to 4 show B, 5 to 9 show A.
        const std::int32_t sprite = (tick / 5) % 2 == 1 ? w[profile_word::kFlightA] : w[profile_word::kFlightB];
        if (sprite == 0)
            return std::unexpected(std::string("The committed flying animal has no checked flight sprite."));
        // Rows grow downward, so vy is negated to get the angle as seen on screen. When the
        // velocity yields no angle, the walking animation position is used instead.
        const auto phase = sim::vector_phase(body.vx, -body.vy);
        const std::int32_t frame = phase ? (*phase & 0xFFFF) : animal[1];
        return AnimalFrame{sprite, 0, frame, body.x, body.y, false};
    }
    if (w[profile_word::kAnimationKind] != 6)
        return std::unexpected(std::string("The animal animation kind is unsupported."));
    // The profile's offset is in whole pixels and applies to walking frames, not to wet or flying
    // ones; -10 draws the sprite 10 pixels higher.
    const std::int32_t y = wrap_add(body.y, std::int64_t{w[profile_word::kSpriteOffset]} * kPixel);
    // A guarded body shows a still frame 0. In both walking results the last value mirrors the
    // sprite when the animal faces -1.
    if (body.guard_ec != 0) return AnimalFrame{w[profile_word::kWalkSprite], 1, 0, body.x, y, animal[0] < 0};
    return AnimalFrame{w[profile_word::kWalkSprite], 0, animal[1], body.x, y, animal[0] < 0};
}

}  // namespace kx::client::hotseat_match::engine
