// The result and the end-of-match reports over a running, won, drawn and
// failed sample match.
#include "kx/client/hotseat_match/runtime/match_reports.hpp"

#include <gtest/gtest.h>

#include "kx/client/hotseat_match/engine/core/match_core.hpp"
#include "kx/sim/roster.hpp"
#include "runtime_fixture.hpp"

namespace kx::client::hotseat_match::runtime {
namespace {

using testing::Rig;

// Sets the outcome and the over phase together: result() needs just the outcome, while the
// terminal reports stay none until the phase has changed too.
void finish(engine::MatchCore& core, std::optional<sim::TurnOutcome> outcome) {
    core.state.turn.outcome = outcome;
    core.state.turn.phase = sim::turn_phase::kMatchOver;
}

TEST(MatchReports, AreNoneWhileTheMatchRuns) {
    Rig r;
    EXPECT_FALSE(r.rt().result());
    EXPECT_FALSE(r.rt().terminal_kelbo_health());
    EXPECT_FALSE(r.rt().terminal_outcome_health());
    EXPECT_FALSE(r.rt().terminal_match_length());
    // Decided but not yet frozen: a result, still no reports.
    r.core().state.turn.outcome = sim::TurnOutcome{true, 0};
    EXPECT_TRUE(r.rt().result());
    EXPECT_FALSE(r.rt().terminal_outcome_health());
}

TEST(MatchReports, NameTheWinnerOrTheDraw) {
    Rig r;
    auto& core = r.core();
    ASSERT_GE(core.teams.size(), 2u);
    core.teams[1].name = "Blue\xff";  // not UTF-8: replaced, never trusted as a format
    core.teams[1].name += "{}";
    // The winner is a team number counted from 1, so 2 names core.teams[1].
    finish(core, sim::TurnOutcome{false, 2});
    const auto won = r.rt().result();
    ASSERT_TRUE(won);
    // The byte 0xff comes out as U+FFFD, the three bytes EF BF BD, and the braces in the name stay
    // literal text.
    EXPECT_EQ(won->text, "Blue\xEF\xBF\xBD{} wins.");
    EXPECT_EQ(won->team, core.teams[1].team_number);
    EXPECT_EQ(won->tick, r.tick());
    finish(core, sim::TurnOutcome{true, 0});
    // A draw carries no team, so the team field is empty instead of 0.
    EXPECT_EQ(r.rt().result(), (MatchResult{std::nullopt, "The match is a draw.", r.tick()}));
}

TEST(MatchReports, GiveHealthAndLengthOfAFinishedMatch) {
    Rig r;
    auto& core = r.core();
    finish(core, sim::TurnOutcome{false, 1});
    const auto kelbo = r.rt().terminal_kelbo_health();
    const auto teams = r.rt().terminal_outcome_health();
    ASSERT_TRUE(kelbo && teams);
    ASSERT_EQ(teams->size(), core.teams.size());
    std::uint64_t first = 0;
    for (const KelboHealth& k : *kelbo) {
        const auto& actor = core.actors->slots[sim::actor_slot(k.team, k.kelbo)];
        // An empty roster slot still has a row in the report, with health 0.
        EXPECT_EQ(k.health, actor.empty() ? 0u : actor.binding.health);
        if (k.team == (*teams)[0].team) first += k.health;
    }
    EXPECT_EQ((*teams)[0].total, first);
    // Keeps the sum check above from passing as 0 == 0.
    EXPECT_GT(first, 0u);
    // A team that surrendered ends with nothing, whatever health its revivo kept.
    core.controls.teams[(*teams)[0].team - 1].surrendered = 1;
    const auto surrendered = r.rt().terminal_outcome_health();
    ASSERT_TRUE(surrendered);
    EXPECT_EQ((*surrendered)[0].total, 0u);
    EXPECT_EQ((*surrendered)[1].total, (*teams)[1].total);
    // Surrender zeroes the team's total alone; the report for each kelbo keeps the real health.
    EXPECT_EQ(r.rt().terminal_kelbo_health(), kelbo);
    core.controls.teams[(*teams)[0].team - 1].surrendered = 0;

    // Fifty ticks make a second and the remainder is dropped: 3049 / 50 is 60.98 and gives 60,
    // while 3050 gives 61.
    EXPECT_EQ(match_length_seconds(3000), 60u);
    EXPECT_EQ(match_length_seconds(3049), 60u);
    EXPECT_EQ(match_length_seconds(3050), 61u);
    EXPECT_EQ(r.rt().terminal_match_length(), match_length_seconds(r.tick()));

    // A team number the engine cannot hold makes every report none.
    const std::uint8_t kept = core.teams[0].team_number;
    // Even the length is refused here, though its value comes from the tick and not from a team.
    for (const std::uint8_t bad : {std::uint8_t{0}, std::uint8_t{7}}) {
        core.teams[0].team_number = bad;
        EXPECT_FALSE(r.rt().terminal_kelbo_health());
        EXPECT_FALSE(r.rt().terminal_outcome_health());
        EXPECT_FALSE(r.rt().terminal_match_length());
    }
    core.teams[0].team_number = kept;
}

TEST(MatchReports, ClassicViewTakesOnlyTheCameraCommands) {
    Rig r;
    EXPECT_TRUE(r.rt().classic_view(25));
    EXPECT_TRUE(r.rt().classic_view(22));
    EXPECT_EQ(r.rt().classic_view(23).error(), "This is not a match camera command.");
    // Command 22 needs a terrain extent and is refused at width 0; command 25 still works without
    // one.
    r.core().terrain.width = 0;
    EXPECT_EQ(r.rt().classic_view(22).error(), "The match image has no camera extent.");
    EXPECT_TRUE(r.rt().classic_view(25));
}

}  // namespace
}  // namespace kx::client::hotseat_match::runtime
