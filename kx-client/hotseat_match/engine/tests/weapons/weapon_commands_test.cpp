/*
 * Drives weapon_commands, the stage that takes a command for the weapon in hand, and checks its
 * three outcomes: true when the command is consumed, false when it passes on to later stages, and
 * an error when a start is refused. A failure is seen twice, as a general text in the result and
 * as a precise one in the context's error slot. The Weapons fixture prepares a match around one
 * selected record and run() feeds it a command, while RecordingStarts takes the place of the hosts
 * that start a weapon family and logs what was asked. The last test goes through tick_match
 * instead, to show that the engine's own phases reach the same code and the hosts they were given.
 */
#include "kx/client/hotseat_match/engine/weapons/weapon_commands.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kx/client/hotseat_match/engine/core/engine_phases.hpp"
#include "kx/client/hotseat_match/engine/core/tick.hpp"
#include "kx/sim/random.hpp"

#include "turn_match.hpp"

namespace kx::client::hotseat_match::engine {
namespace {

using W = sim::KelboMovementWords;
namespace kind = command_kind;

using testing::command;
using testing::NumberedPoses;

// Records which family start was asked for; `failure` makes every start fail.
struct RecordingStarts : WeaponStartHosts {
    // One entry per request in call order, with the arguments as decimal text: "launch 60 4" is
    // power 60 with class 4.
    std::vector<std::string> log;
    std::optional<std::string> failure;
    // What admit_girder answers. Left empty it is a refusal, which is a successful result and not
    // an error.
    std::optional<GirderPlacement> girder;
    bool detach = false;  // a start journals the end of the use

    // The request is logged before `failure` is looked at, so a start that fails still shows in
    // the log. Failure also comes before `detach`: a failed start journals nothing.
    [[nodiscard]] StepResult note(TurnFlow& flow, std::size_t slot, std::string what) {
        log.push_back(std::move(what));
        if (failure) return std::unexpected(*failure);
        if (detach) flow.work.journal.requests.push_back(JournalRequest{slot, {kDetachedRequest, 0, 0, 0}});
        return {};
    }
    [[nodiscard]] StepValue<std::optional<GirderPlacement>> admit_girder(TurnFlow& flow, std::size_t slot) override {
        // A failure must be passed on as an error here; returning the empty optional instead would
        // look like an ordinary refusal.
        if (auto r = note(flow, slot, "girder"); !r) return std::unexpected(r.error());
        return girder;
    }
    [[nodiscard]] StepResult start_kamikaze(TurnFlow& flow, const MatchPoses&, std::size_t slot) override {
        return note(flow, slot, "kamikaze");
    }
    [[nodiscard]] StepResult deploy_animal(TurnFlow& flow, std::size_t slot, std::uint8_t c) override {
        // std::to_string promotes the byte to int, so class 4 is logged as "4" and not as a
        // control character.
        return note(flow, slot, "deploy " + std::to_string(c));
    }
    [[nodiscard]] StepResult launch_animal(TurnFlow& flow, std::size_t slot, std::int32_t power,
                                           std::uint8_t c) override {
        return note(flow, slot, "launch " + std::to_string(power) + " " + std::to_string(c));
    }
    [[nodiscard]] StepResult start_placed_weapon(TurnFlow& flow, std::size_t slot) override {
        return note(flow, slot, "placed");
    }
};

// Fixes the third and fourth fields and leaves `commands` at its defaults, so a test sets only the
// profile fields that its weapon family reads.
PreparedWeaponRecord weapon(std::uint8_t id, std::uint32_t kind = 1) {
    PreparedWeaponRecord r{id, kind, 0, 2000};
    return r;
}

// Team 1 with revivo in slots 0 and 1, team 2 in slot 8; kelbo 1 of team 1
// is the active kelbo of an active turn, standing at rest in mode 101.
struct Weapons : testing::WorkingMatch<> {
    NumberedPoses poses;
    UtilityHost utility;
    RecordingStarts starts;

