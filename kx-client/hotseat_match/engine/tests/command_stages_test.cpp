// The first and last stages of the command dispatch: the team's projectiles
// under control, and targets and controls.
#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

#include "kx/client/hotseat_match/engine/command_dispatch.hpp"
#include "kx/client/hotseat_match/engine/projectile_control.hpp"
#include "kx/client/hotseat_match/engine/targets_stage.hpp"
#include "kx/client/hotseat_match/engine/tick.hpp"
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
    // Returning false leaves the command unconsumed, so it still goes on to the targets stage. The
    // count is therefore the number of commands that the projectile stage let through.
    HandledResult weapon_commands(StageCommand&) override {
        ++weapon_commands_seen;
        return false;
    }
};

// A notice for every command, with its kind as the value.
class NoticingControls : public PlayerControls {
public:
    // Ignores the command's effect and only reports it. The value ends up in word 0 of the caption
    // and the six data entries in words 1 to 6, which is how the ring test recognises its notices.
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
        // Each pair gives a slot and its x in whole pixels. Slots outside 0, 1 and 8 stay empty.
        begin(2, {{0, 256, 600}}, {{0, 50}, {1, 80}, {8, 150}});
        MatchState& s = core->state;
        s.turn.phase = sim::turn_phase::kActive;
        s.turn.set_active(sim::TurnOwner{1, 1});
        core->controls.teams[0].selected_kelbo = 1;
        PreparedWeaponRecord steered{};
        steered.weapon_number = 19;
        steered.control = ProjectileControlWords{1, 77, 88};
        // Lands at index 1 of the weapon list. Tests pass that index as a projectile's weapon or a
        // slot's descriptor to get this steerable record, whose last control word, 88, comes back
        // as the launch effect.
        core->weapons.push_back(steered);
        // Comes last, because the working match that the tests drive has to start from the core as
        // edited above.
        reset();
    }
    // Dispatches against the working match, so effects add up over several calls in one test. With
    // cpu 0 a single command counts as a human's, with 1 as a computer's.
    std::expected<void, sim::MovementSessionError> run(std::vector<MatchCommand> commands, std::size_t cpu = 0) {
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
        // 3.0 in 16.16 fixed point. It is nonzero so that the launch test can see the speed being
        // cleared.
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
    MatchProjectile& p(std::size_t i) { return state.projectiles[i]; }
};

// The stage looks only at projectiles owned by the commanding kelbo's team. Here team 1 has none,
// so both the fire and the aim go through to the weapon stage.
TEST(ProjectileControl, WithoutTeamProjectilesCommandsPassOn) {
    Stages s;
    s.projectile(2, 1);  // the other team's
    ASSERT_TRUE(s.run({command(kind::kFirePressed, 0), command(kind::kAim, 0, 1)}));
    EXPECT_EQ(s.stages.weapon_commands_seen, 2u);
}

// The insertion order (keys 9, 3, 5, 4) differs from the key order on purpose. Random draws are
// handed out in visiting order, so walking the projectiles as stored would give keys 4 and 5 each
// other's fuse.
TEST(ProjectileControl, TriggersInKeyOrderWithOneDrawEach) {
    Stages s;
    const std::size_t late = s.projectile(1, 9);
    const std::size_t early = s.projectile(1, 3);
    const std::size_t armed = s.projectile(1, 5);
    const std::size_t other = s.projectile(1, 4);
    // Trigger word 1 detonates at once and takes no draw; 3 and 7 each get a random fuse.
    s.p(late).trigger_word = 1;
    s.p(early).trigger_word = 1;
    s.p(armed).trigger_word = 7;
    s.p(other).trigger_word = 3;
    // Taken before the dispatch, so that the expected draws can be replayed from the same state.
    const std::uint32_t random = s.random();
    ASSERT_TRUE(s.run({command(kind::kFirePressed, 0)}));
    EXPECT_EQ(s.stages.weapon_commands_seen, 0u);  // consumed
    EXPECT_EQ(s.p(late).body().detonating, 1);
    EXPECT_EQ(s.p(early).body().detonating, 1);
    // Keys 4 then 5: the first draw arms key 4.
    const std::uint32_t d1 = sim::lcg_advance(random);
    const std::uint32_t d2 = sim::lcg_advance(d1);
    // The fuse is the low 16 bits of the draw modulo 500, so 0 to 499: low bits of 4660 would give
    // 160.
    EXPECT_EQ(s.p(other).body().fuse1, static_cast<std::int32_t>((d1 & 0xFFFF) % 500));
    EXPECT_EQ(s.p(armed).body().fuse1, static_cast<std::int32_t>((d2 & 0xFFFF) % 500));
    EXPECT_EQ(s.p(armed).trigger_word, 0u);
    // The state stops at the second draw, which proves that the two detonating projectiles drew
    // nothing.
    EXPECT_EQ(s.random(), d2);
    // Mode 0 everywhere now but the detonating ones: fire passes on.
    s.p(late).trigger_word = 0;
    s.p(early).trigger_word = 0;
    ASSERT_TRUE(s.run({command(kind::kFirePressed, 0)}));
    EXPECT_EQ(s.stages.weapon_commands_seen, 1u);
}

