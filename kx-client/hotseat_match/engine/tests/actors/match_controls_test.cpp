// The player controls: the aim per weapon, what a weapon offers, the
// commands applied to the acting kelbo (and refused for any other), and a
// human's selection, aim, fuse and shot through the whole tick.
#include "kx/client/hotseat_match/engine/actors/match_controls.hpp"

#include <gtest/gtest.h>

#include "kx/client/hotseat_match/engine/core/engine_phases.hpp"
#include "kx/client/hotseat_match/engine/core/tick.hpp"
#include "kx/client/hotseat_match/engine/weapons/firearm_world.hpp"
#include "kx/client/hotseat_match/engine/weapons/melee_host.hpp"
#include "kx/sim/fixed_point.hpp"
#include "kx/sim/random.hpp"
#include "kx/sim/vectors.hpp"

#include "projectile_match.hpp"

namespace kx::client::hotseat_match::engine {
namespace {

using W = sim::KelboMovementWords;
using controls::normalize_aim;
namespace kind = command_kind;

TEST(MatchControlsAim, EachWeaponKeepsItsOwnAimRange) {
    struct Case {
        std::int32_t tool;
        std::uint8_t weapon;
        std::uint32_t aim;
        std::uint32_t expected;
    };
    const Case cases[] = {
        {-1, 3, 0x10000, 0xFC00},                            // the Mortar stops short of straight up
        {-1, 1, 0x10000, 0x10000}, {-1, 1, 0x8300, 0x8200},  // whole steps of 512
        {-1, 28, 0x10000, 55296},                            // the Baseball Bat: at most 55705, then a step of 512
        {-1, 28, 0x1000, 0x8000},                            // and at least level
        {-1, 15, 0x9000, 0x8000},                            // the Kamikaze snaps to quarter turns
        {-1, 15, 0xA000, 0xC000},  {2, 27, 0x8333, 0x8200},  // the Girder
        {0, 25, 0, 21504},                                   // the Ruze Vovir: step 2 of 6 is 2 x 715827883 / 65536
        {0, 25, 0x10000, 43520},                             // step 4 at most
        {-1, 1, 0x80000000, 0},                              // a negative aim is level ground at 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.weapon);
        EXPECT_EQ(normalize_aim(c.tool, c.weapon, c.aim), c.expected);
    }
}

PreparedWeaponRecord with_profile(std::uint32_t k, std::uint32_t subkind, std::uint32_t mode, std::int32_t fuse,
                                  std::int32_t bounce, std::int32_t body) {
    PreparedWeaponRecord r{1, 1, 0, 2000};
    r.control_profile.kind = k;
    r.control_profile.subkind = subkind;
    r.control_profile.mode = mode;
    r.control_profile.fuse_word = fuse;
    r.control_profile.bounce_word = bounce;
    r.control_profile.body_mode = body;
    return r;
}

TEST(MatchControlsOffers, FuseBounceAndQuantityFollowTheDescriptor) {
    // Melee weapons, tools and utilities (kind 4) offer nothing, whatever their words.
    const auto melee = with_profile(4, 0, 2, 0, 0, 3);
    EXPECT_FALSE(controls::offers_fuse(melee));
    EXPECT_FALSE(controls::offers_bounce(melee));
    // A bouncing projectile offers a bounce only with its 0xe0 word clear.
    EXPECT_TRUE(controls::offers_bounce(with_profile(1, 3, 2, 0, 0, 3)));
    EXPECT_FALSE(controls::offers_bounce(with_profile(1, 3, 2, 0, 1, 3)));
    // A homing body (mode 2) without children never does.
    EXPECT_FALSE(controls::offers_bounce(with_profile(1, 3, 2, 0, 0, 2)));
    auto cluster = with_profile(1, 3, 2, 1, 1, 2);
    EXPECT_FALSE(controls::offers_fuse(cluster));
    cluster.control_profile.children = WeaponControlProfile::Children{0, 0, 3};
    EXPECT_TRUE(controls::offers_fuse(cluster));
    EXPECT_TRUE(controls::offers_bounce(cluster));
    EXPECT_TRUE(controls::offers_fuse(with_profile(3, 0, 0, 0, 0, 0)));   // placed weapons
    EXPECT_FALSE(controls::offers_fuse(with_profile(1, 3, 1, 0, 0, 3)));  // another mode
    EXPECT_TRUE(controls::offers_quantity(with_profile(2, 1, 0, 0, 0, 0)));
    EXPECT_FALSE(controls::offers_quantity(with_profile(2, 0, 0, 0, 0, 0)));
}

TEST(MatchControlsOffers, OnlyPlainProjectilesAreCharged) {
    PreparedWeaponRecord plain{1, 1, 0, 2000};
    EXPECT_TRUE(controls::passes_charged_shot_test(plain));
    PreparedWeaponRecord shotgun{9, 1, 0, 2000};
    shotgun.firearm = FirearmProfile{};
    EXPECT_FALSE(controls::passes_charged_shot_test(shotgun));
    PreparedWeaponRecord dynamite{17, 1, 0, 2000};
    dynamite.commands.placed_state = 0;
    EXPECT_FALSE(controls::passes_charged_shot_test(dynamite));
    dynamite.commands.placed_body_kind = 2;  // the Voda Vizivud is thrown like a grenade
    EXPECT_TRUE(controls::passes_charged_shot_test(dynamite));
    EXPECT_FALSE(controls::passes_charged_shot_test(PreparedWeaponRecord{47, 1, 0, 2000}));
}

// A match in its first turn: kelbo 0 of team 1 acts, armed with nothing,
// with the Zivirod (record 0) and a Girder (record 1) in stock.
struct ControlsMatch : testing::WorkingMatch<> {
    testing::NumberedPoses poses;
    controls::CloseWeaponStarts no_starts;

