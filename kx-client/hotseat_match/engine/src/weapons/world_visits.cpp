// Mines, melee children and emissions.
#include "kx/client/hotseat_match/engine/weapons/world_visits.hpp"

#include <cstdlib>

#include "kx/base/expected.hpp"
#include "kx/client/hotseat_match/engine/weapons/animals.hpp"
#include "kx/client/hotseat_match/engine/core/entity_events.hpp"
#include "kx/client/hotseat_match/engine/weapons/fire_children.hpp"
#include "kx/client/hotseat_match/engine/weapons/melee_host.hpp"
#include "kx/client/hotseat_match/engine/weapons/projectile_visit.hpp"
#include "kx/client/hotseat_match/engine/core/registry_collisions.hpp"
#include "kx/client/hotseat_match/engine/turns/selection_pause.hpp"
#include "kx/client/hotseat_match/engine/actors/staged_contacts.hpp"
#include "kx/client/hotseat_match/engine/objects/world_objects.hpp"
#include "kx/sim/fixed_point.hpp"
#include "kx/sim/prepared_control.hpp"
#include "kx/sim/random.hpp"
#include "kx/sim/shuffle_bags.hpp"
#include "kx/sim/vectors.hpp"

namespace kx::client::hotseat_match::engine {
namespace {

constexpr std::int32_t kStep = 6;                // the ball moves six speed words a tick
constexpr std::int64_t kSideReach = 0x40000;     // strictly within 4 pixels across
constexpr std::int64_t kHeightReach = 0x140000;  // and 20 pixels up or down
constexpr std::uint32_t kAnimationStep = 6553;   // 0.1 a tick

// The world band a child may roll in (whole pixels).
struct Band {
    std::int32_t least;
    std::int32_t greatest;
};
// Both ends are inclusive. visit_melee_projectile takes this band when the staged terrain has a
// roof and the wider one otherwise.
constexpr Band kBorderedBand{-30, 1950};
constexpr Band kOpenBand{-2078, 3998};

// Categories a child can strike. A contact of another category is passed over without ending the
// search.
bool counts(std::uint8_t category) {
    return category == 9 || category == 10 || category == 13 || category == 14 || category == 23;
}

}  // namespace

// Turns the child's angle in degrees and its power into an x and y push. The product is divided by
// 10, so a power of 50 gives five times the phase vector. y is negated because rows grow
// downwards.
std::pair<std::int32_t, std::int32_t> melee_child_push(const MeleeChild& child) {
    // The extra factor of 256 is taken out again on the next line. With kFixedOne at 65536, 90
    // degrees gives 90 * 65536 * 256 / 360 = 4194304, and 4194304 / 256 = 16384, a quarter turn.
    // The product needs 64 bits: it passes the signed 32-bit range from 128 degrees on.
    const std::int64_t scaled = static_cast<std::int64_t>(child.push_angle) * sim::kFixedOne * 256 / 360;
    const auto phase = static_cast<std::uint32_t>(static_cast<std::int32_t>(scaled / 256));
    const auto [cos, sin] = sim::phase_vector(phase);
    auto x = static_cast<std::int32_t>(static_cast<std::int64_t>(child.push_power) * cos / 10);
    const auto y = static_cast<std::int32_t>(-(static_cast<std::int64_t>(child.push_power) * sin) / 10);
    // A child moving left mirrors only the sideways part; the vertical part keeps its sign.
    if (child.speed < 0) x = -x;
    return {x, y};
}

// Works on a copy and writes it back to the child only after the host calls and the drain have
// succeeded, so a failure leaves the child as it was. What the host had already done to the work
// is not undone here. True means the child lives on, false that its life has run out.
[[nodiscard]] std::expected<bool, std::string> visit_melee_projectile(TickWork& work, MeleeChildHost& host,
                                                                      const TerrainPlanes& staged,
                                                                      std::uint64_t identity, std::size_t owner,
                                                                      MeleeChild& child) {
    if (identity < sim::kActorSlots) return std::unexpected("A Zuvure Zuda visit requires its ordered child identity.");
    MeleeChild next = child;
    // The sum is unsigned so that it wraps where a signed one would be undefined. A speed of
    // 0x8000, half a pixel, moves the child 0x30000, or 3 pixels, a tick.
    next.x = static_cast<std::int32_t>(static_cast<std::uint32_t>(child.x) +
                                       static_cast<std::uint32_t>(kStep) * static_cast<std::uint32_t>(child.speed));
    // A child that comes in with no life left skips its contacts and goes straight to the
    // finishing effect. One whose clock runs out during this visit still meets its contacts first.
    bool ending = next.life_ms == 0;
    if (!ending) {
        next.life_ms = std::max(next.life_ms - sim::kTickMilliseconds, 0);
        ending = next.life_ms == 0;
        const Band band = staged.has_roof() ? kBorderedBand : kOpenBand;
        for (const MeleeContact& contact : host.contacts(work, owner)) {
            if (contact.kind == kLandscapeContact) {
                // The child is stepped only where its new point is not solid and lies inside the
                // band. Either way the loop goes on to the next contact.
                if (staged.solid(next.x >> 16, next.y >> 16)) continue;
                const std::int32_t across = next.x >> 16;
                if (across >= band.least && across <= band.greatest) KX_TRY(host.step_child(work, next));
                continue;
            }
            if (!counts(contact.category)) continue;
            // The bounds are strict: a distance of 0x3FFFF is still a contact, 0x40000 is not.
            if (std::llabs(static_cast<std::int64_t>(contact.x) - next.x) >= kSideReach) continue;
            if (std::llabs(static_cast<std::int64_t>(contact.y) - next.y) >= kHeightReach) continue;
            const auto [px, py] = melee_child_push(next);
            KX_TRY(host.hit(work, contact, px, py));
            KX_TRY(host.melee_effect(work, contact, kMeleeChildEffect));
            // At most one contact is hit in a visit, so the order of host.contacts decides which.
            // Contacts after it, landscape ones included, are not reached.
            break;
        }
    }
    if (ending) KX_TRY(host.finishing_effect(work, next, kMeleeChildFinish));
    // Comes after the host calls so that requests they left on the actors reach the journal within
    // this visit.
    KX_TRY(drain_actor_requests_checked(work.journal, work.actors));
    next.phase += kAnimationStep;
    child = next;
    return !ending;
}

// Kind 1 becomes a child of the environment's scene tasks and is given the current waterline row.
// Other kinds go to the host's fire children, which is the way NormalMineContext::particle takes
// with its kind 0.
[[nodiscard]] std::expected<void, std::string> visit_projectile_emissions(TickWork& work, EmissionHost& host,
                                                                          const ProjectileEmission& emission) {
    if (emission.kind != 1) return host.visit_fire_children(work, emission);
    const auto water_row = static_cast<std::int32_t>(work.actors.shared[sim::shared_word::kWaterline]);
    return emit_scene_child(work.state.environment.scene_tasks, emission.scene, water_row, work.journal);
}

namespace {

constexpr std::int32_t kBubbleStep = 0x4000;
constexpr std::uint32_t kWetMask = 0x400000;
constexpr std::int32_t kSplashSpeed = 65537;
constexpr int kDudSmoke = 10;

// Advances the caller's state in place and returns the new state, so an added or dropped call
// shifts later draws from the same stream.
std::uint32_t draw(std::uint32_t& state) {
    state = sim::lcg_advance(state);
    return state;
}

// Ticks between two looks of the proximity watch: 10 at rest, fewer the
// faster the mine moves, at least 1.
std::uint64_t watch_period(const BallisticBody& body) {
    const std::int64_t speed = std::llabs(std::int64_t{body.vx}) + std::llabs(std::int64_t{body.vy});
    // Each quarter pixel of speed takes one tick off the period. A mine moving 1.5 pixels a tick
    // has speed 0x18000, 4 * 0x18000 >> 16 is 6, and the watch looks every 4 ticks.
    const std::int64_t k = 10 - ((4 * speed) >> 16);
    // k falls to zero at 2.5 pixels a tick and below zero beyond that. The floor of 1 keeps the
    // result usable as a divisor in watch().
    return k < 2 ? 1 : static_cast<std::uint64_t>(k);
}

// Carries one mine through one tick. It holds references only and is built afresh by step_mine for
// each step; what must last between ticks lives in the MineFamilyState and the record.
class MineLife {
public:
    MineLife(TickWork& work, MineHost& host, std::size_t slot, MineFamilyState& mine, bool dud_mines)
        : work_(work), host_(host), slot_(slot), mine_(mine), dud_mines_(dud_mines) {}