    // The match is prepared in `core` before reset(). From then on the tests change slots,
    // controls and turn through the working members, and go back to `core` only for the weapon
    // records, the terrain and the configuration.
    explicit Weapons(PreparedWeaponRecord selected) {
        begin(2, {{0, 256, 600}}, {{0, 50}, {1, 80}, {8, 150}});
        core->terrain.roof = 0;
        core->weapons.push_back(selected);
        MatchState& s = core->state;
        s.turn.phase = sim::turn_phase::kActive;
        s.turn.set_active(sim::TurnOwner{1, 1});
        for (const std::size_t slot : {0, 1, 8}) {
            // All three slots hold the same weapon, so a command of slot 1 is turned away because
            // its kelbo is not active and not because nothing is selected.
            SlotControls& c = core->controls.slots[slot];
            c.current_selection = true;
            // The descriptor is an index into core->weapons. The record was pushed last, hence
            // size() - 1, and the same index addresses the team's stock below.
            c.descriptor = static_cast<std::int32_t>(core->weapons.size() - 1);
            // animal[0] is the weapon number in hand. It is separate from the descriptor, and some
            // tests set the two apart on purpose.
            c.animal[0] = selected.weapon_number;
            c.animal[5] = 1;
            c.activation = ControlStamp{true, 0};
        }
        // Teams count from 1 in the turn but from 0 in the controls: teams[0] belongs to
        // TurnOwner{1, 1}, whose kelbo is slot 0.
        core->controls.teams[0].selected_kelbo = 1;
        // A stock of 0 would make a fire start nothing, as the Surrender test shows.
        core->controls.teams[0].stock[core->weapons.size() - 1] = 3;
        reset();
        settle(0);
    }
    // The spawn leaves a kelbo still moving; the weapon tests start at rest.
    void settle(std::size_t s) {
        // Clears both velocities and the water, motion and gravity words together. Mode 101 is
        // then the value that tests expect to find unchanged when a fire starts nothing.
        auto& w = actors->slots[s].movement.words;
        w[W::kVx] = w[W::kVy] = w[W::kInWater] = w[W::kFurtherMotion] = w[W::kGravityActing] = 0;
        w[W::kMode] = 101;
    }
    SlotControls& ctl(std::size_t s = 0) { return controls.slots[s]; }
    std::uint32_t mode(std::size_t s = 0) const { return actors->slots[s].movement.words[W::kMode]; }
    void set_mode(std::uint32_t m, std::size_t s = 0) { actors->slots[s].movement.words[W::kMode] = m; }
    // The weapon stage alone, with the snapshot the dispatcher takes.
    [[nodiscard]] HandledResult run(const MatchCommand& c) {
        // A copy by value: the stage edits the live slot, and the snapshot must keep what the slot
        // held before the command.
        const sim::PreparedControl snapshot = actors->slots[c.slot];
        const auto active = sim::actor_slot(state.turn.active_team, state.turn.active_kelbo);
        // The last field tells whether the sender is the active kelbo. With TurnOwner{1, 1} that
        // holds for slot 0 and not for slot 1, and once the owner is 0 it holds for no slot.
        StageCommand stage{*work, c, snapshot, state.turn.active_owner != 0 && active == c.slot};
        return weapon_commands(*flow, stage, WeaponCommandServices{poses, utility, starts});
    }
    // An empty slot reads as "". In the `<< w.detail()` messages gtest evaluates the call only
    // when the assertion fails, so a passing line does not touch the slot.
    std::string detail() { return context.error_slot.take().value_or(""); }
};

// The condition tests whether the result holds a value, not the bool inside it. Both true and
// false therefore give "", and only an error gives text.
std::string handled_failure(const HandledResult& r) { return r ? "" : sim::to_string(r.error()); }

TEST(WeaponCommands, UtilitiesSkipOnlyForTheActiveKelboAndFireOnlyWithTheirOwnWeaponInHand) {
    // A skip of a kelbo that is not active is consumed and changes nothing.
    Weapons skip(PreparedWeaponRecord{kSkipGoWeapon, 14, 45, -1});
    // A copy of the controls of every slot and team, so the comparison also catches a change made
    // to some other slot.
    const MatchControls before = skip.controls;
    ASSERT_EQ(skip.run(command(kind::kSkip, 1)), true);
    EXPECT_EQ(skip.controls, before);
    EXPECT_EQ(skip.state.turn.phase, sim::turn_phase::kActive);
    // The active kelbo's skip ends the turn.
    ASSERT_EQ(skip.run(command(kind::kSkip, 0)), true);
    EXPECT_EQ(skip.state.turn.phase, sim::turn_phase::kTurnOver);
    // With the owner at 0, run() would no longer count slot 0 as the active kelbo.
    EXPECT_EQ(skip.state.turn.active_owner, 0);

    // The Surrender fires only with 46 in hand; with 45 the fire is still consumed.
    Weapons surrender(PreparedWeaponRecord{kSurrenderWeapon, 13, 46, -1});
    // The record is read from `core`, so this change after construction still counts: the 7 comes
    // out in animal[4] once the use starts.
    surrender.core->weapons.back().commands.actions = 7;
    surrender.ctl().animal[0] = kSkipGoWeapon;
    ASSERT_EQ(surrender.run(command(kind::kFirePressed)), true);
    EXPECT_EQ(surrender.mode(), 101u);
    // animal[3] goes from 0 to 1 when a use starts, so 0 here shows that the fire was consumed
    // without starting one.
    EXPECT_EQ(surrender.ctl().animal[3], 0);
    surrender.ctl().animal[0] = kSurrenderWeapon;
    // A leftover charge, set so that its clearing by the start can be seen.
    surrender.ctl().charge = 99;
    ASSERT_EQ(surrender.run(command(kind::kFirePressed)), true) << surrender.detail();
    EXPECT_EQ(surrender.mode(), 105u);
    EXPECT_EQ(surrender.ctl().animal[3], 1);
    EXPECT_EQ(surrender.ctl().animal[4], 7);
    EXPECT_EQ(surrender.ctl().animal[8], 1);
    EXPECT_EQ(surrender.ctl().animal[9], 1);
    EXPECT_EQ(surrender.ctl().charge, 0);
    // Out of stock, nothing starts.
    Weapons empty(PreparedWeaponRecord{kSurrenderWeapon, 13, 46, -1});
    // Only the stock differs from a fire that works; the right weapon is still in hand.
    empty.controls.teams[0].stock[empty.ctl().descriptor] = 0;
    ASSERT_EQ(empty.run(command(kind::kFirePressed)), true);
    EXPECT_EQ(empty.mode(), 101u);
}

TEST(WeaponCommands, NuclearFireStartsTheUseAndItsActionSwallowsOtherCommands) {
    Weapons w(weapon(weapon_id::kNuclearBomb, 4));
    // For this weapon the action count comes from the match configuration and not from the
    // record's profile. The 2 set here is the one found in animal[4].
    w.core->configuration.nuclear.actions = 2;
    ASSERT_EQ(w.run(command(kind::kFirePressed)), true) << w.detail();
    EXPECT_EQ(w.mode(), 105u);
    EXPECT_EQ(w.ctl().animal[3], 1);
    EXPECT_EQ(w.ctl().animal[4], 2);
    EXPECT_EQ(w.ctl().remaining, 1);

    // The mode is set by hand instead of being reached through ticks. In 115 the stage consumes
    // input, aim and selection, but returns false for a skip so that a later stage can still act
    // on it.
    w.set_mode(115);
    for (const auto k : {kind::kInput, kind::kAim, kind::kSelectCapability}) {
        // Copied anew for each command, so a failure points at the one command that moved the
        // kelbo.
        const auto before = w.actors->slots[0].movement;
        EXPECT_EQ(w.run(command(k, 0, 1024)), true) << int(k);
        EXPECT_EQ(w.actors->slots[0].movement.words, before.words) << int(k);
    }
    EXPECT_EQ(w.run(command(kind::kSkip)), false);  // a skip goes on
}

// A terrain-tool record of action count 2 with the kelbo's held aim.
struct ToolCase {
    std::uint8_t tool;
    // The tool kind stored in the profile. It has to agree with the weapon: 0 goes with Ruze
    // Vovir, 1 with the drill and 2 with the girder, and a mismatch is refused as stale.
    std::int32_t kind;
    std::uint32_t aim;
    // Goes into animal[0]. One drill row puts the Mortar there, and the fire still starts the
    // drill that the descriptor selects.
    std::int32_t in_hand;
    // The aim expected in the controls after the fire, which overwrites the held aim with its
    // quantised value.
    std::uint32_t fired;
};

TEST(WeaponCommands, TerrainToolFireQuantisesTheAimAndStartsTheUse) {
    // The Ruze Vovir aim is held between 21845 and 43690, then cut to a multiple of 512: 21845 /
    // 512 is 42 and a rest, and 42 * 512 = 21504; likewise 85 * 512 = 43520. An aim of 0 is
    // therefore raised to 21504. In the drill rows 0x8123 drops to 0x8000 and 0xFFFF to 0xFC00, a
    // multiple of 1024. The girder keeps 0x10000 although it needs a seventeenth bit.
    const ToolCase cases[] = {
        {weapon_id::kRuzeVovir, 0, 0x8000, 25, 32768},
        {weapon_id::kRuzeVovir, 0, 0x2000, 25, 21504},  // the lowest step, 21845, in 512s
        {weapon_id::kRuzeVovir, 0, 0xFFFF, 25, 43520},  // the highest step, 43690, in 512s
        {weapon_id::kRuzeVovir, 0, 0, 25, 21504},
        {weapon_id::kPneumaticDrill, 1, 0x8123, 26, 0x8000},
        {weapon_id::kPneumaticDrill, 1, 0xFFFF, weapon_id::kMortar, 0xFC00},
        {weapon_id::kGirder, 2, 0x10000, 27, 0x10000},
    };
    for (const ToolCase& c : cases) {
        PreparedWeaponRecord r = weapon(c.tool, 4);
        r.commands.terrain_tool = c.kind;
        r.commands.actions = 2;
        Weapons w(r);
        // The host's placement arrives with its first field false, and the record is expected to
        // hold true: starting the use sets that flag itself. It is given in every row to show that
        // the other tools leave the girder alone.
        w.starts.girder = GirderPlacement{false, 10, 20, 30, 8, 5};
        w.ctl().aim = c.aim;
        w.ctl().animal[0] = c.in_hand;
        ASSERT_EQ(w.run(command(kind::kFirePressed)), true) << c.aim << " " << w.detail();
        EXPECT_EQ(w.ctl().aim, c.fired) << c.aim;
        EXPECT_EQ(w.mode(), 105u) << c.aim;
        const TerrainToolRecord& t = w.ctl().terrain_tool;
        EXPECT_EQ(t.phase, 1) << c.aim;
        EXPECT_EQ(t.remaining, 1) << c.aim;
        EXPECT_EQ(t.actions_used, 1) << c.aim;
        EXPECT_EQ(t.girder.present, c.tool == weapon_id::kGirder) << c.aim;
        if (c.tool == weapon_id::kGirder) {
            EXPECT_EQ(t.girder, (GirderPlacement{true, 10, 20, 30, 8, 5}));
        }
    }
}

TEST(WeaponCommands, TerrainToolFireThatStartsNothingStillWritesBackAndCommits) {
    PreparedWeaponRecord r = weapon(weapon_id::kRuzeVovir, 4);
    r.commands.terrain_tool = 0;
    r.commands.actions = 2;
    {
        // Every action used; and a refused girder.
        Weapons w(r);
        // Equal to the record's action count of 2, so no action is left. The fire is consumed and
        // the whole slot stays as it was.
        w.ctl().terrain_tool.actions_used = 2;
        const SlotControls before = w.ctl();
        ASSERT_EQ(w.run(command(kind::kFirePressed)), true);
        EXPECT_EQ(w.ctl(), before);
        EXPECT_EQ(w.mode(), 101u);
    }
    {
        PreparedWeaponRecord g = weapon(weapon_id::kGirder, 4);
        g.commands.terrain_tool = 2;
        g.commands.actions = 1;
        Weapons w(g);
        // `girder` was left empty in the hosts, so the admission is refused. The log proves that
        // the host was asked, and the untouched tool record proves that nothing was begun.
        ASSERT_EQ(w.run(command(kind::kFirePressed)), true);
        EXPECT_EQ(w.starts.log, std::vector<std::string>{"girder"});
        EXPECT_EQ(w.ctl().terrain_tool, TerrainToolRecord{});
    }
    {
        // A working Ruze Vovir stops: the use is finished and paid for.
        Weapons w(r);
        // Phase 2 in mode 113 is a tool at work. A second fire then ends the use instead of
        // starting another: the phase becomes 5 and the kelbo returns to mode 101.
        w.ctl().terrain_tool.phase = 2;
        // Set to 1 so that its settlement to 0 at the stop is visible.
        w.ctl().pending_ammunition = 1;
        w.set_mode(113);
        ASSERT_EQ(w.run(command(kind::kFirePressed)), true) << w.detail();
        EXPECT_EQ(w.mode(), 101u);
        EXPECT_EQ(w.ctl().terrain_tool.phase, 5);
        EXPECT_EQ(w.ctl().pending_ammunition, 0);
        EXPECT_TRUE(w.context.action_complete);
    }
}

// Both refusals return the same general error, so only the stored detail tells them apart.
TEST(WeaponCommands, TerrainToolRefusalsStoreTheirDetail) {
    struct Case {
        std::uint8_t weapon;
        std::uint32_t aim;
        std::string detail;
    };
    // The first row pairs the drill with tool kind 0, which is not its own. The second has a
    // matching profile but an aim of 0x10001, one above the 0x10000 that the girder case accepts.
    const Case cases[] = {
        {weapon_id::kPneumaticDrill, 0x8000, "The selected terrain-tool profile is stale."},
        {weapon_id::kRuzeVovir, 0x10001, "Terrain-tool selected aim is unavailable: Aim"},
    };
    for (const Case& c : cases) {
        PreparedWeaponRecord r = weapon(c.weapon, 4);
        r.commands.terrain_tool = 0;
        r.commands.actions = 2;
        Weapons w(r);
        w.ctl().aim = c.aim;
        const auto result = w.run(command(kind::kFirePressed));
        EXPECT_EQ(handled_failure(result), "movement session: invalid terrain-tool normal input");
        EXPECT_EQ(w.detail(), c.detail);
    }
}

TEST(WeaponCommands, RuzeVovirAimStepsAndSkipLeavesTheTool) {
    PreparedWeaponRecord r = weapon(weapon_id::kRuzeVovir, 4);
    r.commands.terrain_tool = 0;
    r.commands.actions = 2;
    Weapons w(r);
    w.ctl().aim = 0x8000;
    // A single command takes the level aim, 32768, to the highest step, 43520, and moves the kelbo
    // from rest into mode 103.
    ASSERT_EQ(w.run(command(kind::kAim, 0, 1, 0)), true) << w.detail();
    EXPECT_EQ(w.ctl().aim, 43520u);
    EXPECT_EQ(w.actors->slots[0].hold_counter_1025, 16u);
    EXPECT_EQ(w.mode(), 103u);
    EXPECT_EQ(sim::current_pose(w.actors->slots[0].movement).provider, 106u);  // entry pose first
    // Another kelbo's aim changes nothing but is handled.
    ASSERT_EQ(w.run(command(kind::kAim, 1, 0, 1)), true);
    EXPECT_EQ(w.ctl(1).aim, 0x8000u);  // still the level aim the controls start with

    // With this tool out, the skip is consumed here, unlike during the nuclear action. It has to
    // put the tool away as well as end the turn, or the kelbo would stay in the aiming mode.
    ASSERT_EQ(w.run(command(kind::kSkip)), true) << w.detail();
    EXPECT_EQ(w.mode(), 101u);
    EXPECT_EQ(w.state.turn.phase, sim::turn_phase::kTurnOver);
    EXPECT_EQ(w.ctl().terrain_tool.phase, 5);
    EXPECT_EQ(w.controls.teams[0].remembered_entry, -1);
}

// The family must fit the weapon number: 21 starts with family 0 and not with 1. A non-zero
// exemption lets the strike start under a roof.
PreparedWeaponRecord strike(std::uint8_t id, std::uint8_t family, std::int32_t exemption = 0) {
    PreparedWeaponRecord r = weapon(id, 3);
    r.commands.strike = WeaponCommandProfile::Strike{family, exemption};
    return r;
}

// A strike whose conditions are not met is still a consumed command and not an error; only the
// unchanged mode and shot phase show that nothing started.
TEST(WeaponCommands, StrikesNeedATargetADirectionTheirFamilyAndOpenSky) {
    struct Case {
        const char* name;
        PreparedWeaponRecord record;
        bool target, direction, roof;
        bool starts;
    };
    // The first four rows share one weapon, and each blocked one departs from "ready" in a single
    // condition. The two roof rows differ only in the exemption.
    const Case cases[] = {
        {"no target", strike(21, 0), false, true, false, false},
        {"no direction", strike(21, 0), true, false, false, false},
        {"ready", strike(21, 0), true, true, false, true},
        {"another family", strike(21, 1), true, true, false, false},
        {"roof", strike(39, 5), true, true, true, false},
        {"roof, exempt", strike(39, 5, 1), true, true, true, true},
    };
    for (const Case& c : cases) {
        Weapons w(c.record);
        w.core->terrain.roof = c.roof ? 1 : 0;
        w.ctl().target = TargetChoice{c.target, 100, 50};
        // 0 means that no direction has been chosen. The sign carries the side, so -1 is as valid
        // as the 1 used in later tests.
        w.ctl().strike_direction = c.direction ? -1 : 0;
        // A recognisable aim, expected again as the phase of the strike pose.
        w.ctl().aim = 0x4000;
        ASSERT_EQ(w.run(command(kind::kFirePressed)), true) << c.name << " " << w.detail();
        EXPECT_EQ(w.mode(), c.starts ? 105u : 101u) << c.name;
        EXPECT_EQ(w.ctl().shot_phase, c.starts ? 2 : 0) << c.name;
        if (!c.starts) continue;
        EXPECT_EQ(w.ctl().remaining, 1);
        EXPECT_EQ(w.ctl().animal[0], c.record.weapon_number);
        const sim::PoseRecord pose = sim::current_pose(w.actors->slots[0].movement);
        EXPECT_EQ(pose.provider, kStrikePose);
        EXPECT_EQ(pose.phase, 0x4000u);
    }
}

// With nothing armed the fire returns false and goes on. Otherwise it is consumed, and each
// collected projectile is handled by its trigger word.
TEST(WeaponCommands, SuperZadodaVeroTriggersTheTeamsArmedProjectilesOrPassesOn) {
    Weapons w(weapon(weapon_id::kSuperZadodaVero));
    EXPECT_EQ(w.run(command(kind::kFirePressed)), false);  // nothing armed: on to the controls

    // Keys 9, 4, 7, 5: a mode-1 trigger, a timed one, a wet one and another team's.
    const auto add = [&](std::uint64_t key, std::uint32_t team, std::uint32_t trigger, bool wet) {
        MatchProjectile p;
        p.state = 0;
        p.serial = key;
        p.owner_team = team;
        p.trigger_word = trigger;
        BallisticBody body;
        body.wet = wet ? 1 : 0;
        body.fuse1 = 3000;
        p.set_body(body);
        w.state.projectiles.push_back(p);
    };
    add(9, 1, 1, false);
    add(4, 1, 2, false);
    add(7, 1, 2, true);
    add(5, 2, 1, false);
    // The result holds indices into the list, ordered by serial: keys 4, 7 and 9 sit at 1, 2 and
    // 0. Key 5 belongs to team 2 and is left out. The wet one is collected too and is passed over
    // only when triggering.
    EXPECT_EQ(collect_team_armed_projectiles(w.state.projectiles, 1), (std::vector<std::size_t>{1, 2, 0}));
    // Read before the fire, so that the expected draw can be computed independently below.
    const std::uint32_t seed = w.random();
    ASSERT_EQ(w.run(command(kind::kFirePressed)), true);
    const auto& p = w.state.projectiles;
    // Trigger 1 detonates at once and uses no random number. Trigger 2 is cleared and given a new
    // fuse instead.
    EXPECT_EQ(p[0].body().detonating, 1);
    EXPECT_EQ(p[1].trigger_word, 0u);
    const std::uint32_t draw = sim::lcg_advance(seed);
    // The low 16 bits modulo 500 give a fuse from 0 to 499; a low half of 1234 would give 234.
    EXPECT_EQ(p[1].body().fuse1, static_cast<std::int32_t>((draw & 0xFFFF) % 500));
    EXPECT_EQ(w.random(), draw);  // one draw: the wet one was left alone
    EXPECT_EQ(p[2].trigger_word, 2u);
    EXPECT_EQ(p[2].body().fuse1, 3000);
    EXPECT_EQ(p[3].body().detonating, 0);
}

// The kelbo's mode chooses the route. The animal is launched with power and class from mode 101
// but deployed with the class alone from 123, and the Kamikaze reaches its host only in the air.
TEST(WeaponCommands, FamilyStartsGoToTheirHosts) {
    struct Case {
        const char* name;
        PreparedWeaponRecord record;
        std::uint32_t mode;
        bool detach;
        std::vector<std::string> log;
        bool action_complete;
    };
    PreparedWeaponRecord kamikaze = weapon(15);
    kamikaze.commands.melee_kind = 2;
    PreparedWeaponRecord animal = weapon(19, 2);
    animal.commands.animal = true;
    animal.commands.animal_power = 60;
    animal.commands.launch_class = 4;
    PreparedWeaponRecord placed = weapon(17, 2);
    placed.commands.placed_state = 0;
    // The logs are compared whole, so an extra request would fail a row too. The row in mode 110
    // expects an empty log together with a consumed command: a busy kelbo places nothing. Of the
    // three rows whose start journals a detached request, the launch alone leaves the action
    // incomplete.
    const Case cases[] = {
        {"kamikaze in the air", kamikaze, 118, false, {"kamikaze"}, false},
        {"kamikaze on the ground", kamikaze, 101, false, {}, false},
        {"animal from the ground", animal, 101, true, {"launch 60 4"}, false},
        {"animal from the air", animal, 123, true, {"deploy 4"}, true},
        {"placed", placed, 101, true, {"placed"}, true},
        {"placed while using a tool", placed, 110, true, {}, false},
    };
    for (const Case& c : cases) {
        Weapons w(c.record);
        w.set_mode(c.mode);
        w.starts.detach = c.detach;
        const auto handled = w.run(command(kind::kFirePressed));
        ASSERT_TRUE(handled) << c.name << " " << w.detail();
        // The Kamikaze on the ground is a charged weapon: it passes on.
        EXPECT_EQ(*handled, c.mode != 101 || c.record.commands.melee_kind != 2) << c.name;
        EXPECT_EQ(w.starts.log, c.log) << c.name;
        EXPECT_EQ(w.context.action_complete, c.action_complete) << c.name;
    }
    // A failed start stores the host's text.
    Weapons w(placed);
    // The host's text has to reach the error slot word for word, while the returned error names
    // only the subject.
    w.starts.failure = "A placed explosive cannot emit a Petrol root.";
    EXPECT_EQ(handled_failure(w.run(command(kind::kFirePressed))), "movement session: invalid placed class2 input");
    EXPECT_EQ(w.detail(), "A placed explosive cannot emit a Petrol root.");
    // A charged weapon's fire and every other command pass on.
    Weapons plain(weapon(1));
    EXPECT_EQ(plain.run(command(kind::kFirePressed)), false);
    EXPECT_EQ(plain.run(command(kind::kInput, 0, 1024)), false);
}

// Failures come from two sources: the utility, nuclear and strike starts find no pose for their
// sprite, and the Kamikaze and animal starts are refused by their host.
TEST(WeaponCommands, FailedStartsStoreTheirDetailUnderTheirSubject) {
    struct Case {
        const char* name;
        PreparedWeaponRecord record;
        std::uint32_t mode;
        bool host_fails;
        std::string detail;
        std::string subject;
    };
    PreparedWeaponRecord kamikaze = weapon(15);
    kamikaze.commands.melee_kind = 2;
    PreparedWeaponRecord animal = weapon(19, 2);
    animal.commands.animal = true;
    const std::string no_pose = "The prepared match has no pose for match sprite ";
    const Case cases[] = {
        {"utility", PreparedWeaponRecord{kSkipGoWeapon, 14, 45, -1}, 101, false, no_pose + "271.",
         "utility normal Fire"},
        {"nuclear", weapon(weapon_id::kNuclearBomb, 4), 101, false, no_pose + "100.", "Nuclear normal input"},
        {"strike", strike(21, 0), 101, false, no_pose + "300.", "strike class3 input"},
        {"kamikaze", kamikaze, 119, true, "start refused", "airborne Kamikaze input"},
        {"animal", animal, 101, true, "start refused", "animal class2 input"},
    };
    for (const Case& c : cases) {
        Weapons w(c.record);
        w.set_mode(c.mode);
        // Given to every row for the strike's sake: without a target and a direction it would be
        // consumed quietly and never come to the pose lookup.
        w.ctl().target = TargetChoice{true, 1, 1};
        w.ctl().strike_direction = 1;
        if (c.host_fails) w.starts.failure = "start refused";
        // Has no pose for the sprites asked for. The stage is put together by hand here because
        // run() passes the fixture's own poses.
        const NoMatchPoses none;
        const sim::PreparedControl snapshot = w.actors->slots[0];
        const MatchCommand fire = command(kind::kFirePressed);
        StageCommand stage{*w.work, fire, snapshot, true};
        const auto result = weapon_commands(*w.flow, stage, WeaponCommandServices{none, w.utility, w.starts});
        EXPECT_EQ(handled_failure(result), "movement session: invalid " + c.subject) << c.name;
        EXPECT_EQ(w.detail(), c.detail) << c.name;
    }
}

// Through the tick: the engine's own stages take a strike's fire, so the
// kelbo is in its strike pose after the tick, and a placed explosive's fire
// reaches the start hosts the tick was given.
TEST(WeaponCommands, AFireThroughTheTickStartsTheFamily) {
    testing::TurnMatch m;
    // No working copy is set up here, since tick_match takes the core itself.
    auto core = MatchCore::create(m.start(2, {{0, 256, 600}}, {{0, 50}, {8, 150}}));
    core->terrain.roof = 0;
    core->weapons.push_back(strike(21, 0));
    const auto descriptor = static_cast<std::int32_t>(core->weapons.size() - 1);
    auto& words = core->actors->slots[0].movement.words;
    // Does by hand what settle() does in the fixture: the spawn leaves the kelbo moving, and the
    // fire needs it at rest.
    words[W::kVx] = words[W::kVy] = words[W::kInWater] = words[W::kFurtherMotion] = words[W::kGravityActing] = 0;
    SlotControls& c = testing::hold_weapon_in_active_turn(*core, descriptor);
    // The coordinates carry 16 fraction bits: 120 << 16 is 7864320.
    c.target = TargetChoice{true, 120 << 16, 40 << 16};
    c.strike_direction = 1;
    core->controls.teams[0].selected_kelbo = 1;
    // -1 does not count as out of stock; the strike below starts with it.
    core->controls.teams[0].stock[static_cast<std::size_t>(descriptor)] = -1;
    NumberedPoses poses;
    EngineTickPhases phases(m.footprints, m.captions);
    // The phases are given the addresses of `poses` and, below, `starts`, so both have to stay
    // alive until the last tick.
    phases.set_actor_poses(ActorPoses{&poses, false});
    RecordingStarts starts;
    phases.set_weapon_start_hosts(&starts);
    const std::vector<MatchCommand> fire{command(kind::kFirePressed)};
    auto outcome = tick_match(*core, fire, 0, phases);
    ASSERT_TRUE(outcome) << outcome.error();
    EXPECT_EQ(core->actors->slots[0].movement.words[W::kMode], 105u);
    EXPECT_EQ(core->controls.slots[0].shot_phase, 2);
    EXPECT_EQ(core->controls.slots[0].animal[0], 21);
    // A strike is started by the stage itself and not through a host. The empty log also means
    // that the entry found at the end can only come from the second fire.
    EXPECT_TRUE(starts.log.empty());

    // The kelbo of team 2 places Dynamite through the hosts given to the tick.
    PreparedWeaponRecord dynamite = weapon(17, 2);
    dynamite.commands.placed_state = 0;
    // Appending leaves the strike's index valid, so slot 0 keeps its own weapon.
    core->weapons.push_back(dynamite);
    // The turn is handed over by writing the state directly. Phase, owner, selection and stock
    // must all agree on slot 8, which is kelbo 1 of team 2 and therefore teams[1].
    core->state.turn.phase = sim::turn_phase::kActive;
    core->state.turn.set_active(sim::TurnOwner{2, 1});
    SlotControls& other = core->controls.slots[8];
    other.current_selection = true;
    other.descriptor = static_cast<std::int32_t>(core->weapons.size() - 1);
    other.activation = ControlStamp{true, 0};
    core->controls.teams[1].selected_kelbo = 1;
    core->controls.teams[1].stock[core->weapons.size() - 1] = 1;
    // Only slot 0 was stilled before the first tick, so this kelbo needs the same treatment.
    auto& placer = core->actors->slots[8].movement.words;
    placer[W::kVx] = placer[W::kVy] = placer[W::kInWater] = placer[W::kFurtherMotion] = placer[W::kGravityActing] = 0;
    placer[W::kMode] = 101;
    // The slot is named because command() otherwise speaks for slot 0, which is no longer active.
    const std::vector<MatchCommand> place{command(kind::kFirePressed, 8)};
    outcome = tick_match(*core, place, 0, phases);
    ASSERT_TRUE(outcome) << outcome.error();
    EXPECT_EQ(starts.log, std::vector<std::string>{"placed"});
}

}  // namespace
}  // namespace kx::client::hotseat_match::engine
