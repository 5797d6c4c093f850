#include "kx/client/hotseat_match/engine/actors/body_physics.hpp"

#include <gtest/gtest.h>

#include "kx/client/hotseat_match/engine/core/draw_tasks.hpp"
#include "kx/client/hotseat_match/engine/core/engine_phases.hpp"
#include "kx/client/hotseat_match/engine/core/tick.hpp"
#include "kx/client/hotseat_match/engine/objects/world_objects.hpp"
#include "kx/sim/random.hpp"

#include "projectile_match.hpp"
#include "turn_match.hpp"

namespace kx::client::hotseat_match::engine {
namespace {

using testing::px;
constexpr std::uint32_t kTerrainBit = 1u << 18;
constexpr std::uint32_t kWaterBit = 1u << 22;

// A one-pixel footprint over a 64 x 64 landscape whose solid columns and rows
// the test chooses.
struct Arena {
    sim::MaskLayout layout = sim::MaskLayout::packed(1, 1);
    std::vector<std::uint8_t> bits{1};
    sim::FootprintMask dot{sim::MonoMask{bits, layout}, 1, 1, 0, 0};
    ProjectileFootprints footprints;
    TerrainPlanes planes = TerrainPlanes::blank(64, 64);
    std::vector<MatchProjectile> records;
    std::unique_ptr<sim::ActorTable> actors = std::make_unique<sim::ActorTable>();
    std::unique_ptr<StagedContacts> contacts;

