// The tool stage of the dispatch: commands of a kelbo that hangs from the
// rope, the Bungee or the Parachute, or aims the Teleport.
#include "kx/client/hotseat_match/engine/core/tool_commands.hpp"

#include <cstring>

#include <gtest/gtest.h>

#include "kx/client/hotseat_match/engine/core/command_dispatch.hpp"
#include "kx/client/hotseat_match/engine/core/engine_phases.hpp"
#include "kx/client/hotseat_match/engine/tools/mobility_launch.hpp"
#include "kx/client/hotseat_match/engine/tools/ninja_rope.hpp"
#include "kx/client/hotseat_match/engine/weapons/weapon_commands.hpp"

#include "turn_match.hpp"

namespace kx::client::hotseat_match::engine {
namespace {

using W = sim::KelboMovementWords;
namespace kind = command_kind;
using testing::command;

// Fills in just the weapon number and the tool kind; every other field keeps its default, so a
// test that needs a rope profile or a placed state sets it on the returned record.
PreparedWeaponRecord tool(std::uint8_t weapon, std::int32_t tool_kind) {
    PreparedWeaponRecord r{weapon, 0};
    r.tool_kind = tool_kind;
    return r;
}

// Slot 0, the active kelbo of a running turn, with the rope, the Bungee,
// the Parachute, the Teleport and Dynamite in its list; `selected` chosen.
struct Tools : testing::WorkingMatch<> {
    // Declared before stages, which receives its address in the constructor: members are destroyed
    // in reverse order, so the poses outlive the stages that point at them.
    testing::NumberedPoses poses;
    EngineCommandStages stages{m.captions, hooks, *buffer};
    // These values index core->weapons directly and start at 1, so they name the right records
    // only if one record is already in the list when the constructor appends its five.
    enum Record : std::int32_t { kRope = 1, kBungee, kParachute, kTeleport, kDynamite };