    // The words are written after a failed step too. The slot is tested and indexed again because
    // a blast during step() may have moved the table.
    [[nodiscard]] std::expected<bool, std::string> run() {
        auto stepped = step();
        // The draw reads the armed and blinking state from the record's
        // words: the arming and fuse clocks, the radius and whether the
        // fuse runs.
        if (slot_ < work_.state.projectiles.size() && !work_.state.projectiles[slot_].empty()) {
            MatchProjectile& record = work_.state.projectiles[slot_];
            record.set(mine_word::kArmingClock, mine_.arming_ms);
            record.set(mine_word::kFuseClock, mine_.fuse_ms);
            record.set(mine_word::kRadius, mine_.proximity_radius);
            record.set(mine_word::kFuseRunning, mine_.fuse_running ? 1 : 0);
        }
        return stepped;
    }

private:
    // The result tells whether the proximity watch set the fuse off in this tick, not whether the
    // mine still exists. Removal is marked on the record, and visit_world_projectile reads it
    // there.
    [[nodiscard]] std::expected<bool, std::string> step() {
        MatchProjectile& record = work_.state.projectiles[slot_];
        if (mine_.finished) {
            record.set_removed();
            return false;
        }
        // A copy: changes to it reach the record only through set_body.
        BallisticBody body = record.body();
        // Arming runs before the water tests, so the arming clock counts down under water as well.
        arm(body);
        const auto water_row = static_cast<std::int32_t>(work_.actors.shared[sim::shared_word::kWaterline]);
        // A mine whose whole-pixel row is at or below the waterline is removed without a blast.
        if ((body.y >> 16) >= water_row) {
            record.set_body(body);
            record.set_removed();
            return false;
        }
        const bool dry = body.wet == 0;
        // Being wet stops both the watch and the fuse clock. A mine triggered by the watch falls
        // through to fuse() in the same tick, so the first tick is taken off its new fuse at once.
        if (dry && mine_.armed && !mine_.fuse_running) KX_TRY(watch(body));
        if (dry && mine_.fuse_running) {
            KX_TRY(fuse(body));
            // The fuse ended in a blast. Leaving here keeps the old body from being written back
            // and a detonating body from exploding a second time.
            if (work_.state.projectiles[slot_].removed()) return triggered_;
        }
        if (!dry) KX_TRY(in_water(body));
        // While recheck stands, fuse() skips its proximity look and the mine cannot turn out a
        // dud. Coming to rest clears it.
        if (body.moving())
            finish_projectile_visit(work_, body.x, body.y, !dry);
        else
            mine_.recheck = false;
        // Written before the blast below, which may move the table and must end with the record
        // marked as removed.
        work_.state.projectiles[slot_].set_body(body);
        if (body.detonating != 0) KX_TRY(explode(body));
        return triggered_;
    }