// Follows one projectile through the control phases: the first fire takes it from 0 to 1, where it
// is held and can be steered, and the next accepted fire releases it into phase 2.
TEST(ProjectileControl, LaunchSteerAndReleaseAStageControlledProjectile) {
    Stages s;
    const std::size_t i = s.projectile(1, 1, 1);
    ASSERT_TRUE(s.run({command(kind::kFirePressed, 0)}));
    EXPECT_EQ(s.p(i).control.phase, 1);
    EXPECT_EQ(s.p(i).body().vx, 0);
    EXPECT_EQ(s.p(i).body().held90, 1);
    EXPECT_EQ(s.p(i).launch_effect, 88);
    EXPECT_TRUE(std::any_of(s.journal->requests.begin(), s.journal->requests.end(),
                            [](const JournalRequest& r) { return r.payload[1] == kLaunchIntoControlCue; }));
    // Steering: every kind-8 command and input code is consumed; the turns.
    struct Turn {
        // The command to send, with the heading change it must cause below it.
        MatchCommand c;
        std::int32_t by;
    };
    // The two aim flags turn by 1456 in opposite directions, so both together cancel to 0. Input
    // codes 1023 and 1024 do the same as the single flags, and 1027 is swallowed without turning.
    for (const Turn& t : {Turn{command(kind::kAim, 0, 1, 0), -1456}, Turn{command(kind::kAim, 0, 0, 1), 1456},
                          Turn{command(kind::kAim, 0, 1, 1), 0}, Turn{command(kind::kAim, 0, 0, 0), 0},
                          Turn{command(kind::kInput, 0, 1023), -1456}, Turn{command(kind::kInput, 0, 1024), 1456},
                          Turn{command(kind::kInput, 0, 1027), 0}}) {
        // Headings accumulate from one case to the next, so each turn is measured against the
        // heading just before it.
        const std::int32_t before = s.p(i).control.heading;
        ASSERT_TRUE(s.run({t.c}));
        EXPECT_EQ(s.p(i).control.heading - before, t.by);
    }
    EXPECT_EQ(s.stages.weapon_commands_seen, 0u);
    // A wet projectile ignores fire but still steers.
    BallisticBody wet = s.p(i).body();
    // Changes to this local body reach the projectile only through set_body.
    wet.wet = 1;
    s.p(i).set_body(wet);
    ASSERT_TRUE(s.run({command(kind::kFirePressed, 0), command(kind::kAim, 0, 1, 0)}));
    // Only the fire got through; the aim was still consumed by the projectile stage.
    EXPECT_EQ(s.stages.weapon_commands_seen, 1u);
    EXPECT_EQ(s.p(i).control.phase, 1);
    wet.wet = 0;
    wet.vx = -5;
    wet.vy = 7;
    s.p(i).set_body(wet);
    s.p(i).control.heading = 0x8000;
    ASSERT_TRUE(s.run({command(kind::kFirePressed, 0)}));
    EXPECT_EQ(s.p(i).control.phase, 2);
    EXPECT_EQ(s.p(i).control.facing, -1);
    // Both results fit a third of the old speed, truncated: -5 / 3 is -1.67 and gives -1, where
    // rounding down would give -2, and 7 / 3 gives 2.
    EXPECT_EQ(s.p(i).body().vx, -1);  // toward zero
    EXPECT_EQ(s.p(i).body().vy, 2);
    EXPECT_EQ(s.p(i).body().held90, 0);
    EXPECT_FALSE(s.p(i).launch_effect);
}

