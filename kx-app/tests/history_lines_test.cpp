/*
 * Checks that history_lines turns a series into one line per round, with the winner's name looked
 * up in a separate list of teams. The rounds are built by hand, so values that are present and
 * values that are absent can be mixed in one series.
 */
#include "kx/app/history_lines.hpp"

#include <gtest/gtest.h>

namespace kx::app {
namespace {

CompletedRound round_of(RoundOutcome outcome, std::uint32_t seed) {
    CompletedRound round;
    round.outcome = outcome;
    round.resolved_seed = seed;
    return round;
}

TEST(HistoryLinesTest, OneLinePerRoundInRoundOrder) {
    RoundSeries series;
    series.rounds = {round_of(RoundOutcome::won_by(TeamId{1}), 11), round_of(RoundOutcome::drawn(), 12),
                     round_of(RoundOutcome::won_by(TeamId{7}), 13), round_of(RoundOutcome::won_by(TeamId{2}), 14)};
    // Only this round gets health and damage, so the loop below checks that absent values stay
    // absent as well as that present ones are carried over.
    series.rounds[1].health = std::vector<TeamValue>{{TeamId{1}, 0}, {TeamId{2}, 0}};
    series.rounds[1].damage = std::vector<KelboRoundDamage>{{TeamId{1}, {1, 2, 3, 4, 5}, 1}};
    series.rounds[3].continuation_seed = {1, 99};
    // A long name with a character of two bytes at the cut; and one holding
    // format braces, which stay as they are.
    std::string long_name = std::string(127, 'a') + "é" + std::string(72, 'b');
    // Team 7 is left out on purpose: its winner line falls back to "Team 7".
    const std::vector<std::pair<TeamId, std::string>> teams{{TeamId{1}, "Red {} %s"}, {TeamId{2}, long_name}};

    const auto lines = history_lines(series, teams);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].outcome, "Winner: Red {} %s");
    EXPECT_EQ(lines[1].outcome, "Draw");
    EXPECT_EQ(lines[2].outcome, "Winner: Team 7");
    // The name is cut after 128 characters, not 128 bytes: 127 letters plus the two-byte one make
    // 129 bytes. A cut at byte 128 would split that character.
    EXPECT_EQ(lines[3].outcome, "Winner: " + std::string(127, 'a') + "é");
    for (std::uint32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(lines[i].round_number, i + 1);
        EXPECT_EQ(lines[i].resolved_seed, 11 + i);
        EXPECT_EQ(lines[i].health, series.rounds[i].health);
        EXPECT_EQ(lines[i].damage, series.rounds[i].damage);
    }
    EXPECT_EQ(lines[0].continuation_seed, (ContinuationSeed{2, 0}));
    EXPECT_EQ(lines[3].continuation_seed, (ContinuationSeed{1, 99}));
    EXPECT_TRUE(history_lines(RoundSeries{}, teams).empty());
}

}  // namespace
}  // namespace kx::app
