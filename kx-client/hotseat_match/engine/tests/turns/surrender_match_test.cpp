// A team that surrenders leaves the turn order: its turn ends at once, it
// gets no further turn, and when only one other team is left the round ends
// with that team winning. With three teams the other two play on.
#include <vector>

#include <gtest/gtest.h>

#include "kx/client/hotseat_match/engine/core/command_dispatch.hpp"
#include "kx/client/hotseat_match/engine/core/tick.hpp"
#include "turn_match.hpp"

namespace kx::client::hotseat_match::engine {
namespace {

namespace kind = command_kind;

struct Started {
    int tick;
    std::uint8_t team;
};

struct SurrenderRun {
    std::vector<Started> turns;  // every turn start, in order
    int surrendered_at = -1;     // the tick the surrender was sent
    int match_over_at = -1;
    std::unique_ptr<MatchCore> core;
};

// Plays a match of `teams` teams, one kelbo each. On the first turn of
// `surrendering` the active kelbo surrenders once the selection pause is
// over, with the marker the runtime sends in front of it.
SurrenderRun play(std::uint8_t teams, std::uint8_t surrendering, std::uint16_t turn_seconds, int max_ticks) {
    testing::TurnMatch m;
    std::initializer_list<testing::Placed> two{{0, 40}, {8, 120}};
    std::initializer_list<testing::Placed> three{{0, 40}, {8, 120}, {16, 200}};
    auto start = m.start(teams, {{0, 256, 600}}, teams == 2 ? two : three, 0x5151);
    RuleConfiguration& rules = start.configuration;
    rules.turn_seconds = turn_seconds;
    rules.selection_pause_seconds = 1;
    rules.wind_percent = 100;
    SurrenderRun run;
    run.core = MatchCore::create(std::move(start));
    MatchCore& core = *run.core;
    EngineTickPhases phases(m.footprints, m.captions);
    for (int tick = 0; tick < max_ticks && core.state.turn.phase != sim::turn_phase::kMatchOver; ++tick) {
        const TurnState& turn = core.state.turn;
        std::vector<MatchCommand> commands;
        const bool surrender_now = run.surrendered_at < 0 && turn.phase == sim::turn_phase::kActive &&
                                   turn.active_team == surrendering && turn.controller_blocked == 0;
        if (surrender_now) {
            const std::uint64_t slot = (turn.active_team - 1u) * 8u;
            commands.push_back(testing::command(kind::kUtilityMarker, slot));
            commands.push_back(testing::command(kind::kSurrender, slot));
            run.surrendered_at = tick;
        }
        const std::uint64_t revision = turn.revision;
        auto outcome = tick_match(core, commands, commands.size(), phases);
        EXPECT_TRUE(outcome.has_value()) << tick << ": " << outcome.error();
        if (!outcome) break;
        if (turn.revision != revision) run.turns.push_back({tick, turn.active_team});
        if (surrender_now) {
            // The surrendering turn is over in the tick of the command.
            EXPECT_TRUE(turn.phase != sim::turn_phase::kActive || turn.active_team != surrendering) << tick;
        }
        if (turn.phase == sim::turn_phase::kMatchOver) run.match_over_at = tick;
    }
    return run;
}

TEST(Surrender, EndsTheRoundForTheOtherOfTwoTeams) {
    for (const std::uint8_t surrendering : {std::uint8_t{1}, std::uint8_t{2}}) {
        SCOPED_TRACE(static_cast<int>(surrendering));
        SurrenderRun run = play(2, surrendering, 30, 4000);
        ASSERT_GE(run.surrendered_at, 0);
        const MatchCore& core = *run.core;
        EXPECT_EQ(core.controls.teams[surrendering - 1].surrendered, 1);
        ASSERT_GE(run.match_over_at, 0);
        // No turn starts after the surrender: the round is over with the other team winning.
        for (const Started& s : run.turns) EXPECT_LE(s.tick, run.surrendered_at) << s.tick;
        const std::uint8_t winner = surrendering == 1 ? 2 : 1;
        ASSERT_TRUE(core.state.turn.outcome.has_value());
        EXPECT_EQ(*core.state.turn.outcome, (sim::TurnOutcome{false, winner}));
        // The surrendered kelbo is still standing: only its team's place in the round is lost.
        EXPECT_FALSE(core.actors->slots[(surrendering - 1u) * 8u].empty());
        EXPECT_LT(run.match_over_at - run.surrendered_at, 30 * 50);
    }
}

TEST(Surrender, ThreeTeamsPlayOnWithTheTwoOthers) {
    // Team 2 surrenders in its first turn; teams 3 and 1 then alternate.
    SurrenderRun run = play(3, 2, 30, 6000);
    ASSERT_GE(run.surrendered_at, 0);
    EXPECT_EQ(run.match_over_at, -1);
    const MatchCore& core = *run.core;
    EXPECT_FALSE(core.state.turn.outcome.has_value());
    std::vector<std::uint8_t> order;
    for (const Started& s : run.turns) order.push_back(s.team);
    ASSERT_GE(order.size(), 5u);
    order.resize(5);
    EXPECT_EQ(order, (std::vector<std::uint8_t>{1, 2, 3, 1, 3}));
    // Team 3 follows the surrender within the settling of the world, not after team 2's clock.
    ASSERT_EQ(run.turns[1].team, 2);
    EXPECT_LT(run.turns[2].tick - run.surrendered_at, 10 * 50);
    EXPECT_EQ(core.controls.teams[1].surrendered, 1);
    EXPECT_EQ(core.controls.teams[0].surrendered, 0);
}

}  // namespace
}  // namespace kx::client::hotseat_match::engine
