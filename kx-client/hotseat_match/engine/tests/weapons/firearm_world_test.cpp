/*
 * Checks firearm shots at three depths: a single ray resolved on its own, an action run visit by
 * visit through its poses, and whole ticks started by a fire command. The first two build a
 * FirearmWorld over the working match and hand it a host that records bursts, so the shot can be
 * judged apart from the burst. The tick tests choose the weapon, its stock and its inventory entry
 * by hand, send the command and then tick until the shot is done; the last one leaves the burst to
 * the engine and looks for its crater.
 */
#include "kx/client/hotseat_match/engine/weapons/firearm_world.hpp"

#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

#include "kx/client/hotseat_match/engine/weapons/blasts.hpp"
#include "kx/client/hotseat_match/engine/weapons/fire_records.hpp"
#include "kx/sim/actor_messages.hpp"

#include "projectile_match.hpp"
#include "turn_match.hpp"

namespace kx::client::hotseat_match::engine {
namespace {

using W = sim::KelboMovementWords;
using testing::px;

// The base profile, of which the tests change a few fields. The damage also sets the reach of the
// impact: 20 gives a radius of 20 pixels, while 5 still gives 16. In the mask 0x40000 is the
// terrain's bit, so 0x600 lets a ray pass through ground.
FirearmProfile handgun() {
    FirearmProfile p;
    p.id = firearm_id::kHandgun;
    p.actions = 1;
    p.retreat_ms = 2000;
    p.shots = 1;
    p.repeat_delay = 100;
    p.rays = 1;
    p.collision_mask = 0x40600;  // revivo and the terrain
    p.impulse = 30;
    p.damage = 20;
    p.range = 200;
    return p;
}

// Records the burst and reports success without touching the match, so terrain, sprites and health
// show the shot's own effects alone.
struct Bursts : FirearmBurstHost {
    std::vector<FirearmBurst> seen;
    StepResult terrain_burst(TurnFlow&, BlastHooks&, const FirearmBurst& b) override {
        seen.push_back(b);
        return {};
    }
};

// The shooter in slot 0 at (60, 500) facing right, the target in slot 8 at
// (100, 500), both still, over a floor that starts at row 600.
struct Firearm : testing::WorkingMatch<> {
    testing::NumberedPoses poses;
    BlastHooks hooks;
    Bursts bursts;

    Firearm() {
        begin(2, {{0, 256, 600}}, {{0, 60}, {8, 100}});
        core->state.turn.phase = sim::turn_phase::kActive;
        core->state.turn.set_active(sim::TurnOwner{1, 1});
        reset();
        place(0, 60, 500);
        place(8, 100, 500);
    }
    // The speeds are zeroed so that a shot's push can be read straight from kVx.
    void place(std::size_t s, std::int32_t x, std::int32_t y) {
        auto& w = slot(s).movement.words;
        w[W::kX] = static_cast<std::uint32_t>(px(x));
        w[W::kY] = static_cast<std::uint32_t>(px(y));
        w[W::kVx] = w[W::kVy] = 0;
        w[W::kFacing] = 1;
        w[W::kFootprintClass] = 9;
    }
    // Resolves one ray with no poses or waiting. The origin is read from slot 0 at the call, so
    // place() moves the start of the ray too. Aim 0x8000 with facing 1 is level to the right, and
    // shot counts from 1 up to shots.
    StepValue<FirearmShotResult> shoot(const FirearmProfile& p, std::uint32_t shot = 1, std::uint32_t shots = 1) {
        FirearmWorld world(*flow, hooks, bursts, core->terrain);
        const auto& w = slot(0).movement.words;
        const FirearmShot s{
            0, static_cast<std::int32_t>(w[W::kX]), static_cast<std::int32_t>(w[W::kY]), 0x8000, 1, shot, shots};
        return resolve_firearm_shot(p, s, world);
    }
    std::int32_t health(std::size_t s) { return static_cast<std::int32_t>(slot(s).binding.health); }
    std::size_t sounds(std::uint32_t sound) const {
        return static_cast<std::size_t>(
            std::count_if(journal->requests.begin(), journal->requests.end(), [&](const JournalRequest& r) {
                return r.owner == 0 && r.payload[0] == sim::message_kind::kVoice && r.payload[2] == sound;
            }));
    }
};

TEST(FirearmShot, ALevelRayHitsTheKelboAheadWithExactDamage) {
    Firearm f;
    auto r = f.shoot(handgun());
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->hits, 1u);
    EXPECT_EQ(r->distance, 40);  // 40 pixels along the ray
    // Damage variation 0: exactly `damage`, the impact's full share (the
    // kelbo at the centre of the 20-pixel radius).
    EXPECT_EQ(100 - f.health(8), 20);
    EXPECT_EQ(f.health(0), 100);  // 40 pixels is beyond the radius
    ASSERT_EQ(f.bursts.seen.size(), 1u);
    EXPECT_EQ(f.bursts.seen[0].power, 20);
    EXPECT_EQ(f.bursts.seen[0].x, px(100));
    EXPECT_EQ(f.bursts.seen[0].slot, 0u);
    // The shot is owed here and not yet paid; the tick test below shows the stock go down once the
    // use has ended.
    EXPECT_EQ(f.controls.slots[0].pending_ammunition, 1);
    EXPECT_EQ(f.state.turn.retreat_bound, 2000);
    EXPECT_EQ(f.state.sprites.count, 1u);  // the casing
    EXPECT_EQ(f.state.sprites.records[0].sprite, 658 + 0x40000);
}

TEST(FirearmShot, ARayStartingInTheTerrainStopsAtOnce) {
    Firearm f;
    // Solid at the very start of the ray. Terrain can stop a ray at distance 0, unlike a kelbo,
    // which the next test shows is passed over when it is too near.
    f.core->terrain.set_solid(60, 500, true);
    auto r = f.shoot(handgun());
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->distance, 0);
    EXPECT_EQ(r->hits, 1u);
    // The impact at the shooter hits the shooter itself.
    EXPECT_EQ(100 - f.health(0), 20);
    EXPECT_EQ(f.health(8), 100);
}

