// Rankings by each history column and the competition credit: its guards,
// its words, and a second offer of the same credit.
#include "kx/client/team_library/competition.hpp"

#include <gtest/gtest.h>

#include "kx/client/team_library/team_editor.hpp"

namespace kx::client::team_library {
namespace {

// Builds team records and pools in memory and checks the ranking order by column, the crediting of
// a decided competition, and its refusals. Team, record_of and pool_of feed the ranking tests,
// while Credit gives each credit test its own library, roster and result. Those tests first take a
// capture of the library and roster, then apply the result against it, which yields a new library
// and leaves the input usable for comparison.
struct Team {
    std::string name;
    std::int32_t cpu = 0;
    std::int32_t key = 0;  // the ranked column's word
};

TeamRecord record_of(const Team& t, std::size_t key_offset) {
    TeamRecord r{};
    std::copy(t.name.begin(), t.name.end(), r.begin() + kNameOffset);
    set_record_word(r, kCpuWordOffset, t.cpu);
    // A key_offset of 0 means no column word, as in the TeamName case, where the name alone ranks.
    if (key_offset) set_record_word(r, key_offset, t.key);
    return r;
}

std::vector<std::uint8_t> pool_of(const std::vector<Team>& teams, std::size_t key_offset) {
    std::vector<std::uint8_t> pool;
    for (const Team& t : teams) {
        const TeamRecord r = record_of(t, key_offset);
        pool.insert(pool.end(), r.begin(), r.end());
    }
    return pool;
}

TEST(TeamRanking, EachColumnRanksInItsDirectionWithHumansFirstAndTiesStable) {
    using C = TeamRankingColumn;
    // ranked lists pool indexes from first place down. Lost and Killed put the smallest word
    // first, so Lost 3, 1, 2 gives 1, 2, 0; the other number columns put the largest first, so
    // Played 3, 1, 9 gives 2, 0, 1.
    const struct {
        TeamRankingColumn column;
        std::size_t key;
        std::vector<Team> teams;
        std::vector<std::size_t> ranked;
    } cases[] = {
        // Equal points keep pool order; a computer with more points ranks after every human.
        {C::Points, kPointsOffset, {{"a", 0, 5}, {"b", 0, 5}, {"c", 30, 99}, {"d", 0, 7}}, {3, 0, 1, 2}},
        // Computers rank among themselves by difficulty before the column.
        {C::Points, kPointsOffset, {{"a", 60, 99}, {"b", 20, 1}, {"c", 0, -4}}, {2, 1, 0}},
        {C::Lost, kGamesLostOffset, {{"a", 0, 3}, {"b", 0, 1}, {"c", 0, 2}}, {1, 2, 0}},
        {C::Killed, kKilledOffset, {{"a", 0, 3}, {"b", 0, -1}, {"c", 0, 2}}, {1, 2, 0}},
        {C::Played, kPlayedOffset, {{"a", 0, 3}, {"b", 0, 1}, {"c", 0, 9}}, {2, 0, 1}},
        {C::Won, kGamesWonOffset, {{"a", 0, 3}, {"b", 0, 4}}, {1, 0}},
        {C::Kills, kKillsOffset, {{"a", 0, -3}, {"b", 0, 4}}, {1, 0}},
        {C::Difference, kDifferenceOffset, {{"a", 0, -3}, {"b", 0, -2}}, {1, 0}},
        // Names by bytes: a prefix first, upper case before lower case, 0xE9 after 'z'.
        {C::TeamName, 0, {{"ab"}, {"a"}, {"b"}, {"B"}, {"\xE9"}, {"z"}}, {3, 1, 0, 2, 5, 4}},
    };
    for (const auto& c : cases) {
        const auto pool = pool_of(c.teams, c.key);
        EXPECT_EQ(TeamRankingColumn::rank_pool(c.column, pool), c.ranked) << c.column.label();
        // The library ranks the same way and hands back its own entries.
        TeamLibrary library;
        ASSERT_TRUE(library.import(pool));
        std::vector<std::size_t> positions;
        // The pointers lead into library.teams, so subtracting its start gives the index to
        // compare with ranked.
        for (const LibraryTeam* t : library.ranked_teams(c.column))
            positions.push_back(static_cast<std::size_t>(t - library.teams.data()));
        EXPECT_EQ(positions, c.ranked) << c.column.label();
    }
}

TEST(TeamRanking, APoolWithTrailingBytesRanksItsWholeRecords) {
    auto pool = pool_of({{"a", 0, 1}, {"b", 0, 3}, {"c", 0, 2}}, kPointsOffset);
    pool.resize(pool.size() + 5, 0xFF);
    EXPECT_EQ(TeamRankingColumn::rank_pool(TeamRankingColumn::Points, pool), (std::vector<std::size_t>{1, 2, 0}));
    // 411 bytes is one short of a 412-byte record, so there is no whole record to rank.
    EXPECT_TRUE(TeamRankingColumn::rank_pool(TeamRankingColumn::Points, std::span(pool).first(411)).empty());
    EXPECT_EQ(TeamRankingColumn(TeamRankingColumn::Difference).label(), "Difference");
}

// Three library teams; the third was imported with credit flag 0.
struct Credit {
    TeamLibrary library;
    std::vector<RosterPair> roster{{11, 1}, {12, 2}, {13, 3}};
    // The winner is app team 12, and each entry is team, kills, killed. The order differs from the
    // roster's, so entries have to be matched by team.
    DecidedCompetition decided{12, {{13, 1, 4}, {11, 2, 1}, {12, 5, 0}}};