    Arena() {
        footprints.projectile = &dot;
        footprints.world_object = &dot;
        footprints.second_world_object = &dot;
        footprints.grave = &dot;
        sim::ActorTable::clear(*actors);
        contacts = std::make_unique<StagedContacts>(footprints);
        contacts->install_kelbo_rows(*actors);
        contacts->stage_body_rows(records, std::nullopt, 3);
        (void)contacts->set_moving_footprint(dot);
        contacts->use_terrain(planes);
    }
    void solid_columns(std::int32_t x0, std::int32_t x1) {
        for (std::int32_t y = 0; y < 64; ++y)
            for (std::int32_t x = x0; x < x1; ++x) planes.set_solid(x, y, true);
    }
    void solid_rows(std::int32_t y0, std::int32_t y1) {
        for (std::int32_t y = y0; y < y1; ++y)
            for (std::int32_t x = 0; x < 64; ++x) planes.set_solid(x, y, true);
    }
};

BallisticBody free_body(std::int32_t x, std::int32_t y, std::int32_t vx, std::int32_t vy) {
    BallisticBody b;
    b.contact.present = 0;
    b.enabled = 1;
    b.x = x;
    b.y = y;
    b.vx = vx;
    b.vy = vy;
    b.mask = kTerrainBit | kWaterBit;
    b.motion.a0 = 0x10000;
    b.motion.a4 = 0x10000;
    b.motion.a8 = 0x10000;
    b.motion.b4 = 0x10000;
    b.motion.b8 = 0x10000;
    b.motion.bc = 0x10000;
    return b;
}

// Records what it was given; bounces like the generic body.
struct Bouncing : BodyReaction {
    std::vector<BodyContactEvent> events;
    [[nodiscard]] std::expected<void, std::string> react(BallisticBody& b, const BodyContactEvent& e, StagedContacts& c,
                                                         std::uint32_t&) override {
        events.push_back(e);
        bounce_off_contact(b, e, c);
        return {};
    }
};

TEST(BodyPhysics, SkimsOnlyWhenFastFlatAndDry) {
    struct Case {
        std::int32_t vx;
        bool was_wet;
        bool skims;
    };
    for (const Case c : {Case{0x60000, false, false}, Case{0x60001, false, true}, Case{0x90000, true, false}}) {
        Arena a;
        BallisticBody b = free_body(px(10), px(41) + 0x8000, c.vx, 0x8000);
        b.wet = c.was_wet ? 1 : 0;
        Bouncing reaction;
        std::uint32_t random = 1;
        const BodyStepInputs in{0, 0, 40, 0};
        auto report = step_body(b, in, 0, true, *a.contacts, reaction, random);
        ASSERT_TRUE(report) << c.vx;
        EXPECT_EQ(report->skimmed, c.skims) << c.vx;
        if (c.skims) {
            EXPECT_EQ(b.vy, -0x8000);  // reversed, undamped
            EXPECT_EQ(b.wet, 0);
            EXPECT_EQ(b.y >> 16, 39);  // from the water-line row, half a pixel up
        } else {
            EXPECT_EQ(b.wet, 1);
            EXPECT_EQ(b.vy, static_cast<std::int32_t>((static_cast<std::int64_t>(0x8000) * 52428) >> 16));
        }
    }
}

TEST(BodyPhysics, ASleepingBodyIsExaminedOneTickInThirteenBySlot) {
    for (const std::uint64_t tick : {7u, 8u, 20u, 21u, 34u}) {
        Arena a;
        BallisticBody b = free_body(px(10), px(10), 0, 0);
        b.sleeping = 1;
        Bouncing reaction;
        std::uint32_t random = 1;
        const BodyStepInputs in{0x1999, 0, 63, tick};
        ASSERT_TRUE(step_body(b, in, 5, true, *a.contacts, reaction, random));
        const bool examined = (tick + 5) % 13 == 0;
        EXPECT_EQ(b.vy != 0, examined) << tick;  // woken in mid-air, gravity takes it
        EXPECT_EQ(b.sleeping, examined ? 0 : 1) << tick;
    }
}

TEST(BodyPhysics, AtMostTwoSweepSegmentsAndTheSecondContactStops) {
    Arena a;
    a.solid_columns(0, 9);
    a.solid_columns(15, 64);
    BallisticBody b = free_body(px(12) + 0x8000, px(30) + 0x8000, px(10), 0);
    b.motion.a8 = 0;  // no gravity
    Bouncing reaction;
    std::uint32_t random = 1;
    auto report = step_body(b, BodyStepInputs{0x1999, 0, 63, 1}, 0, true, *a.contacts, reaction, random);
    ASSERT_TRUE(report);
    EXPECT_EQ(report->segments, 2);
    ASSERT_EQ(reaction.events.size(), 2u);
    EXPECT_EQ(reaction.events[0].side, 2);
    EXPECT_EQ(reaction.events[1].side, 4);
    EXPECT_EQ(reaction.events[0].contact, (StagedContact{kTerrainEntity, 0, 0, 18}));
    // Stopped in the last free pixel, entered from the right: fraction 0.
    EXPECT_EQ(b.x, px(9));
    EXPECT_EQ(b.vx, px(10));  // reflected twice; the rest of the motion is dropped
}

TEST(BodyPhysics, StaysInItsPixelWithoutQueriesAndClampsAfterTheMove) {
    Arena a;
    a.solid_rows(40, 64);
    // Inside its pixel: no query, so even a body inside terrain stays put.
    BallisticBody inside = free_body(px(20) + 0x1000, px(50) + 0x1000, 0x2000, 0x2000);
    inside.motion.a8 = 0;
    Bouncing reaction;
    std::uint32_t random = 1;
    ASSERT_TRUE(step_body(inside, BodyStepInputs{0, 0, 63, 1}, 0, true, *a.contacts, reaction, random));
    EXPECT_TRUE(reaction.events.empty());
    EXPECT_EQ(inside.x, px(20) + 0x3000);
    // A velocity above 32 pixels a tick moves the body by all of it, then is clamped.
    BallisticBody fast = free_body(px(2), px(10), px(40), 0);
    fast.motion.a8 = 0;
    ASSERT_TRUE(step_body(fast, BodyStepInputs{0, 0, 63, 1}, 0, true, *a.contacts, reaction, random));
    EXPECT_EQ(fast.x, px(42));
    EXPECT_EQ(fast.vx, kBodySpeedBound);
}

TEST(BodyReactions, CountdownEdgeMaskAndReversal) {
    struct Case {
        std::int32_t remaining, edge_mask, reverse;
        std::uint8_t side;
        bool detonates, draws;
        std::int32_t vx_after;
    };
    const Case cases[] = {
        {1, 1 << 3, 0, 3, true, false, px(3)},     // the last contact detonates, no draw
        {0, 1 << 3, 0, 3, false, true, px(3)},     // unlimited: no countdown, still a draw
        {2, 1 << 2, 100, 3, false, false, px(3)},  // a side outside the mask: nothing
        {0, 1 << 3, 100, 3, false, true, -px(5)},  // vx 3.0, vy -2.0: -|vy| - vx
    };
    for (const Case& c : cases) {
        BallisticBody b = free_body(0, 0, px(3), -px(2));
        b.contact = BodyContact{1, c.edge_mask, c.reverse, c.remaining};
        std::uint32_t random = 7;
        EXPECT_EQ(count_down_contact(b, c.side, random), c.detonates) << c.remaining;
        EXPECT_EQ(random != 7, c.draws) << c.remaining;
        EXPECT_EQ(b.detonating, c.detonates ? 1 : 0);
        EXPECT_EQ(b.vx, c.vx_after) << c.remaining;
    }
}

TEST(BodyReactions, BounceStopsSlowBodiesAndSettlesTheContacted) {
    Arena a;
    BallisticBody b = free_body(0, 0, 20000, 5000);
    b.motion.bc = 0x10000;
    b.motion.b8 = 0x10000;
    bounce_off_contact(b, BodyContactEvent{StagedContact{kTerrainEntity, 0, 0, 18}, 3}, *a.contacts);
    EXPECT_EQ(b.vx, 0);  // 20000 + 5000 is below 0.4
    EXPECT_EQ(b.vy, 0);
    BallisticBody fast = free_body(0, 0, px(2), px(1));
    fast.motion.b8 = 0x8000;
    bounce_off_contact(fast, BodyContactEvent{StagedContact{kTerrainEntity, 0, 0, 18}, 3}, *a.contacts);
    EXPECT_EQ(fast.vx, px(2));
    EXPECT_EQ(fast.vy, -0x8000);
}

}  // namespace
}  // namespace kx::client::hotseat_match::engine