TEST(FirearmShot, AContactWithinTenPixelsAlongTheRayIsNeverChosen) {
    Firearm f;
    // 69 - 60 = 9 pixels, so the ray passes the kelbo by and, with no terrain in the mask, hits
    // nothing. At 71 the distance is 11, and the 16-pixel radius around that hit reaches back to
    // the shooter.
    f.place(8, 69, 500);
    FirearmProfile p = handgun();
    p.collision_mask = 0x600;  // no terrain: only a contact stops the ray
    p.damage = 5;              // a 16-pixel impact radius
    auto r = f.shoot(p);
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->hits, 0u);
    EXPECT_EQ(f.health(8), 100);
    // At 11 pixels it is chosen, and the impact's radius hits both.
    Firearm g;
    g.place(8, 71, 500);
    auto s = g.shoot(p);
    ASSERT_TRUE(s) << s.error();
    EXPECT_EQ(s->hits, 1u);
    EXPECT_EQ(s->distance, 11);
    EXPECT_LT(g.health(8), 100);
    EXPECT_LT(g.health(0), 100);
}

TEST(FirearmShot, ThePushGrowsWithTheShotNumber) {
    std::vector<std::int32_t> pushes;
    // Each shot gets a new match; in a shared one the second push would meet a kelbo already moved
    // by the first.
    for (const std::uint32_t shot : {1u, 4u}) {
        Firearm f;
        FirearmProfile p = handgun();
        // 60 / 30 = 2.0, or 0x20000, is the full push of the last shot of four. The first shot
        // gets a quarter of it, 0x8000 or half a pixel.
        p.impulse = 60;
        auto r = f.shoot(p, shot, 4);
        ASSERT_TRUE(r) << r.error();
        pushes.push_back(static_cast<std::int32_t>(f.slot(8).movement.words[W::kVx]));
    }
    // dx = 1.0: (1.0 × 60 / 30) × shot / 4.
    EXPECT_EQ(pushes, (std::vector<std::int32_t>{0x20000 / 4, 0x20000}));
}

// Over three shots the Uzi posts its sound once for the whole action and the Handgun once a shot,
// three times in all. Both have to end with the loop flag off.
TEST(FirearmVisit, FireSoundPerActionOrPerShot) {
    struct Case {
        std::int32_t id;
        std::uint32_t sound;
        std::size_t posted;
    };
    for (const Case c : {Case{firearm_id::kUzi, 0x1002E, 1}, Case{firearm_id::kHandgun, 50, 3}}) {
        SCOPED_TRACE(c.id);
        Firearm f;
        FirearmProfile p = handgun();
        p.id = c.id;
        p.shots = 3;
        p.repeat_delay = 40;
        PreparedWeaponRecord record{static_cast<std::uint8_t>(c.id), 1, static_cast<std::uint8_t>(c.id), 2000};
        record.firearm = p;
        f.core->weapons.push_back(record);
        f.controls.slots[0].current_selection = true;
        f.controls.slots[0].descriptor = static_cast<std::int32_t>(f.core->weapons.size() - 1);
        f.controls.slots[0].aim = 0x8000;
        auto started = start_firearm_use(*f.flow, f.poses, 0);
        ASSERT_TRUE(started) << started.error();
        ASSERT_TRUE(*started);
        bool finished = false;
        // fire_firearm_shot is called once a tick and gives true when the action is over. The
        // limit of 100 makes an action that does not end fail the test instead of hanging it.
        for (int tick = 0; tick < 100 && !finished; ++tick) {
            FirearmWorld world(*f.flow, f.hooks, f.bursts, f.core->terrain);
            auto r = fire_firearm_shot(world, f.poses, 0, p, 0x8000);
            ASSERT_TRUE(r) << r.error();
            finished = *r;
        }
        EXPECT_TRUE(finished);
        EXPECT_EQ(f.controls.slots[0].firearm.phase, firearm_phase::kDone);
        EXPECT_EQ(f.controls.slots[0].firearm.shot, 3u);
        EXPECT_EQ(f.sounds(c.sound), c.posted);
        EXPECT_FALSE(f.controls.slots[0].firearm_loop);
        EXPECT_EQ(f.slot(0).movement.words[W::kMode], 101u);
    }
}

