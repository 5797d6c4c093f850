// The goal line of a network series, the listed game name and the names of
// team records, on hand-written records.
#include "kx/client/game_lobby/lobby_names.hpp"

#include <gtest/gtest.h>

#include "kx/client/game_lobby/series_goal.hpp"

namespace kx::client::game_lobby {
namespace {

TEST(SeriesGoal, RulesInOrder) {
    struct Case {
        SeriesGoal goal;
        const char* line;
    };
    const Case cases[] = {
        {{.winner = "Reds", .victories_required = 3, .rounds_missed = true}, "Reds wins the series"},
        {{.winner = std::nullopt, .victories_required = 1, .rounds_missed = true},
         "Series victories are unavailable here: you missed some of its rounds"},
        {{.winner = std::nullopt, .victories_required = 1, .rounds_missed = false}, "First to 1 win takes the series"},
        {{.winner = std::nullopt, .victories_required = 9, .rounds_missed = false}, "First to 9 wins takes the series"},
    };
    for (const auto& c : cases) EXPECT_EQ(series_goal_text(c.goal), c.line);
}

TEST(ListedGameName, CleansCapsTrimsAndFollowsTheDefault) {
    struct Case {
        std::string typed;
        std::string player;
        std::optional<std::string> listed;
    };
    const std::string sixty(60, 'a');
    const Case cases[] = {
        {"Big\x01 g\x7f"
         "ame\xc2\x85!",
         "Ann", "Big game!"},                                              // C0, DEL and C1 (U+0085) dropped
        {sixty, "Ann", std::string(48, 'a')},                              // the first 48 characters
        {std::string(48, 'e') + "\xc3\xa9", "Ann", std::string(48, 'e')},  // counted in characters
        {"  \t ", "Ann", std::nullopt},
        {"  Ann's game ", "  Ann ", std::nullopt},  // the default title of the trimmed name
        {"Ann's game!", "Ann", "Ann's game!"},      // one character more is a name
        {"Bob's game", "Ann", "Bob's game"},
        {std::string(47, ' ') + "xy", "Ann", "x"},  // cut before trimming
    };
    for (const auto& c : cases) EXPECT_EQ(listed_game_name(c.typed, c.player), c.listed) << c.typed;
    EXPECT_EQ(default_game_title(" Ann "), "Ann's game");
}

std::vector<std::uint8_t> named_record(std::vector<std::uint8_t> name) {
    std::vector<std::uint8_t> record(kTeamRecordBytes, 0);
    std::copy(name.begin(), name.end(), record.begin() + 2);
    return record;
}

TEST(PoolTeamNames, OneNamePerRecord) {
    std::vector<std::uint8_t> pool = named_record({'R', 'e', 'd'});
    const auto unterminated = named_record(std::vector<std::uint8_t>(kTeamNameField, 'x'));
    pool.insert(pool.end(), unterminated.begin(), unterminated.end());
    const auto high = named_record({0x80, 0xE9, 0xFF});
    pool.insert(pool.end(), high.begin(), high.end());
    const auto empty = named_record({});
    pool.insert(pool.end(), empty.begin(), empty.end());

    EXPECT_EQ(pool_team_names(pool), (std::vector<std::string>{"Red", "Team 2", "\u0080\u00e9\u00ff", ""}));
    EXPECT_TRUE(pool_team_names(std::nullopt).empty());
    EXPECT_EQ(team_record_name(unterminated), std::nullopt);
    // A 65-byte name still ends inside the field.
    EXPECT_EQ(team_record_name(named_record(std::vector<std::uint8_t>(kTeamNameField - 1, 'y'))),
              std::string(kTeamNameField - 1, 'y'));
}

}  // namespace
}  // namespace kx::client::game_lobby
