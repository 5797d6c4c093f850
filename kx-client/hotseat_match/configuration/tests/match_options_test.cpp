/*
 * Pins the limits on revivo per team and the rules built for a preview match. The first test runs
 * a table of counts through check_kelbo_counts and compares the refusal texts word for word. The
 * second tries preview_rules on both sides of its health bounds, then reads the accepted rules
 * back word by word.
 */
#include "kx/client/hotseat_match/configuration/match_options.hpp"

#include <gtest/gtest.h>

#include "kx/base/bytes.hpp"

namespace kx::client::hotseat_match::configuration {
namespace {

// The array has six entries whatever the team count, so a case written as {8, 8} leaves the other
// four at zero.
std::string kelbo_outcome(std::array<std::uint8_t, 6> counts, std::size_t teams) {
    SupportedMatchOptions options;
    options.revivo_per_team = counts;
    const auto r = options.check_kelbo_counts(teams);
    return r ? "passed" : r.error();
}

TEST(SupportedMatchOptions, KelboCountsForEveryTeamCount) {
    struct Case {
        std::array<std::uint8_t, 6> counts;
        std::size_t teams;
        std::string expected;
    };
    // The caps in the texts fit 18 / teams, rounded down and held between 3 and 8: 18 / 4 gives 4,
    // 18 / 5 gives 3, and 18 / 2 = 9 is cut to 8. Entries past the team count must be zero, so {1,
    // 1, 1} fails for 2 teams. One team and seven teams are refused even when the counts stay
    // inside the cap.
    const Case cases[] = {
        {{8, 8}, 2, "passed"},
        {{9, 1}, 2, "For 2 teams choose one through 8 revivo each, at most 18 total."},
        {{6, 6, 6}, 3, "passed"},
        {{6, 6, 7}, 3, "For 3 teams choose one through 6 revivo each, at most 18 total."},
        {{4, 4, 4, 4}, 4, "passed"},
        {{4, 4, 4, 5}, 4, "For 4 teams choose one through 4 revivo each, at most 18 total."},
        {{3, 3, 3, 3, 3}, 5, "passed"},
        {{3, 3, 3, 3, 4}, 5, "For 5 teams choose one through 3 revivo each, at most 18 total."},
        {{3, 3, 3, 3, 3, 3}, 6, "passed"},
        {{3, 3, 3, 3, 3, 4}, 6, "For 6 teams choose one through 3 revivo each, at most 18 total."},
        {{1, 1}, 2, "passed"},
        {{0, 1}, 2, "For 2 teams choose one through 8 revivo each, at most 18 total."},
        {{1, 1, 1}, 2, "For 2 teams choose one through 8 revivo each, at most 18 total."},  // beyond the count
        {{8, 0, 0, 0, 0, 0}, 1, "For 1 teams choose one through 8 revivo each, at most 18 total."},
        {{3, 3, 3, 3, 3, 3}, 7, "For 7 teams choose one through 3 revivo each, at most 18 total."},
        {{1}, 0, "For 0 teams choose one through 8 revivo each, at most 18 total."},
    };
    for (const Case& c : cases) EXPECT_EQ(kelbo_outcome(c.counts, c.teams), c.expected) << c.teams;
    // The cap does not sink to zero for a huge team count; 3 is its floor.
    EXPECT_EQ(SupportedMatchOptions::max_revivo_per_team(100), 3);
}

TEST(SupportedMatchOptions, PreviewRulesAtTheHealthBounds) {
    for (std::uint16_t health : {0, 201, 65535}) {
        const auto r = SupportedMatchOptions::preview_rules(health);
        ASSERT_FALSE(r.has_value()) << health;
        EXPECT_EQ(r.error(), "Choose starting health between one and 200.");
    }
    for (std::uint16_t health : {1, 200}) {
        const auto preview = SupportedMatchOptions::preview_rules(health);
        // The streamed operands are evaluated only when the assertion fails, so error() is not
        // read on a result that holds a value.
        ASSERT_TRUE(preview.has_value()) << health << preview.error();
        const auto rules = preview->rules();
        EXPECT_EQ(rules.word(28), health);
        EXPECT_EQ(rules.word(0), 30);
        // Word 0 is in minutes: 30 * 60 = 1800 seconds.
        EXPECT_EQ(rules.round_seconds(), 1800u);
        for (std::size_t word : {4, 7, 13, 15, 16, 19, 23, 29}) EXPECT_EQ(rules.word(word), 0) << word;
        // Everything else keeps the frontend's defaults.
        for (const auto& range : formats::kOptionWordRanges) {
            // Skips exactly the ten words asserted above. A word newly forced by the preview must
            // be added in both places, or the default comparison below fails on it.
            if (range.word == 0 || range.word == 28 || range.word == 4 || range.word == 7 || range.word == 13 ||
                range.word == 15 || range.word == 16 || range.word == 19 || range.word == 23 || range.word == 29)
                continue;
            EXPECT_EQ(rules.effective_value(range.word), range.default_value) << range.word;
        }
        EXPECT_EQ(rules.turn_seconds(), 60);
    }
    EXPECT_EQ(
        preview_rules_summary(100),
        "Preview rules selected: 100 health, 60-second turns, calm wind, 30-minute round, no water rise or energy "
        "reduction.");
}

}  // namespace
}  // namespace kx::client::hotseat_match::configuration
