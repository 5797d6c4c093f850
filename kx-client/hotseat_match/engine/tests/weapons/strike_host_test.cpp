#include "kx/client/hotseat_match/engine/weapons/strike_host.hpp"

#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

#include "kx/client/hotseat_match/engine/core/engine_phases.hpp"
#include "kx/client/hotseat_match/engine/core/entity_events.hpp"
#include "kx/client/hotseat_match/engine/core/tick.hpp"
#include "kx/client/hotseat_match/engine/weapons/world_visits.hpp"
#include "kx/sim/random.hpp"

#include "projectile_match.hpp"

namespace kx::client::hotseat_match::engine {
namespace {

using testing::px;
using W = sim::KelboMovementWords;

// Weapon record 0 is the strike: a carrier with five payloads, 30 pixels
// apart, whose payload is the fixture's plain projectile.
struct StrikeMatch : testing::ProjectileMatch {
    struct Profiles : testing::TestProfiles {
        bool names_terrain_tool(const TickWork&, std::size_t) const override { return false; }
    } strike_profiles;
    ProjectileServices services{blast_hooks, strike_profiles, footprints, kinds};

    explicit StrikeMatch(WeaponCommandProfile::Carrier carrier = {500, 5, 30, 100, 20, false}) {
        PreparedWeaponRecord strike{21, 0, 0, 2000};
        strike.commands.strike = WeaponCommandProfile::Strike{0, 0, carrier};
        core->weapons[0] = strike;
        core->controls.slots[0].current_selection = true;
        core->controls.slots[0].descriptor = 0;
        reset();
    }
    StrikePacket packet(std::int32_t direction, std::int32_t target_x, std::int32_t target_y) {
        StrikePacket p;
        p.team = 1;
        p.kelbo = 1;
        p.x = x(0);
        p.y = y(0);
        p.vx = direction * 65536;
        p.target_x = px(target_x);
        p.target_y = px(target_y);
        p.bounce = 30;
        p.fuse = 3000;
        return p;
    }
    StepResult launch(const StrikePacket& p) { return launch_strike(*flow, services, 0, p); }
    ProjectileVisit strike_visit() { return ProjectileVisit{*flow, blast_hooks, strike_profiles, footprints, kinds}; }
    const MatchProjectile* carrier() const {
        for (const MatchProjectile& r : state.projectiles)
            if (!r.empty() && r.carrier) return &r;
        return nullptr;
    }
    std::vector<const MatchProjectile*> payloads() const {
        std::vector<const MatchProjectile*> out;
        for (const MatchProjectile& r : state.projectiles)
            if (!r.empty() && !r.carrier) out.push_back(&r);
        return out;
    }
    std::size_t carrier_slot() const {
        for (std::size_t i = 0; i < state.projectiles.size(); ++i)
            if (!state.projectiles[i].empty() && state.projectiles[i].carrier) return i;
        return SIZE_MAX;
    }
};

// The carrier enters 1,024 pixels before its target on the side it flies
// from, 208 pixels above the landscape, and its drop lead follows the
// spacing, or the target's depth for an unfixed radius.
TEST(StrikeCarrier, StartsBeforeItsTargetWithItsDropLead) {
    struct Case {
        std::int32_t direction;
        WeaponCommandProfile::Carrier carrier;
        std::int32_t target_y;
        std::int32_t start_x;
        std::int32_t lead;
    };
    // 100 × 65536 / 145 = 45,197; 45,197 × (300 + 208) pixels >> 16 = 22,960,076 (about 350 pixels).
    const Case cases[] = {
        {+1, {500, 5, 30, 100, 20, true}, 300, px(-124), px(40)},
        {-1, {500, 5, 30, 100, 20, true}, 300, px(1924), px(40)},
        {+1, {500, 5, 2, 100, 20, true}, 300, px(-124), px(2)},
        {+1, {500, 5, 30, 100, 20, false}, 300, px(-124), 22'960'076},
        {+1, {500, 5, 300, 100, 20, false}, 100, px(-124), px(400)},  // the spacing term is larger
    };
    for (const Case& c : cases) {
        StrikeMatch m(c.carrier);
        ASSERT_TRUE(m.launch(m.packet(c.direction, 900, c.target_y)));
        const MatchProjectile* r = m.carrier();
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->carrier->x, c.start_x);
        EXPECT_EQ(r->carrier->y, px(-208));
        EXPECT_EQ(r->carrier->drop_lead, c.lead);
        EXPECT_EQ(r->carrier->payloads_left, 5);
        EXPECT_EQ(r->carrier->state, StrikeCarrier::kApproaching);
    }
}

// The launch books the use (request 1060, pending ammunition, the retreat
// time), registers the carrier under its owner, records the cue and the
// activity, and does not move it in its launch tick.
TEST(StrikeCarrier, LaunchBooksTheUseAndRecordsItsCue) {
    StrikeMatch m;
    m.state.turn.set_active(sim::TurnOwner{1, 1});
    m.state.turn.config.retreat = 3;
    const std::uint64_t key = m.state.world.appearance;
    ASSERT_TRUE(m.launch(m.packet(+1, 900, 300)));
    EXPECT_EQ(m.controls.slots[0].pending_ammunition, 1);
    EXPECT_EQ(m.state.turn.retreat_bound, 3000);
    ASSERT_GE(m.journal->requests.size(), 2u);
    EXPECT_TRUE(std::any_of(m.journal->requests.begin(), m.journal->requests.end(), [](const JournalRequest& q) {
        return q.owner == 0 && q.payload == std::array<std::uint32_t, 4>{1060, 1, 1, 21};
    }));
    const std::size_t s = m.carrier_slot();
    EXPECT_EQ(m.journal->requests.back().owner, projectile_entity(s));
    EXPECT_EQ(m.journal->requests.back().payload, (std::array<std::uint32_t, 4>{18, 12, 0, 0}));
    ASSERT_EQ(m.journal->entity_effects.size(), 1u);
    EXPECT_EQ(m.journal->entity_effects[0].payload, (std::array<std::uint32_t, 5>{20, 5, 0x10000, 0x10000, 0}));
    EXPECT_TRUE(m.context.projectile_activity);
    EXPECT_EQ(m.carrier()->carrier->x, px(-124));
    EXPECT_EQ(m.carrier()->key(), key);
    EXPECT_EQ(m.state.world.appearance, key + 1);
}

// On the Bungee or the Parachute (states 121, 122) the tool uses stand in
// for the use counter of the terrain-contact recovery: equal to the uses
// allowed, the kelbo is left alone; otherwise the recovery runs and marks
// the kelbo (slot word 1112).
TEST(StrikeCarrier, AKelboOnAToolCountsItsToolUses) {
    for (const std::uint32_t mode : {121u, 122u}) {
        for (const bool all_used : {true, false}) {
            StrikeMatch m;
            auto& words = m.slot(0).movement.words;
            words[W::kMode] = mode;
            words[W::kRopeAttached] = 1;
            SlotControls& c = m.controls.slots[0];
            c.animal[3] = 0;
            c.animal[4] = 1;
            c.mobility.uses258 = all_used ? 1 : 0;
            auto r = m.launch(m.packet(+1, 900, 300));
            ASSERT_TRUE(r) << r.error();
            EXPECT_EQ(m.slot(0).aux[0] != 0, !all_used) << mode;
        }
    }
}

// Within its lead the carrier drops one payload a tick, `spacing` pixels
// apart, all with the same horizontal speed, then flies on and ends only
// once it is past 2,944 pixels.
TEST(StrikeCarrier, DropsOnePayloadATickAndLeavesPastTheEdge) {
    StrikeMatch m({500, 5, 30, 100, 0, true});
    ASSERT_TRUE(m.launch(m.packet(+1, 900, 300)));
    const std::size_t s = m.carrier_slot();
    auto visit = m.strike_visit();
    // (900 − 40 + 124) / 30 flight steps bring it within its 40-pixel lead.
    int ticks = 0;
    while (m.payloads().empty() && ticks < 100) {
        auto removed = visit_strike_carrier(visit, s);
        ASSERT_TRUE(removed) << removed.error();
        ASSERT_FALSE(*removed);
        ++ticks;
    }
    EXPECT_EQ(ticks, 34);  // at x = −124 + 33 × 30 = 866 pixels, 34 from the target
    for (int k = 1; k < 5; ++k) ASSERT_TRUE(visit_strike_carrier(visit, s));
    const auto payloads = m.payloads();
    ASSERT_EQ(payloads.size(), 5u);
    for (std::size_t k = 0; k < payloads.size(); ++k) {
        EXPECT_EQ(payloads[k]->request.x, px(866 + 30 * static_cast<std::int32_t>(k)));
        EXPECT_EQ(payloads[k]->request.y, px(-208));
        EXPECT_EQ(payloads[k]->request.vx, 4 * 65536);
        EXPECT_EQ(payloads[k]->request.extra, (std::array<std::uint32_t, 2>{30, 3000}));
    }
    EXPECT_EQ(m.carrier()->carrier->payloads_left, 0);
    EXPECT_EQ(m.carrier()->carrier->state, StrikeCarrier::kDropping);

    // Exactly at 2,944 pixels it stays; one unit further it ends.
    MatchProjectile& r = m.state.projectiles[s];
    r.carrier->x = px(2944);
    auto removed = visit_strike_carrier(visit, s);
    ASSERT_TRUE(removed);
    EXPECT_FALSE(*removed);
    r.carrier->x = px(2944) + 1;
    removed = visit_strike_carrier(visit, s);
    ASSERT_TRUE(removed);
    EXPECT_TRUE(*removed);
    // Flying left it ends below −1,024 pixels.
    r.carrier->packet.vx = -65536;
    r.carrier->x = px(-1024);
    EXPECT_FALSE(*visit_strike_carrier(visit, s));
    r.carrier->x = px(-1024) - 1;
    EXPECT_TRUE(*visit_strike_carrier(visit, s));
}

// A carrier without a sprite drops every payload at its launch, spread
// around the target in 16.16 units, and is removed at once.
TEST(StrikeCarrier, SpritelessCarrierDropsEverythingAtOnce) {
    StrikeMatch m({0, 3, 0x8000, 50, 0, false});
    const std::uint64_t key = m.state.world.appearance;
    ASSERT_TRUE(m.launch(m.packet(-1, 100, 300)));
    EXPECT_EQ(m.carrier(), nullptr);
    const auto payloads = m.payloads();
    ASSERT_EQ(payloads.size(), 3u);
    const std::int32_t left = px(100) - 0x8000 * 3 / 2;
    for (std::size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(payloads[k]->request.x, left + static_cast<std::int32_t>(k) * 0x8000);
        EXPECT_EQ(payloads[k]->request.vx, -2 * 65536);
    }
    EXPECT_EQ(m.state.world.appearance, key + 4);  // the carrier and its three payloads
}

// A registry without an empty slot still takes a payload while it can
// grow; only a registry at its length limit skips it, and the carrier still
// counts it as dropped.
TEST(StrikeCarrier, PayloadNeedsRoomNotAnEmptySlot) {
    for (const bool at_limit : {false, true}) {
        StrikeMatch m({500, 2, 30, 100, 0, true});
        ASSERT_TRUE(m.launch(m.packet(+1, 900, 300)));
        const std::size_t s = m.carrier_slot();
        MatchProjectile& r = m.state.projectiles[s];
        r.carrier->x = px(900);
        const std::size_t filler = at_limit ? kTaskArenaRecords - m.state.projectiles.size() : 3;
        for (std::size_t i = 0; i < filler; ++i) m.place_object(world_kind::kPlain, 10, 10);
        const std::size_t before = m.state.projectiles.size();
        auto visit = m.strike_visit();
        ASSERT_TRUE(visit_strike_carrier(visit, s)) << at_limit;
        EXPECT_EQ(m.state.projectiles.size(), at_limit ? before : before + 1) << at_limit;
        EXPECT_EQ(m.state.projectiles[s].carrier->payloads_left, 1) << at_limit;
    }
}

TEST(StrikeCarrier, RefusalsNameWhatIsMissing) {
    {
        StrikeMatch m;
        m.core->weapons[0].commands.strike.reset();
        m.reset();
        auto r = m.launch(m.packet(+1, 900, 300));
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error(), "No checked strike carrier profile.");
    }
    {
        StrikeMatch m;
        ASSERT_TRUE(m.launch(m.packet(+1, 900, 300)));
        const std::size_t s = m.carrier_slot();
        auto visit = m.strike_visit();
        m.state.projectiles[s].carrier.reset();
        auto r = visit_strike_carrier(visit, s);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error(), "The registry entry is not a strike carrier.");
        m.state.projectiles[s].weapon = 7;
        r = visit_strike_carrier(visit, s);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error(), "The registered strike carrier has no checked profile.");
    }
    {
        StrikeMatch m;
        m.journal->requests.resize(RequestJournal::kMaxRequests);
        auto r = m.launch(m.packet(+1, 900, 300));
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error(), "movement session: invalid match detached request budget");
    }
    {
        StrikeMatch m;
        auto choice = strike_choice(*m.work, 0);
        ASSERT_FALSE(choice);
        EXPECT_EQ(choice.error(), "admitted strike target");
        EXPECT_EQ(strike_choice(*m.work, 3).error(), "current strike actor");
        m.controls.slots[0].target = TargetChoice{true, px(900), px(300)};  // 16.16, widened once
        m.controls.slots[0].strike_direction = -1;
        m.controls.slots[0].fuse = 2;
        m.controls.slots[0].bounce = 1;
        choice = strike_choice(*m.work, 0);
        ASSERT_TRUE(choice);
        const StrikePacket p = strike_packet(*choice);
        EXPECT_EQ(p.vx, -65536);
        EXPECT_EQ(p.target_x, px(900));
        EXPECT_EQ(p.target_y, px(300));
        EXPECT_EQ(p.bounce, 60);
        EXPECT_EQ(p.fuse, 3000);
        m.controls.slots[0].fuse = 5;
        m.controls.slots[0].bounce = 2;
        EXPECT_EQ(strike_packet(*strike_choice(*m.work, 0)).fuse, 0);
        EXPECT_EQ(strike_packet(*strike_choice(*m.work, 0)).bounce, 0);
    }
}