namespace kx::client::hotseat_match::engine {
namespace {

TEST(BodyReactions, ASlidingMineClimbsOnePixelButBouncesOffTwo) {
    for (const bool wall : {false, true}) {
        Arena a;
        a.planes.set_solid(20, 38, true);
        if (wall) a.planes.set_solid(20, 37, true);
        if (wall) a.planes.set_solid(20, 39, true);
        BallisticBody b = free_body(px(19) + 0xFFFF, px(38), px(2), 0);
        b.motion.bc = 0x10000;
        b.motion.b4 = 0x8000;
        mine_bounce(b, BodyContactEvent{StagedContact{kTerrainEntity, 0, 0, 18}, 2}, *a.contacts, true);
        if (!wall) {
            EXPECT_EQ(b.x >> 16, 20);
            EXPECT_EQ(b.y >> 16, 37);
            EXPECT_EQ(b.vx, static_cast<std::int32_t>((static_cast<std::int64_t>(px(2)) * (0x10000 * 30 / 32)) >> 16));
        } else {
            EXPECT_EQ(b.x >> 16, 19);
            EXPECT_EQ(b.vx, -px(1));
        }
    }
}

TEST(BodyReactions, MomentumExchangeOnlyWithAFlyingKelbo) {
    for (const std::uint32_t state : {118u, 101u}) {
        Arena a;
        sim::PreparedControl& k = a.actors->slots[3];
        k = sim::PreparedControl{};
        k.movement.words[sim::KelboMovementWords::kMode] = state;
        k.movement.words[sim::KelboMovementWords::kVx] = static_cast<std::uint32_t>(px(1));
        k.movement.words[0] = 0x10000;  // word 418: mass 1.0
        k.binding_present = 1;
        k.movement.words[41] = 1;        // word 459: a body that can be hit
        k.movement.words[37] = 0x10000;  // word 455: its damping
        a.contacts->install_kelbo_rows(*a.actors);
        BallisticBody b = free_body(0, 0, px(4), 0);
        b.impulse94 = 0x10000;
        bounce_off_contact(b, BodyContactEvent{StagedContact{3, px(1), 0, 9}, 2}, *a.contacts);
        const KelboRow& row = a.contacts->kelbo_row(3);
        if (state == 118) {
            EXPECT_NE(row.vx, px(1));  // exchanged momentum along the normal
            EXPECT_NE(b.vx, -px(4));
        } else {
            EXPECT_EQ(b.vx, -px(4));   // an ordinary wall bounce
            EXPECT_EQ(row.vx, px(1));  // the contacted velocity, at least 0.4, stays
        }
    }
}

}  // namespace
}  // namespace kx::client::hotseat_match::engine

