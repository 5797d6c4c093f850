// The first and last stages of the command dispatch: the team's projectiles
// under control, and targets and controls.
#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

#include "kx/client/hotseat_match/engine/core/command_dispatch.hpp"
#include "kx/client/hotseat_match/engine/weapons/projectile_control.hpp"
#include "kx/client/hotseat_match/engine/core/targets_stage.hpp"
#include "kx/client/hotseat_match/engine/core/tick.hpp"
#include "kx/client/hotseat_match/engine/weapons/weapon_commands.hpp"
#include "kx/sim/provider_phase.hpp"
#include "kx/sim/random.hpp"

#include "turn_match.hpp"

namespace kx::client::hotseat_match::engine {
namespace {

namespace kind = command_kind;
using testing::command;
using W = sim::KelboMovementWords;

// Counts what reaches the weapon stage; the rest are the real stages.
class CountingStages : public CommandStages {
public:
    std::size_t weapon_commands_seen = 0;
    // Replaces the real weapon stage, so no weapon rule can consume a command or change the match
    // here. A command missing from the count was taken by the projectile stage or ended before it
    // reached this one.
    HandledResult weapon_commands(StageCommand&) override {
        ++weapon_commands_seen;
        return false;
    }
};

// A notice for every command, with its kind as the value.
class NoticingControls : public PlayerControls {
public:
    // Gives the targets stage a notice to post each time, with contents that a test can predict:
    // kind 10 yields the value 110.
    std::expected<ControlsNotice, sim::MovementSessionError> apply_match_controls(StageCommand& stage) override {
        ControlsNotice n;
        n.value = 100 + stage.command.kind;
        n.data = {1, 2, 3, 4, 5, 6};
        return n;
    }
};

// Team 1 (slots 0, 1) and team 2 (slot 8), kelbo 1 of team 1 active.
struct Stages : testing::WorkingMatch<> {
    CountingStages stages;