    Credit() {
        library = TeamLibrary::starter_teams();
        TeamRecord flagless = library.teams[0].record;
        flagless[kNameOffset] = 'Q';
        set_record_word(flagless, kCreditFlagOffset, 0);
        // The roster relies on this team receiving identity 3, after the starter teams' 1 and 2.
        EXPECT_TRUE(library.insert(flagless));
        // Earlier totals for the winner, so the credit must add to them: 2 wins become 3 and 10
        // kills become 15.
        set_record_word(library.teams[1].record, kGamesWonOffset, 2);
        set_record_word(library.teams[1].record, kKillsOffset, 10);
        library.competition_sequence = 5;
    }
};

TEST(CompetitionCredit, WinnerAndLosersAreCreditedOnceAndFlaglessTeamsKeepTheirWords) {
    Credit c;
    auto capture = competition_credit_identity(c.library, c.roster, 5);
    ASSERT_TRUE(capture) << capture.error();
    auto credited = apply_competition_credit(*capture, c.library, c.decided);
    ASSERT_TRUE(credited) << credited.error();
    EXPECT_FALSE(credited->already_credited);
    const TeamLibrary& lib = credited->library;
    EXPECT_EQ(lib.competition_sequence, 6u);
    EXPECT_NE(lib.credit_digest, c.library.credit_digest);

    const TeamRecord& loser = lib.teams[0].record;
    EXPECT_EQ(record_word(loser, kGamesLostOffset), 1);
    EXPECT_EQ(record_word(loser, kGamesWonOffset), 0);
    EXPECT_EQ(record_word(loser, kKillsOffset), 2);
    EXPECT_EQ(record_word(loser, kKilledOffset), 1);
    EXPECT_EQ(record_word(loser, kDifferenceOffset), 1);
    EXPECT_EQ(record_word(loser, kPlayedOffset), 1);
    // The terms fit 10 off for the loss, 5 for each of 2 kills and 3 off for one killed.
    EXPECT_EQ(record_word(loser, kPointsOffset), -10 + 10 - 3);

    const TeamRecord& winner = lib.teams[1].record;
    EXPECT_EQ(record_word(winner, kGamesWonOffset), 3);
    EXPECT_EQ(record_word(winner, kGamesLostOffset), 0);
    EXPECT_EQ(record_word(winner, kKillsOffset), 15);
    EXPECT_EQ(record_word(winner, kDifferenceOffset), 15);
    // Played counts from its own word: the fixture set 2 earlier wins without it, so 3 won stands
    // beside 1 played.
    EXPECT_EQ(record_word(winner, kPlayedOffset), 1);
    // The terms fit 15 for each of 3 wins and 5 for each of 15 kills, earlier ones included, so
    // points follow the updated totals and not just this competition.
    EXPECT_EQ(record_word(winner, kPointsOffset), 45 + 75);

    EXPECT_EQ(lib.teams[2].record, c.library.teams[2].record);  // credit flag 0

    // Offered again: recognised, unchanged, marked.
    auto again = apply_competition_credit(*capture, lib, c.decided);
    // The capture predates the credit, yet the credited library is not refused as changed: the
    // repeat is recognised instead.
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->already_credited);
    EXPECT_EQ(again->library, lib);
    // A later competition needs a higher identity than the one credited.
    EXPECT_EQ(competition_credit_identity(lib, c.roster, 5).error(),
              "The competition identity or selected library roster is invalid.");
    EXPECT_TRUE(competition_credit_identity(lib, c.roster, 6));
}

TEST(CompetitionCredit, RefusalsNameTheirCauseAndChangeNothing) {
    Credit c;
    const std::string invalid = "The competition identity or selected library roster is invalid.";
    EXPECT_EQ(competition_credit_identity(c.library, c.roster, 4).error(), invalid);  // below the sequence
    // Crediting an identity moves the sequence to one above it, which the largest 64-bit value has
    // no room for.
    EXPECT_EQ(competition_credit_identity(c.library, c.roster, ~0ull).error(), invalid);
    EXPECT_EQ(competition_credit_identity(c.library, std::span(c.roster).first(1), 5).error(), invalid);
    const std::vector<RosterPair> seven(7, RosterPair{1, 1});
    // All seven pairs are the same, yet the roster message comes back, so the count is judged
    // before distinctness.
    EXPECT_EQ(competition_credit_identity(c.library, seven, 5).error(), invalid);
    const std::vector<RosterPair> missing{{11, 1}, {12, 9}};
    EXPECT_EQ(competition_credit_identity(c.library, missing, 5).error(), "Choose a team first.");
    const std::string distinct = "Competition teams must have distinct app and saved library identities.";
    EXPECT_EQ(competition_credit_identity(c.library, std::vector<RosterPair>{{11, 1}, {11, 2}}, 5).error(), distinct);
    EXPECT_EQ(competition_credit_identity(c.library, std::vector<RosterPair>{{11, 1}, {12, 1}}, 5).error(), distinct);

    const CompetitionCapture capture = competition_credit_identity(c.library, c.roster, 5).value();
    const std::string mismatch = "The decided competition does not match its captured library roster.";
    DecidedCompetition d = c.decided;
    d.winner = 99;
    EXPECT_EQ(apply_competition_credit(capture, c.library, d).error(), mismatch);
    d = c.decided;
    d.teams.pop_back();
    EXPECT_EQ(apply_competition_credit(capture, c.library, d).error(), mismatch);
    d = c.decided;
    // Still three entries, but roster team 13 now has none.
    d.teams[0].team = 77;
    EXPECT_EQ(apply_competition_credit(capture, c.library, d).error(),
              "A saved competition team has no observed statistics.");
    d = c.decided;
    // Team 11 now appears twice and team 13 not at all; the repeat is what gets reported.
    d.teams[0].team = 11;
    EXPECT_EQ(apply_competition_credit(capture, c.library, d).error(), "Repeated competition statistics team.");

    // A library changed since the capture: a renamed team, an added team.
    const std::string changed =
        "The saved team library changed after this series began. Existing teams and statistics are retained.";
    TeamLibrary renamed = c.library;
    renamed.teams[0].record[kNameOffset] = 'X';
    EXPECT_EQ(apply_competition_credit(capture, renamed, c.decided).error(), changed);
    TeamLibrary grown = c.library;
    // The added team is not on the roster, so the capture also covers teams that do not play.
    ASSERT_TRUE(grown.insert(new_team_record()));
    EXPECT_EQ(apply_competition_credit(capture, grown, c.decided).error(), changed);
}

TEST(CompetitionCredit, WordsWrapInThirtyTwoBits) {
    Credit c;
    // Set before the capture, since a later change to a record would be refused as a changed
    // library.
    set_record_word(c.library.teams[1].record, kKillsOffset, 2147483647);
    const auto capture = competition_credit_identity(c.library, c.roster, 5).value();
    const auto credited = apply_competition_credit(capture, c.library, c.decided).value();
    // 2147483647 + 5 is 2147483652, and less 2^32 that is -2147483644.
    EXPECT_EQ(record_word(credited.library.teams[1].record, kKillsOffset), -2147483644);
}

}  // namespace
}  // namespace kx::client::team_library