// Mode 101, where a finished action also ends up, is not a firearm pose, so the visit breaks the
// action off. It returns false, as the action did not run to its end, and clears the pending
// ammunition, so nothing is left to pay.
TEST(FirearmVisit, LeavingThePosesEndsTheAction) {
    Firearm f;
    f.controls.slots[0].firearm.phase = firearm_phase::kRecoil;
    f.controls.slots[0].pending_ammunition = 1;
    f.controls.slots[0].firearm_loop = true;
    f.slot(0).movement.words[W::kMode] = 101;
    FirearmWorld world(*f.flow, f.hooks, f.bursts, f.core->terrain);
    auto r = fire_firearm_shot(world, f.poses, 0, handgun(), 0x8000);
    ASSERT_TRUE(r) << r.error();
    EXPECT_FALSE(*r);
    EXPECT_EQ(f.controls.slots[0].firearm.phase, firearm_phase::kDone);
    EXPECT_EQ(f.controls.slots[0].pending_ammunition, 0);
    EXPECT_FALSE(f.controls.slots[0].firearm_loop);
    // A shot outside its checked domain.
    f.slot(0).movement.words[W::kMode] = 105;
    // Mode 105 gets past that check, so this state is looked at and refused with an error rather
    // than ended quietly.
    f.controls.slots[0].firearm = FirearmState{1, 2, 1, 0, 0, firearm_phase::kAiming};
    EXPECT_EQ(fire_firearm_shot(world, f.poses, 0, handgun(), 0x8000).error(),
              "The firearm shot is outside its checked domain.");
}

// Through the tick: the active kelbo fires the Handgun at the kelbo beside
// it; the use ends and the ammunition is paid.
TEST(FirearmTick, AHandgunShotThroughTheTick) {
    testing::TurnMatch m;
    auto start = m.start(2, {{0, 256, 600}}, {{0, 60}, {8, 100}}, 0x1234);
    start.configuration.turn_seconds = 60;
    start.configuration.selection_pause_seconds = 0;
    PreparedWeaponRecord record{10, 1, 10, 2000};
    record.firearm = handgun();
    start.weapons.push_back(record);
    auto core = MatchCore::create(std::move(start));
    testing::NumberedPoses poses;
    EngineTickPhases phases(m.footprints, m.captions);
    phases.set_actor_poses(ActorPoses{&poses, false});
    Bursts bursts;
    phases.set_firearm_bursts(&bursts);
    for (int tick = 0; tick < 400 && core->state.turn.phase != sim::turn_phase::kActive; ++tick)
        ASSERT_TRUE(tick_match(*core, {}, 0, phases)) << tick;
    ASSERT_EQ(core->state.turn.active_team, 1);
    SlotControls& s = core->controls.slots[0];
    s.current_selection = true;
    // The weapon was added last, so its index is size - 1. The slot, the stock and the inventory
    // entry must all name this index: the slot fires by its descriptor, and the cost goes through
    // entry 0 and entry_weapons[0] to the stock.
    s.descriptor = static_cast<std::int32_t>(core->weapons.size() - 1);
    s.aim = 0x8000;
    core->controls.teams[0].stock[s.descriptor] = 2;
    core->controls.teams[0].remembered_entry = 0;  // the inventory entry whose stock pays
    core->controls.entry_weapons[0] = static_cast<std::int16_t>(s.descriptor);
    const std::int32_t before = static_cast<std::int32_t>(core->actors->slots[8].binding.health);
    const MatchCommand fire = testing::command(command_kind::kFirePressed, 0);
    auto fired = tick_match(*core, std::span(&fire, 1), 0, phases);
    ASSERT_TRUE(fired) << fired.error();
    // The press starts the aiming and no more; the ray comes in a later tick.
    EXPECT_EQ(core->controls.slots[0].firearm.phase, firearm_phase::kAiming);
    for (int tick = 0; tick < 100 && core->controls.slots[0].firearm.phase != firearm_phase::kDone; ++tick) {
        auto r = tick_match(*core, {}, 0, phases);
        ASSERT_TRUE(r) << tick << ": " << r.error();
    }
    EXPECT_EQ(core->controls.slots[0].firearm.phase, firearm_phase::kDone);
    EXPECT_GT(before - static_cast<std::int32_t>(core->actors->slots[8].binding.health), 0);
    EXPECT_EQ(core->controls.teams[0].stock[s.descriptor], 1);
    EXPECT_EQ(bursts.seen.size(), 1u);  // the burst where the ray ended
}

