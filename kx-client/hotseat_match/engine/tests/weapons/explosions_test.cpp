// Explosions from the match's own weapon table: the blast size and its
// bounds, children and the Mortar's room check, the flagged explosions,
// homing steering with mode 2's look-ahead, and a shot that flies and
// explodes through the tick.
#include <gtest/gtest.h>

#include "kx/client/hotseat_match/engine/weapons/firearm_world.hpp"
#include "kx/client/hotseat_match/engine/weapons/homing.hpp"
#include "kx/client/hotseat_match/engine/weapons/melee_host.hpp"
#include "kx/sim/vectors.hpp"
#include "kx/sim/weapon_rules.hpp"

#include "contact_burst.hpp"
#include "projectile_match.hpp"

namespace kx::client::hotseat_match::engine {
namespace {

using testing::px;
using W = sim::KelboMovementWords;

std::uint32_t next_lcg(std::uint32_t x) { return x * 1'664'525u + 1'013'904'223u; }

// A state whose next draw has `r` in its low byte (the low byte of a draw
// depends only on the low byte of the state).
std::uint32_t state_drawing(std::uint8_t r) {
    for (std::uint32_t s = 0; s < 256; ++s)
        if ((next_lcg(s) & 0xFFu) == r) return s;
    ADD_FAILURE() << "no state draws " << int{r};
    return 0;
}

ProjectileBlock block(std::int32_t blast) {
    ProjectileBlock b;
    b.body.collision_mask = 0x2000;  // kelbo of category 13, no terrain bit
    b.body.primary_fuse = 3000;
    b.blast = blast;
    return b;
}

struct ExplosionMatch : testing::ProjectileMatch {
    WeaponTableProfiles table;

    explicit ExplosionMatch(ProjectileDescriptor descriptor = {}, std::uint8_t weapon_id = 3) {
        PreparedWeaponRecord weapon;
        weapon.weapon_number = weapon_id;
        weapon.projectile = descriptor;
        core->weapons = {weapon};
    }
    ProjectileDescriptor& descriptor() { return *core->weapons[0].projectile; }
    ProjectileVisit table_visit() { return ProjectileVisit{*flow, blast_hooks, table, footprints, kinds}; }
    std::size_t fire(LaunchRequest r) {
        auto s = launch_projectile(*work, table, footprints, 0, r);
        EXPECT_TRUE(s.has_value()) << s.error();
        return s.value_or(0);
    }
    [[nodiscard]] StepResult explode(std::size_t slot) {
        auto v = table_visit();
        return kinds.explode_projectile(v, slot);
    }
    std::size_t live_records() const {
        return static_cast<std::size_t>(std::count_if(state.projectiles.begin(), state.projectiles.end(),
                                                      [](const MatchProjectile& r) { return !r.empty(); }));
    }
};

// ---------------------------------------------------------------------------
// The blast

TEST(Explosion, BlastSizeVariationOffsetAndBounds) {
    struct Case {
        std::int32_t blast, variation;
        std::uint8_t draw;
        std::int32_t y_offset;
        std::int32_t size;  // 0: no blast
        std::int32_t drop_px;
    };
    // The match's landscape keeps no material planes, so its craters stay below 75.
    const Case cases[] = {
        {60, 0, 0x37, 0, 60, 0},    // no variation: the blast itself
        {70, 100, 0xFF, 0, 70, 0},  // full variation, highest draw
        {70, 100, 0x00, 0, 0, 0},   // full variation, lowest draw: no blast
        {70, 50, 0x80, 0, 52, 0},   // 70 - 35 + 128 * 35 / 255
        {40, 0, 0x10, 50, 40, 10},  // 50 × 40 / 200 pixels lower
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.blast << " " << c.variation << " " << int{c.draw});
        ProjectileDescriptor d;
        d.primary = block(c.blast);
        d.primary.blast_variation = c.variation;
        d.primary.blast_y_offset = c.y_offset;
        d.primary.blast_power = 70;
        ExplosionMatch f(d);
        const std::size_t s = f.fire(f.sky(100));
        f.random() = state_drawing(c.draw);
        auto exploded = f.explode(s);
        ASSERT_TRUE(exploded.has_value()) << exploded.error();
        EXPECT_TRUE(f.state.projectiles[s].removed());
        const auto& blasts = f.context.terrain_changes.blasts();
        if (c.size == 0) {
            EXPECT_TRUE(blasts.empty());
            EXPECT_EQ(f.state.blasts_applied, 0u);
            continue;
        }
        ASSERT_EQ(blasts.size(), 1u);
        EXPECT_EQ(blasts[0], (MatchBlast{px(100), px(300 + c.drop_px), c.size, 70, 1}));
        EXPECT_EQ(f.state.blasts_applied, 1u);
    }
    // 255 passes the size check (and meets the landscape's own limit); 256 does not.
    for (const std::int32_t size : {255, 256}) {
        ProjectileDescriptor d;
        d.primary = block(size);
        ExplosionMatch f(d);
        const std::size_t s = f.fire(f.sky(100));
        EXPECT_EQ(f.explode(s).error(), size == 255
                                            ? "Blast terrain staging failed: AdditionalComposition"
                                            : "This blast requires an unavailable terrain composition profile.");
    }
}

TEST(Explosion, TheVovuDiduRecordsItsEffectButNotItsFragments) {
    ProjectileDescriptor d;
    d.primary = block(0);
    ExplosionMatch f(d, 38);
    const std::size_t parent = f.fire(f.sky(100));
    LaunchRequest fragment = f.sky(140);
    fragment.child = 1;
    const std::size_t child = f.fire(fragment);
    const std::size_t before = f.journal->entity_effects.size();
    ASSERT_TRUE(f.explode(child).has_value());
    EXPECT_EQ(f.journal->entity_effects.size(), before);
    ASSERT_TRUE(f.explode(parent).has_value());
    ASSERT_EQ(f.journal->entity_effects.size(), before + 1);
    EXPECT_EQ(f.journal->entity_effects.back().payload, (std::array<std::uint32_t, 5>{32, 5, 0x10000, 0x10000, 0}));
}

// ---------------------------------------------------------------------------
// Children

ProjectileDescriptor mortar(std::uint8_t count) {
    ProjectileDescriptor d;
    d.primary = block(50);
    d.child = block(10);
    d.child_kind = kMortarChildKind;
    d.children = ChildSpread{count, -1, 60, 30, 40};
    return d;
}

TEST(Explosion, ChildrenLeaveFromTheImpactWithTheChildBlock) {
    ExplosionMatch f(mortar(2));
    LaunchRequest r = f.sky(100);
    r.team = 1;
    r.kelbo = 1;
    r.target_x = px(7);
    const std::size_t s = f.fire(r);
    BallisticBody body = f.state.projectiles[s].body();
    body.impact_vx = px(3);
    body.impact_vy = px(-1);
    f.state.projectiles[s].set_body(body);
    f.random() = 0x5EED;
    // The packets come from the match random state after the size draw.
    std::uint32_t expected_random = next_lcg(0x5EED);
    const sim::MortarChildren spread{2, -1, 60, 30, 40};
    const auto first = spread.packet(1, px(100), px(300), px(3), px(-1), expected_random);
    const auto second = spread.packet(2, px(100), px(300), px(3), px(-1), expected_random);

    ASSERT_TRUE(f.explode(s).has_value());
    EXPECT_EQ(f.random(), expected_random);
    ASSERT_EQ(f.live_records(), 3u);
    const MatchProjectile& a = f.state.projectiles[1];
    const MatchProjectile& b = f.state.projectiles[2];
    EXPECT_TRUE(a.child && b.child);
    EXPECT_EQ((std::array{a.request.x, a.request.y, a.request.vx, a.request.vy}),
              (std::array{first->x, first->y, first->vx, first->vy}));
    EXPECT_EQ((std::array{b.request.x, b.request.y}), (std::array{second->x, second->y}));
    EXPECT_EQ(a.request.team, 1u);
    EXPECT_EQ(a.request.target_x, px(7));
    // A shell flies with the child block: it explodes with 10, and makes no children.
    f.random() = state_drawing(0x42);
    ASSERT_TRUE(f.explode(1).has_value());
    EXPECT_EQ(f.context.terrain_changes.blasts().back().power, 10);
    EXPECT_EQ(f.live_records(), 3u);  // the shell is marked, not yet dropped
}

TEST(Explosion, AChildThatExplodesAtOnceGoesOffBeforeTheNextPacket) {
    ProjectileDescriptor d = mortar(2);
    d.explode_now = true;
    ExplosionMatch f(d);
    const std::size_t s = f.fire(f.sky(100));
    f.random() = 0x77;
    const sim::MortarChildren spread{2, -1, 60, 30, 40};
    std::uint32_t state = next_lcg(0x77);
    const auto first = spread.packet(1, px(100), px(300), 0, 0, state);
    state = next_lcg(state);  // the first child's own size draw
    const auto second = spread.packet(2, px(100), px(300), 0, 0, state);

    auto v = f.table_visit();
    const MatchProjectile parent = f.state.projectiles[s];
    auto profile = f.table.construct_child_projectiles(*f.work, 0, false);
    ASSERT_TRUE(profile.has_value());
    f.random() = next_lcg(0x77);
    auto spawned = spawn_child_projectiles(v, parent, *profile, px(100), px(300), 0, 0);
    ASSERT_TRUE(spawned.has_value()) << spawned.error();
    EXPECT_EQ(*spawned, (SpawnedChildren{0, 2}));
    EXPECT_EQ(f.live_records(), 1u);  // both children dropped again
    const auto& blasts = f.context.terrain_changes.blasts();
    ASSERT_EQ(blasts.size(), 2u);
    EXPECT_EQ((std::array{blasts[0].x, blasts[0].y}), (std::array{first->x, first->y}));
    EXPECT_EQ((std::array{blasts[1].x, blasts[1].y}), (std::array{second->x, second->y}));
    // A child's own explosion spawns nothing.
    MatchProjectile shell = parent;
    shell.child = true;
    EXPECT_EQ(*spawn_child_projectiles(v, shell, *profile, px(100), px(300), 0, 0), (SpawnedChildren{0, 0}));
}

TEST(Explosion, TheMortarNeedsRoomForAllItsShellsBeforeAny) {
    for (const std::size_t room : {2u, 3u}) {
        SCOPED_TRACE(room);
        ExplosionMatch f(mortar(3));
        const std::size_t s = f.fire(f.sky(100));
        // The table at its bound, every other record held, `room` slots empty.
        auto& table = f.state.projectiles;
        table.resize(kTaskArenaRecords);
        for (std::size_t i = s + 1; i < table.size(); ++i) {
            table[i].state = 0;
            table[i].hold[0] = 1;
        }
        for (std::size_t i = 0; i < room; ++i) table[table.size() - 1 - i] = MatchProjectile{};
        const std::size_t before = f.live_records();
        f.random() = 0x99;
        auto exploded = f.explode(s);
        if (room == 2) {
            EXPECT_EQ(exploded.error(), "The Mortar child registry is full; the match tick was not committed.");
            EXPECT_EQ(f.live_records(), before);
            EXPECT_EQ(f.random(), next_lcg(0x99));  // the size draw, no packet
        } else {
            ASSERT_TRUE(exploded.has_value()) << exploded.error();
            EXPECT_EQ(f.live_records(), before + 3);
        }
    }
}

TEST(Explosion, FlaggedRecordsExplodeInKeyOrderAndAreDropped) {
    ProjectileDescriptor d;
    d.primary = block(30);
    d.explode_now = true;
    ExplosionMatch f(d);
    const std::size_t a = f.fire(f.sky(60));
    const std::size_t b = f.fire(f.sky(160));
    std::swap(f.state.projectiles[a].serial, f.state.projectiles[b].serial);
    auto v = f.table_visit();
    ASSERT_TRUE(visit_projectiles(v).has_value());
    EXPECT_EQ(f.live_records(), 0u);
    const auto& blasts = f.context.terrain_changes.blasts();
    ASSERT_EQ(blasts.size(), 2u);
    EXPECT_EQ(blasts[0].x, px(160));  // the lower key first
    EXPECT_EQ(blasts[1].x, px(60));
}

TEST(WeaponTableProfiles, ChildBlockTerrainToolAndMissingProfile) {
    ProjectileDescriptor d = mortar(2);
    d.fuse_mode = 1;
    d.late_fuse = 2;
    ExplosionMatch f(d);
    auto parent = f.table.construct_child_projectiles(*f.work, 0, false);
    auto child = f.table.construct_child_projectiles(*f.work, 0, true);
    ASSERT_TRUE(parent && child);
    EXPECT_EQ(parent->blast, 50);
    EXPECT_EQ(child->blast, 10);
    EXPECT_EQ(child->child_kind, kMortarChildKind);
    EXPECT_TRUE(parent->placed);
    EXPECT_FALSE(parent->fuse_policy);
    EXPECT_EQ(parent->weapon_id, 3);
    // Variants other than the ballistic one keep their own block for children.
    f.descriptor().variant = 2;
    EXPECT_EQ(f.table.construct_child_projectiles(*f.work, 0, true)->blast, 50);
    EXPECT_EQ(f.table.construct_child_projectiles(*f.work, 1, false).error(),
              "The selected weapon has no child projectile profile.");
    EXPECT_FALSE(f.table.names_terrain_tool(*f.work, 0));
    f.core->weapons[0].commands.terrain_tool = 1;
    EXPECT_EQ(launch_projectile(*f.work, f.table, f.footprints, 0, f.sky(100)).error(),
              "A terrain tool uses the authoritative actor, not a ballistic child.");
}

// ---------------------------------------------------------------------------
// Homing

// A 64 × 64 landscape mask, clear or solid.
struct HomingMask {
    explicit HomingMask(bool solid)
        : layout(sim::MaskLayout::packed(64, 64)), bytes(layout.storage_length, solid ? 0xFF : 0x00) {}
    void set(std::int32_t x, std::int32_t y) { sim::MonoMaskMut{bytes, layout}.put(x, y, true); }
    sim::MonoMask view() const { return sim::MonoMask{bytes, layout}; }
    sim::MaskLayout layout;
    std::vector<std::uint8_t> bytes;
};

HomingState homing(std::int32_t mode, std::int32_t delay, std::int32_t active, std::int32_t target_x_px) {
    return HomingState{px(target_x_px), px(10), mode, delay, active, 0, 0, kHomingArmed, 0};
}

TEST(Homing, DelayAnnounceThenSteeringThatWeakensWithDistance) {
    const HomingMask clear(false);
    HomingState h = homing(1, 30, 1000, 110);
    const auto tick = [&] { return *homing_steer(h, px(10), px(10), px(1), 0, false, 0, clear.view()); };
    EXPECT_EQ(tick(), (HomingSteer{px(1), 0, false, false}));
    EXPECT_EQ(h.delay_ms, 10);
    EXPECT_EQ(tick(), (HomingSteer{px(1), 0, false, true}));
    EXPECT_EQ(h.delay_ms, 0);
    // 100 pixels away: B = (1920 - 100) / 1920 = 62122 / 65536, the pull (65536 × B >> 15) & ~1.
    EXPECT_EQ(tick(), (HomingSteer{px(1) + 124'244, 0, true, false}));
    EXPECT_EQ(h.active_ms, 980);
    EXPECT_EQ(h.started, 1);
    // The steered velocity keeps its own account: the body's is not read again.
    EXPECT_EQ(homing_steer(h, px(10), px(10), 0, 0, false, 0, clear.view())->vx, px(1) + 2 * 124'244);
}

TEST(Homing, NoPullWithinAPixelWaterDisarmsAndTheActiveTimeEnds) {
    const HomingMask clear(false);
    HomingState h = homing(1, 0, 40, 10);
    h.target_x += 0x8000;  // half a pixel away
    EXPECT_EQ(*homing_steer(h, px(10), px(10), px(2), px(3), false, 0, clear.view()),
              (HomingSteer{px(2), px(3), false, false}));
    EXPECT_EQ(h.active_ms, 20);
    ASSERT_TRUE(homing_steer(h, px(10), px(10), px(2), px(3), false, 0, clear.view()).has_value());
    EXPECT_EQ(h.active_ms, 0);
    EXPECT_EQ(h.started, 0);
    // A wet body whose impacts include the water stops homing for good.
    HomingState wet = homing(1, 0, 1000, 110);
    EXPECT_FALSE(homing_steer(wet, px(10), px(10), px(1), 0, true, kWaterImpactBit, clear.view())->steered);
    EXPECT_EQ(wet.armed, 0);
    EXPECT_FALSE(homing_steer(wet, px(10), px(10), px(1), 0, false, 0, clear.view())->steered);
}

TEST(Homing, ModeTwoLookAhead) {
    const auto heading = [](std::uint32_t phase, std::int32_t speed) {
        const auto [c, e] = sim::phase_vector(phase);
        const std::int64_t x = static_cast<std::int64_t>(speed) * c, y = static_cast<std::int64_t>(speed) * e;
        return std::pair<std::int32_t, std::int32_t>{
            static_cast<std::int32_t>(x >= 0 ? x / 65536 : -((-x + 65535) / 65536)),
            static_cast<std::int32_t>(y >= 0 ? (y + 65535) / 65536 : -(-y / 65536))};
    };
    // Inside solid ground: probe 0 hits; the ground above a rightward body
    // turns it by +100 × 65536 / 700 at 12 pixels a tick.
    const HomingMask solid(true);
    EXPECT_EQ(homing_terrain_avoidance(px(20), px(30), px(120), px(30), px(4), 0, solid.view()),
              heading(0x4000 + 100 * 65536 / 700, 0xC0000));
    // Nothing solid: the heading and speed are kept, each component within 16 pixels a tick.
    const HomingMask clear(false);
    EXPECT_EQ(homing_terrain_avoidance(px(20), px(30), px(120), px(30), px(48), 0, clear.view()),
              (std::pair<std::int32_t, std::int32_t>{px(16), 0}));
    // A solid pixel 10 pixels ahead: probed for a target 30 pixels away (what
    // is left, 10, turns away from the target on the right), not for one 20
    // pixels away; one 20 pixels ahead is beyond both look-aheads.
    HomingMask wall(false);
    wall.set(30, 30);
    EXPECT_EQ(homing_terrain_avoidance(px(20), px(30), px(50), px(30), px(4), 0, wall.view()),
              heading(0x4000 - 10 * 65536 / 700, 0xC0000));
    EXPECT_EQ(homing_terrain_avoidance(px(20), px(30), px(40), px(30), px(4), 0, wall.view()), heading(0x4000, px(4)));
    HomingMask far_wall(false);
    far_wall.set(40, 30);
    EXPECT_EQ(homing_terrain_avoidance(px(20), px(30), px(50), px(30), px(4), 0, far_wall.view()),
              heading(0x4000, px(4)));
}

// ---------------------------------------------------------------------------
// Trails

TEST(Trail, ProfilesByWeaponPuffsWhileDryBubblesUnderWater) {
    struct Case {
        std::uint8_t weapon;
        bool child;
        bool wet;
        std::size_t puffs, bubbles;
        std::int32_t sprite;
    };
    // Per tick a dry rate r adds r / 25 of a puff, a wet one r / 200 of a bubble.
    const Case cases[] = {
        {1, false, false, 2, 0, 629},  // Zivirod (50, 50): two puffs a tick
        {3, true, false, 0, 0, 0},     // a Mortar shell (20, 50): 0.8 in the first tick
        {5, false, false, 0, 0, 0},    // Grenade (0, 50) dry
        {38, true, false, 0, 0, 0},    // a Vovu Didu fragment (0, 50) dry
        {2, false, false, 0, 0, 0},    // the Homing Missile draws none
        {1, true, false, 0, 0, 0},     // nor any other child
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << int{c.weapon} << (c.child ? " child" : ""));
        ProjectileDescriptor d;
        d.primary = block(10);
        ExplosionMatch f(d, c.weapon);
        LaunchRequest r = f.sky(100);
        r.child = c.child ? 1 : 0;
        const std::size_t s = f.fire(r);
        const std::uint32_t effects_before = f.actors->shared[sim::shared_word::kEffectsRandom];
        auto v = f.table_visit();
        ASSERT_TRUE(f.kinds.emit_trail(v, s).has_value());
        EXPECT_EQ(f.state.sprites.count, c.puffs);
        std::uint32_t expected = effects_before;
        for (std::size_t i = 0; i < 2 * c.puffs; ++i) expected = next_lcg(expected);
        EXPECT_EQ(f.actors->shared[sim::shared_word::kEffectsRandom], expected);
        if (c.puffs > 0) {
            EXPECT_EQ(f.state.sprites.records[0].sprite, c.sprite);
        }
    }
    // Under water the Zivirod's wet rate 50 / 200 gives a bubble every fourth tick.
    ProjectileDescriptor d;
    d.primary = block(10);
    ExplosionMatch f(d, 1);
    const std::size_t s = f.fire(f.sky(100));
    BallisticBody body = f.state.projectiles[s].body();
    body.wet = 1;
    f.state.projectiles[s].set_body(body);
    auto v = f.table_visit();
    const auto live_children = [&] {
        return std::count_if(f.state.environment.scene_tasks.children.begin(),
                             f.state.environment.scene_tasks.children.end(),
                             [](const SceneChild& c) { return c.state != 255; });
    };
    for (int tick = 0; tick < 3; ++tick) ASSERT_TRUE(f.kinds.emit_trail(v, s).has_value());
    EXPECT_EQ(live_children(), 0);
    ASSERT_TRUE(f.kinds.emit_trail(v, s).has_value());
    EXPECT_EQ(live_children(), 1);
    EXPECT_EQ(f.state.sprites.count, 0u);
}

// ---------------------------------------------------------------------------
// Through the tick: a shot from the weapon table flies across, hits the
// other kelbo, explodes, digs its crater and damages it.

TEST(Explosion, AShotFliesAndExplodesThroughTheTick) {
    ProjectileDescriptor d;
    d.primary = block(40);
    d.primary.body.collision_mask = 0x2000 | 1u << 18;  // revivo of category 13 and the terrain
    d.primary.body.impact_mask = 0x2000 | 1u << 18;     // both detonate it
    d.primary.body.velocity = 100;
    d.primary.body.gravity = 100;
    ExplosionMatch f(d, 1);
    auto& core = *f.core;
    core.weapons[0].kind = 29;  // launched by the projectile visit
    EngineTickPhases phases(f.m.footprints, f.m.captions);
    phases.set_projectile_footprint(f.projectile_foot);
    auto& target = core.actors->slots[8].movement.words;
    target[W::kFootprintClass] = 13;
    target[41] = 1;
    const std::int32_t tx = static_cast<std::int32_t>(target[W::kX]), ty = static_cast<std::int32_t>(target[W::kY]);
    core.state.deferred_constructors.push_back({0, LaunchRequest{1, 1, tx - px(60), ty - px(8), px(6), 0}, false});
    std::size_t solid_before = 0;
    for (std::int32_t y = 0; y < core.terrain.height; ++y)
        for (std::int32_t x = 0; x < core.terrain.width; ++x) solid_before += core.terrain.solid(x, y) ? 1 : 0;

    std::size_t flying_ticks = 0;
    bool exploded = false;
    for (int tick = 0; tick < 60 && !exploded; ++tick) {
        auto outcome = tick_match(core, {}, 0, phases);
        ASSERT_TRUE(outcome.has_value()) << outcome.error();
        const bool flying = std::any_of(core.state.projectiles.begin(), core.state.projectiles.end(),
                                        [](const MatchProjectile& r) { return !r.empty(); });
        if (flying) ++flying_ticks;
        exploded = outcome->landscape_replaced;
    }
    ASSERT_TRUE(exploded);
    EXPECT_GE(flying_ticks, 5u);  // 60 pixels at 6 a tick
    EXPECT_LT(core.actors->slots[8].binding.health, 100u);
    std::size_t solid_after = 0;
    for (std::int32_t y = 0; y < core.terrain.height; ++y)
        for (std::int32_t x = 0; x < core.terrain.width; ++x) solid_after += core.terrain.solid(x, y) ? 1 : 0;
    EXPECT_LT(solid_after, solid_before);
    for (const auto& r : core.state.projectiles) EXPECT_TRUE(r.empty());
}

}  // namespace
}  // namespace kx::client::hotseat_match::engine

namespace kx::client::hotseat_match::engine {
namespace {

// Through the tick: the blast of a shot that hits a kelbo bursts into the
// kelbo's contact particles, flying away from the blast centre, with the
// halved damage the kelbo takes as their power, and resets its controls: the
// use it owed is paid and its records are back to idle.
TEST(Explosion, TheBlastOnAKelboBurstsAndResetsItsControlsThroughTheTick) {
    ProjectileDescriptor d;
    d.primary = block(40);
    d.primary.body.collision_mask = 0x2000 | 1u << 18;
    d.primary.body.impact_mask = 0x2000 | 1u << 18;
    d.primary.body.velocity = 100;
    d.primary.body.gravity = 100;
    ExplosionMatch f(d, 1);
    auto& core = *f.core;
    core.weapons[0].kind = 29;
    testing::ParticleKeepingPhases phases(f.m.footprints, f.m.captions);
    phases.set_projectile_footprint(f.projectile_foot);
    auto& target = core.actors->slots[8];
    target.movement.words[W::kFootprintClass] = 13;
    target.movement.words[41] = 1;
    target.further[0] = 1;  // the half-damage word
    const std::int32_t tx = static_cast<std::int32_t>(target.movement.words[W::kX]);
    const std::int32_t ty = static_cast<std::int32_t>(target.movement.words[W::kY]);
    core.state.deferred_constructors.push_back({0, LaunchRequest{1, 1, tx - px(60), ty - px(8), px(6), 0}, false});
    // Team 2's kelbo owes a use of the weapon at entry 0, and is busy.
    SlotControls& s = core.controls.slots[8];
    s.pending_ammunition = 1;
    s.control_byte = 1;
    s.firearm = FirearmState{1, 2, 3, 4, 5, firearm_phase::kRecoil};
    s.melee.phase = 2;
    s.terrain_tool.phase = 2;
    s.mobility.phase = 2;
    core.controls.teams[1].remembered_entry = 0;
    core.controls.entry_weapons[0] = 0;
    core.controls.teams[1].stock[0] = 3;

    bool exploded = false;
    for (int tick = 0; tick < 60 && !exploded; ++tick) {
        const std::uint32_t random = core.actors->shared[sim::shared_word::kMatchRandom];
        const std::int32_t health = static_cast<std::int32_t>(core.actors->slots[8].binding.health);
        auto outcome = tick_match(core, {}, 0, phases);
        ASSERT_TRUE(outcome.has_value()) << outcome.error();
        exploded = outcome->landscape_replaced;
        if (!exploded) {
            EXPECT_TRUE(phases.particles.empty()) << tick;
            continue;
        }
        const sim::PreparedControl& kelbo = core.actors->slots[8];
        const auto taken = static_cast<std::int32_t>(kelbo.further[2]);
        const std::int32_t power = health - static_cast<std::int32_t>(kelbo.binding.health);
        ASSERT_GE(taken, 4);
        EXPECT_EQ(power, taken / 2 + 1);
        const std::int32_t kx = static_cast<std::int32_t>(kelbo.movement.words[W::kX]);
        const std::int32_t ky = static_cast<std::int32_t>(kelbo.movement.words[W::kY]);
        const BlastNotice& centre = core.state.blast_notice;
        const auto unit = sim::normalize_vector(kx - centre.x, ky - centre.y);
        ASSERT_TRUE(unit.has_value());
        // The explosion draws random state C before its blast (the blast
        // size); the burst takes the tick's last draws, three a particle.
        const std::int32_t n = ((power * 205) >> 12) % 16;
        const std::uint32_t after = core.actors->shared[sim::shared_word::kMatchRandom];
        std::uint32_t burst_start = after;
        for (std::int32_t i = 0; i < 3 * (2 * n + 1); ++i) burst_start = testing::lcg_back(burst_start);
        std::uint32_t earlier = random;
        int earlier_draws = 0;
        while (earlier != burst_start && earlier_draws < 64) earlier = testing::lcg(earlier), ++earlier_draws;
        ASSERT_EQ(earlier, burst_start) << "the burst does not follow the tick's earlier draws";
        std::uint32_t expected_random = burst_start;
        const auto burst = testing::contact_burst(8, kx, ky, unit->x, unit->y, power,
                                                  static_cast<std::int32_t>(core.actors->shared[8]), expected_random);
        ASSERT_EQ(burst.size(), static_cast<std::size_t>(2 * n + 1));
        EXPECT_EQ(phases.particles, burst);
    }
    ASSERT_TRUE(exploded);
    EXPECT_EQ(s.pending_ammunition, 0);
    EXPECT_EQ(core.controls.teams[1].stock[0], 2);
    EXPECT_EQ(s.control_byte, 0);
    EXPECT_EQ(s.firearm, (FirearmState{1, 0, 3, 0, 5, firearm_phase::kDone}));
    EXPECT_EQ(s.melee.phase, melee_phase::kDone);
    EXPECT_EQ(s.terrain_tool.phase, 5);
    EXPECT_EQ(s.mobility.phase, 0u);
}

}  // namespace
}  // namespace kx::client::hotseat_match::engine