// Launching has to post a cue, so a full request journal makes the launch itself fail. The stage
// is called directly, without the dispatch around it.
TEST(ProjectileControl, RefusedCueFailsWithTheOwnerSubject) {
    Stages s;
    s.projectile(1, 1, 1);
    s.journal->requests.resize(RequestJournal::kMaxRequests);
    const MatchCommand fire = command(kind::kFirePressed, 0);
    StageCommand stage{*s.work, fire, s.slot(0), true, false};
    auto r = control_team_projectiles(stage);
    ASSERT_FALSE(r);
    // The returned error carries only the general label; the detailed text waits in the error
    // slot.
    EXPECT_EQ(sim::to_string(r.error()), "movement session: invalid animal owner input");
    EXPECT_TRUE(s.context.error_slot.holds_text());
}

// Nothing reads the ring during the run, so it fills up. A full ring drops the notice quietly: the
// commands still succeed and the context's list still gets all eight.
TEST(TargetsStage, NoticesFillTheRingAndAlwaysTheList) {
    Stages s;
    NoticingControls controls;
    s.stages.set_player_controls(&controls);
    std::vector<MatchCommand> commands(8, command(kind::kFuseStep, 0));
    ASSERT_TRUE(s.run(commands));
    // Seven unread notices fit; the eighth is dropped from the ring.
    EXPECT_EQ(s.state.root_hud.write_index, 7u);
    EXPECT_EQ(s.context.notices.size(), 8u);
    const RootCaption& first = s.state.root_hud.captions[0];
    EXPECT_EQ(first.team, 1u);
    // 100 plus the command kind, 10.
    EXPECT_EQ(first.words[0], 110u);
    EXPECT_EQ(first.words[6], 6u);
    EXPECT_EQ(first.style, 23u);
    // The list counts teams from 0, while the caption in the ring counts them from 1.
    EXPECT_EQ(s.context.notices.back().team_index, 0u);
}

TEST(TargetsStage, ComputerTargetOfTheActiveKelbo) {
    Stages s;
    s.slot(0).movement.words[1] = 1;  // actor word 419
    // The same word that a manual selection sets to 1 on the kelbo it hands the turn to.
    MatchCommand target = command(kind::kCpuTarget, 0, 1, 1);
    // The point is packed with x in the low half and y in the high half; the next word carries the
    // strike direction as a signed value.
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
        other.payload[2] = 7;
        // Clears the target accepted earlier, which would otherwise still read as present.
        s.controls.slots[slot].target = {};
        ASSERT_TRUE(s.run({other}, 1));
        EXPECT_FALSE(s.controls.slots[slot].target.present);
    }
}

TEST(TargetsStage, SelectionShowsTheWeaponInHand) {
    Stages s;
    s.context.actor_steps.mobility[0] = true;
    PreparedWeaponRecord nuclear{};
    nuclear.weapon_number = 47;
    s.reset();
    s.core->weapons.push_back(nuclear);
    s.reset();
    // Set again because reset() rebuilds the context that holds it.
    s.context.actor_steps.mobility[0] = true;
    SlotControls& c = s.controls.slots[0];
    c.current_selection = true;
    c.descriptor = 1;
    // 5 matches no weapon here, so it shows whether the dispatch wrote the weapon in hand.
    c.animal[0] = 5;
    s.controls.teams[0].stock[1] = 2;
    ASSERT_TRUE(s.run({command(kind::kSelectCapability, 0)}));
    EXPECT_EQ(c.animal[0], 19);
    // Stock is indexed by descriptor. With none left, the weapon in hand becomes 0, even though
    // the descriptor still points at weapon 19.
    s.controls.teams[0].stock[1] = 0;
    ASSERT_TRUE(s.run({command(kind::kInventoryChange, 0)}));
    EXPECT_EQ(c.animal[0], 0);
    // Index 2 is the record with weapon number 47; selecting it leaves the weapon in hand
    // untouched, neither 47 nor 0.
    c.descriptor = 2;
    c.animal[0] = 5;
    ASSERT_TRUE(s.run({command(kind::kSelectCapability, 0)}));
    EXPECT_EQ(c.animal[0], 5);
}

TEST(TargetsStage, PackedPointWidensToFixedPoint) {
    EXPECT_EQ(unpack_target_point(50 | (100u << 16)), (std::pair{50 << 16, 100 << 16}));
    // Each half is 0xFFFF and moves up to 0xFFFF0000, which is -1.0 as a signed 16.16 value.
    EXPECT_EQ(unpack_target_point(0xFFFFFFFFu),
              (std::pair{static_cast<std::int32_t>(0xFFFF0000u), static_cast<std::int32_t>(0xFFFF0000u)}));
}

}  // namespace
}  // namespace kx::client::hotseat_match::engine