    // Takes effect once, as armed is never cleared here. A mine with no arming time is armed on
    // its first step. The clock is set to 0 because the last subtraction can carry it below.
    void arm(BallisticBody& body) {
        if (mine_.arming_ms > 0) mine_.arming_ms -= sim::kTickMilliseconds;
        if (mine_.arming_ms > 0 || mine_.armed) return;
        mine_.arming_ms = 0;
        // Turns a percentage into fixed point: with kFixedOne at 65536, 50 percent gives 32768.
        // Until arming, the body keeps the value it came with.
        body.motion.bc = work_.core.configuration.friction_percent * sim::kFixedOne / 100;
        mine_.armed = true;
    }

    [[nodiscard]] std::expected<void, std::string> watch(const BallisticBody& body) {
        // The match's tick counter is used, not one of the mine's own, so mines with the same
        // period look on the same ticks.
        if (work_.actors.tick_counter() % watch_period(body) != 0) return {};
        auto near = host_.proximity(work_, slot_, mine_.proximity_radius, mine_.profile.proximity_mask);
        if (!near) return std::unexpected(std::move(near.error()));
        if (!*near) return {};
        triggered_ = true;
        KX_TRY(host_.sound(work_, slot_, kMineTriggerSound));
        mine_.fuse_running = true;
        mine_.fuse_ms = mine_.profile.fuse_ms;
        return {};
    }

