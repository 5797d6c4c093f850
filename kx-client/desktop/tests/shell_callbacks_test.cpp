// The description filter over a table of entries by kind, flag and team, and
// the local-team table of players and spectators.
#include "kx/client/desktop/shell_callbacks.hpp"

#include <gtest/gtest.h>

namespace kx::client::desktop {
namespace {

TEST(DescriptionFilter, EntriesByKindFlagAndTeam) {
    const std::vector<std::uint8_t> local{1, 0, 1};  // teams 1 and 3 are this peer's
    struct Case {
        DescriptionEntry in;
        std::optional<std::uint32_t> kind;  // none: dropped
    };
    // A true third value keeps an entry to its own team: team 1 is local and stays, while 2, 0 and
    // 4 go, the last two lying outside the three-entry table. An entry of kind 1 is never dropped
    // for its team, but it becomes kind 0 unless its second value is positive and its team is
    // local: {1, 5, false, 3} stays 1, while a value of 0 or -2, or team 2, gives 0.
    const std::vector<Case> cases{
        {{12, 0, true, 1}, 12},
        {{12, 0, true, 2}, std::nullopt},
        {{12, 0, true, 0}, std::nullopt},
        {{12, 0, true, 4}, std::nullopt},
        {{12, 0, false, 9}, 12},
        {{1, 5, false, 3}, 1},
        {{1, 0, false, 3}, 0},
        {{1, -2, false, 1}, 0},
        {{1, 5, false, 2}, 0},
        {{0, 5, false, 1}, 0},
        {{2, 5, false, 2}, 2},
        {{1, 5, false, 0}, 0},
    };
    MatchDescriptionCommit commit;
    commit.binding = std::make_shared<int>(4);
    commit.labels = {7};
    commit.tick = 99;
    for (const auto& c : cases) commit.entries.push_back(c.in);
    int calls = 0;
    filter_private_descriptions(commit, local, [&](MatchDescriptionCommit& out) {
        ++calls;
        EXPECT_EQ(out.binding, commit.binding);
        EXPECT_EQ(out.labels, commit.labels);
        EXPECT_EQ(out.tick, 99u);
        // at follows the output while i follows the table, so a dropped row moves i alone. Nine of
        // the twelve rows survive in their order, and the check after the loop catches an entry
        // too many.
        std::size_t at = 0;
        for (std::size_t i = 0; i < cases.size(); ++i) {
            if (!cases[i].kind) continue;
            ASSERT_LT(at, out.entries.size());
            EXPECT_EQ(out.entries[at].kind, *cases[i].kind) << i;
            EXPECT_EQ(out.entries[at].team, cases[i].in.team) << i;
            ++at;
        }
        EXPECT_EQ(at, out.entries.size());
    });
    EXPECT_EQ(calls, 1);

    MatchDescriptionCommit hidden;
    hidden.entries = {{12, 0, true, 2}};
    calls = 0;
    filter_private_descriptions(hidden, local, [&](MatchDescriptionCommit& out) {
        ++calls;
        EXPECT_TRUE(out.entries.empty());
    });
    EXPECT_EQ(calls, 1);  // delivered although every entry dropped
}

TEST(DescriptionFilter, TheLocalTeamTableOfAPlayerAndOfASpectator) {
    // The third team is flagged and counts as local for both players. The flag does nothing for a
    // peer outside players: 30 gets no team, although the third row carries that very number.
    const std::vector<MatchTeamOwner> teams{{10, false}, {20, false}, {30, true}};
    const std::vector<std::uint64_t> players{10, 20};
    EXPECT_EQ(local_team_table(teams, players, 10), (std::vector<std::uint8_t>{1, 0, 1}));
    EXPECT_EQ(local_team_table(teams, players, 20), (std::vector<std::uint8_t>{0, 1, 1}));
    // A spectator, or a peer the transport did not verify, controls no team.
    EXPECT_EQ(local_team_table(teams, players, 30), (std::vector<std::uint8_t>{0, 0, 0}));
    EXPECT_EQ(local_team_table(teams, players, std::nullopt), (std::vector<std::uint8_t>{0, 0, 0}));

    // With a table of zeros the flagged entry goes, and the kind 1 entry stays as kind 0 in spite
    // of its positive 3.
    MatchDescriptionCommit commit;
    commit.entries = {{12, 0, true, 1}, {1, 3, false, 1}};
    filter_private_descriptions(commit, local_team_table(teams, players, 30), [](MatchDescriptionCommit& out) {
        ASSERT_EQ(out.entries.size(), 1u);
        EXPECT_EQ(out.entries[0].kind, 0u);
    });
}

}  // namespace
}  // namespace kx::client::desktop