    explicit Tools(Record selected, std::int32_t stock = 2) {
        begin(2, {{0, 256, 600}}, {{0, 50}, {8, 150}});
        PreparedWeaponRecord rope = tool(kRopeWeapon, 29);
        rope.rope = RopeProfile{0, 0};
        PreparedWeaponRecord dynamite{17, 0};
        dynamite.commands.placed_state = 0;
        // The order must follow the Record enumerators, since both the selection and the stock are
        // looked up by that index. A new tool goes in at the same position in both.
        for (const auto& r : {rope, tool(30, 30), tool(31, 31), tool(32, 32), dynamite}) core->weapons.push_back(r);
        MatchState& s = core->state;
        s.turn.phase = sim::turn_phase::kActive;
        s.turn.set_active(sim::TurnOwner{1, 1});
        SlotControls& c = core->controls.slots[0];
        c.current_selection = true;
        c.descriptor = selected;
        c.animal[0] = core->weapons[static_cast<std::size_t>(selected)].weapon_number;
        c.animal[5] = 1;
        // Stock belongs to the team rather than the slot, and is indexed by the selected record.
        // Passing 0 gives a weapon that is still selected but used up.
        core->controls.teams[0].stock[static_cast<std::size_t>(selected)] = stock;
        reset();
        stages.set_poses(&poses);
    }
    void set_mode(std::uint32_t m) { actors->slots[0].movement.words[W::kMode] = m; }
    std::uint32_t mode() const { return actors->slots[0].movement.words[W::kMode]; }
    // The result has three outcomes: true means the stage took the command, false means it goes on
    // to a later stage, and an error means it failed. EXPECT_FALSE therefore checks for an error,
    // while EXPECT_EQ(..., false) checks for a command passed on.
    HandledResult run(const MatchCommand& c) {
        // A copy taken before the stage runs, so the command keeps the kelbo's earlier state even
        // while the live slot is being changed.
        const sim::PreparedControl snapshot = actors->slots[0];
        StageCommand stage{*work, c, snapshot, true};
        return stages.tool_commands(stage);
    }
    std::string detail() { return context.error_slot.take().value_or(""); }
};

TEST(ToolCommands, FireWhileHangingWithoutStockEndsSilently) {
    Tools f(Tools::kDynamite, 0);
    f.set_mode(122);
    const sim::PreparedControl before = f.actors->slots[0];
    EXPECT_EQ(f.run(command(kind::kFirePressed)), true);
    // Compares the whole control record byte by byte, so a change to any field fails the test, not
    // just a change of mode.
    EXPECT_EQ(std::memcmp(&before, &f.actors->slots[0], sizeof before), 0);
    EXPECT_TRUE(f.journal->requests.empty());
}

TEST(ToolCommands, BungeeAndParachuteReleaseCodes) {
    struct Case {
        std::uint32_t hanging, code, after;
    };
    // Code 1029 lets go, and the mode after it depends on the tool: 121 becomes 114 and 122
    // becomes 101. Code 1030 is taken too, but leaves the kelbo hanging in the same mode.
    for (const Case c : {Case{121, 1030, 121}, Case{121, 1029, 114}, Case{122, 1029, 101}, Case{122, 1030, 122}}) {
        Tools f(Tools::kDynamite);
        f.set_mode(c.hanging);
        // A recognisable value: letting go must copy the match flags into the air fall damage
        // word, which is checked below for 1029 only.
        f.actors->shared[sim::shared_word::kMatchFlags] = 0x21;
        EXPECT_EQ(f.run(command(kind::kInput, 0, c.code)), true) << c.hanging << " " << c.code;
        EXPECT_EQ(f.mode(), c.after) << c.hanging << " " << c.code;
        if (c.code == 1029) {
            EXPECT_EQ(f.actors->slots[0].movement.words[W::kAirFallDamage], 0x21u);
        }
    }
    // Standing, the release codes go on to the weapon stage.
    Tools standing(Tools::kBungee);
    EXPECT_EQ(standing.run(command(kind::kInput, 0, 1029)), false);
}

TEST(ToolCommands, FireReleasedAndFireAreSwallowedByInstalledTools) {
    // Dynamite is selected on purpose: it is the hanging mode, not the chosen weapon, that makes
    // the stage take the release.
    Tools bungee(Tools::kDynamite);
    bungee.set_mode(121);
    EXPECT_EQ(bungee.run(command(kind::kFireReleased)), true);
    // The Teleport's fire needs a chosen destination; without one it fails
    // and the kelbo keeps standing.
    Tools teleport(Tools::kTeleport);
    const std::uint32_t standing = teleport.mode();
    EXPECT_FALSE(teleport.run(command(kind::kFirePressed)));
    EXPECT_EQ(teleport.detail(), "Choose a world destination before using Teleport.");
    EXPECT_EQ(teleport.mode(), standing);
    // Out of stock the fire is taken without effect as well; the rope's own
    // fire goes on to the rope's stages.
    Tools empty(Tools::kParachute, 0);
    EXPECT_EQ(empty.run(command(kind::kFirePressed)), true);
    Tools rope(Tools::kRope);
    EXPECT_EQ(rope.run(command(kind::kFireReleased)), true);
}

TEST(ToolCommands, AimFlagsSteerAHangingKelbo) {
    for (const std::uint32_t hanging : {120u, 121u, 122u}) {
        // The rope stays selected for all three modes, so the steering has to follow the mode the
        // kelbo hangs in.
        Tools f(Tools::kRope);
        f.set_mode(hanging);
        // Set beforehand to show that aiming leaves input_1024 alone; the command's two values, 0
        // and 1, land in input_1025 and input_1026.
        f.actors->slots[0].input_1024 = 1;  // right held
        EXPECT_EQ(f.run(command(kind::kAim, 0, 0, 1)), true) << hanging;
        const sim::PreparedControl& k = f.actors->slots[0];
        EXPECT_EQ(k.input_1025, 0u);
        EXPECT_EQ(k.input_1026, 1u);
        EXPECT_EQ(k.input_1024, 1u);
    }
}

TEST(ToolCommands, TeleportTargetsInsideTheirAimingContextOnly) {
    Tools f(Tools::kTeleport);
    // Coordinates are 16.16 fixed point, so this is the point (100, 300), and it is stored without
    // conversion.
    ASSERT_EQ(f.run(command(kind::kTarget, 0, 100 << 16, 300 << 16)), true);
    EXPECT_EQ(f.controls.slots[0].target, (TargetChoice{true, 100 << 16, 300 << 16}));

    Tools retreat(Tools::kTeleport);
    retreat.state.turn.phase = sim::turn_phase::kRetreat;
    auto refused = retreat.run(command(kind::kTarget, 0, 100 << 16, 300 << 16));
    ASSERT_FALSE(refused);
    // A refusal reports twice: the returned error is a general one, and the text that names the
    // Teleport is left in the error slot.
    EXPECT_EQ(sim::to_string(refused.error()), "movement session: invalid mobility normal input");
    EXPECT_EQ(retreat.detail(), "The Teleport target is outside its active aiming context or world bounds.");

    Tools outside(Tools::kTeleport);
    // This x is 256.5 in fixed point. The phase is still active here, so the position alone causes
    // the refusal, and no target may be stored.
    EXPECT_FALSE(outside.run(command(kind::kTarget, 0, (256 << 16) + 0x8000, 300 << 16)));
    EXPECT_EQ(outside.detail(), "The Teleport target is outside its active aiming context or world bounds.");
    EXPECT_FALSE(outside.controls.slots[0].target.present);
}

TEST(ToolCommands, TheTeleportPrecheckRefusesWhatTheToolStageWould) {
    const MatchCommand inside = command(kind::kTarget, 0, 100 << 16, 300 << 16);
    const MatchCommand beyond = command(kind::kTarget, 0, (256 << 16) + 0x8000, 300 << 16);
    Tools f(Tools::kTeleport);
    // Success means only that the tool stage would not refuse the command, which is why unrelated
    // commands pass as well.
    EXPECT_TRUE(precheck_teleport_target(*f.core, inside));
    EXPECT_EQ(precheck_teleport_target(*f.core, beyond).error(), kTeleportTargetRefused);
    f.core->state.turn.phase = sim::turn_phase::kRetreat;
    EXPECT_EQ(precheck_teleport_target(*f.core, inside).error(), kTeleportTargetRefused);
    // Back to the active phase, so that the shot phase set next is the only reason left to refuse.
    f.core->state.turn.phase = sim::turn_phase::kActive;
    f.core->controls.slots[0].shot_phase = 1;
    EXPECT_EQ(precheck_teleport_target(*f.core, inside).error(), kTeleportTargetRefused);
    // Another weapon, another kelbo or another kind of command: the stage
    // would not refuse it.
    Tools rope(Tools::kRope);
    // The point refused above is used again, so it can pass only because another weapon is
    // selected. The cases below do the same with slot 8 and with the selection switched off.
    EXPECT_TRUE(precheck_teleport_target(*rope.core, beyond));
    Tools other(Tools::kTeleport);
    EXPECT_TRUE(precheck_teleport_target(*other.core, command(kind::kTarget, 8, (256 << 16) + 0x8000, 0)));
    EXPECT_TRUE(precheck_teleport_target(*other.core, command(kind::kFirePressed)));
    other.core->controls.slots[0].current_selection = false;  // the tool stage is not reached
    EXPECT_TRUE(precheck_teleport_target(*other.core, beyond));
}

TEST(ToolCommands, ARefusedTeleportTargetFailsTheTick) {
    Tools f(Tools::kTeleport);
    f.core->state.turn.phase = sim::turn_phase::kRetreat;
    f.core->state.turn.retreat = 3000;
    EngineTickPhases phases(f.m.footprints, f.m.captions);
    phases.set_actor_poses(ActorPoses{&f.poses, false});
    const std::vector<MatchCommand> commands{command(kind::kTarget, 0, 100 << 16, 300 << 16)};
    // The same command is refused by the precheck and then fed to the tick, which shows that the
    // tick fails by itself when a caller skips the precheck.
    ASSERT_FALSE(precheck_teleport_target(*f.core, commands[0]));
    auto outcome = tick_match(*f.core, commands, 0, phases);
    ASSERT_FALSE(outcome);
    // Searches for the refusal inside the message instead of comparing it whole, so the tick may
    // add text around it.
    EXPECT_NE(outcome.error().find(kTeleportTargetRefused), std::string::npos) << outcome.error();
}

}  // namespace
}  // namespace kx::client::hotseat_match::engine