// The turn's kelbo (slot 0, at rest) holds `strike`, in unlimited stock,
// aimed to the right at (`target_x`, 500).
void hold_strike_at(MatchCore& core, const PreparedWeaponRecord& strike, std::int32_t target_x) {
    core.weapons.push_back(strike);
    const auto descriptor = static_cast<std::int32_t>(core.weapons.size() - 1);
    auto& words = core.actors->slots[0].movement.words;
    words[W::kVx] = words[W::kVy] = words[W::kInWater] = words[W::kFurtherMotion] = words[W::kGravityActing] = 0;
    SlotControls& c = testing::hold_weapon_in_active_turn(core, descriptor);
    c.target = TargetChoice{true, target_x, px(500)};
    c.strike_direction = 1;
    core.controls.teams[0].selected_kelbo = 1;
    core.controls.teams[0].stock[static_cast<std::size_t>(descriptor)] = -1;
}

// Through the tick: the strike's fire puts the kelbo into its pose, its
// countdown launches the carrier, the carrier drops its five payloads on its
// way across the landscape and leaves; no tick fails.
TEST(StrikeCarrier, AStrikeFlysThroughTheTick) {
    testing::TurnMatch m;
    auto core = MatchCore::create(m.start(2, {{0, 256, 600}}, {{0, 50}, {8, 150}}));
    core->terrain.roof = 0;
    PreparedWeaponRecord strike{21, 3, 0, 2000};
    strike.commands.strike = WeaponCommandProfile::Strike{0, 0, {500, 5, 32, 100, 20, false}};
    ProjectileDescriptor payload;
    payload.variant = 0;
    payload.primary.body = BodyProfile{100, 0, 0, 100, 0, 0, 0x400000, 0, 9000, 0, 0};
    payload.primary.blast = 20;
    strike.projectile = payload;
    strike.strike_contact = StrikeContactProfile{};
    hold_strike_at(*core, strike, px(120));
    testing::NumberedPoses poses;
    testing::Square square(4);
    EngineTickPhases phases(m.footprints, m.captions);
    phases.set_actor_poses(ActorPoses{&poses, false});
    phases.set_projectile_footprint(square.mask());

    const std::uint64_t first_key = core->state.world.appearance;
    const std::vector<MatchCommand> fire{testing::command(command_kind::kFirePressed)};
    auto outcome = tick_match(*core, fire, 0, phases);
    ASSERT_TRUE(outcome) << outcome.error();
    EXPECT_EQ(core->actors->slots[0].movement.words[W::kMode], 105u);
    bool carrier_seen = false;
    for (int tick = 0; tick < 200; ++tick) {
        outcome = tick_match(*core, {}, 0, phases);
        ASSERT_TRUE(outcome) << "tick " << tick << ": " << outcome.error();
        for (const MatchProjectile& r : core->state.projectiles) carrier_seen |= !r.empty() && r.carrier.has_value();
    }
    EXPECT_TRUE(carrier_seen);
    EXPECT_EQ(core->state.world.appearance, first_key + 6);  // the carrier and its five payloads
    EXPECT_TRUE(std::none_of(core->state.projectiles.begin(), core->state.projectiles.end(),
                             [](const MatchProjectile& r) { return !r.empty() && r.carrier.has_value(); }));
}