namespace kx::client::hotseat_match::engine {
namespace {

// The whole step over a match's projectile table and graves, with the
// one-pixel footprint for every selector.
struct PhysicsFlow : testing::WorkingMatch<> {
    Arena arena;
    BodyPhysicsHost host;

    PhysicsFlow() {
        begin(2, {{0, 256, 600}}, {{0, 50}, {8, 150}});
        actors->shared[sim::shared_word::kRegistryForce] = 0;
        actors->shared[sim::shared_word::kWind] = 0;
    }
    std::size_t add(const BallisticBody& body, std::int32_t kind, bool mine = false) {
        MatchProjectile r;
        r.state = 0;
        r.serial = 100 + state.projectiles.size();
        r.set_body(body);
        r.set(object_word::kKind, kind);
        r.mine_state = mine;
        state.projectiles.push_back(r);
        return state.projectiles.size() - 1;
    }
    BallisticBody body(std::size_t slot) const { return state.projectiles[slot].body(); }
    [[nodiscard]] std::expected<void, sim::MovementSessionError> step(
        BodyPhysicsHost* with = nullptr, std::span<const PendingBodyVelocity> pending = {}) {
        StagedContacts contacts(arena.footprints);
        return step_projectile_physics(*work, *actors, arena.footprints, pending, contacts,
                                       with != nullptr ? *with : host);
    }
};

// Hands out one strike profile and records the explosions asked of it.
struct StrikeHost : BodyPhysicsHost {
    std::optional<StrikeContactProfile> profile;
    std::vector<StrikeExplosion> blasts;
    bool refuse = false;
    std::optional<StrikeContactProfile> strike_contact_profile(const TickWork&, std::size_t) override {
        return profile;
    }
    [[nodiscard]] std::expected<void, std::string> strike_explosion(TickWork&, sim::ActorTable&, std::size_t,
                                                                    const StrikeExplosion& e) override {
        if (refuse) return std::unexpected(std::string("no room for the blast"));
        blasts.push_back(e);
        return {};
    }
};

TEST(ProjectilePhysics, ALaterSlotSeesAnEarlierSlotsNewPosition) {
    PhysicsFlow f;
    BallisticBody mine = free_body(px(20), px(100), px(5), 0);
    mine.mask = 1u << 13;
    f.add(mine, world_kind::kMine, true);
    BallisticBody grenade = free_body(px(30), px(100), -px(6), 0);
    grenade.mask = 1u << 13;
    grenade.motion.b4 = 0x10000;
    f.add(grenade, world_kind::kPlain);
    ASSERT_TRUE(f.step());
    EXPECT_EQ(f.body(0).x, px(25));
    // The mine now stands at 25: the grenade meets it from pixel 26, half
    // way through its move, and bounces back 3 pixels (against the mine's
    // old place at 20 it would have flown on to 24).
    EXPECT_EQ(f.body(1).x, px(29));
    EXPECT_EQ(f.body(1).vx, px(6));
}

// The label of a failed weapon body is built while the body moves; the
// error must still read it once the step has returned.
TEST(ProjectilePhysics, AWeaponBodyFailureKeepsItsTextAfterTheStep) {
    PhysicsFlow f;
    BallisticBody b = free_body(0x7FFF0000, px(100), px(2), 0);
    b.mask = kTerrainBit;
    f.add(b, world_kind::kPlain);
    auto stepped = f.step();
    ASSERT_FALSE(stepped);
    // Overwrite the heap the temporary text lived in before reading it.
    std::vector<std::string> noise(16, std::string(64, 'x'));
    EXPECT_EQ(to_string(stepped.error()),
              "movement session: invalid match projectile physics: sweep coordinate overflow");
    const auto* bounds = std::get_if<sim::MovementSessionError::Bounds>(&stepped.error().value);
    ASSERT_NE(bounds, nullptr);
    EXPECT_EQ(bounds->name, "match projectile physics: sweep coordinate overflow");
}

// A strike body falling onto the floor: the contact blast at the stop, the
// bounce, and the random blast of the floor side (with fire for variant 2).
TEST(ProjectilePhysics, AStrikeBodyBlastsBouncesAndRaisesItsRandomBlast) {
    for (const std::uint8_t variant : {std::uint8_t{0}, std::uint8_t{2}}) {
        PhysicsFlow f;
        BallisticBody b = free_body(px(100) + 0x8000, px(597) + 0x8000, 0, px(3));
        b.mask = kTerrainBit;
        b.motion.a8 = 0;
        const std::size_t slot = f.add(b, world_kind::kPlain);
        f.state.projectiles[slot].strike_body = true;
        StrikeHost host;
        host.profile = StrikeContactProfile{variant, 3, 40, 1u << 3, true, 50, 20, 7};
        const std::uint32_t draw = sim::lcg_advance(f.random());
        ASSERT_TRUE(f.step(&host)) << int{variant};
        const std::int32_t stop_y = px(599) + 0xFFFF;
        std::vector<StrikeExplosion> expected;
        if (variant != 2) expected.push_back(StrikeExplosion{px(100) + 0x8000, stop_y, false, 40, 0x10000, px(3) / 5});
        // 50 less a spread of 10, plus the spread's share of the draw's low byte.
        const auto size = static_cast<std::int32_t>(40 + 10 * (draw & 255u) / 255);
        expected.push_back(StrikeExplosion{px(100) + 0x8000, stop_y, true, size, 0x10000, 0, 7, variant == 2});
        EXPECT_EQ(host.blasts, expected) << int{variant};
        EXPECT_EQ(f.body(slot).vy, -px(3));  // bounced off the floor
        EXPECT_EQ(f.random(), draw);
    }
}

TEST(ProjectilePhysics, AStrikeBodyDetonatesOrFailsWithoutItsProfile) {
    BallisticBody b = free_body(px(100) + 0x8000, px(597) + 0x8000, 0, px(3));
    b.mask = kTerrainBit;
    b.motion.a8 = 0;
    StrikeHost host;
    host.profile = StrikeContactProfile{0, 3, 40, 1u << 3, true, 50, 20, 7};
    {
        PhysicsFlow f;
        BallisticBody impact = b;
        impact.profile.impact_mask = kTerrainBit;
        const std::size_t slot = f.add(impact, world_kind::kPlain);
        f.state.projectiles[slot].strike_body = true;
        ASSERT_TRUE(f.step(&host));
        EXPECT_EQ(f.body(slot).detonating, 1);
        EXPECT_EQ(f.body(slot).impact_vy, px(3));
        EXPECT_TRUE(host.blasts.empty());
    }
    struct Case {
        bool profile;
        bool refuse;
        std::string_view text;
    };
    for (const Case c : {Case{false, false, "movement session: invalid projectile footprint selection"},
                         Case{true, true, "movement session: invalid strike synchronous physics/contact"}}) {
        PhysicsFlow f;
        const std::size_t slot = f.add(b, world_kind::kPlain);
        f.state.projectiles[slot].strike_body = true;
        StrikeHost failing = host;
        if (!c.profile) failing.profile.reset();
        failing.refuse = c.refuse;
        auto r = f.step(&failing);
        ASSERT_FALSE(r);
        EXPECT_EQ(to_string(r.error()), c.text);
    }
}

// A mine rolling at a one-pixel ledge: with its slide flag it climbs and
// keeps 30/32 of its speed, without it it bounces off.
TEST(ProjectilePhysics, ASlidingMineStepsOverAOnePixelLedge) {
    for (const bool slide : {false, true}) {
        PhysicsFlow f;
        for (std::int32_t x = 110; x < 120; ++x) f.core->terrain.set_solid(x, 599, true);
        BallisticBody mine = free_body(px(108) + 0x8000, px(599) + 0x8000, px(2), 0);
        mine.mask = kTerrainBit;
        mine.motion.a8 = 0;
        const std::size_t slot = f.add(mine, world_kind::kMine, true);
        f.state.projectiles[slot].mine_slide = slide ? 1 : 0;
        ASSERT_TRUE(f.step()) << slide;
        const BallisticBody after = f.body(slot);
        if (slide) {
            EXPECT_EQ(after.y >> 16, 598);
            EXPECT_EQ(after.vx, 122880);  // 2.0 x 61440 / 65536
            EXPECT_GT(after.x >> 16, 110);
        } else {
            EXPECT_EQ(after.y >> 16, 599);
            EXPECT_EQ(after.vx, -px(2));
            EXPECT_LT(after.x >> 16, 110);
        }
    }
}

TEST(ProjectilePhysics, ContactDistanceEmissionChildrenAndPendingVelocities) {
    // Collision bit 24: each contact adds half the speed at the contact.
    for (const bool counted : {false, true}) {
        PhysicsFlow f;
        BallisticBody b = free_body(px(100) + 0x8000, px(597) + 0x8000, px(1), px(3));
        b.mask = kTerrainBit;
        b.motion.a8 = 0;
        if (counted) b.profile.collision_mask = 1u << 24;
        const std::size_t slot = f.add(b, world_kind::kPlain);
        f.state.projectiles[slot].contact_distance = 5;
        ASSERT_TRUE(f.step());
        EXPECT_EQ(f.state.projectiles[slot].contact_distance, counted ? 5 + (px(1) + px(3)) / 2 : 5);
    }
    // An emitted child is left where it is, velocity and all.
    {
        PhysicsFlow f;
        const std::size_t slot = f.add(free_body(px(100), px(300), px(1), px(1)), world_kind::kPlain);
        f.state.projectiles[slot].emission_child = true;
        ASSERT_TRUE(f.step());
        EXPECT_EQ(f.body(slot).x, px(100));
        EXPECT_EQ(f.body(slot).vx, px(1));
    }
    // A pending velocity above the bound moves the body by all of it; the
    // clamp follows the move. Entries for empty or missing slots pass.
    {
        PhysicsFlow f;
        BallisticBody b = free_body(px(100) + 0x8000, px(300) + 0x8000, 0, 0);
        b.mask = kTerrainBit;
        b.motion.a8 = 0;
        const std::size_t slot = f.add(b, world_kind::kPlain);
        const std::vector<PendingBodyVelocity> pending{{slot, -px(10), 0}, {slot, 0, -px(40)}, {7, px(3), 0}};
        ASSERT_TRUE(f.step(nullptr, pending));
        EXPECT_EQ(f.body(slot).y, px(260) + 0x8000);
        EXPECT_EQ(f.body(slot).x, px(100) + 0x8000);
        EXPECT_EQ(f.body(slot).vy, -px(32));
    }
}

TEST(ProjectilePhysics, GravesTakeNoWind) {
    PhysicsFlow f;
    f.actors->shared[sim::shared_word::kRegistryForce] = 0x1999;
    f.actors->shared[sim::shared_word::kWind] = static_cast<std::uint32_t>(px(1));
    f.add(free_body(px(40), px(100), 0, 0), world_kind::kPlain);
    f.state.graves[2].body = free_body(px(60), px(100), 0, 0);
    ASSERT_TRUE(f.step());
    EXPECT_GT(f.body(0).vx, 0);  // the weapon body drifts
    EXPECT_EQ(f.state.graves[2].body.vx, 0);
    EXPECT_GT(f.state.graves[2].body.vy, 0);  // but the grave falls
}

TEST(ProjectilePhysics, TwoContactsOfADrumRecordTwoEffectsInOrder) {
    PhysicsFlow f;
    for (std::int32_t y = 0; y < 600; ++y) {
        for (std::int32_t x = 0; x < 9; ++x) f.core->terrain.set_solid(x, y, true);
        for (std::int32_t x = 15; x < 40; ++x) f.core->terrain.set_solid(x, y, true);
    }
    BallisticBody drum = free_body(px(12) + 0x8000, px(300), px(10), 0);
    drum.motion.b4 = 0xC000;
    f.add(drum, world_kind::kOilDrum);
    const std::size_t before = f.journal->entity_effects.size();
    ASSERT_TRUE(f.step());
    ASSERT_EQ(f.journal->entity_effects.size(), before + 2);
    EXPECT_EQ(f.journal->entity_effects[before].payload, (std::array<std::uint32_t, 5>{73, 0, 0x10000, 131072, 0}));
    EXPECT_EQ(f.journal->entity_effects[before + 1].payload, (std::array<std::uint32_t, 5>{73, 0, 0x10000, 98304, 0}));
    EXPECT_EQ(f.journal->entity_effects[before].entity, projectile_entity(0));
}

using W = sim::KelboMovementWords;

// A match on a floor at row 600 played by the engine's phases: square
// footprints of 4 pixels for projectiles and 6 for world objects.
struct TickedMatch {
    testing::TurnMatch m;
    std::unique_ptr<MatchCore> core;
    testing::Square projectile{4};
    testing::Square object{6};
    EngineTickPhases phases{m.footprints, m.captions};