    Stages() {
        // Only slots 0, 1 and 8 are filled, which the aim test uses when it asks for slot 5.
        begin(2, {{0, 256, 600}}, {{0, 50}, {1, 80}, {8, 150}});
        MatchState& s = core->state;
        s.turn.phase = sim::turn_phase::kActive;
        s.turn.set_active(sim::TurnOwner{1, 1});
        core->controls.teams[0].selected_kelbo = 1;
        PreparedWeaponRecord steered{};
        steered.weapon_number = 19;
        steered.control = ProjectileControlWords{1, 77, 88};
        // Becomes weapon index 1, the value that later serves as projectile weapon, descriptor and
        // stock index.
        core->weapons.push_back(steered);
        // The edits above go to the core, so the working copies must be rebuilt before a test uses
        // them.
        reset();
    }
    std::expected<void, sim::MovementSessionError> run(std::vector<MatchCommand> commands, std::size_t cpu = 0) {
        // A fresh array for each call, so no restart mark carries over from an earlier dispatch.
        std::array<bool, sim::kActorSlots> restarted{};
        return dispatch_command(*flow, stages, commands, cpu, restarted);
    }
    // A live projectile of `team` with key `key`.
    std::size_t projectile(std::uint32_t team, std::uint64_t key, std::int32_t weapon = 0) {
        MatchProjectile r;
        r.state = 0;
        BallisticBody b;
        b.enabled = 1;
        b.x = 100 << 16;
        b.y = 300 << 16;
        b.vx = 0x30000;
        b.vy = -5;
        r.set_body(b);
        r.set(object_word::kKind, world_kind::kPlain);
        r.owner_team = team;
        r.weapon = weapon;
        r.set_key(key);
        state.projectiles.push_back(r);
        return state.projectiles.size() - 1;
    }
    // Looks the projectile up anew on each use, so it shows what the last dispatch left behind.
    MatchProjectile& p(std::size_t i) { return state.projectiles[i]; }
};

// A projectile in flight is not enough to take commands; it must belong to the team of the
// commanding kelbo.
TEST(ProjectileControl, WithoutTeamProjectilesCommandsPassOn) {
    Stages s;
    s.projectile(2, 1);  // the other team's
    ASSERT_TRUE(s.run({command(kind::kFirePressed, 0), command(kind::kAim, 0, 1)}));
    EXPECT_EQ(s.stages.weapon_commands_seen, 2u);
}

// Checks both the order of visits and the number of random draws. Both must stay fixed, because
// any extra or reordered draw shifts every later random result of the match.
TEST(ProjectileControl, TriggersInKeyOrderWithOneDrawEach) {
    Stages s;
    const std::size_t late = s.projectile(1, 9);
    const std::size_t early = s.projectile(1, 3);
    const std::size_t armed = s.projectile(1, 5);
    const std::size_t other = s.projectile(1, 4);
    s.p(late).trigger_word = 1;
    // The two projectiles with trigger word 1 have the lowest and a higher key than the armed
    // ones, so a draw taken by either would show in the final random state.
    s.p(early).trigger_word = 1;
    s.p(armed).trigger_word = 7;
    s.p(other).trigger_word = 3;
    const std::uint32_t random = s.random();
    ASSERT_TRUE(s.run({command(kind::kFirePressed, 0)}));
    EXPECT_EQ(s.stages.weapon_commands_seen, 0u);  // consumed
    EXPECT_EQ(s.p(late).body().detonating, 1);
    EXPECT_EQ(s.p(early).body().detonating, 1);
    // Keys 4 then 5: the first draw arms key 4.
    const std::uint32_t d1 = sim::lcg_advance(random);
    const std::uint32_t d2 = sim::lcg_advance(d1);
    EXPECT_EQ(s.p(other).body().fuse1, static_cast<std::int32_t>((d1 & 0xFFFF) % 500));
    EXPECT_EQ(s.p(armed).body().fuse1, static_cast<std::int32_t>((d2 & 0xFFFF) % 500));
    // The trigger is used up when the fuse is armed, so another fire cannot arm it again.
    EXPECT_EQ(s.p(armed).trigger_word, 0u);
    EXPECT_EQ(s.random(), d2);
    // Mode 0 everywhere now but the detonating ones: fire passes on.
    s.p(late).trigger_word = 0;
    s.p(early).trigger_word = 0;
    ASSERT_TRUE(s.run({command(kind::kFirePressed, 0)}));
    EXPECT_EQ(s.stages.weapon_commands_seen, 1u);
}

// Fire means something different in each phase: launch into control, then release. In between,
// steering only changes the heading, and no steering command may leak through to the weapon stage.
TEST(ProjectileControl, LaunchSteerAndReleaseAStageControlledProjectile) {
    Stages s;
    const std::size_t i = s.projectile(1, 1, 1);
    ASSERT_TRUE(s.run({command(kind::kFirePressed, 0)}));
    EXPECT_EQ(s.p(i).control.phase, 1);
    // The launch stops the flight: the speed of 3.0 given by the helper is gone and the body is
    // held.
    EXPECT_EQ(s.p(i).body().vx, 0);
    EXPECT_EQ(s.p(i).body().held90, 1);
    EXPECT_EQ(s.p(i).launch_effect, 88);
    EXPECT_TRUE(std::any_of(s.journal->requests.begin(), s.journal->requests.end(),
                            [](const JournalRequest& r) { return r.payload[1] == kLaunchIntoControlCue; }));
    // Steering: every kind-8 command and input code is consumed; the turns.
    struct Turn {
        MatchCommand c;
        std::int32_t by;
    };
    // The net turn over the whole table is 0, since each -1456 is followed by a +1456.
    for (const Turn& t : {Turn{command(kind::kAim, 0, 1, 0), -1456}, Turn{command(kind::kAim, 0, 0, 1), 1456},
                          Turn{command(kind::kAim, 0, 1, 1), 0}, Turn{command(kind::kAim, 0, 0, 0), 0},
                          Turn{command(kind::kInput, 0, 1023), -1456}, Turn{command(kind::kInput, 0, 1024), 1456},
                          Turn{command(kind::kInput, 0, 1027), 0}}) {
        const std::int32_t before = s.p(i).control.heading;
        ASSERT_TRUE(s.run({t.c}));
        EXPECT_EQ(s.p(i).control.heading - before, t.by);
    }
    EXPECT_EQ(s.stages.weapon_commands_seen, 0u);
    // A wet projectile ignores fire but still steers.
    BallisticBody wet = s.p(i).body();
    wet.wet = 1;
    s.p(i).set_body(wet);
    ASSERT_TRUE(s.run({command(kind::kFirePressed, 0), command(kind::kAim, 0, 1, 0)}));
    // The wet projectile left the fire to the weapon stage and stayed in phase 1.
    EXPECT_EQ(s.stages.weapon_commands_seen, 1u);
    EXPECT_EQ(s.p(i).control.phase, 1);
    wet.wet = 0;
    wet.vx = -5;
    wet.vy = 7;
    s.p(i).set_body(wet);
    // This heading makes the release face left, the -1 checked below.
    s.p(i).control.heading = 0x8000;
    ASSERT_TRUE(s.run({command(kind::kFirePressed, 0)}));
    EXPECT_EQ(s.p(i).control.phase, 2);
    EXPECT_EQ(s.p(i).control.facing, -1);
    EXPECT_EQ(s.p(i).body().vx, -1);  // toward zero
    EXPECT_EQ(s.p(i).body().vy, 2);
    // The release undoes the launch: the hold and the launch effect are both cleared.
    EXPECT_EQ(s.p(i).body().held90, 0);
    EXPECT_FALSE(s.p(i).launch_effect);
}

TEST(ProjectileControl, RefusedCueFailsWithTheOwnerSubject) {
    Stages s;
    s.projectile(1, 1, 1);
    // Filled to the limit, so there is no room for even the one cue that the launch posts.
    s.journal->requests.resize(RequestJournal::kMaxRequests);
    const MatchCommand fire = command(kind::kFirePressed, 0);
    StageCommand stage{*s.work, fire, s.slot(0), true, false};
    auto r = control_team_projectiles(stage);
    ASSERT_FALSE(r);
    EXPECT_EQ(sim::to_string(r.error()), "movement session: invalid animal owner input");
    EXPECT_TRUE(s.context.error_slot.holds_text());
}

TEST(TargetsStage, NoticesFillTheRingAndAlwaysTheList) {
    Stages s;
    NoticingControls controls;
    s.stages.set_player_controls(&controls);
    // One more command than the ring can hold.
    std::vector<MatchCommand> commands(8, command(kind::kFuseStep, 0));
    ASSERT_TRUE(s.run(commands));
    // Seven unread notices fit; the eighth is dropped from the ring.
    EXPECT_EQ(s.state.root_hud.write_index, 7u);
    // The list has no such limit, so it also holds the notice that the ring dropped.
    EXPECT_EQ(s.context.notices.size(), 8u);
    const RootCaption& first = s.state.root_hud.captions[0];
    EXPECT_EQ(first.team, 1u);
    EXPECT_EQ(first.words[0], 110u);
    EXPECT_EQ(first.words[6], 6u);
    EXPECT_EQ(first.style, 23u);
    EXPECT_EQ(s.context.notices.back().team_index, 0u);
}

// A target counts only if the command comes from the computer, its slot is the active one and its
// first two words name the active team and kelbo. A wrong origin is an error; a wrong kelbo is
// passed over.
TEST(TargetsStage, ComputerTargetOfTheActiveKelbo) {
    Stages s;
    s.slot(0).movement.words[1] = 1;  // actor word 419
    MatchCommand target = command(kind::kCpuTarget, 0, 1, 1);
    target.payload[2] = 50 | (100u << 16);
    target.payload[3] = static_cast<std::uint32_t>(-1);
    // From a human: refused.
    auto human = s.run({target});
    ASSERT_FALSE(human);
    EXPECT_EQ(sim::to_string(human.error()), "movement session: invalid CPU target input origin");
    ASSERT_TRUE(s.run({target}, 1));
    EXPECT_EQ(s.controls.slots[0].target, (TargetChoice{true, 50 << 16, 100 << 16}));
    EXPECT_EQ(s.controls.slots[0].strike_direction, -1);
    // Another kelbo's words, or a kelbo that is not active: no target.
    for (const auto& [c, slot] :
         {std::pair{command(kind::kCpuTarget, 0, 1, 2), 0u}, std::pair{command(kind::kCpuTarget, 1, 1, 2), 1u}}) {
        MatchCommand other = c;
        // A nonzero point, with a dispatch that must still succeed: the command is ignored, not
        // refused.
        other.payload[2] = 7;
        s.controls.slots[slot].target = {};
        ASSERT_TRUE(s.run({other}, 1));
        EXPECT_FALSE(s.controls.slots[slot].target.present);
    }
}

// The weapon in hand follows the selected descriptor and its stock, both when a capability is
// selected and when the inventory changes.
TEST(TargetsStage, SelectionShowsTheWeaponInHand) {
    Stages s;
    s.context.actor_steps.mobility[0] = true;
    PreparedWeaponRecord nuclear{};
    nuclear.weapon_number = 47;
    s.reset();
    s.core->weapons.push_back(nuclear);
    s.reset();
    s.context.actor_steps.mobility[0] = true;
    // Bound after the last reset(), so it refers to the controls that the dispatch will change.
    SlotControls& c = s.controls.slots[0];
    c.current_selection = true;
    c.descriptor = 1;
    c.animal[0] = 5;
    s.controls.teams[0].stock[1] = 2;
    ASSERT_TRUE(s.run({command(kind::kSelectCapability, 0)}));
    EXPECT_EQ(c.animal[0], 19);
    s.controls.teams[0].stock[1] = 0;
    ASSERT_TRUE(s.run({command(kind::kInventoryChange, 0)}));
    EXPECT_EQ(c.animal[0], 0);
    c.descriptor = 2;
    c.animal[0] = 5;
    ASSERT_TRUE(s.run({command(kind::kSelectCapability, 0)}));
    EXPECT_EQ(c.animal[0], 5);
}

// Shows the unpacking alone: the low half becomes x, the high half y, each shifted up by 16 bits.
TEST(TargetsStage, PackedPointWidensToFixedPoint) {
    EXPECT_EQ(unpack_target_point(50 | (100u << 16)), (std::pair{50 << 16, 100 << 16}));
    EXPECT_EQ(unpack_target_point(0xFFFFFFFFu),
              (std::pair{static_cast<std::int32_t>(0xFFFF0000u), static_cast<std::int32_t>(0xFFFF0000u)}));
}

// The aim entry, bounded by the state and for the Mortar, in steps of 512.
TEST(TargetsStage, AimEntryBoundsTheStoredAim) {
    struct Case {
        std::uint32_t state, aim, weapon, stored;
        std::uint32_t first_pose;  // the head of the cleared queue
    };
    // Rounding clears the low nine bits: 0x3333 becomes 0x3200 and 0x4321 becomes 0x4200. The
    // upper bound is 0x10000, or 0xFC00 for weapon 3, and it holds in both states.
    const Case cases[] = {
        {101, 0, 19, 0x3200, 363},         // raised to 0x3333, rounded down
        {101, 0x12345, 19, 0x10000, 363},  // above the top
        {101, 0x10000, 3, 0xFC00, 363},    // the Mortar's bound
        {103, 0x4321, 19, 0x4200, 366},    // kept, in steps of 512
        {103, 0x12345, 3, 0xFC00, 366},
    };
    for (const Case& c : cases) {
        Stages s;
        testing::NumberedPoses poses;
        // Nonzero, so that the clearing done by the aim entry can be seen.
        s.controls.slots[0].charge = 0x1234;
        auto stored = enter_aim_pose(*s.work, poses, 0, c.state, c.aim, c.weapon);
        ASSERT_TRUE(stored) << stored.error();
        EXPECT_EQ(*stored, c.stored) << c.state << " " << c.aim;
        EXPECT_EQ(s.controls.slots[0].aim, c.stored);
        EXPECT_EQ(s.controls.slots[0].charge, 0);
        EXPECT_EQ(s.controls.slots[0].aim_pair, (std::array<std::int32_t, 2>{1, 0}));
        const auto& words = s.slot(0).movement;
        EXPECT_EQ(sim::current_pose(words).provider, c.first_pose) << c.state;
        // The ring has 16 entries, and adding 15 steps back one from the write index without going
        // negative: index 0 gives 15. Whichever pose the queue starts with, it ends with 366.
        const auto last = sim::ring_pose(words, (words.words[W::kWriteIndex] + 15) % 16);
        EXPECT_EQ(last.provider, 366u);
        EXPECT_EQ(last.phase, 0x8000u);
    }
    // Finishing keeps the aim and only clears the charge; an empty slot fails.
    Stages s;
    s.controls.slots[0].charge = 7;
    testing::NumberedPoses poses;
    // Neither bounded nor rounded: steps of 512 would have turned 0x7777 into 0x7600.
    EXPECT_EQ(enter_aim_pose(*s.work, poses, 0, 107, 0x7777, 19), 0x7777u);
    EXPECT_EQ(s.controls.slots[0].charge, 0);
    EXPECT_EQ(s.controls.slots[0].aim_pair, (std::array<std::int32_t, 2>{0, 0}));
    // Slot 5 holds no kelbo in this match.
    EXPECT_EQ(enter_aim_pose(*s.work, poses, 5, 103, 0, 19).error(), "movement session: invalid match actor slot");
}

// The engine's stages as the tick runs them, with a notice for every command
// and, when asked, the landscape replaced while the dispatch runs.
class TickStages : public EngineCommandStages {
public:
    // Keeps a reference to the match core itself, besides what the engine's stages need, so that
    // the core can change while a tick is under way.
    TickStages(const RootCaptionSource& captions, TurnFlowHooks& hooks, sim::ActorTable& buffer, MatchCore& core)
        : EngineCommandStages(captions, hooks, buffer), core_(core) {}
    bool replace_landscape = false;
    // Runs at the start of the active kelbo's command, after the tick has begun its work. Raising
    // the revision here makes the landscape differ from the one the tick started with, before the
    // targets stage is reached.
    HandledResult projectile_control(StageCommand& stage) override {
        if (replace_landscape) ++core_.landscape_revision;
        return CommandStages::projectile_control(stage);
    }

private:
    MatchCore& core_;
};

// A match whose kelbo 1 of team 1 is active, ticked by the engine's phases.
struct TickTargets {
    testing::TurnMatch m;
    // The members are built in the order they are declared: the core needs the match above it, and
    // the stages below refer to the captions, hooks, buffer and core, so those must come first.
    std::unique_ptr<MatchCore> core = MatchCore::create(m.start(2, {{0, 256, 600}}, {{0, 50}, {1, 80}, {8, 150}}));
    TurnFlowHooks hooks;
    std::unique_ptr<sim::ActorTable> buffer = std::make_unique<sim::ActorTable>();
    TickStages stages{m.captions, hooks, *buffer, *core};
    EngineTickPhases phases{m.footprints, m.captions};
    testing::NumberedPoses poses;
    NoticingControls noticing;