// Through the tick, a strike whose one payload drops straight down onto the
// floor 32 pixels beside a kelbo of the other team: a payload that detonates
// on the terrain explodes in the projectile visit; one that bounces raises
// its strike's contact blast at the floor through the body physics and lives
// on. Either way the floor has its crater and the kelbo its damage.
TEST(StrikeCarrier, APayloadThatLandsExplodesThroughTheTick) {
    constexpr std::int32_t kTargetX = 150;
    constexpr std::int32_t kDropX = 118;  // the first carrier position within its 42-pixel lead
    struct Case {
        const char* name;
        std::uint32_t impact_mask;
        std::int32_t contact_power;
        bool payload_lives;
    };
    for (const Case& c : {Case{"detonating", 0x40000, 0, false}, Case{"contact blast", 0, 30, true}}) {
        SCOPED_TRACE(c.name);
        testing::TurnMatch m;
        auto core = MatchCore::create(m.start(2, {{0, 256, 600}}, {{0, 50}, {8, kTargetX}}));
        core->terrain.roof = 0;
        PreparedWeaponRecord strike{21, 3, 0, 2000};
        strike.commands.strike = WeaponCommandProfile::Strike{0, 0, {500, 1, 32, 0, 20, true}};
        ProjectileDescriptor payload;
        payload.variant = 0;
        payload.primary.body = BodyProfile{100, 0, 0, 100, 0, 0, 0x40000, c.impact_mask, 9000, 0, 0};
        payload.primary.blast = 30;
        strike.projectile = payload;
        strike.strike_contact = StrikeContactProfile{0, 3, c.contact_power};
        hold_strike_at(*core, strike, px(kTargetX));
        testing::NumberedPoses poses;
        testing::Square square(4);
        EngineTickPhases phases(m.footprints, m.captions);
        phases.set_actor_poses(ActorPoses{&poses, false});
        phases.set_projectile_footprint(square.mask());
        const std::uint32_t health = core->actors->slots[8].binding.health;
        ASSERT_TRUE(core->terrain.solid(kDropX, 600));

        const std::vector<MatchCommand> fire{testing::command(command_kind::kFirePressed)};
        auto outcome = tick_match(*core, fire, 0, phases);
        ASSERT_TRUE(outcome) << outcome.error();
        std::optional<std::size_t> payload_slot;
        bool cratered = false;
        for (int tick = 0; tick < 400 && !cratered; ++tick) {
            outcome = tick_match(*core, {}, 0, phases);
            ASSERT_TRUE(outcome) << "tick " << tick << ": " << outcome.error();
            for (std::size_t i = 0; i < core->state.projectiles.size(); ++i) {
                const MatchProjectile& r = core->state.projectiles[i];
                if (r.empty() || r.carrier || payload_slot) continue;
                payload_slot = i;
                // The carrier dropped it as a strike body, straight down.
                EXPECT_TRUE(r.strike_body);
                EXPECT_EQ(r.body().x, px(kDropX));
            }
            cratered = !core->terrain.solid(kDropX, 600);
        }
        ASSERT_TRUE(payload_slot);
        EXPECT_TRUE(cratered);
        EXPECT_LT(core->actors->slots[8].binding.health, health);
        const MatchProjectile& after = core->state.projectiles[*payload_slot];
        EXPECT_EQ(!after.empty() && after.strike_body, c.payload_lives);
    }
}