    explicit TickedMatch(std::initializer_list<testing::Floor> floors, std::initializer_list<testing::Placed> placed) {
        core = MatchCore::create(m.start(2, floors, placed));
        phases.set_projectile_footprint(projectile.mask());
        phases.set_object_footprint(object.mask());
    }
    // A world record, registered as the match registers its world objects.
    std::size_t add(MatchProjectile r) {
        r.state = 0;
        r.set_key(core->state.world.appearance++);
        core->state.projectiles.push_back(std::move(r));
        const std::size_t slot = core->state.projectiles.size() - 1;
        const auto entity =
            RegistryEntity::projectile(static_cast<std::uint16_t>(slot), core->state.projectiles[slot].key());
        const auto registered = core->common_registry.append(entity);
        if (!registered) std::abort();
        core->common_registry.raise(*registered);
        if (!apply_task_operations(core->state.draw_tasks,
                                   std::vector{TaskOperation::construct(entity, ParentAddress{6, 0}, 1)}))
            std::abort();
        return slot;
    }
    BallisticBody body(std::size_t slot) const { return core->state.projectiles[slot].body(); }
};

// A mine rolling right along the floor towards a step one pixel high: with
// its slide flag it climbs onto the step and rolls on; without it the step
// is a wall it bounces off.
TEST(ProjectilePhysics, ThroughTheTickASlidingMineClimbsAOnePixelStep) {
    for (const std::int32_t slide : {1, 0}) {
        SCOPED_TRACE(slide);
        TickedMatch t({{0, 130, 600}, {130, 256, 599}}, {{0, 20}, {8, 240}});
        MatchProjectile mine;
        mine.set(object_word::kKind, world_kind::kMine);
        BallisticBody b = free_body(px(120), px(598), px(2), 0);
        b.mask = kMineMask;
        b.motion.a4 = 0;
        b.motion.b4 = 39'321;
        b.motion.b8 = 0;
        b.impulse94 = 0x10000;
        mine.set_body(b);
        mine.mine_state = true;
        mine.mine_slide = slide;
        MineFamilyState life;
        life.profile = MineProfile{48, 60'000, 0x1E00, 1000, 50};
        life.arming_ms = 60'000;
        mine.mine = life;
        const std::size_t slot = t.add(mine);
        for (int tick = 0; tick < 12; ++tick) {
            auto outcome = tick_match(*t.core, {}, 0, t.phases);
            ASSERT_TRUE(outcome) << tick << ": " << outcome.error();
        }
        const BallisticBody after = t.body(slot);
        if (slide != 0) {
            EXPECT_GT(after.x, px(131));
            EXPECT_EQ(after.y >> 16, 597);  // one row up, on the step
        } else {
            EXPECT_LT(after.x, px(129));
            EXPECT_LT(after.vx, 0);
        }
    }
}

// A kelbo sliding right into an oil drum pushes it: the drum is one of the
// world bodies of the kelbo's dry motion, the exchange leaves it a velocity
// among the tick's pending body velocities, and the body physics moves it.
// A mine lying there instead is no obstacle of the revivo: nothing pushes it.
TEST(ProjectilePhysics, ThroughTheTickAKelboPushesAnOilDrum) {
    for (const std::int32_t kind : {world_kind::kOilDrum, world_kind::kMine}) {
        SCOPED_TRACE(kind);
        TickedMatch t({{0, 256, 600}}, {{0, 100}, {8, 240}});
        auto& words = t.core->actors->slots[0].movement.words;
        const auto kelbo_x = static_cast<std::int32_t>(words[W::kX]);
        const auto kelbo_y = static_cast<std::int32_t>(words[W::kY]);
        MatchProjectile drum;
        drum.set(object_word::kKind, kind);
        BallisticBody b = free_body(kelbo_x + px(9), px(597), 0, 0);
        b.mask = kind == world_kind::kOilDrum ? kDrumMask : kMineMask;
        b.motion.a4 = 0;
        b.motion.b8 = 0;
        b.impulse94 = 0x10000;
        b.sleeping = 1;
        drum.set_body(b);
        if (kind == world_kind::kMine) {
            MineFamilyState life;
            life.profile = MineProfile{48, 60'000, 0, 1000, 50};
            life.arming_ms = 60'000;
            drum.mine = life;
        }
        const std::size_t slot = t.add(drum);
        words[W::kVx] = static_cast<std::uint32_t>(px(6));
        words[W::kVy] = 0;
        words[W::kSettled] = 0;
        ASSERT_LT(kelbo_y, px(600));
        bool pushed = false;
        for (int tick = 0; tick < 6 && !pushed; ++tick) {
            auto outcome = tick_match(*t.core, {}, 0, t.phases);
            ASSERT_TRUE(outcome) << tick << ": " << outcome.error();
            pushed = t.body(slot).x > kelbo_x + px(9);
        }
        EXPECT_EQ(pushed, kind == world_kind::kOilDrum);
    }
}

}  // namespace
}  // namespace kx::client::hotseat_match::engine
