#include "kx/client/hotseat_match/engine/weapons/animals.hpp"

#include <algorithm>

#include <gtest/gtest.h>

#include "kx/client/hotseat_match/engine/objects/crate_drops.hpp"
#include "kx/client/hotseat_match/engine/core/engine_phases.hpp"
#include "kx/client/hotseat_match/engine/weapons/strike_host.hpp"
#include "kx/client/hotseat_match/engine/core/tick.hpp"
#include "kx/client/hotseat_match/engine/weapons/weapon_services.hpp"
#include "kx/sim/provider_phase.hpp"
#include "kx/sim/vectors.hpp"

#include "projectile_match.hpp"

namespace kx::client::hotseat_match::engine {
namespace {

using testing::px;
using W = sim::KelboMovementWords;
namespace sw = sim::shared_word;

constexpr std::size_t kFallAngleWord = 12;
constexpr std::size_t kFallCueWord = 14;
constexpr std::size_t kHopAngleWord = 15;
constexpr std::size_t kQuantityWord = 22;

// A walking animal: the default profile (2 pixels a tick, a ground search of
// 4 pixels, hops at 25 degrees), launch power 10 %, repeat power 40 %.
AnimalProfile walker(std::uint8_t launch_class = 0) {
    AnimalProfile p = default_animal_profile();
    p.detonation_mask = 0;
    p.launch_class = launch_class;
    p.launch_power = 10;
    p.repeat_power = 40;
    p.drop_power = 30;
    return p;
}

// An animal weapon with its body (full gravity, the terrain its contact) and
// a small blast.
PreparedWeaponRecord animal_weapon(std::uint8_t id, const AnimalProfile& profile) {
    PreparedWeaponRecord r{id, 2, 0, 2000};
    r.commands.animal = true;
    r.commands.animal_power = profile.launch_power;
    r.commands.launch_class = profile.launch_class;
    r.animal = profile;
    ProjectileDescriptor d;
    d.animal_body = true;
    d.primary.body = BodyProfile{100, 0, 0, 100, 0, 100, 0x40000, 0, 20'000, 0, 0};
    d.primary.blast = 10;
    r.projectile = d;
    return r;
}

// The projectile match (a floor at row 600, revivo in slots 0 and 8) with
// weapon record 0 an animal; the visits use the match's own weapon table.
struct AnimalMatch : testing::ProjectileMatch {
    WeaponTableProfiles table;
    ProjectileServices services{blast_hooks, table, footprints, kinds};

    explicit AnimalMatch(const AnimalProfile& profile = walker()) {
        core->weapons[0] = animal_weapon(19, profile);
        reset();
    }
    // An animal of weapon 0 resting at a pixel (598 stands on the floor),
    // owned by team 1's first kelbo unless `owned` is clear.
    std::size_t animal(std::int32_t x, std::int32_t y, bool owned = true) {
        LaunchRequest q{owned ? 1u : 0u, owned ? 1u : 0u, px(x), px(y), 0, 0};
        auto slot = launch_projectile(*work, table, footprints, 0, q);
        if (!slot) ADD_FAILURE() << slot.error();
        MatchProjectile& r = state.projectiles[*slot];
        BallisticBody b = r.body();
        b.vx = b.vy = 0;
        r.set_body(b);
        r.animal_life.owner_watch = owned;
        return *slot;
    }
    MatchProjectile& at(std::size_t s) { return state.projectiles[s]; }
    BallisticBody body(std::size_t s) { return state.projectiles[s].body(); }
    void set_body(std::size_t s, const std::function<void(BallisticBody&)>& change) {
        BallisticBody b = body(s);
        change(b);
        at(s).set_body(b);
    }
    [[nodiscard]] StepResult visit_all() {
        ProjectileVisit v{*flow, blast_hooks, table, footprints, kinds};
        return visit_projectiles(v);
    }
    // A wall of solid pixels.
    void wall(std::int32_t x0, std::int32_t x1, std::int32_t top, std::int32_t bottom = 600) {
        for (std::int32_t y = top; y < bottom; ++y)
            for (std::int32_t x = x0; x < x1; ++x) core->terrain.set_solid(x, y, true);
    }
    std::size_t requests_with(std::uint32_t code) const {
        return static_cast<std::size_t>(std::count_if(journal->requests.begin(), journal->requests.end(),
                                                      [&](const JournalRequest& q) { return q.payload[1] == code; }));
    }
};

// The ground search over the staged terrain: limit 0 sees only the target
// column at its own row; with limit L ground exactly L rows down is a step,
// one row deeper is no ground; a blocked column is climbed up to L rows.
TEST(AnimalGroundStep, SearchesDownAndUpToItsLimit) {
    AnimalMatch m;
    m.wall(120, 124, 590);  // a 10-pixel wall
    m.wall(140, 144, 596);  // a 4-pixel step
    const auto step = [&](std::int32_t x, std::int32_t y, std::int32_t dx, std::int32_t limit) {
        StagedContacts contacts(m.footprints);
        contacts.install_kelbo_rows(*m.actors);
        contacts.use_terrain(m.core->terrain);
        contacts.stage_body_rows(m.state.projectiles, std::nullopt, 3);
        EXPECT_TRUE(contacts.set_moving_footprint(m.projectile_foot));
        BallisticBody b;
        b.x = px(x);
        b.y = px(y);
        b.mask = 0x40000;
        NormalAnimalContext context(contacts, b);
        auto r = context.ground_step(px(dx), limit);
        EXPECT_TRUE(r) << r.error();
        EXPECT_EQ(b.x, px(x));  // the step does not move the animal
        return r.value_or(GroundStep{});
    };
    // Limit 0: a free column gives no ground at the own row, a blocked one 0.
    EXPECT_EQ(step(100, 598, 2, 0), (GroundStep{255, px(102), px(598)}));
    EXPECT_EQ(step(100, 598, 2, -3), (GroundStep{255, px(102), px(598)}));
    EXPECT_EQ(step(117, 598, 2, 0), (GroundStep{0, px(117), px(598)}));
    // The floor's first blocked row for the 4 × 4 body is 599 (pixels 597..600).
    for (const std::int32_t limit : {4, 64}) {
        EXPECT_EQ(step(100, 599 - limit, 2, limit), (GroundStep{1, px(102), px(598)})) << limit;
        EXPECT_EQ(step(100, 598 - limit, 2, limit), (GroundStep{255, px(102), px(598 - limit)})) << limit;
    }
    // Up the 4-pixel step, not up the wall.
    EXPECT_EQ(step(137, 598, 2, 4), (GroundStep{1, px(139), px(594)}));
    EXPECT_EQ(step(137, 598, 2, 3), (GroundStep{0, px(137), px(598)}));
    EXPECT_EQ(step(117, 598, 2, 4), (GroundStep{0, px(117), px(598)}));

    StagedContacts contacts(m.footprints);
    BallisticBody b;
    NormalAnimalContext context(contacts, b);
    EXPECT_EQ(context.ground_step(px(2), 65).error(), "Ground search limit 65 exceeds the supported maximum 64");
}

// On the floor a walker moves two pixels a tick in its facing; before a wall
// taller than its search it turns round with a hop angle of 0 or more and
// detonates with a negative one.
TEST(AnimalVisit, WalksAndMeetsAWallByItsHopAngle) {
    {
        AnimalMatch m;
        const std::size_t s = m.animal(100, 598);
        for (int tick = 0; tick < 3; ++tick) ASSERT_TRUE(m.visit_all());
        EXPECT_EQ(m.body(s).x, px(106));
        EXPECT_EQ(m.body(s).y, px(598));
        EXPECT_EQ(m.body(s).detonating, 0);
    }
    struct Case {
        std::int32_t hop;
        bool detonates;
    };
    for (const Case c : {Case{0, false}, Case{25, false}, Case{-1, true}}) {
        SCOPED_TRACE(c.hop);
        AnimalProfile p = walker();
        p.words[kHopAngleWord] = c.hop;
        AnimalMatch m(p);
        m.wall(120, 124, 500);
        const std::size_t s = m.animal(117, 598);
        ASSERT_TRUE(m.visit_all());
        if (c.detonates) {
            EXPECT_TRUE(m.at(s).empty());
            ASSERT_FALSE(m.context.terrain_changes.blasts().empty());
            EXPECT_EQ(m.context.terrain_changes.blasts().back().x, px(117));
        } else {
            ASSERT_FALSE(m.at(s).empty());
            EXPECT_EQ((*m.at(s).animal)[0], -1);
            EXPECT_EQ(m.body(s).x, px(117));
        }
    }
}

// A walker whose ground falls away: a negative fall angle detonates; a
// positive one jumps, and its cue is recorded at most once in 26 ticks.
TEST(AnimalVisit, FallJumpsAndTheirCueSpacing) {
    AnimalProfile p = walker();
    p.words[kFallAngleWord] = 45;
    p.words[kFallAngleWord + 1] = 50;  // the power
    p.words[kFallCueWord] = 77;
    AnimalMatch m(p);
    const std::size_t s = m.animal(100, 300);
    const auto cues = [&] {
        return std::count_if(m.journal->entity_effects.begin(), m.journal->entity_effects.end(),
                             [](const EntityEffect& e) { return e.payload[0] == 77; });
    };
    std::vector<std::ptrdiff_t> seen;
    for (const std::uint64_t tick : {100u, 110u, 125u, 126u}) {
        m.actors->set_tick_counter(tick);
        m.set_body(s, [](BallisticBody& b) { b.vx = b.vy = 0; });
        ASSERT_TRUE(m.visit_all());
        EXPECT_GT(m.body(s).vx, 0);  // thrown forward
        EXPECT_LT(m.body(s).vy, 0);  // and up
        seen.push_back(cues());
    }
    EXPECT_EQ(seen, (std::vector<std::ptrdiff_t>{1, 1, 1, 2}));
    EXPECT_EQ(m.at(s).animal_life.last_sound_tick, 126u);

    p.words[kFallAngleWord] = -1;
    AnimalMatch d(p);
    const std::size_t t = d.animal(100, 300);
    ASSERT_TRUE(d.visit_all());
    EXPECT_TRUE(d.at(t).empty());
}

// A flyer moves 8 pixels a tick along its steering; a blocked position
// detonates it where it is; reaching the water it falls with a third of its
// speed and tells its owner.
TEST(AnimalVisit, FlyingAlongTheSteering) {
    AnimalProfile p = walker();
    p.words[0] = 466;
    p.words[1] = 467;
    {
        AnimalMatch m(p);
        const std::size_t s = m.animal(100, 300);
        m.at(s).control.phase = 1;
        m.at(s).control.heading = 0x4000;  // to the right
        ASSERT_TRUE(m.visit_all());
        EXPECT_EQ(m.body(s).x, px(108));
        EXPECT_EQ(m.body(s).y, px(300));
        EXPECT_EQ(m.state.sprites.count, 1u);  // the trail puff
    }
    {
        AnimalMatch m(p);
        m.wall(106, 110, 200);
        const std::size_t s = m.animal(100, 300);
        m.at(s).control.phase = 1;
        m.at(s).control.heading = 0x4000;
        ASSERT_TRUE(m.visit_all());
        EXPECT_TRUE(m.at(s).empty());
        ASSERT_FALSE(m.context.terrain_changes.blasts().empty());
        EXPECT_EQ(m.context.terrain_changes.blasts().back().x, px(100));
    }
    {
        AnimalMatch m(p);
        m.actors->shared[sw::kWaterline] = 400;
        const std::size_t s = m.animal(100, 395);
        m.at(s).control.phase = 1;
        m.at(s).control.heading = 0x8000;  // down
        ASSERT_TRUE(m.visit_all());
        EXPECT_EQ(m.at(s).control.phase, 2);
        EXPECT_EQ(m.body(s).y, px(403));
        EXPECT_EQ(m.body(s).vy, px(8) / 3);
        EXPECT_EQ(m.requests_with(kAnimalReleaseCue), 1u);
    }
}

// The fuses: the primary runs down and stops the loop sound; a secondary
// fuse that runs only at rest stands while the animal moves; a wet animal's
// fuses stand and it loses its contacts; an animal that cannot fly detonates
// once both are out.
TEST(AnimalVisit, FusesRestAndWater) {
    AnimalProfile rest = walker();
    rest.secondary_at_rest = true;
    rest.words[19] = 33;  // the secondary cue
    AnimalMatch m(rest);
    m.actors->shared[sw::kWaterline] = 690;
    const std::size_t s = m.animal(100, 300);
    m.at(s).launch_effect = 44;
    m.set_body(s, [](BallisticBody& b) {
        b.fuse1 = 20;
        b.fuse2 = 1000;
    });
    ASSERT_TRUE(m.visit_all());
    EXPECT_EQ(m.body(s).fuse1, 0);
    EXPECT_FALSE(m.at(s).launch_effect);
    m.set_body(s, [](BallisticBody& b) { b.vy = 0x10000; });  // falling
    ASSERT_TRUE(m.visit_all());
    EXPECT_EQ(m.body(s).fuse2, 1000);
    EXPECT_EQ(m.at(s).animal_life.secondary_cue_started, 1);
    m.set_body(s, [](BallisticBody& b) {
        b.vx = b.vy = 0;
        b.y = px(598);
    });
    ASSERT_TRUE(m.visit_all());
    EXPECT_EQ(m.body(s).fuse2, 980);

    m.set_body(s, [](BallisticBody& b) { b.wet = 1; });
    ASSERT_TRUE(m.visit_all());
    EXPECT_EQ(m.body(s).fuse2, 980);
    EXPECT_EQ(m.body(s).mask, kAnimalWetMask);
    EXPECT_FALSE(m.at(s).animal_life.owner_watch);

    AnimalMatch out;
    const std::size_t t = out.animal(100, 598);
    out.set_body(t, [](BallisticBody& b) { b.fuse1 = b.fuse2 = 0; });
    ASSERT_TRUE(out.visit_all());
    EXPECT_TRUE(out.at(t).empty());
}

// 12,500 pixels from column 960 an animal detonates, at 12,499 it does not;
// an owned animal detonates when its owner kelbo has negative health.
TEST(AnimalVisit, WorldWidthAndOwnerDetonations) {
    for (const std::int32_t d : {12'500, -12'500, 12'499, -12'499}) {
        SCOPED_TRACE(d);
        AnimalMatch m;
        const std::size_t s = m.animal(960 + d, 300, false);
        ASSERT_TRUE(m.visit_all());
        EXPECT_EQ(m.at(s).empty(), std::abs(d) == 12'500);
    }
    AnimalMatch m;
    const std::size_t s = m.animal(100, 598);
    ASSERT_TRUE(m.visit_all());
    EXPECT_FALSE(m.at(s).empty());
    m.slot(0).binding.health = static_cast<std::uint32_t>(-1);
    ASSERT_TRUE(m.visit_all());
    EXPECT_TRUE(m.at(s).empty());
}

// An owned animal that reaches a crate collects it for its owner kelbo.
TEST(AnimalVisit, CollectsCratesForItsOwner) {
    AnimalMatch m;
    const WorldFootprints world{&m.kelbo_foot, &m.object_foot};
    NormalCrateContext crates(*m.work, *m.actors, world);
    ASSERT_TRUE(crates.construct_crate(px(110), px(300), 0, 1, true));
    std::size_t crate = 0;
    for (std::size_t i = 0; i < m.state.projectiles.size(); ++i)
        if (m.state.projectiles[i].live() && m.state.projectiles[i].kind() == world_kind::kCrate) crate = i;
    const std::size_t s = m.animal(100, 300);
    ASSERT_TRUE(m.visit_all());
    EXPECT_FALSE(m.state.projectiles[crate].live());
    EXPECT_EQ(m.state.crates.collected[0], 1u);
    EXPECT_FALSE(m.at(s).empty());
}

// The frame presentation draws: walking, wet, and flying by the tick.
TEST(AnimalFrame, ByStateAndTick) {
    AnimalProfile p = walker();
    MatchProjectile r;
    r.animal = std::array<std::int32_t, 3>{-1, 1234, 0x10000};
    BallisticBody b;
    b.x = px(10);
    b.y = px(20);
    r.set_body(b);
    EXPECT_EQ(animal_animation_frame(p, r, 7), (AnimalFrame{460, 0, 1234, px(10), px(10), true}));
    b.wet = 1;
    r.set_body(b);
    EXPECT_EQ(animal_animation_frame(p, r, 25)->frame, 32'768);  // half a cycle
    b.wet = 0;
    b.vx = 0x10000;
    r.set_body(b);
    r.control.phase = 1;
    EXPECT_EQ(animal_animation_frame(p, r, 5).error(), "The committed flying animal has no checked flight sprite.");
    p.words[0] = 466;
    p.words[1] = 467;
    EXPECT_EQ(animal_animation_frame(p, r, 5)->sprite, 466);
    EXPECT_EQ(animal_animation_frame(p, r, 10)->sprite, 467);
    r.control.phase = 0;
    p.words[25] = 5;
    EXPECT_EQ(animal_animation_frame(p, r, 5).error(), "The animal animation kind is unsupported.");
}

// The anonymous world projectile (a crate's sheep) walks with the default
// profile; without its retained state it fails.
TEST(AnonymousAnimal, WalksWithTheDefaultProfile) {
    testing::ProjectileMatch m;
    const std::size_t s = m.place_object(world_kind::kAnonymous, 100, 598);
    MatchProjectile& r = m.state.projectiles[s];
    r.animal = std::array<std::int32_t, 3>{1, 0, 0x10000};
    BallisticBody b = r.body();
    b.mask = 0x40000;
    r.set_body(b);
    ASSERT_TRUE(m.run_visit());
    EXPECT_EQ(m.state.projectiles[s].body().x, px(102));
    ASSERT_TRUE(m.state.projectiles[s].animal);

    m.state.projectiles[s].animal.reset();
    EXPECT_EQ(m.run_visit().error(), "The anonymous world projectile lost its retained state.");
}

// The launch packet: thrown at 0.4 of a turn facing right and 0.6 facing
// left, 24 × the charge; the bounce and fuse settings' words.
TEST(AnimalLaunch, PacketByFacingAndSettings) {
    AnimalMatch m;
    SlotControls& s = m.controls.slots[0];
    s.charge = 0x8000;
    for (const std::int32_t facing : {1, -1}) {
        const auto [dx, dy] = sim::phase_vector(facing > 0 ? 26'214 : 39'322);
        m.slot(0).movement.words[W::kFacing] = static_cast<std::uint32_t>(facing);
        auto q = animal_launch_packet(*m.work, 0, 0);
        ASSERT_TRUE(q) << q.error();
        EXPECT_EQ(q->vx * facing > 0, true);
        EXPECT_EQ(q->vx, (std::int64_t{0x8000} * dx >> 16) * 24);
        EXPECT_EQ(q->vy, (std::int64_t{0x8000} * -dy >> 16) * 24);
        EXPECT_EQ(q->team, 1u);
        EXPECT_EQ(q->kelbo, 1u);
    }
    struct Setting {
        std::uint8_t bounce, fuse;
        std::uint32_t bounce_word, fuse_word;
    };
    for (const Setting c : {Setting{0, 0, 30, 1000}, Setting{1, 4, 60, 5000}, Setting{2, 5, 0, 0}}) {
        s.bounce = c.bounce;
        s.fuse = c.fuse;
        auto q = animal_launch_packet(*m.work, 0, 0);
        EXPECT_EQ(q->extra, (std::array<std::uint32_t, 2>{c.bounce_word, c.fuse_word}));
    }
    EXPECT_EQ(animal_launch_packet(*m.work, 0, 3).error(), "A strike carrier has no class2 launch packet.");
}

// The direct launch's refusals.
TEST(AnimalLaunch, DirectLaunchRefusals) {
    testing::NumberedPoses poses;
    AnimalMatch m(walker(6));
    m.controls.slots[0].current_selection = true;
    m.controls.slots[0].descriptor = 0;
    EXPECT_EQ(start_animal_launch(*m.flow, poses, 0, 50, 3).error(),
              "A strike carrier cannot use direct animal launch.");
    m.controls.slots[0].animal[1] = 0;  // the controls start at a quantity of 3
    EXPECT_EQ(start_animal_launch(*m.flow, poses, 0, 50, 6).error(), "The selected animal quantity must be positive.");
    m.core->weapons[0].weapon_number = 18;
    m.controls.slots[0].animal[1] = 2;
    EXPECT_EQ(start_animal_launch(*m.flow, poses, 0, 50, 6).error(), "The selected class2 provider is unavailable.");
    EXPECT_EQ(enter_animal_hold(*m.flow, poses, 48).error(), "movement session: invalid match actor slot");
    EXPECT_EQ(finish_animal_drop(*m.flow, poses, 48).error(), "movement session: invalid match actor slot");
    m.controls.slots[0].descriptor = -1;
    EXPECT_EQ(selected_animal_profile(*m.work, 0).error(), "The selected actor has no checked animal profile.");
}

// The finishing pose by launch class, queued only when the counters differ
// and the kelbo does not show it already.
TEST(AnimalThrower, FinishingPoseByLaunchClass) {
    struct Case {
        std::uint8_t launch_class;
        std::uint32_t pose;
    };
    testing::NumberedPoses poses;
    for (const Case c :
         {Case{0, 241}, Case{1, 241}, Case{2, 259}, Case{4, 235}, Case{5, 253}, Case{6, 247}, Case{9, 247}}) {
        SCOPED_TRACE(c.launch_class);
        AnimalMatch m(walker(c.launch_class));
        m.controls.slots[0].current_selection = true;
        m.controls.slots[0].descriptor = 0;
        m.controls.slots[0].animal[3] = 1;
        const auto before = m.slot(0).movement.words[W::kWriteIndex];
        ASSERT_TRUE(finish_animal_drop(*m.flow, poses, 0));
        EXPECT_EQ(m.slot(0).movement.words[W::kMode], kAnimalFinishState);
        EXPECT_EQ(m.controls.slots[0].thrower_state, 4);
        EXPECT_NE(m.slot(0).movement.words[W::kWriteIndex], before);
        // Already showing it: no pose is queued.
        sim::PoseRecord shown = sim::current_pose(m.slot(0).movement);
        shown.provider = c.pose;
        sim::set_current_pose(m.slot(0).movement, shown);
        const auto again = m.slot(0).movement.words[W::kWriteIndex];
        ASSERT_TRUE(finish_animal_drop(*m.flow, poses, 0));
        EXPECT_EQ(m.slot(0).movement.words[W::kWriteIndex], again);
    }
    AnimalMatch m(walker(3));
    m.controls.slots[0].current_selection = true;
    m.controls.slots[0].descriptor = 0;
    m.controls.slots[0].animal[3] = 1;
    EXPECT_EQ(finish_animal_drop(*m.flow, poses, 0).error(), "The class2 finishing provider is unavailable.");
    m.controls.slots[0].animal[4] = 1;  // the counters equal: no pose, no failure
    EXPECT_TRUE(finish_animal_drop(*m.flow, poses, 0));
}

// After a repeat the attach-block flag is kept in states 115 and 104..113
// and the visit reports nothing; standing with words 444 and 445 clear it is
// cleared and the visit reports the release finished.
TEST(AnimalThrower, AttachBlockFlagAfterTheRepeat) {
    struct Case {
        std::uint32_t mode;
        bool finished;
    };
    for (const Case c : {Case{115, false}, Case{104, false}, Case{113, false}, Case{101, true}}) {
        SCOPED_TRACE(c.mode);
        AnimalMatch m;
        m.slot(0).movement.words[W::kMode] = c.mode;
        m.slot(0).aux[2] = 1;
        auto r = visit_animal_actor(*m.flow, &m.services, 0);
        ASSERT_TRUE(r) << r.error();
        EXPECT_EQ(r->finished, c.finished);
        EXPECT_EQ(m.slot(0).aux[2], c.finished ? 0u : 1u);
    }
}

// Through the tick: a sheep thrown from the ground. The kelbo takes the
// sheep's pose, releases it, holds, finishes and stands; the use's request
// 1061 and the ammunition are paid once; the sheep lands, walks and
// detonates when its fuse runs out.
struct AnimalTick {
    testing::TurnMatch m;
    testing::NumberedPoses poses;
    testing::Square square{4};
    std::unique_ptr<MatchCore> core;
    std::unique_ptr<EngineTickPhases> phases;
    std::size_t record = 0;

    explicit AnimalTick(const AnimalProfile& profile, std::uint8_t id = 19, std::int32_t fuse = 3000) {
        auto start = m.start(2, {{0, 256, 600}}, {{0, 60}, {8, 200}}, 0x1234);
        start.configuration.turn_seconds = 60;
        start.configuration.selection_pause_seconds = 0;
        PreparedWeaponRecord weapon = animal_weapon(id, profile);
        weapon.projectile->primary.body.primary_fuse = fuse;
        start.weapons.push_back(weapon);
        core = MatchCore::create(std::move(start));
        phases = std::make_unique<EngineTickPhases>(m.footprints, m.captions);
        phases->set_actor_poses(ActorPoses{&poses, false});
        phases->set_projectile_footprint(square.mask());
        for (int tick = 0; tick < 400 && core->state.turn.phase != sim::turn_phase::kActive; ++tick)
            EXPECT_TRUE(tick_match(*core, {}, 0, *phases)) << tick;
        record = core->weapons.size() - 1;
        SlotControls& s = core->controls.slots[0];
        s.current_selection = true;
        s.descriptor = static_cast<std::int32_t>(record);
        s.animal[0] = id;
        s.animal[5] = 1;
        s.animal[1] = profile.words[kQuantityWord];
        core->controls.teams[0].stock[record] = 2;
        core->controls.teams[0].remembered_entry = 0;
        core->controls.entry_weapons[0] = static_cast<std::int16_t>(record);
    }
    [[nodiscard]] std::expected<TickOutcome, std::string> tick(bool fire = false) {
        const MatchCommand c = testing::command(command_kind::kFirePressed, 0);
        return fire ? tick_match(*core, std::span(&c, 1), 0, *phases) : tick_match(*core, {}, 0, *phases);
    }
    std::vector<std::size_t> animals() const {
        std::vector<std::size_t> out;
        for (std::size_t i = 0; i < core->state.projectiles.size(); ++i)
            if (!core->state.projectiles[i].empty() && core->state.projectiles[i].part == ProjectilePart::kAnimal)
                out.push_back(i);
        return out;
    }
    std::uint32_t mode() const { return core->actors->slots[0].movement.words[W::kMode]; }
};

TEST(AnimalTickPath, ASheepThrownWalksAndDetonates) {
    AnimalTick t(walker(0));
    auto fired = t.tick(true);
    ASSERT_TRUE(fired) << fired.error();
    EXPECT_EQ(t.mode(), kAnimalPoseState);
    EXPECT_EQ(t.core->controls.slots[0].charge, 10 * 65536 / 100);
    std::vector<std::uint32_t> modes;
    for (int tick = 0; tick < 6; ++tick) {
        auto r = t.tick();
        ASSERT_TRUE(r) << tick << ": " << r.error();
        modes.push_back(t.mode());
    }
    EXPECT_NE(std::find(modes.begin(), modes.end(), kAnimalHoldState), modes.end());
    EXPECT_NE(std::find(modes.begin(), modes.end(), kAnimalFinishState), modes.end());
    EXPECT_EQ(modes.back(), 101u);
    // The use ended once: its ammunition is paid once.
    EXPECT_EQ(t.core->controls.teams[0].stock[t.record], 1);
    EXPECT_EQ(t.core->controls.slots[0].pending_ammunition, 0);
    EXPECT_EQ(t.core->controls.slots[0].shot_phase, 0);
    ASSERT_EQ(t.animals().size(), 1u);
    const std::size_t s = t.animals()[0];
    EXPECT_EQ(t.core->state.projectiles[s].owner_team, 1u);
    // It lands and walks right.
    std::int32_t landed_x = 0;
    for (int tick = 0; tick < 100; ++tick) {
        ASSERT_TRUE(t.tick()) << tick;
        const BallisticBody b = t.core->state.projectiles[s].body();
        if (b.vx == 0 && b.vy == 0 && landed_x == 0) landed_x = b.x;
    }
    ASSERT_NE(landed_x, 0);
    EXPECT_GT(t.core->state.projectiles[s].body().x, landed_x);
    // The 3-second fuse runs out: it goes off.
    for (int tick = 0; tick < 100 && !t.animals().empty(); ++tick) ASSERT_TRUE(t.tick()) << tick;
    EXPECT_TRUE(t.animals().empty());
}

// A Vurizo Daroz of three: the first leaves with the direct launch, the
// repeat lets the others go 25 ticks apart with the repeat power.
TEST(AnimalTickPath, AMultipleReleaseRepeats) {
    AnimalProfile p = walker(6);
    p.words[kQuantityWord] = 3;
    AnimalTick t(p, 43, 20'000);
    ASSERT_TRUE(t.tick(true));
    std::vector<int> release_ticks;
    std::size_t seen = 0;
    for (int tick = 0; tick < 120; ++tick) {
        auto r = t.tick();
        ASSERT_TRUE(r) << tick << ": " << r.error();
        if (t.animals().size() != seen) {
            seen = t.animals().size();
            release_ticks.push_back(tick);
        }
    }
    ASSERT_EQ(release_ticks.size(), 3u);
    EXPECT_EQ(release_ticks[2] - release_ticks[1], 25);
    EXPECT_EQ(t.core->controls.slots[0].charge, 40 * 65536 / 100);
    EXPECT_EQ(t.core->actors->slots[0].movement.words[W::kEntryFlag], 0u);
    EXPECT_EQ(t.core->controls.teams[0].stock[t.record], 1);
    EXPECT_EQ(t.core->actors->slots[0].movement.words[W::kMode], 101u);
}

}  // namespace
}  // namespace kx::client::hotseat_match::engine