// A burst of power p has 2n + 1 particles, n = ((p × 205) >> 12) mod 16, two
// pixels apart across its direction; each takes three draws of random
// state C, also when the tick's list is full.
TEST(ContactParticles, CountsBoundsAndDraws) {
    struct Case {
        std::int32_t power;
        std::size_t count;
    };
    for (const Case c : {Case{20, 3}, Case{2, 0}, Case{3, 1}, Case{255, 25}}) {
        testing::ProjectileMatch m;
        const std::uint32_t before = m.random();
        ASSERT_TRUE(emit_contact_particles(*m.work, 7, px(100), px(50), px(90), px(50), c.power, 0));
        ASSERT_EQ(m.journal->particles.size(), c.count) << c.power;
        std::uint32_t expected = before;
        for (std::size_t i = 0; i < 3 * c.count; ++i) expected = sim::lcg_advance(expected);
        EXPECT_EQ(m.random(), expected);
        for (const OwnedParticle& p : m.journal->particles) {
            EXPECT_EQ(p.owner, 7u);
            EXPECT_EQ(p.record.sprite, 663);
            EXPECT_GE(p.record.age_rate, 3276);
            EXPECT_LE(p.record.age_rate, 3931);
            EXPECT_GT(p.record.vx, 0);  // along (x − source x)
            EXPECT_EQ(p.record.vy, 0);
        }
    }
    testing::ProjectileMatch m;
    auto r = emit_contact_particles(*m.work, 0, px(100), px(50), px(90), px(50), 256, 0);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "InvalidPower(256)");
    // Flag bit 4 picks the other sprite; a zero direction emits nothing.
    ASSERT_TRUE(emit_contact_particles(*m.work, 0, px(100), px(50), px(90), px(50), 20, 0x10));
    EXPECT_EQ(m.journal->particles.back().record.sprite, 664);
    const std::size_t n = m.journal->particles.size();
    ASSERT_TRUE(emit_contact_particles(*m.work, 0, px(100), px(50), px(100), px(50), 20, 0));
    EXPECT_EQ(m.journal->particles.size(), n);

    // The 8,193rd particle of a tick is skipped; its draws are still taken.
    m.journal->particles.resize(RequestJournal::kMaxParticles - 1);
    const std::uint32_t before = m.random();
    ASSERT_TRUE(emit_contact_particles(*m.work, 0, px(100), px(50), px(90), px(50), 20, 0));
    EXPECT_EQ(m.journal->particles.size(), RequestJournal::kMaxParticles);
    std::uint32_t expected = before;
    for (int i = 0; i < 9; ++i) expected = sim::lcg_advance(expected);
    EXPECT_EQ(m.random(), expected);
}