// Through the tick with the engine's own bursts: a Handgun ray that ends in
// a wall makes the fire children's terrain burst there, whose crater the
// tick installs, with its debris and the burst's sprite.
TEST(FirearmTick, TheRayEndsInATerrainBurstOfTheFireChildren) {
    testing::TurnMatch m;
    // The floor from row 600 and a wall from x = 150; the other team's kelbo
    // stands behind the shooter.
    auto start = m.start(2, {{0, 256, 600}, {150, 256, 400}}, {{0, 60}, {8, 20}}, 0x1234);
    start.configuration.turn_seconds = 60;
    start.configuration.selection_pause_seconds = 0;
    PreparedWeaponRecord record{10, 1, 10, 2000};
    record.firearm = handgun();
    record.firearm->effect = 1;
    start.weapons.push_back(record);
    auto core = MatchCore::create(std::move(start));
    testing::NumberedPoses poses;
    // No burst host is set on these phases, unlike in the test above, so the engine's own handles
    // the end of the ray.
    EngineTickPhases phases(m.footprints, m.captions);
    phases.set_actor_poses(ActorPoses{&poses, false});
    for (int tick = 0; tick < 400 && core->state.turn.phase != sim::turn_phase::kActive; ++tick)
        ASSERT_TRUE(tick_match(*core, {}, 0, phases)) << tick;
    ASSERT_EQ(core->state.turn.active_team, 1);
    SlotControls& s = core->controls.slots[0];
    s.current_selection = true;
    s.descriptor = static_cast<std::int32_t>(core->weapons.size() - 1);
    s.aim = 0x8000;
    core->controls.teams[0].stock[s.descriptor] = 2;
    core->controls.teams[0].remembered_entry = 0;
    core->controls.entry_weapons[0] = static_cast<std::int16_t>(s.descriptor);
    const MatchCommand fire = testing::command(command_kind::kFirePressed, 0);
    ASSERT_TRUE(tick_match(*core, std::span(&fire, 1), 0, phases));
    // The shooter stands at x = 60 with a whole-pixel position, so the
    // level ray's first solid step is the wall's first column.
    const auto& shooter = core->actors->slots[0].movement.words;
    ASSERT_EQ(shooter[W::kX], static_cast<std::uint32_t>(px(60)));
    // The row is read and not assumed, as the ticks before the turn may have moved the shooter.
    // The wall is 150 - 60 = 90 pixels away, well inside the range of 200.
    const std::int32_t row = static_cast<std::int32_t>(shooter[W::kY]) >> 16;
    // Must be solid beforehand, or the crater check at the end would pass with no burst at all.
    ASSERT_TRUE(core->terrain.solid(150, row));
    bool shot = false;
    for (int tick = 0; tick < 20 && !shot; ++tick) {
        auto r = tick_match(*core, {}, 0, phases);
        ASSERT_TRUE(r) << tick << ": " << r.error();
        // Leaving kAiming marks the tick of the shot, and the new landscape has to be reported in
        // that same tick.
        shot = core->controls.slots[0].firearm.phase != firearm_phase::kAiming;
        if (shot) {
            EXPECT_TRUE(r->landscape_replaced);
        }
    }
    ASSERT_TRUE(shot);
    EXPECT_FALSE(core->terrain.solid(150, row));  // the burst's crater
    std::size_t debris = 0, burst_sprites = 0;
    const sim::CommonSpriteRecords& sprites = core->state.sprites;
    for (std::size_t i = 0; i < sprites.count; ++i) {
        debris += sprites.records[i].kind == FireParticle::kDebrisKind ? 1 : 0;
        burst_sprites += sprites.records[i].sprite == 653 ? 1 : 0;
    }
    EXPECT_EQ(debris, 20u / 6u);   // power 20: three pieces
    EXPECT_EQ(burst_sprites, 1u);  // subkind 1 at power 39 or less
}

}  // namespace
}  // namespace kx::client::hotseat_match::engine