    [[nodiscard]] std::expected<void, std::string> fuse(const BallisticBody& body) {
        mine_.fuse_ms -= sim::kTickMilliseconds;
        if (mine_.fuse_ms > 0) {
            // The division makes one beep for each quarter second: going from 760 to 740 ms moves
            // the quotient from 3 to 2 and sounds, while 740 to 720 stays at 2 and is silent.
            const std::int32_t beep = mine_.fuse_ms / 250;
            if (beep != mine_.last_beep) {
                mine_.last_beep = beep;
                KX_TRY(host_.sound(work_, slot_, kMineBeepSound));
            }
            return {};
        }
        // The card is drawn at each expiry, before it is known whether a dud is possible, so the
        // match stream advances alike with dud mines on or off. Smoke and bubbles draw from the
        // effects stream and leave this one alone.
        const std::uint32_t card_draw = draw(work_.actors.shared[sim::shared_word::kMatchRandom]);
        auto card = sim::shuffle_bag_draw(work_.state.world.mine_deck, card_draw & 0xFFFFu);
        // A draw that yields no card counts as no dud.
        const bool bag_dud = card && *card == 1;
        bool near = false;
        if (!mine_.recheck) {
            // The reach grows with the blast: a power of 50 looks 110 pixels around.
            auto found = host_.proximity(work_, slot_, 2 * mine_.profile.power + 10, mine_.profile.proximity_mask);
            if (!found) return std::unexpected(std::move(found.error()));
            near = *found;
        }
        const bool dud = near && bag_dud && dud_mines_ && !mine_.decided;
        // Set whatever the outcome, so a mine can be a dud once at most and its next expiry
        // explodes.
        mine_.decided = true;
        if (!dud) return explode(body);
        KX_TRY(host_.sound(work_, slot_, kMineDudSound));
        auto& effects = work_.actors.shared[sim::shared_word::kEffectsRandom];
        for (int i = 0; i < kDudSmoke; ++i) {
            MineParticle smoke;
            // Three draws for each particle, in this order. The drift runs from -0x8000 to 0x7FFF,
            // half a pixel either way, and the ageing rate from 524 to 65535 / 200 + 524 = 851.
            smoke.dx = static_cast<std::int32_t>(draw(effects) & 0xFFFFu) - 0x8000;
            smoke.dy = static_cast<std::int32_t>(draw(effects) & 0xFFFFu) - 0x8000;
            smoke.lifetime = static_cast<std::int32_t>((draw(effects) & 0xFFFFu) / 200 + 524);
            KX_TRY(host_.particle(work_, slot_, smoke));
        }
        mine_.fuse_running = false;
        mine_.arming_ms = 0;
        mine_.fuse_ms = 0;
        // The mine stays armed, so watch() goes on with radius 0, which only a target less than a
        // pixel away can meet.
        mine_.proximity_radius = 0;
        mine_.dud = true;
        return {};
    }

    [[nodiscard]] std::expected<void, std::string> in_water(BallisticBody& body) {
        if (!mine_.wet_mark) {
            // The mask is changed once, on the first wet tick.
            body.mask = kWetMask;
            mine_.wet_mark = true;
        }
        MatchProjectile& record = work_.state.projectiles[slot_];
        // With kFixedOne at 65536, a step of 0x4000 releases one bubble every fourth wet tick.
        mine_.bubbles += kBubbleStep;
        auto& effects = work_.actors.shared[sim::shared_word::kEffectsRandom];
        while (mine_.bubbles >= sim::kFixedOne) {
            mine_.bubbles -= sim::kFixedOne;
            // Drawn before the list is checked for room, so a full list does not change the
            // effects stream.
            const std::uint32_t d = draw(effects);
            auto& bubbles = work_.state.world.bubbles;
            if (bubbles.size() < kMaxSceneBubbles)
                bubbles.push_back(SceneBubble{projectile_entity_of(slot_), record.key(), body.x, body.y, (d & 3u) + 1});
        }
        // The splash sounds once for a mine, and only when it sinks by more than one whole pixel a
        // tick.
        if (body.vy >= kSplashSpeed && body.guard_ec != 0 && !mine_.splash_mark) {
            mine_.splash_mark = true;
            KX_TRY(host_.sound(work_, slot_, kMineSplashSound));
        }
        return {};
    }

