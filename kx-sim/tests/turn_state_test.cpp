/*
 * Checks the turn machine behind TurnState::advance_core, which goes from an active turn, through
 * retreat or directly, to turn over, then to the next turn or the end of the match. A call gets
 * the roster, whether the kelbo may act, whether the world holds, and optional team totals, and it
 * returns one event. What lasts between calls is kept in the TurnState, so tests write its phase
 * and counters directly to begin where they need. Both clocks lose 20 ms per counted call, so a
 * number of calls stands for a length of time.
 */
#include "kx/sim/turn_state.hpp"

#include <limits>

#include <gtest/gtest.h>

namespace kx::sim {
namespace {

using Totals = std::optional<std::array<std::int32_t, kTeams>>;

// Teams with the given revivo healths; a team's count is the number of healths.
Roster roster_of(std::initializer_list<std::initializer_list<std::int32_t>> teams) {
    Roster roster;
    std::uint8_t t = 0;
    for (const auto& team : teams) {
        std::uint8_t k = 0;
        for (const auto health : team) {
            // Slots count from 0, eight to a team, while teams and kelbos are numbered from 1:
            // kelbo 3 of team 2 sits in entries[10]. A ninth health would land in the next team's
            // slots. An entry with health 0 is still occupied and counted, which is how tests make
            // a dead kelbo.
            RosterEntry& e = roster.entries[t * 8u + k];
            e.occupancy = occupancy::kOccupied;
            e.health = health;
            e.team = static_cast<std::uint8_t>(t + 1);
            e.kelbo = static_cast<std::uint8_t>(k + 1);
            ++k;
        }
        roster.kelbo_counts[t] = k;
        ++t;
    }
    return roster;
}

TurnState fresh(std::uint16_t seconds = 45, std::uint8_t retreat = 3) {
    TurnState turn;
    turn.config.seconds = seconds;
    turn.config.retreat = retreat;
    return turn;
}

TEST(TurnState, FirstTurnGoesToTeamOneKelboOne) {
    const auto roster = roster_of({{100, 100}, {100}});
    TurnState turn = fresh();
    // These flags start away from their expected end values, to show which ones a new turn resets
    // and which it leaves alone.
    turn.controller_blocked = 1;
    turn.attack_commentary = 1;
    turn.shooting_acknowledgement = 0;
    turn.retirement_ready = 1;
    turn.attacked = 1;
    // The kelbo may not act in this call and the turn starts all the same; only a hold delays it.
    EXPECT_EQ(turn.advance_core(roster, false, false, std::nullopt), (TurnEvent{TurnEvent::TurnStarted{1, 1}}));
    EXPECT_EQ(turn.phase, turn_phase::kActive);
    EXPECT_EQ(turn.active(), (TurnOwner{1, 1}));
    EXPECT_EQ(turn.remaining, 45000);
    EXPECT_EQ(turn.retreat_bound, 3000);
    EXPECT_EQ(turn.revision, 1u);
    EXPECT_EQ(turn.previous_team, 1);
    // The array is indexed by team number minus one.
    EXPECT_EQ(turn.previous_kelbo[0], 1);
    EXPECT_EQ(turn.retirement_ready, 0);
    EXPECT_EQ(turn.attacked, 0);
    EXPECT_EQ(turn.controller_blocked, 1) << "left for the controller";
    EXPECT_EQ(turn.attack_commentary, 1);
}

TEST(TurnState, HoldDelaysTheNextTurn) {
    const auto roster = roster_of({{100}, {100}});
    TurnState turn = fresh();
    // A full copy, so the comparison catches a change in any field that takes part in equality.
    const TurnState before = turn;
    EXPECT_EQ(turn.advance_core(roster, true, true, std::nullopt), (TurnEvent{TurnEvent::Idle{}}));
    EXPECT_EQ(turn, before);
}

TEST(TurnState, FortyFiveSecondTurnEndsOnThe2250thRunningCall) {
    const auto roster = roster_of({{100}, {100}});
    TurnState turn = fresh();
    // This call starts the turn and uses none of its time.
    turn.advance_core(roster, true, false, std::nullopt);
    // 45000 / 20 = 2250, so 2249 counted calls leave 20 ms and the next one ends the turn.
    for (int call = 1; call < 2250; ++call) {
        ASSERT_EQ(turn.advance_core(roster, true, false, std::nullopt), (TurnEvent{TurnEvent::Idle{}})) << call;
        if (call == 1000) {
            // Calls without may_act do not count, and a set shooting acknowledgement freezes the clock.
            for (int i = 0; i < 10; ++i) turn.advance_core(roster, false, false, std::nullopt);
            turn.shooting_acknowledgement = 1;
            for (int i = 0; i < 10; ++i) turn.advance_core(roster, true, false, std::nullopt);
            turn.shooting_acknowledgement = 0;
            // 45000 - 20000 = 25000, the same as if the twenty extra calls had not been made.
            EXPECT_EQ(turn.remaining, 45000 - 1000 * 20);
        }
    }
    EXPECT_EQ(turn.remaining, 20);
    EXPECT_EQ(turn.advance_core(roster, true, false, std::nullopt), (TurnEvent{TurnEvent::TurnEnded{1}}));
    EXPECT_EQ(turn.remaining, 0);
    EXPECT_EQ(turn.phase, turn_phase::kTurnOver);
    EXPECT_EQ(turn.active(), (TurnOwner{1, 1})) << "the owner stays recorded";
}

TEST(TurnState, ShortRemainderEndsAtTheNextRunningCall) {
    const auto roster = roster_of({{100}, {100}});
    TurnState turn = fresh();
    turn.advance_core(roster, true, false, std::nullopt);
    // Less than one 20 ms step is left, so the clock must stop at 0 and not go to -10.
    turn.remaining = 10;
    EXPECT_EQ(turn.advance_core(roster, true, false, std::nullopt), (TurnEvent{TurnEvent::TurnEnded{1}}));
    EXPECT_EQ(turn.remaining, 0);
}

TEST(TurnState, BlockedOrEndedControlsHoldTheClock) {
    const auto roster = roster_of({{100}, {100}});
    TurnState turn = fresh();
    turn.advance_core(roster, true, false, std::nullopt);
    turn.controller_blocked = 1;
    turn.advance_core(roster, true, false, std::nullopt);
    EXPECT_EQ(turn.remaining, 45000);
    turn.controller_blocked = 0;
    // An ended control costs one counted call: that call clears the flag but takes no time, and
    // only the one after it brings 45000 down to 44980. Calls under a hold, or while the kelbo may
    // not act, do not use up the flag.
    turn.controls_ended = 1;
    turn.advance_core(roster, true, true, std::nullopt);
    EXPECT_EQ(turn.controls_ended, 1) << "kept while the world holds";
    turn.advance_core(roster, false, false, std::nullopt);
    EXPECT_EQ(turn.controls_ended, 1) << "kept while the kelbo may not act";
    turn.advance_core(roster, true, false, std::nullopt);
    EXPECT_EQ(turn.controls_ended, 0);
    EXPECT_EQ(turn.remaining, 45000);
    turn.advance_core(roster, true, false, std::nullopt);
    EXPECT_EQ(turn.remaining, 44980);
}

TEST(TurnState, RetreatRunsOutRegardlessOfMayActAndHold) {
    const auto roster = roster_of({{100}, {100}});
    TurnState turn = fresh();
    turn.advance_core(roster, true, false, std::nullopt);
    // The phase is set after a real start so that the turn has an owner; a retreat without one
    // aborts.
    turn.phase = turn_phase::kRetreat;
    turn.retreat = 60;
    EXPECT_EQ(turn.advance_core(roster, false, true, std::nullopt), (TurnEvent{TurnEvent::Idle{}}));
    EXPECT_EQ(turn.retreat, 40);
    turn.shooting_acknowledgement = 1;
    EXPECT_EQ(turn.advance_core(roster, false, true, std::nullopt), (TurnEvent{TurnEvent::Idle{}}));
    EXPECT_EQ(turn.retreat, 40) << "frozen by the acknowledgement";
    turn.shooting_acknowledgement = 0;
    // The second of three counted calls takes 40 to 20, and the third reaches 0 and ends the turn.
    // The frozen call in between took nothing.
    turn.advance_core(roster, false, true, std::nullopt);
    EXPECT_EQ(turn.advance_core(roster, false, true, std::nullopt), (TurnEvent{TurnEvent::TurnEnded{1}}));
    EXPECT_EQ(turn.retreat, 0);
    EXPECT_EQ(turn.phase, turn_phase::kTurnOver);
    EXPECT_EQ(turn.controls_ended, 1);
    EXPECT_EQ(turn.retirement_ready, 1);
}

TEST(TurnState, NextTeamSkipsTeamsWithoutHealth) {
    const auto roster = roster_of({{100}, {100}, {0}});
    TurnState turn = fresh();
    turn.phase = turn_phase::kTurnOver;
    // The search begins after team 2, passes team 3 with its health of 0 and wraps round to team
    // 1.
    turn.previous_team = 2;
    EXPECT_EQ(turn.advance_core(roster, true, false, std::nullopt), (TurnEvent{TurnEvent::TurnStarted{1, 1}}));
}

TEST(TurnState, MatchOverWithOneTeamLeftOrNone) {
    {
        const auto roster = roster_of({{0}, {100}, {0}});
        TurnState turn = fresh();
        turn.phase = turn_phase::kTurnOver;
        // An owner is set so that the check below can show it being cleared when the match ends.
        turn.set_active(TurnOwner{1, 1});
        turn.previous_team = 2;
        EXPECT_EQ(turn.advance_core(roster, true, false, std::nullopt), (TurnEvent{TurnEvent::MatchOver{false, 2}}));
        EXPECT_EQ(turn.phase, turn_phase::kMatchOver);
        EXPECT_EQ(turn.active(), std::nullopt);
        // The word is the outcome's team plus one: 2 gives 3 here, and the 0 of a draw gives 1
        // below.
        EXPECT_EQ(turn.outcome_word(), 3u);
        // Match over is final: a further call changes nothing and does not report the result
        // again.
        const TurnState over = turn;
        EXPECT_EQ(turn.advance_core(roster, true, false, std::nullopt), (TurnEvent{TurnEvent::Idle{}}));
        EXPECT_EQ(turn, over);
    }
    {
        // A negative health counts as none, so no team is left and the match is drawn. The event
        // then carries 4 while the stored outcome carries 0, so in a draw neither number names a
        // team of this roster.
        const auto roster = roster_of({{0}, {-5}, {0}});
        // The phase is that of a new match, so the test for its end also runs before a first turn
        // is given out.
        TurnState turn = fresh();
        EXPECT_EQ(turn.advance_core(roster, true, false, std::nullopt), (TurnEvent{TurnEvent::MatchOver{true, 4}}));
        EXPECT_EQ(turn.outcome, (TurnOutcome{true, 0}));
        EXPECT_EQ(turn.outcome_word(), 1u);
    }
    {
        // A single team in play wins at once.
        const auto roster = roster_of({{50}});
        TurnState turn = fresh();
        EXPECT_EQ(turn.advance_core(roster, true, false, std::nullopt), (TurnEvent{TurnEvent::MatchOver{false, 1}}));
    }
}

TEST(TurnState, SuppliedTotalsOverrideTheRoster) {
    const auto roster = roster_of({{100}, {100}});
    TurnState turn = fresh();
    // Indexed from 0, so team 1 counts as out with a total of 0 although its kelbo has 100 in the
    // roster.
    const Totals totals = std::array<std::int32_t, kTeams>{0, 7, 0, 0, 0, 0};
    EXPECT_EQ(turn.advance_core(roster, true, false, totals), (TurnEvent{TurnEvent::MatchOver{false, 2}}));
}

TEST(TurnState, KelboFollowsItsOwnTeamsPreviousKelbo) {
    const auto roster = roster_of({{100, 100, 100}, {100, 100}});
    TurnState turn = fresh();
    // Teams alternate, and each one goes on from its own last kelbo. Team 2 has two and wraps on
    // its third turn; team 1 has three and wraps on its fourth.
    const TurnEvent::TurnStarted expected[] = {{1, 1}, {2, 1}, {1, 2}, {2, 2}, {1, 3}, {2, 1}, {1, 1}};
    for (const auto& e : expected) {
        turn.phase = turn_phase::kTurnOver;
        EXPECT_EQ(turn.advance_core(roster, true, false, std::nullopt), (TurnEvent{e}));
    }
    EXPECT_EQ(turn.revision, 7u);
    // The revision rises by one per started turn and stays at its maximum, since a wrap to 0 would
    // make the newest turn look like the oldest.
    turn.revision = std::numeric_limits<std::uint64_t>::max();
    turn.phase = turn_phase::kTurnOver;
    turn.advance_core(roster, true, false, std::nullopt);
    EXPECT_EQ(turn.revision, std::numeric_limits<std::uint64_t>::max());
}

TEST(TurnStateDeathTest, ActiveTurnWithoutOwnerIsABrokenInvariant) {
    const auto roster = roster_of({{100}, {100}});
    TurnState turn = fresh();
    turn.phase = turn_phase::kActive;
    // EXPECT_DEATH runs the call in a child process, so `turn` is unchanged here and can be used
    // for the next case. The text is matched against what the child writes to stderr.
    EXPECT_DEATH(turn.advance_core(roster, true, false, std::nullopt), "active turn owner");
    turn.phase = turn_phase::kRetreat;
    EXPECT_DEATH(turn.advance_core(roster, true, false, std::nullopt), "retreat turn owner");
    TurnState no_kelbo = fresh();
    // The totals keep both teams in the match while the roster has only dead kelbos. A team can
    // therefore be chosen but no kelbo in it, which aborts.
    const Totals totals = std::array<std::int32_t, kTeams>{5, 5, 0, 0, 0, 0};
    const auto dead = roster_of({{0}, {0}});
    EXPECT_DEATH(no_kelbo.advance_core(dead, true, false, totals), "selected registered team has living revivo");
}

}  // namespace
}  // namespace kx::sim
