#include "kx/client/hotseat_match/engine/core/command_dispatch.hpp"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kx/client/hotseat_match/engine/core/engine_phases.hpp"
#include "kx/client/hotseat_match/engine/core/tick.hpp"

#include "turn_match.hpp"

namespace kx::client::hotseat_match::engine {
namespace {

namespace kind = command_kind;

// Records which stage saw which command; the weapon stage consumes fire.
class RecordingStages : public CommandStages {
public:
    std::vector<std::string> log;
    std::optional<std::size_t> empty_on_first;  // a stage that empties this slot
    [[nodiscard]] HandledResult projectile_control(StageCommand& s) override {
        note("projectile", s);
        return false;
    }
    [[nodiscard]] HandledResult tool_commands(StageCommand& s) override {
        note("tool", s);
        return false;
    }
    [[nodiscard]] HandledResult weapon_commands(StageCommand& s) override {
        note("weapon", s);
        if (empty_on_first) {
            s.work.actors.slots[*empty_on_first] = sim::PreparedControl{};
            s.work.actors.slots[*empty_on_first].messages[0].present = sim::kEmptySlotWord;
            empty_on_first.reset();
        }
        return s.command.kind == kind::kFirePressed;
    }
    [[nodiscard]] StageResult targets_and_controls(StageCommand& s) override {
        note("targets", s);
        return CommandStages::targets_and_controls(s);
    }

private:
    void note(const char* stage, const StageCommand& s) {
        log.push_back(std::string(stage) + " " + std::to_string(s.command.kind) + (s.active ? " active" : ""));
    }
};

using testing::command;

// Team 1 with revivo in slots 0 and 1, team 2 in slot 8, in the first
// turn: kelbo 1 of team 1 active with its selection window open.
struct Dispatch : testing::WorkingMatch<> {
    RecordingStages stages;
    PlayerControls movement_only;  // the dispatch's own steps, without the player controls' rules