    // The blast is centred 16 pixels below the body. The record is indexed again after the host
    // call, since the blast may have moved the table; if the host fails, the mine is not marked as
    // removed.
    [[nodiscard]] std::expected<void, std::string> explode(const BallisticBody& body) {
        KX_TRY(
            host_.explode(work_, slot_, MatchBlast{body.x, body.y + 16 * sim::kFixedOne, mine_.profile.power, 100, 0}));
        work_.state.projectiles[slot_].set_removed();
        return {};
    }

    // The entity numbers have a gap: slot 511 is 559 and slot 512 is 609, so 560 to 608 stand for
    // no projectile.
    static std::uint64_t projectile_entity_of(std::size_t slot) { return slot < 512 ? slot + 48 : slot + 97; }

    TickWork& work_;
    MineHost& host_;
    std::size_t slot_;
    MineFamilyState& mine_;
    bool dud_mines_;
    bool triggered_ = false;
};

}  // namespace

// Refuses a slot that is out of range or empty, which lets MineLife index the table at the start
// without a test.
[[nodiscard]] std::expected<bool, std::string> step_mine(TickWork& work, MineHost& host, std::size_t slot,
                                                         MineFamilyState& mine, bool dud_mines) {
    if (slot >= work.state.projectiles.size() || work.state.projectiles[slot].empty())
        return std::unexpected("The mine event has no retained family state.");
    return MineLife(work, host, slot, mine, dud_mines).run();
}

namespace {

constexpr std::uint32_t kSoundRequest = 21;

// The range test must come first, as a shift by 32 or more is undefined on a 32-bit mask.
bool in_mask(std::uint32_t mask, std::uint32_t category) { return category < 32 && (mask >> category & 1u) != 0; }

std::int64_t whole_pixels(std::int64_t d) { return d >= 0 ? d >> 16 : -(d >> 16); }

// The category a mine meets another record as: gripped 19, carried 17, a
// record that is no ballistic body (a flame, a melee child, a carrier) 20,
// else by its contact class.
std::uint32_t mine_category_of(const MatchProjectile& record) { return force_contact_category(record).category; }

}  // namespace

// Adds the two axes, so the reach is a diamond and not a circle, with its edge included. Offsets
// of 3.5 and -2.5 pixels count as 3 + 3 = 6 and are within a radius of 6.
bool within_mine_radius(std::int64_t dx, std::int64_t dy, std::int32_t radius) {
    return whole_pixels(dx) + whole_pixels(dy) <= radius;
}

std::expected<void, std::string> NormalMineContext::sound(TickWork& work, std::size_t slot,
                                                          const std::array<std::uint32_t, 4>& words) {
    // Requests already waiting on the actors go into the journal first, so the sound stands after
    // them.
    KX_TRY(drain_actor_requests_checked(work.journal, work.actors));
    return push_unowned_entity_effect(work.journal, projectile_entity(slot), work.state.projectiles[slot].key(), 0,
                                      {words[0], words[1], words[2], words[3], 0}, kSoundRequest);
}

// Looks through actors, then other projectiles, then graves, and stops at the first one in reach.
// It tells only that something is near, not what.
std::expected<bool, std::string> NormalMineContext::proximity(TickWork& work, std::size_t slot, std::int32_t radius,
                                                              std::uint32_t mask) {
    if (mask == 0) return false;
    const MatchProjectile& mine = work.state.projectiles[slot];
    const BallisticBody self = mine.body();
    auto near = [&](std::int32_t x, std::int32_t y) {
        // The coordinates are widened before the subtraction, which could overflow in 32 bits.
        return within_mine_radius(static_cast<std::int64_t>(self.x) - x, static_cast<std::int64_t>(self.y) - y, radius);
    };
    using W = sim::KelboMovementWords;
    for (std::size_t s = 0; s < sim::kActorSlots; ++s) {
        const sim::PreparedControl& a = work.actors.slots[s];
        if (a.empty()) continue;
        if (!in_mask(mask, a.movement.words[W::kFootprintClass])) continue;
        if (near(static_cast<std::int32_t>(a.movement.words[W::kX]),
                 static_cast<std::int32_t>(a.movement.words[W::kY])))
            return true;
    }
    const auto& records = work.state.projectiles;
    for (std::size_t i = 0; i < records.size(); ++i) {
        // Without the slot test the mine would meet itself at distance zero.
        if (i == slot || !records[i].live()) continue;
        if (!in_mask(mask, mine_category_of(records[i]))) continue;
        const BallisticBody body = records[i].body();
        if (near(body.x, body.y)) return true;
    }
    if (in_mask(mask, kGraveCategory))
        for (const MatchGrave& grave : work.state.graves)
            if (grave.present() && near(grave.body.x, grave.body.y)) return true;
    return false;
}

std::expected<void, std::string> NormalMineContext::particle(TickWork&, std::size_t slot,
                                                             const MineParticle& particle) {
    // The smoke starts at the mine and drifts by its offsets; its lifetime
    // is the rate it ages at, of a whole life.
    const BallisticBody body = visit_.records()[slot].body();
    sim::CommonSpriteRecord smoke;
    smoke.kind = static_cast<std::int32_t>(particle.kind);
    smoke.x = body.x;
    smoke.y = body.y;
    smoke.vx = particle.dx;
    smoke.vy = particle.dy;
    smoke.sprite = static_cast<std::int32_t>(particle.sprite);
    smoke.lifetime = sim::kFixedOne;
    smoke.age_rate = particle.lifetime;
    NormalFireContext context(visit_.flow, visit_.blast_hooks);
    FireEmissionHost host(context);
    // Kind 0 sends the sprite past the scene-child branch to the fire host, with the mine's slot
    // as its source.
    const ProjectileEmission emission{0, {}, slot, fire_event::CommonSprite{smoke}};
    return visit_projectile_emissions(visit_.work(), host, emission);
}

std::expected<void, std::string> NormalMineContext::explode(TickWork&, std::size_t slot, const MatchBlast& blast) {
    // The key is read before the burst, as the table may move once the blast is under way. The
    // terrain burst comes before the queued blast is applied.
    const std::uint64_t key = visit_.records()[slot].key();
    KX_TRY(visit_.kinds.terrain_burst(visit_, blast));
    return apply_queued_blast(visit_, blast, true, key);
}

// Steps one world record by its kind and returns true when the record is to go. Kinds not named in
// the switch are taken as mines and must carry a mine state.
std::expected<bool, std::string> visit_world_projectile(ProjectileVisit& visit, MineHost& mines, std::size_t slot) {
    TickWork& work = visit.work();
    switch (visit.records()[slot].kind()) {
        case world_kind::kAnonymous: return visit_anonymous_animal(visit, slot);
        case world_kind::kPlain:
        case world_kind::kCrate:
        case world_kind::kOilDrum: return false;
        default: break;
    }
    // The mine's state is taken out of the record for its step: the blast
    // may move the record's table.
    std::optional<MineFamilyState> state = std::move(visit.records()[slot].mine);
    if (!state) return std::unexpected(std::string("The mine event has no retained family state."));
    // A moved-from optional still counts as holding a value, so it is emptied by hand.
    visit.records()[slot].mine.reset();
    auto stepped = step_mine(work, mines, slot, *state, work.core.configuration.dud_mines);
    // The state goes back before the error is looked at, so a failed step does not lose it. The
    // record is fetched anew for the same reason as above.
    visit.records()[slot].mine = std::move(state);
    if (!stepped) return std::unexpected(std::move(stepped.error()));
    KX_TRY(drain_actor_requests_checked(work.journal, work.actors));
    return visit.records()[slot].removed();
}

std::expected<bool, std::string> ProjectileKindVisits::visit_world(ProjectileVisit& visit, std::size_t slot) {
    NormalMineContext mines(visit);
    return visit_world_projectile(visit, mines, slot);
}

}  // namespace kx::client::hotseat_match::engine