    TickTargets() {
        // Written straight into the core, since tick_match is given the core and not a working
        // copy.
        MatchState& s = core->state;
        s.turn.phase = sim::turn_phase::kActive;
        s.turn.set_active(sim::TurnOwner{1, 1});
        s.turn.remaining = 30000;
        core->controls.teams[0].selected_kelbo = 1;
        stages.set_poses(&poses);
        stages.set_player_controls(&noticing);
        phases.set_command_stages(&stages);
    }
    // Passes 0 for the computer's commands, so the commands count as human.
    std::expected<TickOutcome, std::string> tick(const std::vector<MatchCommand>& commands) {
        return tick_match(*core, commands, 0, phases);
    }
};

// Only a leading exclamation mark empties the ring; the text that merely ends in one leaves the
// unread captions alone. The new notice is posted after the flush, so it survives in both cases.
TEST(TargetsStage, ThroughTheTickAnExclamationTextEmptiesTheRingFirst) {
    for (const bool flush : {false, true}) {
        TickTargets t;
        t.core->notice_text = flush ? "!now" : "later!";
        RootHud& hud = t.core->state.root_hud;
        // Entries 2, 3 and 4 are unread. A flush moves the read index up to 5, and the notice then
        // goes into entry 5 and moves the write index to 6.
        hud.read_index = 2;
        hud.write_index = 5;
        hud.display_state = 2;
        auto outcome = t.tick({command(kind::kFuseSet, 0, 1)});
        ASSERT_TRUE(outcome) << outcome.error();
        const RootHud& after = t.core->state.root_hud;
        EXPECT_EQ(after.read_index, flush ? 5u : 2u) << flush;
        if (flush)
            EXPECT_NE(after.display_state, 2u);  // the display restarted
        else
            EXPECT_EQ(after.display_state, 2u);
        EXPECT_EQ(after.write_index, 6u);
        EXPECT_EQ(after.captions[5].words[0], 100u + kind::kFuseSet);
        EXPECT_EQ(after.captions[5].team, 1u);
    }
}

TEST(TargetsStage, ThroughTheTickALandscapeReplacedUnderTheDispatchFailsTheCommand) {
    TickTargets t;
    // The same command succeeds first, so the later failure can only come from the replaced
    // landscape.
    ASSERT_TRUE(t.tick({command(kind::kFuseSet, 0, 1)}));
    const std::uint32_t written = t.core->state.root_hud.write_index;
    t.stages.replace_landscape = true;
    auto failed = t.tick({command(kind::kFuseSet, 0, 1)});
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), "movement session: invalid command current collision");
    EXPECT_EQ(t.core->state.root_hud.write_index, written);  // nothing posted, nothing committed
}

