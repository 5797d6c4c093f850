// Team summaries: matching entries to teams, the health sum, the copied
// name and the colour index.
#include "kx/client/hotseat_match/hud/team_summaries.hpp"

#include <gtest/gtest.h>

namespace kx::client::hotseat_match::hud {
namespace {

struct Inputs {
    std::vector<SummaryTeam> teams;
    RosterSnapshot snapshot{};
    std::array<std::int32_t, 6> displayed{10, 11, 12, 13, 14, 15};
    std::vector<std::uint32_t> colours{0x100, 0x200, 0x300, 0x400, 0x500, 0x600};

    std::vector<TeamSummary> drain(std::vector<TeamBarPlacement> entries) const {
        TeamSummaries s(std::move(entries), teams, snapshot, displayed, colours);
        std::vector<TeamSummary> out;
        while (auto next = s.next()) out.push_back(*next);
        EXPECT_FALSE(s.next());
        EXPECT_FALSE(s.next());
        return out;
    }
};

TEST(TeamSummaries, MatchesEntriesToTheFirstTeamOfTheirNumber) {
    Inputs in;
    in.teams = {{"One", 101, 1}, {"Two", 102, 2}, {"Three", 103, 3}, {"Again", 104, 2}};
    // 9, 256 and -1 match no team; 256 is not 0 when compared as numbers.
    const auto out = in.drain({{3, 1, 2}, {9, 0, 0}, {1, 5, 6}, {256, 0, 0}, {-1, 0, 0}, {2, 7, 8}, {2, 9, 10}});
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[0].name, "Three");
    EXPECT_EQ(out[0].app_id, 103u);
    EXPECT_EQ(out[0].x, 1);
    EXPECT_EQ(out[0].y, 2);
    EXPECT_EQ(out[1].name, "One");
    // Duplicate numbers: both entries give the first team of that number
    // (position 1), each with its own place.
    EXPECT_EQ(out[2].app_id, 102u);
    EXPECT_EQ(out[3].app_id, 102u);
    EXPECT_EQ(out[2].x, 7);
    EXPECT_EQ(out[3].x, 9);
    // The position picks the displayed bar and colour word, not the number.
    EXPECT_EQ(out[0].displayed_bar, 12);
    EXPECT_EQ(out[0].colour_word, 0x300u);
    EXPECT_EQ(out[2].displayed_bar, 11);

    EXPECT_TRUE(Inputs{}.drain({{1, 0, 0}, {2, 0, 0}}).empty());
}

TEST(TeamSummaries, HealthCountsOccupiedUnflaggedPositiveSlots) {
    Inputs in;
    in.teams = {{"A", 1, 1}, {"B", 2, 2}, {"C", 3, 3}};
    in.snapshot[0] = {true, 40, 1, 0};
    in.snapshot[1] = {true, 50, 1, 1};   // flagged: adds nothing
    in.snapshot[2] = {true, -30, 1, 0};  // negative: adds 0
    in.snapshot[3] = {false, 70, 1, 0};  // empty
    in.snapshot[9] = {true, 25, 1, 0};   // the team number counts, not the slot
    in.snapshot[10] = {true, -5, 2, 0};
    const auto out = in.drain({{1, 0, 0}, {2, 0, 0}, {3, 0, 0}});
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0].health, 65);
    EXPECT_EQ(out[1].health, 0);
    EXPECT_EQ(out[2].health, 0);
}

TEST(TeamSummaries, NameBytesColourIndexAndShortColourList) {
    Inputs in;
    in.teams = {{"A\xE9"
                 "B",
                 1, 1},
                {"", 2, 250},
                {"x", 3, 3},
                {"y", 4, 4},
                {"z", 5, 6}};
    in.colours = {7, 8};
    const auto out = in.drain({{1, 0, 0}, {250, 0, 0}, {6, 0, 0}});
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0].name, "A\xEF\xBF\xBD"
                           "B");
    EXPECT_EQ(out[0].name_bytes, "A\xE9"
                                 "B");
    EXPECT_EQ(out[0].colour_index, 9);
    EXPECT_TRUE(out[1].name.empty() && out[1].name_bytes.empty());
    EXPECT_EQ(out[1].colour_index, 2);  // 250 + 8 wraps
    EXPECT_EQ(out[1].colour_word, 8u);
    EXPECT_EQ(out[2].colour_index, 14);
    EXPECT_EQ(out[2].colour_word, 0u);  // position 4 has no colour word
    EXPECT_EQ(out[2].displayed_bar, 14);
}

}  // namespace
}  // namespace kx::client::hotseat_match::hud