    ControlsMatch() {
        begin(2, {{0, 256, 600}}, {{0, 50}, {8, 150}});
        PreparedWeaponRecord girder{27, 1, 0, 2000};
        girder.commands.terrain_tool = 2;
        core->weapons.push_back(girder);
        PreparedWeaponRecord grenade = with_profile(1, 2, 2, 0, 0, 3);
        grenade.weapon_number = 5;
        grenade.control_profile.selection_word = 1;
        core->weapons.push_back(grenade);
        core->controls.entry_weapons[27] = 1;
        core->controls.entry_weapons[5] = 2;
        core->controls.teams[0].stock[0] = 2;
        core->controls.teams[0].stock[1] = -1;
        core->controls.teams[0].stock[2] = 2;
        core->controls.teams[0].selected_kelbo = 1;
        core->state.turn.phase = sim::turn_phase::kActive;
        core->state.turn.set_active(sim::TurnOwner{1, 1});
        reset();
    }
    [[nodiscard]] std::expected<ControlsNotice, sim::MovementSessionError> apply(const MatchCommand& c,
                                                                                 bool computer = false) {
        const sim::PreparedControl snapshot = actors->slots[c.slot];
        StageCommand stage{*work, c, snapshot, true, computer};
        return controls::apply_match_controls(stage, poses, no_starts);
    }
    MatchCommand select(std::size_t position) {
        MatchCommand c = testing::command(kind::kSelectCapability, 0);
        c.index = position;
        return c;
    }
    SlotControls& s() { return controls.slots[0]; }
};

TEST(MatchControlsCommands, SelectionArmsTheKelboAndRecordsTheAction) {
    ControlsMatch f;
    ASSERT_TRUE(f.apply(f.select(2)));
    EXPECT_TRUE(f.s().current_selection);
    EXPECT_EQ(f.s().descriptor, 2);
    EXPECT_EQ(f.s().animal[0], 5);  // the action code is the weapon
    EXPECT_EQ(f.s().stock_snapshot, 2);
    EXPECT_EQ(f.s().aim, 0x8000u);
    EXPECT_EQ(f.controls.teams[0].remembered_entry, 5);  // the team's current weapon
    EXPECT_TRUE(f.s().remembered);                       // its selection word is set
    EXPECT_EQ(f.s().remembered_weapon, 5);
    // A weapon with a selection word of 0 arms the kelbo without being remembered.
    ControlsMatch g;
    ASSERT_TRUE(g.apply(g.select(0)));
    EXPECT_TRUE(g.s().current_selection);
    EXPECT_FALSE(g.s().remembered);
    // A weapon whose quantity comes from the stock takes the smaller of the
    // two: a stock of 2 below the starting quantity of 3.
    ControlsMatch h;
    h.core->weapons[2].weapon_number = 22;
    h.reset();
    ASSERT_TRUE(h.apply(h.select(2)));
    EXPECT_EQ(h.s().animal[1], 2);
    EXPECT_EQ(g.s().animal[1], 3);
    // A position past the list is an error.
    auto bad = g.apply(g.select(3));
    ASSERT_FALSE(bad);
    EXPECT_EQ(sim::to_string(bad.error()), "movement session: invalid selected match weapon");
}

// The weapon step walks the team's menu in reading order (categories, then
// identifiers), whatever order the weapon list keeps: Zivirod (1), Grenade
// (5), Girder (27), skipping a weapon whose delay runs and wrapping.
TEST(MatchControlsCommands, TheWeaponStepWalksTheMenu) {
    ControlsMatch f;
    const MatchCommand step = testing::command(kind::kInventoryChange, 0);
    std::vector<std::int32_t> held;
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(f.apply(step));
        held.push_back(f.s().descriptor);
    }
    EXPECT_EQ(held, (std::vector<std::int32_t>{0, 2, 1, 0}));
    EXPECT_EQ(f.controls.teams[0].remembered_entry, 1);  // the team's current weapon
    f.controls.teams[0].weapon_delays[4] = 1;            // the Grenade waits a turn
    ASSERT_TRUE(f.apply(step));
    EXPECT_EQ(f.s().descriptor, 1);
    // A payload makes it another command; a menu with nothing available
    // leaves the kelbo as it is.
    MatchCommand other = step;
    other.payload[0] = 1;
    ASSERT_TRUE(f.apply(other));
    EXPECT_EQ(f.s().descriptor, 1);
    ControlsMatch g;
    for (std::size_t p = 0; p < 3; ++p) g.controls.teams[0].stock[p] = 0;
    ASSERT_TRUE(g.apply(step));
    EXPECT_FALSE(g.s().current_selection);
    // An armed kelbo whose position left the list is an error.
    f.s().descriptor = 3;
    auto bad = f.apply(step);
    ASSERT_FALSE(bad);
    EXPECT_EQ(sim::to_string(bad.error()), "movement session: invalid current match weapon selection");
}

TEST(MatchControlsCommands, RefusedCommandsChangeNothing) {
    struct Case {
        const char* what;
        void (*prepare)(ControlsMatch&);
        MatchCommand command;
    };
    const auto select0 = [] {
        MatchCommand c = testing::command(kind::kSelectCapability, 0);
        c.index = 0;
        return c;
    }();
    const Case cases[] = {
        {"a finished turn", [](ControlsMatch& f) { f.state.turn.phase = sim::turn_phase::kTurnOver; }, select0},
        {"a dead kelbo", [](ControlsMatch& f) { f.slot(0).binding.health = 0; }, select0},
        {"a moving kelbo", [](ControlsMatch& f) { f.slot(0).movement.words[W::kVx] = 0x10000; }, select0},
        {"a weapon out of stock", [](ControlsMatch& f) { f.controls.teams[0].stock[0] = 0; }, select0},
        {"a kelbo of another team", [](ControlsMatch&) {},
         [&] {
             MatchCommand c = select0;
             c.slot = 8;
             return c;
         }()},
        {"fire without a weapon", [](ControlsMatch&) {}, testing::command(kind::kFirePressed, 0)},
        {"aim without a weapon", [](ControlsMatch&) {}, testing::command(kind::kAim, 0, 1, 0)},
        {"fire with the stock run out",
         [](ControlsMatch& f) {
             ASSERT_TRUE(f.apply(f.select(0)));
             f.controls.teams[0].stock[0] = 0;
         },
         testing::command(kind::kFirePressed, 0)},
        {"a fuse for a weapon without one", [](ControlsMatch& f) { ASSERT_TRUE(f.apply(f.select(0))); },
         testing::command(kind::kFuseSet, 0, 3)},
        {"a girder variant past 17", [](ControlsMatch& f) { ASSERT_TRUE(f.apply(f.select(1))); },
         testing::command(kind::kGirderVariant, 0, 18)},
        {"a player's target at the landscape's width", [](ControlsMatch& f) { ASSERT_TRUE(f.apply(f.select(1))); },
         testing::command(kind::kTarget, 0, testing::kTerrainWidth << 16, 10 << 16)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ControlsMatch f;
        c.prepare(f);
        const MatchControls before = f.controls;
        const auto words = f.slot(c.command.slot).movement.words;
        const std::uint32_t random = f.random();
        auto applied = f.apply(c.command);
        ASSERT_TRUE(applied) << sim::to_string(applied.error());
        EXPECT_EQ(f.controls, before);
        EXPECT_EQ(f.slot(c.command.slot).movement.words, words);
        EXPECT_EQ(f.random(), random);
    }
}

TEST(MatchControlsCommands, SettingsOfTheHeldWeapon) {
    ControlsMatch f;
    ASSERT_TRUE(f.apply(f.select(2)));
    // The fuse cycles from 5 seconds back to 1.
    ASSERT_TRUE(f.apply(testing::command(kind::kFuseSet, 0, 4)));
    EXPECT_EQ(f.s().fuse, 4);
    ASSERT_TRUE(f.apply(testing::command(kind::kFuseStep, 0)));
    EXPECT_EQ(f.s().fuse, 0);
    ASSERT_TRUE(f.apply(testing::command(kind::kSettingFlag, 0, 1)));
    EXPECT_EQ(f.s().bounce, 1);
    // With the active-control word set the caption comes back: fuse 1 s,
    // no quantity, action code 5, stock 2, bounce 1.
    f.slot(0).movement.words[1] = 1;
    auto caption = f.apply(testing::command(kind::kFuseStep, 0));
    ASSERT_TRUE(caption);
    EXPECT_EQ(caption->value, 1u);
    EXPECT_EQ(caption->data, (std::array<std::uint32_t, 6>{2, 0, 3, 5, 2, 1}));
    // The aim keys move the aim by 512 while exactly one is held.
    ASSERT_TRUE(f.apply(testing::command(kind::kAim, 0, 1, 0)));
    EXPECT_EQ(f.s().aim, 0x8200u);
    ASSERT_TRUE(f.apply(testing::command(kind::kAim, 0, 1, 1)));
    EXPECT_EQ(f.s().aim, 0x8200u);

    // The quantity is cut to the stock snapshot, and a snapshot of 0 leaves it.
    ControlsMatch q;
    q.core->weapons[2].control_profile.kind = 2;
    q.core->weapons[2].control_profile.subkind = 1;
    q.reset();
    ASSERT_TRUE(q.apply(q.select(2)));
    ASSERT_TRUE(q.apply(testing::command(kind::kSecondSetting, 0, 5)));
    EXPECT_EQ(q.s().animal[1], 2);
    q.s().stock_snapshot = 0;
    ASSERT_TRUE(q.apply(testing::command(kind::kSecondSetting, 0, 5)));
    EXPECT_EQ(q.s().animal[1], 5);
}

TEST(MatchControlsCommands, TargetsStrikeDirectionAndGirderVariant) {
    ControlsMatch f;
    ASSERT_TRUE(f.apply(f.select(1)));  // the Girder
    ASSERT_TRUE(f.apply(testing::command(kind::kTarget, 0, (testing::kTerrainWidth << 16) - 1, 10 << 16)));
    EXPECT_EQ(f.s().target, (TargetChoice{true, (testing::kTerrainWidth << 16) - 1, 10 << 16}));
    EXPECT_EQ(f.s().strike_direction, 1);
    ASSERT_TRUE(f.apply(testing::command(kind::kGirderVariant, 0, 17)));
    EXPECT_EQ(f.s().girder_choice, 17);
    // A computer's target outside the landscape is taken.
    ASSERT_TRUE(f.apply(testing::command(kind::kTarget, 0, 0x7FFF0000, 10 << 16), true));
    EXPECT_EQ(f.s().target.x, 0x7FFF0000);
}

TEST(MatchControlsCommands, FireStartsTheChargeAndDrawsOnce) {
    ControlsMatch f;
    ASSERT_TRUE(f.apply(f.select(0)));  // the Zivirod, no fixed power
    const std::uint32_t random = f.random();
    ASSERT_TRUE(f.apply(testing::command(kind::kFirePressed, 0)));
    EXPECT_EQ(f.s().shot_phase, 1);
    EXPECT_EQ(f.slot(0).movement.words[W::kMode], 104u);
    EXPECT_EQ(f.random(), sim::lcg_advance(random));
    // A second fire in the charge does nothing and draws nothing.
    ASSERT_TRUE(f.apply(testing::command(kind::kFirePressed, 0)));
    EXPECT_EQ(f.random(), sim::lcg_advance(random));
    // A fixed launch power of 50 % goes straight to the prefire.
    ControlsMatch g;
    g.core->weapons[0].control_profile.launch_power = 50;
    g.reset();
    ASSERT_TRUE(g.apply(g.select(0)));
    ASSERT_TRUE(g.apply(testing::command(kind::kFirePressed, 0)));
    EXPECT_EQ(g.s().shot_phase, 2);
    EXPECT_EQ(g.s().charge, 50 * 65536 / 100);
    EXPECT_EQ(g.s().prefire, 1u);
    EXPECT_EQ(g.slot(0).movement.words[W::kMode], 105u);
}

TEST(MatchControlsLifecycle, AmmunitionTeamSelectionAndRememberedWeapons) {
    ControlsMatch f;
    // An owed use of an unlimited weapon leaves it unlimited; a limited one pays once.
    f.controls.teams[0].remembered_entry = 27;
    f.s().pending_ammunition = 1;
    controls::consume_pending_ammunition(f.controls, 0);
    EXPECT_EQ(f.controls.teams[0].stock[1], -1);
    f.controls.teams[0].remembered_entry = 5;
    f.s().pending_ammunition = 1;
    controls::consume_pending_ammunition(f.controls, 0);
    controls::consume_pending_ammunition(f.controls, 0);
    EXPECT_EQ(f.controls.teams[0].stock[2], 1);
    // An owed use is paid through the team's current weapon: after a change
    // of weapon it is the new one's stock that pays.
    ControlsMatch e;
    ASSERT_TRUE(e.apply(e.select(2)));
    e.s().pending_ammunition = 1;
    ASSERT_TRUE(e.apply(e.select(0)));
    controls::consume_pending_ammunition(e.controls, 0);
    EXPECT_EQ(e.controls.teams[0].stock[0], 1);
    EXPECT_EQ(e.controls.teams[0].stock[2], 2);
    for (const std::uint32_t team : {0u, 7u}) {
        auto r = controls::clear_team_selection(f.controls, team);
        ASSERT_FALSE(r);
        EXPECT_EQ(sim::to_string(r.error()), "movement session: invalid inventory active team");
    }
    ASSERT_TRUE(controls::clear_team_selection(f.controls, 1));
    EXPECT_EQ(f.controls.teams[0].selected_kelbo, 0);
    // A remembered weapon that ran out gives way to the eligible weapon with
    // the lowest number; with none eligible the kelbo ends unarmed.
    ControlsMatch g;
    g.core->weapons[0].control_profile.selection_word = 1;
    g.reset();
    g.s().remembered = true;
    g.s().remembered_weapon = 5;
    g.controls.teams[0].stock[2] = 0;
    ASSERT_TRUE(controls::restore_remembered_capability(*g.work, g.poses, 0));
    EXPECT_TRUE(g.s().current_selection);
    EXPECT_EQ(g.s().descriptor, 0);
    EXPECT_EQ(g.s().remembered_weapon, 1);
    EXPECT_EQ(g.s().animal[0], 1);
    g.controls.teams[0].stock[0] = 0;
    ASSERT_TRUE(controls::restore_remembered_capability(*g.work, g.poses, 0));
    EXPECT_FALSE(g.s().current_selection);
    EXPECT_FALSE(g.s().remembered);
}

// A use that ends without its own finish (a drowning or a hit kelbo) leaves
// every use record idle, so no clock waits for it: the firearm done, the
// melee and the tool finished with their countdowns cleared, no mobility use.
// The busy byte outlives it only in modes 110 and 113. Only a hit pays the
// owed use here; a drowning kelbo has paid it already.
TEST(MatchControlsLifecycle, AnEndedUseLeavesEveryRecordIdle) {
    for (const std::uint32_t mode : {101u, 110u, 113u}) {
        for (const bool hit : {false, true}) {
            ControlsMatch f;
            f.controls.teams[0].remembered_entry = 5;
            SlotControls& s = f.s();
            s.pending_ammunition = 1;
            s.firearm = {1, 2, 3, 4, 5, firearm_phase::kAiming};
            s.melee = {1, 6, 7, melee_phase::kMoving};
            s.terrain_tool.phase = 2;
            s.terrain_tool.remaining = 8;
            s.mobility.phase = 2;
            s.mobility.before278 = 9;
            s.control_byte = 0x5A;
            ASSERT_TRUE(controls::control_work_pending(f.controls, 0));
            if (hit)
                controls::reset_hit_controls(f.controls, 0, mode, false);
            else
                controls::finish_use_records(f.controls, 0, mode);
            EXPECT_FALSE(controls::control_work_pending(f.controls, 0)) << mode;
            EXPECT_EQ(s.firearm.phase, firearm_phase::kDone);
            EXPECT_EQ(s.firearm.shot + s.firearm.remaining, 0u);
            EXPECT_EQ(s.firearm.actions_used, 1u);
            EXPECT_EQ(s.melee.phase, melee_phase::kDone);
            EXPECT_EQ(s.melee.remaining, 0u);
            EXPECT_EQ(s.terrain_tool.phase, 5);
            EXPECT_EQ(s.terrain_tool.remaining, 0);
            EXPECT_EQ(s.mobility.phase, 0u);
            EXPECT_EQ(s.mobility.before278, 0);
            EXPECT_EQ(s.control_byte, mode == 101 ? 0 : 0x5A) << mode;
            EXPECT_EQ(s.pending_ammunition, hit ? 0 : 1);
        }
    }
}

// A human's turn through the tick: select the Zivirod, aim once, set a
// fuse, fire and release; the shot flies from the kelbo and the use is paid
// when the shot is over.
TEST(MatchControlsTick, AHumanSelectsAimsSetsAFuseAndFires) {
    testing::TurnMatch m;
    testing::NumberedPoses poses;
    testing::Square square{4};
    testing::TestProfiles profiles;
    auto start = m.start(2, {{0, 256, 600}}, {{0, 60}, {8, 200}}, 0x1234);
    start.configuration.turn_seconds = 60;
    start.configuration.selection_pause_seconds = 0;
    start.weapons[0].control_profile = WeaponControlProfile{1, 3, 2, 0, 1, 3};  // a fuse, no bounce
    auto core = MatchCore::create(std::move(start));
    EngineTickPhases phases(m.footprints, m.captions);
    phases.set_actor_poses(ActorPoses{&poses, false});
    phases.set_projectile_footprint(square.mask());
    phases.set_projectile_profiles(&profiles);
    for (int tick = 0; tick < 400 && core->state.turn.phase != sim::turn_phase::kActive; ++tick)
        ASSERT_TRUE(tick_match(*core, {}, 0, phases)) << tick;
    ASSERT_EQ(core->state.turn.active_team, 1);
    core->controls.teams[0].stock[0] = 2;
    const auto tick = [&](std::vector<MatchCommand> commands) {
        auto r = tick_match(*core, commands, 0, phases);
        ASSERT_TRUE(r) << r.error();
    };
    MatchCommand select = testing::command(kind::kSelectCapability, 0);
    select.index = 0;
    tick({select, testing::command(kind::kAim, 0, 1, 0), testing::command(kind::kFuseSet, 0, 2)});
    const SlotControls& s = core->controls.slots[0];
    ASSERT_TRUE(s.current_selection);
    EXPECT_EQ(s.aim, 0x8200u);
    EXPECT_EQ(s.fuse, 2);
    tick({testing::command(kind::kFirePressed, 0)});
    EXPECT_EQ(s.shot_phase, 1);
    EXPECT_EQ(s.charge, 873);  // the charge grows by 873 a tick, from this tick on
    for (int i = 0; i < 9; ++i) tick({});
    EXPECT_EQ(s.charge, 10 * 873);
    ASSERT_TRUE(std::none_of(core->state.projectiles.begin(), core->state.projectiles.end(),
                             [](const MatchProjectile& p) { return p.live(); }));
    tick({testing::command(kind::kFireReleased, 0)});
    const auto shot = std::find_if(core->state.projectiles.begin(), core->state.projectiles.end(),
                                   [](const MatchProjectile& p) { return p.live(); });
    ASSERT_NE(shot, core->state.projectiles.end());
    EXPECT_EQ(shot->weapon, 0);
    EXPECT_EQ(shot->owner_team, 1u);
    // A fuse index of 2 is 3 seconds; no bounce chosen is 30.
    EXPECT_EQ(shot->request.extra, (std::array<std::uint32_t, 2>{30, 3000}));
    // The aim of 0x8200 is a quarter turn and a step past it, at the
    // charge of ten ticks, 24 times.
    const std::int32_t facing = static_cast<std::int32_t>(core->actors->slots[0].movement.words[W::kFacing]);
    const std::uint32_t theta = facing < 0 ? (0x20000 - 0x8200) / 2 : 0x8200 / 2;
    const auto [sine, cosine] = sim::phase_vector(theta);
    EXPECT_EQ(shot->request.vx, sim::fixed_mul(10 * 873, sine) * 24);
    EXPECT_EQ(shot->request.vy, sim::fixed_mul(10 * 873, -cosine) * 24);
    EXPECT_EQ(core->state.turn.attacked, 1);
    // One use is owed until the shot is over.
    EXPECT_EQ(s.pending_ammunition, 1);
    EXPECT_EQ(core->controls.teams[0].stock[0], 2);
    for (int i = 0; i < 5 && s.shot_phase != 0; ++i) tick({});
    EXPECT_EQ(s.shot_phase, 0);
    EXPECT_EQ(s.pending_ammunition, 0);
    EXPECT_EQ(core->controls.teams[0].stock[0], 1);
}

}  // namespace
}  // namespace kx::client::hotseat_match::engine