// When the kelbo is already aiming, selecting a weapon with a rope profile goes through the aim
// entry, which needs the poses. Without them the whole tick fails and the match keeps its old
// state.
TEST(TargetsStage, ThroughTheTickSelectingARopeCapabilityWhileAimingEntersItsAim) {
    for (const bool prepared : {true, false}) {
        TickTargets t;
        PreparedWeaponRecord rope{};
        rope.weapon_number = 19;
        rope.rope = RopeProfile{};
        t.core->weapons.push_back(rope);
        SlotControls& c = t.core->controls.slots[0];
        c.current_selection = true;
        // The record just added is the last one, and its index is both the descriptor and the
        // stock index.
        c.descriptor = static_cast<std::int32_t>(t.core->weapons.size() - 1);
        c.aim = 0x4321;
        c.charge = 0x5000;
        t.core->controls.teams[0].stock[static_cast<std::size_t>(c.descriptor)] = 3;
        auto& words = t.core->actors->slots[0].movement.words;
        // The aiming state, the same 103 that the aim entry test passes in.
        words[W::kMode] = 103;
        words[W::kContinuationLock] = 1;  // actor word 419: the kelbo's step is a mobility tick
        if (!prepared) t.stages.set_poses(nullptr);
        auto outcome = t.tick({command(kind::kSelectCapability, 0)});
        if (!prepared) {
            ASSERT_FALSE(outcome);
            EXPECT_EQ(outcome.error(), "The prepared match has no pose for match sprite 366.");
            // Still the unrounded value, so nothing of the failed tick was committed.
            EXPECT_EQ(t.core->controls.slots[0].aim, 0x4321u);
            continue;
        }
        ASSERT_TRUE(outcome) << outcome.error();
        const SlotControls& after = t.core->controls.slots[0];
        EXPECT_EQ(after.animal[0], 19);  // in stock: the weapon in hand
        // 0x4321 rounded down to a step of 512, as in the aim entry test for state 103.
        EXPECT_EQ(after.aim, 0x4200u);
        EXPECT_EQ(after.charge, 0);
        EXPECT_EQ(after.aim_pair, (std::array<std::int32_t, 2>{1, 0}));
    }
}

}  // namespace
}  // namespace kx::client::hotseat_match::engine
