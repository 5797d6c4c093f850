// The network round series.
#include "kx/client/network_lobby/series.hpp"

#include <gtest/gtest.h>

namespace kx::client::network_lobby {
namespace {

// Leaves a series with one counted round and one win for Red. With the goal of 3 used below it is
// complete and undecided, which the continuing-round cases rely on.
NetworkSeries credited_once(std::uint8_t goal) {
    NetworkSeries s;
    s.begin_round(goal, false);
    s.credit(true, goal, "Red");
    return s;
}

TEST(NetworkSeries, ANewSeriesStartsEmptyUnderItsGoal) {
    // Red's win, the champion and the missed flag are set first, so the checks prove that
    // begin_round clears them rather than finding them at their defaults.
    NetworkSeries s = credited_once(3);
    s.champion = "Red";
    s.missed = true;
    s.begin_round(2, false);
    EXPECT_TRUE(s.rows.empty());
    EXPECT_FALSE(s.champion);
    EXPECT_EQ(s.rounds, 0);
    EXPECT_TRUE(s.goal_set);
    EXPECT_EQ(s.goal, 2);
    EXPECT_FALSE(s.incomplete);
    EXPECT_TRUE(s.active);
    EXPECT_EQ(s.victories_required, 2);
    EXPECT_FALSE(s.missed);
    // The values just outside the valid goals 1 to 9.
    for (std::uint8_t bad : {0, 10}) {
        NetworkSeries n;
        n.begin_round(bad, false);
        EXPECT_FALSE(n.goal_set);
        EXPECT_TRUE(n.incomplete) << int(bad);
    }
}

TEST(NetworkSeries, AContinuingRoundKeepsOnlyACompleteUndecidedSeriesOfTheSameGoal) {
    struct Case {
        const char* what;
        void (*change)(NetworkSeries&);
        std::uint8_t goal;
        bool kept;
    };
    // Each refused case breaks one condition. The invalid goal is stored as 0 and passed as 0, so
    // the two match and only the range can refuse it.
    const std::vector<Case> cases = {
        {"as it stands", [](NetworkSeries&) {}, 3, true},
        {"another goal", [](NetworkSeries&) {}, 4, false},
        {"an invalid goal", [](NetworkSeries& s) { s.goal = 0; }, 0, false},
        {"already incomplete", [](NetworkSeries& s) { s.incomplete = true; }, 3, false},
        {"no round yet", [](NetworkSeries& s) { s.rounds = 0; }, 3, false},
        {"decided", [](NetworkSeries& s) { s.champion = "Red"; }, 3, false},
        {"no goal", [](NetworkSeries& s) { s.goal_set = false; }, 3, false},
    };
    for (const Case& c : cases) {
        NetworkSeries s = credited_once(3);
        c.change(s);
        // The copy lets a kept series be compared whole: continuing must change no field, not even
        // the round count.
        const NetworkSeries before = s;
        s.begin_round(c.goal, true);
        if (c.kept) {
            EXPECT_EQ(s, before) << c.what;
        } else {
            EXPECT_TRUE(s.incomplete) << c.what;
            EXPECT_EQ(s.goal, c.goal) << c.what;
            // The flag follows the goal passed in, so the "no goal" case gets it back with 3,
            // while 0 leaves it false.
            EXPECT_EQ(s.goal_set, c.goal >= 1 && c.goal <= 9) << c.what;
            EXPECT_EQ(s.rows, before.rows) << c.what;  // the standings stay
        }
    }
}

TEST(NetworkSeries, CreditsWinsAndNamesTheChampionAtTheSeriesGoal) {
    NetworkSeries s;
    s.begin_round(3, false);
    s.credit(true, 3, "Red");
    // A draw adds a round but no row, which is why five rounds end with only four wins.
    s.credit(true, 3, std::nullopt);  // a draw
    s.credit(true, 3, "Blue");
    s.credit(true, 3, "Red");
    EXPECT_FALSE(s.champion);
    s.credit(true, 3, "Red");
    EXPECT_EQ(s.rows, (std::vector<SeriesRow>{{"Red", 3}, {"Blue", 1}}));
    EXPECT_EQ(s.champion, "Red");
    EXPECT_EQ(s.winner, "Red");
    EXPECT_EQ(s.rounds, 5);
    EXPECT_FALSE(s.incomplete);

    // A fourth win under a changed goal marks the series incomplete but keeps the champion.
    s.credit(true, 4, "Blue");
    // The win itself still counts: Blue goes from 1 to 2.
    EXPECT_TRUE(s.incomplete);
    EXPECT_EQ(s.champion, "Red");
    EXPECT_EQ(s.wins_of("Blue"), 2);

    // The champion is judged by the series' goal, not the one passed in.
    NetworkSeries t;
    t.begin_round(2, false);
    // One win would meet the passed goal of 1, but not the series' own 2.
    t.credit(true, 1, "Green");
    EXPECT_FALSE(t.champion);
    EXPECT_TRUE(t.incomplete);
    // The second win reaches 2, and the series names its champion even though it is already
    // incomplete.
    t.credit(true, 2, "Green");
    EXPECT_EQ(t.champion, "Green");
}

TEST(NetworkSeries, MarksRoundsItCouldNotCountAndSaturates) {
    NetworkSeries s;
    s.begin_round(3, false);
    s.credit(false, 3, "Red");
    EXPECT_TRUE(s.incomplete);
    EXPECT_EQ(s.wins_of("Red"), 1);  // the winner is still credited

    NetworkSeries none;  // never begun: no goal
    // With no winner passed, the mark can't come from crediting a win.
    none.credit(true, 3, std::nullopt);
    EXPECT_TRUE(none.incomplete);

    NetworkSeries full;
    full.begin_round(9, false);
    // The counters start just below their limits. The first credit takes the wins from 254 to 255
    // and the rounds from 65534 to 65535; the second must leave both there instead of wrapping to
    // 0.
    full.rows = {{"Red", 254}};
    full.rounds = 65534;
    full.missed_rounds = 65533;
    full.credit(true, 9, "Red");
    full.credit(true, 9, "Red");
    full.miss_round(9);
    full.miss_round(9);
    EXPECT_EQ(full.rows[0].wins, 255);
    EXPECT_EQ(full.rounds, 65535);
    EXPECT_EQ(full.missed_rounds, kMaxMissedRounds);
    EXPECT_TRUE(full.missed);
    EXPECT_TRUE(full.incomplete);
}

}  // namespace
}  // namespace kx::client::network_lobby