namespace kx::client::hotseat_match::engine {
namespace {

TEST(MobilityLaunch, JournalsTheLaunchOfTheSelectedDescriptor) {
    Tools f(Tools::kTeleport);
    std::vector<MobilityLaunchReceipt> receipts;
    // The Teleport (4) is selected but the receipt names the Bungee (2), so the call fails before
    // anything is added to receipts.
    EXPECT_EQ(journal_mobility_launch(*f.work, 0, {Tools::kBungee, 1, 2}, receipts).error(),
              "The mobility launch receipt has a different selected descriptor.");
    EXPECT_TRUE(receipts.empty());
    ASSERT_TRUE(journal_mobility_launch(*f.work, 0, {Tools::kTeleport, 5 << 16, 7 << 16}, receipts));
    EXPECT_EQ(receipts, (std::vector<MobilityLaunchReceipt>{{Tools::kTeleport, 5 << 16, 7 << 16}}));
    ASSERT_FALSE(f.journal->requests.empty());
    // The payload holds the code 1060, then x and y still in fixed point, then the descriptor,
    // here 4.
    EXPECT_EQ(f.journal->requests.back().payload,
              (std::array<std::uint32_t, 4>{1060, 5 << 16, 7 << 16, static_cast<std::uint32_t>(Tools::kTeleport)}));
}

TEST(MobilityLaunch, MarksOnlyAnOccupiedSlot) {
    Tools f(Tools::kTeleport);
    // Cleared first, so the 1 read back must come from mark_actor_slot.
    f.actors->slots[0].movement.words[W::kPhysicsOn] = 0;
    ASSERT_TRUE(mark_actor_slot(*f.actors, 0));
    EXPECT_EQ(f.actors->slots[0].movement.words[W::kPhysicsOn], 1u);
    // The fixture fills slots 0 and 8, so slot 3 is empty; it gets the same error as number 48.
    EXPECT_EQ(mark_actor_slot(*f.actors, 3).error(), "movement session: invalid match actor slot");
    EXPECT_EQ(mark_actor_slot(*f.actors, 48).error(), "movement session: invalid match actor slot");
}

}  // namespace
}  // namespace kx::client::hotseat_match::engine
