/*
 * Drives the CPU turn task through starting, closing and idle closing, and checks what each step
 * leaves in the shared CpuPlayersState. A start copies the team's impatience and skill into the
 * task and marks the controller active; a close writes the impatience back and drops the task. The
 * counters stay in the controller between turns, so the numbers expected in a test depend on the
 * calls before them. Team numbers count from one, the per-team arrays from zero.
 */
#include "kx/client/hotseat_match/engine/cpu/cpu_players.hpp"

#include <gtest/gtest.h>

#include "kx/client/hotseat_match/engine/core/match_core.hpp"

namespace kx::client::hotseat_match::engine::ai {
namespace {

// Index 1 is team 2 and index 2 is team 3; index 0 keeps its defaults and serves as the human team
// 1. The skill of 120 is past the cap, so team 3's task shows 100.
std::optional<std::array<TeamRules, 6>> profiles() {
    std::array<TeamRules, 6> teams{};
    teams[1].computer_controlled = true;
    teams[1].cpu_skill = 40;
    teams[2].computer_controlled = true;
    teams[2].cpu_skill = 120;
    return teams;
}

TEST(CpuTurnTask, ImpatienceAcrossTurns) {
    CpuPlayersState state;
    const auto teams = profiles();
    state.controller.impatience[1] = 10;
    ASSERT_TRUE(start_cpu_turn_task(state, teams, 2, 0xABCD, 3));
    ASSERT_TRUE(state.task.has_value());
    EXPECT_EQ(state.task->impatience, 10);
    EXPECT_EQ(state.task->skill, 40);
    EXPECT_EQ(state.task->living, 3);
    EXPECT_EQ(state.task->random_state, 0xABCDu);
    EXPECT_EQ(state.task->tuning, (std::array<std::uint8_t, 4>{10, 100, 100, 0}));
    // The task holds the full 10 while the controller's counter drops at the start: 10 to 0 here
    // and 40 to 25 below, which fits a deduction of 15 that stops at zero.
    EXPECT_EQ(state.controller.impatience[1], 0);
    EXPECT_EQ(state.controller.state_word, 2u);
    EXPECT_TRUE(state.controller.active);
    // The turn flag is still set when the task closes: +40.
    ASSERT_TRUE(finish_cpu_turn_task(state, teams));
    EXPECT_EQ(state.controller.impatience[1], 40);
    EXPECT_FALSE(state.task.has_value());
    EXPECT_FALSE(state.controller.active);

    // A fire cleared the flag: no rise; the counter is capped at 100.
    ASSERT_TRUE(start_cpu_turn_task(state, teams, 2, 1, 3));
    EXPECT_EQ(state.task->impatience, 40);
    EXPECT_EQ(state.controller.impatience[1], 25);
    state.controller.turn_flags[1] = 0;
    ASSERT_TRUE(finish_cpu_turn_task(state, teams));
    EXPECT_EQ(state.controller.impatience[1], 25);
    // The start takes 90 down to 75 and the close adds 40; the sum of 115 is cut to 100.
    state.controller.impatience[2] = 90;
    ASSERT_TRUE(start_cpu_turn_task(state, teams, 3, 1, 3));
    EXPECT_EQ(state.task->skill, 100);
    ASSERT_TRUE(finish_cpu_turn_task(state, teams));
    EXPECT_EQ(state.controller.impatience[2], 100);
}

TEST(CpuTurnTask, HumanTurnsIdleClosingAndErrors) {
    CpuPlayersState state;
    const auto teams = profiles();
    ASSERT_TRUE(start_cpu_turn_task(state, teams, 2, 1, 3));
    // A human team's turn closes the computer's task and creates none.
    ASSERT_TRUE(start_cpu_turn_task(state, teams, 1, 1, 3));
    EXPECT_FALSE(state.task.has_value());
    EXPECT_FALSE(state.controller.active);
    // The close made by another team's start adds the same 40 as an explicit one.
    EXPECT_EQ(state.controller.impatience[1], 40);

    EXPECT_EQ(start_cpu_turn_task(state, teams, 0, 1, 3).error(), "CPU team identity is zero.");
    // Without profiles and without a task nothing happens.
    ASSERT_TRUE(start_cpu_turn_task(state, std::nullopt, 2, 1, 3));
    EXPECT_FALSE(state.task.has_value());

    ASSERT_TRUE(start_cpu_turn_task(state, teams, 2, 1, 3));
    std::array<std::uint32_t, 6> pending{};
    pending[1] = 1;
    // Work pending at team 2's index keeps the task open; that is a plain false, not an error.
    EXPECT_EQ(finish_idle_cpu_turn_task(state, teams, pending).value(), false);
    EXPECT_TRUE(state.task.has_value());
    pending[1] = 0;
    EXPECT_EQ(finish_idle_cpu_turn_task(state, teams, pending).value(), true);
    EXPECT_FALSE(state.task.has_value());

    // Closing without the profiles fails, and leaves the controller inactive.
    ASSERT_TRUE(start_cpu_turn_task(state, teams, 2, 1, 3));
    EXPECT_EQ(finish_cpu_turn_task(state, std::nullopt).error(), "The CPU task lost its checked team profile.");
    EXPECT_FALSE(state.controller.active);
}

}  // namespace
}  // namespace kx::client::hotseat_match::engine::ai