TEST(ProjectileBusy, ByKindAndMotion) {
    testing::ProjectileMatch m;
    const auto record = [&](std::int32_t kind) -> MatchProjectile& {
        return m.state.projectiles[m.place_object(kind, 10, 10)];
    };
    MatchProjectile& plain = record(world_kind::kPlain);
    EXPECT_TRUE(projectile_is_busy(plain));
    plain.hold[1] = 1;
    EXPECT_FALSE(projectile_is_busy(plain));
    MatchProjectile& crate = record(world_kind::kCrate);
    EXPECT_FALSE(projectile_is_busy(crate));
    crate.set(59, crate_mode::kBreakUp);
    EXPECT_TRUE(projectile_is_busy(crate));
    BallisticBody removed = crate.body();
    removed.removed = 1;
    crate.set_body(removed);
    EXPECT_FALSE(projectile_is_busy(crate));
    MatchProjectile& drum = record(world_kind::kOilDrum);
    EXPECT_FALSE(projectile_is_busy(drum));
    drum.set(55, 1);
    EXPECT_TRUE(projectile_is_busy(drum));
    // A mine by its retained state: at rest it waits for nothing, a running
    // fuse or any motion keeps the turn waiting, and a mine whose life is out
    // of the record for its step is not busy.
    MatchProjectile& mine = record(world_kind::kMine);
    mine.mine = MineFamilyState{};
    EXPECT_EQ(retained_world_marker(mine), RetainedWorldMarker::kPresent);
    EXPECT_FALSE(projectile_is_busy(mine));
    mine.set(mine_word::kFuseRunning, 1);
    EXPECT_TRUE(projectile_is_busy(mine));
    mine.set(mine_word::kFuseRunning, 0);
    BallisticBody wet = mine.body();
    wet.wet = 1;
    mine.set_body(wet);
    EXPECT_TRUE(projectile_is_busy(mine));
    mine.mine.reset();
    EXPECT_EQ(retained_world_marker(mine), RetainedWorldMarker::kTakenOut);
    EXPECT_FALSE(projectile_is_busy(mine));
    MatchProjectile carrier;
    carrier.state = 0;
    carrier.set(object_word::kKind, world_kind::kPlain);
    carrier.part = ProjectilePart::kStrikeCarrier;
    EXPECT_EQ(retained_world_marker(carrier), RetainedWorldMarker::kAbsent);
    EXPECT_TRUE(projectile_is_busy(carrier));
}

}  // namespace
}  // namespace kx::client::hotseat_match::engine