    Dispatch() {
        stages.set_player_controls(&movement_only);
        begin(2, {{0, 256, 600}}, {{0, 50}, {1, 80}, {8, 150}});
        MatchState& s = core->state;
        s.turn.phase = sim::turn_phase::kActive;
        s.turn.set_active(sim::TurnOwner{1, 1});
        s.turn.selection_pause[0].a8 = 3000;
        s.turn.controller_blocked = 1;
        s.controller.controller_position = RetainedPosition{true, 50 << 16, 594 << 16};
        s.kelbo_selection_mode = 2;
        core->controls.teams[0].selected_kelbo = 1;
        core->controls.teams[1].selected_kelbo = 1;
        core->controls.slots[0].activation = ControlStamp{true, 0};
        reset();
    }
    [[nodiscard]] std::expected<void, sim::MovementSessionError> run(std::vector<MatchCommand> commands,
                                                                     std::size_t cpu = 0) {
        std::array<bool, sim::kActorSlots> restarted{};
        return dispatch_command(*flow, stages, commands, cpu, restarted);
    }
    std::size_t requests_of(std::uint32_t code) const {
        return static_cast<std::size_t>(std::count_if(journal->requests.begin(), journal->requests.end(),
                                                      [&](const JournalRequest& r) { return r.payload[0] == code; }));
    }
};

TEST(CommandDispatch, StagesInOrderAndConsumption) {
    Dispatch d;
    ASSERT_TRUE(d.run({}).has_value());
    EXPECT_TRUE(d.stages.log.empty());

    // The active kelbo's input passes every stage but the tool stage (no
    // selection); a consumed fire ends at the weapon stage; another kelbo's
    // command skips the projectile stage.
    ASSERT_TRUE(
        d.run({command(kind::kInput, 0, 1024), command(kind::kFirePressed, 0), command(kind::kAim, 1, 1)}).has_value());
    EXPECT_EQ(d.stages.log,
              (std::vector<std::string>{"projectile 0 active", "weapon 0 active", "targets 0 active",
                                        "projectile 14 active", "weapon 14 active", "weapon 8", "targets 8"}));
    // With a selection the tool stage comes before the weapon stage; kind 9
    // arrives as kind 8.
    d.stages.log.clear();
    d.controls.slots[0].current_selection = true;
    d.controls.slots[0].descriptor = 0;
    ASSERT_TRUE(d.run({command(kind::kAnalogueAim, 0, 0, 1)}).has_value());
    EXPECT_EQ(d.stages.log, (std::vector<std::string>{"projectile 8 active", "tool 8 active", "weapon 8 active",
                                                      "targets 8 active"}));
}

TEST(CommandDispatch, ActionNoticeClosesTheSelectionWindowOnce) {
    Dispatch d;
    ASSERT_TRUE(d.run({command(kind::kInput, 0, 1024), command(kind::kInput, 0, 1023)}).has_value());
    EXPECT_EQ(d.requests_of(request_code::kAction), 2u);
    EXPECT_EQ(d.requests_of(request_kind::kSelectionPauseEnds), 1u);
    EXPECT_EQ(d.state.turn.selection_pause[0].a8, 0);
    EXPECT_EQ(d.state.turn.controller_blocked, 0);
    EXPECT_TRUE(d.controls.action_flag);
    EXPECT_EQ(d.state.controller.hud.timer, 50);
    EXPECT_TRUE(d.state.activity.box.present);
    // An empty aim, and any command of another kelbo, is no action.
    ASSERT_TRUE(d.run({command(kind::kAim, 0), command(kind::kInput, 1, 1024)}).has_value());
    EXPECT_EQ(d.requests_of(request_code::kAction), 2u);
}

TEST(CommandDispatch, ActionRequestsAtTheJournalBound) {
    for (const bool window_open : {true, false}) {
        Dispatch d;
        if (!window_open) d.state.turn.selection_pause[0].a8 = 0;
        d.journal->requests.resize(RequestJournal::kMaxRequests - 1);
        auto r = d.run({command(kind::kFirePressed, 0)});
        if (window_open) {
            ASSERT_FALSE(r.has_value());
            EXPECT_EQ(sim::to_string(r.error()), "movement session: invalid match detached request budget");
            EXPECT_EQ(d.journal->requests.size(), RequestJournal::kMaxRequests - 1);
        } else {
            ASSERT_TRUE(r.has_value());
            EXPECT_EQ(d.journal->requests.back().payload, (std::array<std::uint32_t, 4>{1058, 1, 1, 0}));
        }
    }
}

TEST(CommandDispatch, ManualSelection) {
    // A human selection hands the turn to the next living kelbo of the team.
    {
        Dispatch d;
        ASSERT_TRUE(d.run({command(kind::kManualSelection, 0)}).has_value());
        EXPECT_EQ(d.state.turn.active_kelbo, 2);
        EXPECT_EQ(d.state.turn.previous_kelbo[0], 2);
        EXPECT_EQ(d.controls.teams[0].selected_kelbo, 2);
        EXPECT_TRUE(d.controls.slots[0].retirement.set);  // the old kelbo retired
        EXPECT_EQ(d.controls.slots[1].animal[5], 1);
        EXPECT_EQ(d.actors->slots[1].movement.words[1], 1u);
        EXPECT_EQ(d.journal->selection, (SelectionRecord{true, 1, 2, d.journal->selection.random}));
        ASSERT_EQ(d.journal->selection_history.size(), 1u);
        EXPECT_EQ(d.journal->selection_history[0].kelbo, 2);
        EXPECT_EQ(d.journal->camera_focus->x, static_cast<std::int32_t>(80 << 16));
        EXPECT_EQ(d.requests_of(request_kind::kSelectionPauseEnds), 1u);
        EXPECT_EQ(d.journal->fire_effects.back().words, (std::array<std::uint32_t, 2>{82, 8}));
        EXPECT_TRUE(d.stages.log.empty());  // the command ends with the selection
    }
    // After an action a human selection does nothing; a computer's still hands over.
    for (const bool computer : {false, true}) {
        Dispatch d;
        d.controls.action_flag = true;
        ASSERT_TRUE(d.run({command(kind::kManualSelection, 0)}, computer ? 1 : 0).has_value());
        EXPECT_EQ(d.state.turn.active_kelbo, computer ? 2 : 1);
    }
    // A kelbo that is not active selects nothing.
    {
        Dispatch d;
        ASSERT_TRUE(d.run({command(kind::kManualSelection, 1)}).has_value());
        EXPECT_EQ(d.state.turn.active_kelbo, 1);
        EXPECT_FALSE(d.journal->input_flag);
    }
    // With one living kelbo the computer's search wraps to the same kelbo:
    // only the focus and the closed window remain.
    {
        Dispatch d;
        d.actors->slots[1].binding.health = 0;
        ASSERT_TRUE(d.run({command(kind::kManualSelection, 0)}, 1).has_value());
        EXPECT_EQ(d.state.turn.active_kelbo, 1);
        EXPECT_TRUE(d.journal->camera_focus.has_value());
        EXPECT_EQ(d.state.turn.selection_pause[0].a8, 0);
        EXPECT_FALSE(d.controls.slots[0].retirement.set);
        EXPECT_TRUE(d.journal->selection_history.empty());
    }
}

TEST(CommandDispatch, SkipAndSurrender) {
    // Outside a turn a surrender is ignored: no stage sees it.
    {
        Dispatch d;
        d.state.turn.phase = sim::turn_phase::kTurnOver;
        ASSERT_TRUE(d.run({command(kind::kSurrender, 0)}).has_value());
        EXPECT_TRUE(d.stages.log.empty());
        EXPECT_EQ(d.controls.teams[0].surrendered, 0);
    }
    // A first surrender retires the kelbo, is answered once and reaches the
    // stages as a skip; a second one is not answered again.
    {
        Dispatch d;
        d.controls.slots[0].pending_ammunition = 1;
        ASSERT_TRUE(d.run({command(kind::kSurrender, 0)}).has_value());
        EXPECT_EQ(d.controls.teams[0].surrendered, 1);
        EXPECT_TRUE(d.controls.slots[0].retirement.set);
        EXPECT_EQ(d.controls.slots[0].pending_ammunition, 0);
        EXPECT_EQ(d.journal->common_cues.size(), 1u);
        EXPECT_EQ(d.stages.log.back(), "targets 17 active");
        ASSERT_TRUE(d.run({command(kind::kSurrender, 0)}).has_value());
        EXPECT_EQ(d.journal->common_cues.size(), 1u);
    }
    // A skip before any attack is answered by the controller reply; with a
    // turn-ending utility selected the skip is left to the weapon stage.
    {
        Dispatch d;
        d.core->weapons.push_back(PreparedWeaponRecord{kSkipGoWeapon, 14, 45, -1});
        d.controls.slots[0].current_selection = true;
        d.controls.slots[0].descriptor = 1;
        ASSERT_TRUE(d.run({command(kind::kSkip, 0)}).has_value());
        EXPECT_FALSE(d.controls.slots[0].retirement.set);
        EXPECT_TRUE(d.journal->common_cues.empty());
        d.controls.slots[0].current_selection = false;
        ASSERT_TRUE(d.run({command(kind::kSkip, 0)}).has_value());
        EXPECT_TRUE(d.controls.slots[0].retirement.set);
        EXPECT_EQ(d.journal->common_cues.size(), 1u);
    }
    // A failing reply stores its text and fails with the dispatch's label.
    {
        Dispatch d;
        d.state.controller.controller_position.present = false;
        auto r = d.run({command(kind::kSkip, 0)});
        ASSERT_FALSE(r.has_value());
        EXPECT_EQ(sim::to_string(r.error()), "movement session: invalid normal Skip reply");
        EXPECT_EQ(d.context.error_slot.take(), "The controller reply has no retained controller position.");
    }
}

TEST(CommandDispatch, PrecheckRefusesWhatNoTickCouldAccept) {
    struct Case {
        MatchCommand command;
        bool ok;
    };
    const Case cases[] = {
        {command(kind::kInput, 47, 1024), true},
        {command(kind::kInput, 48, 1024), false},
        {command(kind::kStrikeDirection, 0, static_cast<std::uint32_t>(-1)), true},
        {command(kind::kStrikeDirection, 0, 0), false},
        {command(kind::kGirderVariant, 0, 17), true},
        {command(kind::kGirderVariant, 0, 18), false},
        {command(kind::kAim, 0, 1, 1), true},
        {command(kind::kAnalogueAim, 0, 2, 0), false},
        {command(kind::kFuseSet, 0, 4), true},
        {command(kind::kFuseSet, 0, 5), false},
        {command(kind::kSecondSetting, 0, 0), false},
        {command(kind::kSecondSetting, 0, 5), true},
        {command(19, 0), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(precheck_match_command(c.command).has_value(), c.ok) << int(c.command.kind) << " " << c.command.slot;
    MatchCommand cpu_target = command(kind::kCpuTarget, 0);
    cpu_target.payload[4] = 1;
    EXPECT_FALSE(precheck_match_command(cpu_target).has_value());
}

// Through the tick: a command for a slot that an earlier command's stage
// emptied fails the whole tick, and the match keeps its state.
TEST(CommandDispatch, ABadSlotAfterEarlierCommandsFailsTheWholeTick) {
    testing::TurnMatch m;
    auto core = MatchCore::create(m.start(2, {{0, 256, 600}}, {{0, 50}, {1, 80}, {8, 150}}));
    EngineTickPhases phases(m.footprints, m.captions);
    RecordingStages stages;
    phases.set_command_stages(&stages);
    const std::vector<MatchCommand> commands{command(kind::kInput, 0, 1024), command(kind::kInput, 1, 1024)};
    ASSERT_TRUE(tick_match(*core, commands, 0, phases).has_value());
    EXPECT_EQ(stages.log.size(), 4u);  // both reach the weapon and targets stages

    auto before = std::make_unique<sim::ActorTable>();
    copy_actor_table(*core->actors, *before);
    stages.empty_on_first = 1;
    auto failed = tick_match(*core, commands, 0, phases);
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error(), "movement session: invalid match actor slot");
    EXPECT_EQ(std::memcmp(before.get(), core->actors.get(), sizeof(sim::ActorTable)), 0);
}

}  // namespace
}  // namespace kx::client::hotseat_match::engine
