#include "kx/client/hotseat_match/engine/weapons/world_visits.hpp"

#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

#include "kx/client/hotseat_match/engine/actors/staged_contacts.hpp"
#include "kx/client/hotseat_match/engine/objects/world_objects.hpp"
#include "kx/sim/random.hpp"
#include "kx/sim/shuffle_bags.hpp"

#include "projectile_match.hpp"
#include "turn_match.hpp"

namespace kx::client::hotseat_match::engine {
namespace {

using testing::px;

// A world record of `kind` resting at a pixel, in the lowest vacant slot.
std::size_t place_object(MatchState& state, std::int32_t kind, std::int32_t x, std::int32_t y) {
    const std::size_t index = *take_vacant_object(state.projectiles);
    MatchProjectile& r = state.projectiles[index];
    r.state = 0;
    BallisticBody b;
    b.x = px(x);
    b.y = px(y);
    b.enabled = 1;
    r.set_body(b);
    r.set(object_word::kKind, kind);
    r.set_key(state.world.appearance++);
    return index;
}

// The contacts a test sets, and every hit, effect and engine step it sees.
struct RecordingMeleeHost : MeleeChildHost {
    std::vector<MeleeContact> given;
    std::vector<std::pair<std::uint64_t, std::pair<std::int32_t, std::int32_t>>> hits;
    std::vector<std::uint32_t> effects;
    std::vector<std::array<std::uint32_t, 4>> finishes;
    int steps = 0;
    std::span<const MeleeContact> contacts(TickWork&, std::size_t) override { return given; }
    [[nodiscard]] std::expected<void, std::string> hit(TickWork&, const MeleeContact& c, std::int32_t x,
                                                       std::int32_t y) override {
        hits.push_back({c.entity, {x, y}});
        return {};
    }
    [[nodiscard]] std::expected<void, std::string> melee_effect(TickWork&, const MeleeContact&,
                                                                std::uint32_t effect) override {
        effects.push_back(effect);
        return {};
    }
    [[nodiscard]] std::expected<void, std::string> finishing_effect(
        TickWork&, const MeleeChild&, const std::array<std::uint32_t, 4>& words) override {
        finishes.push_back(words);
        return {};
    }
    [[nodiscard]] std::expected<void, std::string> step_child(TickWork&, MeleeChild&) override {
        ++steps;
        return {};
    }
};

struct MeleeChildren : testing::WorkingMatch<> {
    RecordingMeleeHost host;
    MeleeChild child{px(100), px(590), 1, 90, 10, 0, 1000};
    MeleeChildren() { begin(2, {{0, 256, 600}}, {{0, 50}, {8, 150}}); }
    [[nodiscard]] std::expected<bool, std::string> visit(std::uint64_t identity = 48) {
        return visit_melee_projectile(*work, host, core->terrain, identity, 0, child);
    }
};

// A body counts only strictly within 4 pixels across (and 20 up or down) of
// the ball's new position, and only the first one is hit.
TEST(MeleeChild, HitsTheFirstBodyStrictlyWithinItsReach) {
    struct Case {
        std::int32_t dx;  // from the new x, 16.16
        std::uint8_t category;
        bool hit;
    };
    const Case cases[] = {
        {0x40000, 13, false}, {0x3FFFF, 13, true}, {-0x40000, 14, false}, {-0x3FFFF, 23, true},
        {0, 12, false},       {0, 9, true},        {0, 10, true},
    };
    for (const Case& c : cases) {
        MeleeChildren f;
        const std::int32_t new_x = px(100) + 6;
        f.host.given = {MeleeContact{0, c.category, new_x + c.dx, px(590), 7}, MeleeContact{0, 13, new_x, px(590), 8}};
        auto r = f.visit();
        ASSERT_TRUE(r) << r.error();
        EXPECT_TRUE(*r);
        ASSERT_EQ(f.host.hits.size(), 1u);
        EXPECT_EQ(f.host.hits[0].first, c.hit ? 7u : 8u) << c.dx << " " << int(c.category);
        EXPECT_EQ(f.host.effects, (std::vector<std::uint32_t>{kMeleeChildEffect}));
        EXPECT_EQ(f.child.x, new_x);
        EXPECT_EQ(f.child.life_ms, 980);
        EXPECT_EQ(f.child.phase, 6553u);
    }
    // Twenty pixels up is out of reach.
    MeleeChildren f;
    f.host.given = {MeleeContact{0, 13, px(100) + 6, px(570), 7}};
    ASSERT_TRUE(f.visit());
    EXPECT_TRUE(f.host.hits.empty());
}

// At 90 degrees with power 10 the push is one pixel a tick across, turned
// round for a ball rolling left; at 0 degrees it is the phase's vector
// (sin 0, -cos 0) with its second component negated: one pixel down.
TEST(MeleeChild, PushFollowsTheAngleAndTheDirection) {
    MeleeChild c{0, 0, 1, 90, 10, 0, 0};
    EXPECT_EQ(melee_child_push(c), std::make_pair(65536, 0));
    c.speed = -1;
    EXPECT_EQ(melee_child_push(c), std::make_pair(-65536, 0));
    c.push_angle = 0;
    EXPECT_EQ(melee_child_push(c), std::make_pair(0, 65536));
    c.push_angle = 45;
    c.push_power = 100;
    c.speed = 2;
    const auto [x, y] = melee_child_push(c);
    EXPECT_EQ(x, y);
    EXPECT_NEAR(x, 463410, 10);  // 10 pixels times sin 45 degrees
}

TEST(MeleeChild, LifeEndsAfterItsLastContactsOrAtOnce) {
    MeleeChildren f;
    f.child.life_ms = 20;
    f.host.given = {MeleeContact{0, 13, px(100) + 6, px(590), 7}};
    auto last = f.visit();
    ASSERT_TRUE(last);
    EXPECT_FALSE(*last);  // ended
    EXPECT_EQ(f.host.hits.size(), 1u);
    EXPECT_EQ(f.host.finishes, (std::vector<std::array<std::uint32_t, 4>>{kMeleeChildFinish}));

    MeleeChildren g;
    g.child.life_ms = 0;
    g.host.given = f.host.given;
    auto at_once = g.visit();
    ASSERT_TRUE(at_once);
    EXPECT_FALSE(*at_once);
    EXPECT_TRUE(g.host.hits.empty());
    EXPECT_EQ(g.host.finishes.size(), 1u);

    auto refused = g.visit(47);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "A Zuvure Zuda visit requires its ordered child identity.");
}

// The ground under the ball is not met; clear ground inside the world band
// gives the ball its engine step.
TEST(MeleeChild, ClearGroundInsideTheBandStepsTheBall) {
    MeleeChildren f;
    f.host.given = {MeleeContact{kLandscapeContact, 18, 0, 0, 608}};
    ASSERT_TRUE(f.visit());
    EXPECT_EQ(f.host.steps, 1);
    f.child.y = px(650);  // inside the floor
    ASSERT_TRUE(f.visit());
    EXPECT_EQ(f.host.steps, 1);
    f.child.y = px(590);
    f.child.x = px(4100);  // beyond the open band's 3,998 pixels
    ASSERT_TRUE(f.visit());
    EXPECT_EQ(f.host.steps, 1);
}

struct RecordingEmissions : EmissionHost {
    std::vector<std::uint32_t> kinds;
    [[nodiscard]] std::expected<void, std::string> visit_fire_children(TickWork&,
                                                                       const ProjectileEmission& e) override {
        kinds.push_back(e.kind);
        return {};
    }
};

TEST(ProjectileEmissions, BubblesAreSceneChildrenAndTheRestFireChildren) {
    testing::WorkingMatch<> f;
    f.begin(2, {{0, 256, 600}}, {{0, 50}, {8, 150}});
    RecordingEmissions host;
    const auto used = [&] {
        std::size_t n = 0;
        for (const auto& c : f.state.environment.scene_tasks.children) n += c.state != 255 ? 1 : 0;
        return n;
    };
    ProjectileEmission bubble{1, SceneEmission{px(10), px(20), 0, 0, 2}, 3};
    ASSERT_TRUE(visit_projectile_emissions(*f.work, host, bubble));
    EXPECT_EQ(used(), 1u);
    EXPECT_TRUE(host.kinds.empty());
    for (std::uint32_t kind : {0u, 4u, 6u, 7u}) {
        ASSERT_TRUE(visit_projectile_emissions(*f.work, host, ProjectileEmission{kind, {}, 3}));
    }
    EXPECT_EQ(host.kinds, (std::vector<std::uint32_t>{0, 4, 6, 7}));
    EXPECT_EQ(used(), 1u);
}

// The world visit's target list leaves out the visiting record's own slot;
// among targets of one category the lowest entity id is met, and a lower
// category before it whatever its id.
TEST(WorldTargets, LeaveOutTheirOwnSlotLowestCategoryThenIdentity) {
    testing::WorkingMatch<> f;
    f.begin(2, {{0, 256, 600}}, {{0, 50}, {8, 150}});
    const sim::MaskLayout layout = sim::MaskLayout::packed(8, 8);
    const std::vector<std::uint8_t> bytes(layout.storage_length, 0xFF);
    const sim::FootprintMask square{sim::MonoMask{bytes, layout}, 8, 8, -4, -4};
    const sim::FootprintMask kelbo = f.m.foot.mask();
    const ProjectileFootprints footprints{&kelbo, &square, &square, nullptr, &square};
    const auto place = [&](std::int32_t kind) { place_object(f.state, kind, 100, 500); };
    place(world_kind::kCrate);                             // slot 0, category 14
    for (int i = 0; i < 5; ++i) place(world_kind::kMine);  // slots 1..5, category 13
    StagedContacts contacts(footprints);
    contacts.install_kelbo_rows(*f.actors);
    contacts.use_terrain(f.core->terrain);
    ASSERT_TRUE(contacts.set_moving_footprint(square).has_value());
    const auto met = [&](std::uint32_t mask) {
        EXPECT_TRUE(contacts.prepare(px(10), px(10)).has_value());
        return contacts.query(px(100), px(500), mask)->value().entity;
    };
    contacts.stage_body_rows(f.state.projectiles, 5, 3);
    ASSERT_EQ(contacts.body_rows().size(), 5u);
    for (const BodyRow& row : contacts.body_rows()) EXPECT_NE(row.slot, 5u);
    EXPECT_EQ(met(1u << 13 | 1u << 14), 49u);  // the mine in slot 1 before the crate of slot 0
    EXPECT_EQ(met(1u << 14), 48u);
    contacts.stage_body_rows(f.state.projectiles, 1, 3);
    EXPECT_EQ(met(1u << 13), 50u);
}

// Every sound, particle, look and blast of a mine.
struct RecordingMineHost : MineHost {
    std::vector<std::array<std::uint32_t, 4>> sounds;
    std::vector<MineParticle> particles;
    std::vector<std::int32_t> looks;  // radii asked
    std::vector<MatchBlast> blasts;
    bool near = false;
    [[nodiscard]] std::expected<void, std::string> sound(TickWork&, std::size_t,
                                                         const std::array<std::uint32_t, 4>& w) override {
        sounds.push_back(w);
        return {};
    }
    [[nodiscard]] std::expected<void, std::string> particle(TickWork&, std::size_t, const MineParticle& p) override {
        particles.push_back(p);
        return {};
    }
    [[nodiscard]] std::expected<bool, std::string> proximity(TickWork&, std::size_t, std::int32_t radius,
                                                             std::uint32_t) override {
        looks.push_back(radius);
        return near;
    }
    [[nodiscard]] std::expected<void, std::string> explode(TickWork&, std::size_t, const MatchBlast& blast) override {
        blasts.push_back(blast);
        return {};
    }
};

struct Mines : testing::WorkingMatch<> {
    RecordingMineHost host;
    MineFamilyState mine;
    std::size_t slot = 0;
    Mines() {
        begin(2, {{0, 256, 600}}, {{0, 50}, {8, 150}});
        slot = place_object(state, world_kind::kMine, 120, 590);
        mine.profile = MineProfile{40, 40, 1u << 13, 100, 50};
        mine.arming_ms = 40;
        mine.proximity_radius = 40;
    }
    BallisticBody body() const { return state.projectiles[slot].body(); }
    void set_body(const BallisticBody& b) { state.projectiles[slot].set_body(b); }
    [[nodiscard]] std::expected<bool, std::string> tick(bool duds = true) {
        auto r = step_mine(*work, host, slot, mine, duds);
        actors->set_tick_counter(actors->tick_counter() + 1);
        return r;
    }
};

// A mine arms after its arming time, then a resting mine looks for bodies
// on every tenth tick, a moving one more often; a hit starts the fuse.
TEST(MineLife, ArmsThenWatchesEveryTenthTickAtRest) {
    Mines f;
    f.actors->set_tick_counter(1);
    ASSERT_TRUE(f.tick());
    EXPECT_FALSE(f.mine.armed);
    ASSERT_TRUE(f.tick());
    EXPECT_TRUE(f.mine.armed);
    EXPECT_EQ(f.body().motion.bc, 100 * 65536 / 100);  // the match's friction percent
    while (f.actors->tick_counter() < 25) ASSERT_TRUE(f.tick());
    EXPECT_EQ(f.host.looks, (std::vector<std::int32_t>{40, 40}));  // ticks 10 and 20
    // At 1.5 pixels a tick the watch looks every fourth tick.
    BallisticBody b = f.body();
    b.vx = 0x18000;
    f.set_body(b);
    f.host.looks.clear();
    while (f.actors->tick_counter() < 33) ASSERT_TRUE(f.tick());
    EXPECT_EQ(f.host.looks.size(), 2u);  // ticks 28 and 32
    f.host.near = true;
    f.actors->set_tick_counter(36);
    auto hit = f.tick();
    ASSERT_TRUE(hit);
    EXPECT_TRUE(*hit);
    EXPECT_TRUE(f.mine.fuse_running);
    // The fuse runs from the tick it starts: its first beep follows the trigger.
    EXPECT_EQ(f.host.sounds, (std::vector<std::array<std::uint32_t, 4>>{kMineTriggerSound, kMineBeepSound}));
    EXPECT_EQ(f.mine.fuse_ms, 80);
}

// The fuse beeps each quarter second; when it runs out the mine is a dud
// only when the second look finds a body, the deck deals the dud card, the
// match has duds and nothing was decided before. Otherwise it explodes 16
// pixels below itself.
TEST(MineLife, FuseEndsInADudOrTheBlast) {
    struct Case {
        bool near, dud_card, duds, decided, dud;
    };
    const Case cases[] = {
        {true, true, true, false, true},   {false, true, true, false, false}, {true, false, true, false, false},
        {true, true, false, false, false}, {true, true, true, true, false},
    };
    for (const Case& c : cases) {
        Mines f;
        f.mine.armed = true;
        f.mine.arming_ms = 0;
        f.mine.fuse_running = true;
        f.mine.fuse_ms = 520;
        f.mine.decided = c.decided;
        f.host.near = c.near;
        std::array<std::int32_t, 1> card{c.dud_card ? 1 : 0};
        f.state.world.mine_deck = sim::ShuffleBag16::of(card);
        const std::uint32_t effects = f.actors->shared[sim::shared_word::kEffectsRandom];
        for (int i = 0; i < 26; ++i) ASSERT_TRUE(f.tick(c.duds));
        // 500, 480 ... : beeps at 2 (500), 1 (480 .. 260) and 0 (240 ..).
        EXPECT_EQ(std::count(f.host.sounds.begin(), f.host.sounds.end(), kMineBeepSound), 3);
        EXPECT_EQ(f.host.looks, (std::vector<std::int32_t>{2 * 50 + 10}));
        EXPECT_EQ(f.mine.dud, c.dud);
        if (c.dud) {
            EXPECT_FALSE(f.state.projectiles[f.slot].removed());
            EXPECT_EQ(f.host.sounds.back(), kMineDudSound);
            ASSERT_EQ(f.host.particles.size(), 10u);
            std::uint32_t b = effects;
            b = sim::lcg_advance(b);
            EXPECT_EQ(f.host.particles[0].dx, static_cast<std::int32_t>(b & 0xFFFFu) - 0x8000);
            EXPECT_FALSE(f.mine.fuse_running);
            EXPECT_TRUE(f.host.blasts.empty());
        } else {
            EXPECT_TRUE(f.state.projectiles[f.slot].removed());
            EXPECT_EQ(f.host.blasts, (std::vector<MatchBlast>{{px(120), px(606), 50, 100, 0}}));
        }
    }
}

TEST(MineLife, WaterBubblesSplashAndDrowning) {
    Mines f;
    f.mine.armed = true;
    BallisticBody b = f.body();
    b.wet = 1;
    b.vy = 65537;
    b.guard_ec = 1;
    b.mask = 0xE44200;
    f.set_body(b);
    f.host.near = true;
    for (int i = 0; i < 8; ++i) ASSERT_TRUE(f.tick());
    EXPECT_EQ(f.body().mask, 0x400000u);
    EXPECT_TRUE(f.host.looks.empty());            // a wet mine does not watch
    EXPECT_EQ(f.state.world.bubbles.size(), 2u);  // a quarter a tick
    EXPECT_EQ(std::count(f.host.sounds.begin(), f.host.sounds.end(), kMineSplashSound), 1);
    // At the water row it is gone.
    b = f.body();
    b.y = px(static_cast<std::int32_t>(f.actors->shared[sim::shared_word::kWaterline]));
    f.set_body(b);
    ASSERT_TRUE(f.tick());
    EXPECT_TRUE(f.state.projectiles[f.slot].removed());
}

}  // namespace
}  // namespace kx::client::hotseat_match::engine
