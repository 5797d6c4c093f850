// The results body through whole headless frames: the award lists with
// their thresholds, the kelbo and team tables with their column sets and
// orderings, the summary with its time line, team order, featured award and
// health table, the observed statistics grid and the round details panel.
#include "kx/client/desktop/results_calls.hpp"
#include "kx/client/results/statistics_view.hpp"

#include <gtest/gtest.h>

#include "kx/app/round_report.hpp"
#include "kx/app/round_series.hpp"
#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/frontend_kit/menu_panel.hpp"
#include "kx/client/frontend_menu/menu_bundle.hpp"
#include "kx/client/hotseat_match/runtime/match_hud.hpp"
#include "kx/client/results/observed_grid.hpp"
#include "kx/client/results/report_page.hpp"
#include "kx/client/results/results_context.hpp"
#include "kx/client/results/round_details.hpp"
#include "kx/testkit/temp_dir.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/context/typed_values.hpp"

#include "drawn_text_check.hpp"
#include "results_frames.hpp"

namespace kx::client::results {
namespace {

// Matches on a node's value, since plain labels publish their text there and not as the node's
// name. It reads the last frame's accessibility update directly, so a frame has to run first.
// Returning ids rather than a yes or no lets the grid test tell two nodes with the same text
// apart.
std::vector<ui::Id> label_ids(const testing::ResultsFrames& f, std::string_view text) {
    std::vector<ui::Id> ids;
    for (const auto& [id, n] : f.out.accessibility_update->nodes)
        if (n.value == text) ids.push_back(id);
    return ids;
}

using Values = std::vector<std::pair<std::size_t, std::int32_t>>;

// Each pair in `values` is a statistic's index and its value. An index left out stays unrecorded,
// which the views treat differently from a recorded 0: it reads "Unavailable" in a cell and can
// make a whole ordering fail.
app::RevivoStatistics kelbo(std::uint64_t team, std::uint8_t index, std::string name, const Values& values) {
    app::RevivoStatistics r;
    r.team = {team};
    r.kelbo = index;
    r.name = std::move(name);
    for (const auto& [n, v] : values) r.statistics.values[n] = v;
    return r;
}

// Red (1) and Blue (2) after one round of 900 ticks of a first-to-two series.
struct BodyRig {
    testing::ResultsFrames f;
    app::RoundSeries series;
    ResultsContext context;
    // Null gives the built-in English titles. The tests of the original strings point it at a
    // local panel, which has to live as long as frames are drawn.
    const frontend::MenuPanel* menu = nullptr;

    // Blue has won the only round and holds one series win, so Blue leads the team table even
    // where Red has the better statistics. `duration` is in seconds: the default 65 is drawn as
    // 0:01:05.
    explicit BodyRig(std::vector<app::RevivoStatistics> revivo, std::uint32_t duration = 65) {
        series.mode = 0;
        series.tallies = {{{1}, 0}, {{2}, 1}};
        app::CompletedRound round;
        round.ticks = 900;
        round.outcome = app::RoundOutcome::won_by({2});
        round.report = app::RoundReport{std::move(revivo), duration};
        series.rounds = {round};
        context.teams = {{"Red", 1, 40}, {"Blue", 2, 10}};
        // The 900 ticks have to equal `round.ticks`. The views take the last round's report as
        // this match's only when they agree; with 901 they say that statistics were not recorded.
        context.result = {false, 2, 900};
        context.identity = {4, 900};
        // Points into the rig itself, so a rig must not be copied or moved after construction.
        context.series = &series;
    }
    // `events` are the input of this one frame. A click that changes the ordering is passed to one
    // call, and the tests read the resulting table after a second call without events.
    void view(StatisticsViewRequest request, std::vector<ui::Event> events = {}) {
        f.frame([&](ui::Ui& ui) { results_statistics_view(ui, context, request, menu, ui.max_rect()); },
                std::move(events));
    }
    void body(ReportPageState state) {
        f.frame([&](ui::Ui& ui) { original_results_body(ui, context, state, menu, ui.max_rect()); });
    }
    // Changes made through this reference show in the next frame. It needs the last round to hold
    // a report, so it can't be used after a test has reset it.
    app::RoundReport& report() { return *series.rounds.back().report; }
};

// An award needs one leader whose value is strictly above the category's threshold. The cases put
// a value on the threshold and one above it: 300 and 301 for damage, 1 and 2 for performance, 50
// and 51 for team tool actions.
TEST(ResultsAwards, ThresholdsTiesAndTheirTexts) {
    struct Case {
        const char* what;
        std::vector<app::RevivoStatistics> revivo;
        std::uint8_t view;
        std::string line;  // empty: no award is shown
    };
    // Times are seconds: 3723 is 3600 + 2 * 60 + 3, so 1:02:03, with the hour padded to two
    // places, which is where the second space comes from. Team values are sums over the team's
    // kelbos: 30 + 21 = 51 wins the award, 30 + 20 = 50 does not. The tie at 400 shows that
    // passing the threshold is not enough.
    const std::vector<Case> cases{
        {"damage at its threshold", {kelbo(1, 1, "Ann", {{5, 300}}), kelbo(2, 1, "Bob", {{5, 0}})}, 3, ""},
        {"damage above it, with its detail",
         {kelbo(1, 1, "Ann", {{5, 301}}), kelbo(2, 1, "Bob", {{5, 0}})},
         3,
         "Damage: Red (Ann) · 301 (Damage: 301)"},
        {"a tie", {kelbo(1, 1, "Ann", {{5, 400}}), kelbo(2, 1, "Bob", {{5, 400}})}, 3, ""},
        {"a zero time", {kelbo(1, 1, "Ann", {{26, 0}}), kelbo(2, 1, "Bob", {{26, 0}})}, 3, ""},
        {"a time", {kelbo(1, 1, "Ann", {{26, 0}}), kelbo(2, 1, "Bob", {{26, 3723}})}, 3, "Time: Blue (Bob) ·  1:02:03"},
        {"performance at its threshold", {kelbo(1, 1, "Ann", {{17, 1}}), kelbo(2, 1, "Bob", {{17, 0}})}, 3, ""},
        {"performance above it",
         {kelbo(1, 1, "Ann", {{17, 2}, {4, 1}, {5, 20}}), kelbo(2, 1, "Bob", {{17, 0}, {4, 0}, {5, 0}})},
         3,
         "Performance: Red (Ann) · 2 (Kills: 1, Damage: 20)"},
        {"team tool actions summed",
         {kelbo(1, 1, "Ann", {{22, 30}}), kelbo(1, 2, "Amy", {{22, 21}}), kelbo(2, 1, "Bob", {{22, 3}})},
         4,
         "Tool actions: Red · 51"},
        {"team tool actions at their threshold",
         {kelbo(1, 1, "Ann", {{22, 30}}), kelbo(1, 2, "Amy", {{22, 20}}), kelbo(2, 1, "Bob", {{22, 3}})},
         4,
         ""},
    };
    for (const Case& c : cases) {
        // A new rig for each case, so no UI memory or statistics carry over from the one before.
        BodyRig r(c.revivo);
        r.view({false, c.view, 0});
        if (c.line.empty()) {
            EXPECT_TRUE(r.f.shows("No unique awards this round.")) << c.what;
        } else {
            // Fetches the node rather than only asking whether it is shown, because its
            // description is checked as well.
            const auto node = r.f.text_node(c.line);
            ASSERT_TRUE(node) << c.what;
            EXPECT_EQ(node->description,
                      "Recorded unique award leader. Tied or below-threshold categories are omitted.");
            EXPECT_FALSE(r.f.shows("No unique awards this round.")) << c.what;
        }
        // The heading is there whether or not an award was given: view 3 is the individual list,
        // view 4 the team list.
        EXPECT_TRUE(r.f.shows(c.view == 3 ? "Individual Awards" : "Team Awards")) << c.what;
    }
}

TEST(ResultsAwards, LongNamesAreCutByCharacters) {
    std::string long_name;
    // 130 characters of two bytes each make 260 bytes. The expected name keeps 256 of them, which
    // is 128 whole characters, and the rest of the award line follows uncut.
    for (int i = 0; i < 130; ++i) long_name += "\xC3\xA9";  // é
    BodyRig r({kelbo(1, 1, "Ann", {{5, 500}}), kelbo(2, 1, "Bob", {{5, 0}})});
    r.context.teams[0].name = long_name;
    r.view({false, 3, 0});
    EXPECT_TRUE(r.f.shows("Damage: " + long_name.substr(0, 256) + " (Ann) · 500 (Damage: 500)"));
}

TEST(ResultsAwards, OriginalTitlesAndTheNoAwardString) {
    auto assets = std::make_shared<frontend_menu::MenuAssets>();
    // Entry 309 replaces the built-in "Damage" title and entry 348 the sentence for an empty list.
    // `%Round%` becomes 1, the number of the only completed round.
    assets->base_table = frontend_menu::BaseTable{{309, "Most damage in round %Round%"}, {348, "Nobody"}};
    frontend::MenuPanel panel;
    panel.bundle = assets;
    BodyRig r({kelbo(1, 1, "Ann", {{5, 301}}), kelbo(2, 1, "Bob", {{5, 0}})});
    r.menu = &panel;
    r.view({false, 3, 0});
    EXPECT_TRUE(r.f.shows("Most damage in round 1: Red (Ann) · 301 (Damage: 301)"));
    // Takes the leader from 301 to 0, so no damage award is left and the same view falls back to
    // the no-award text.
    r.report().revivo[0].statistics.values[5] = 0;
    r.view({false, 3, 0});
    EXPECT_TRUE(r.f.shows("Nobody"));
}

// Two ways to have no report: no series at all, and a series whose last round does not fit this
// result. Both give the same sentence, in the team table (view 1) and the kelbo table (view 2)
// alike.
TEST(ResultsStatistics, MissingReportsSayStatisticsWereNotRecorded) {
    BodyRig r({kelbo(1, 1, "Ann", {{4, 1}, {5, 2}}), kelbo(2, 1, "Bob", {{4, 1}, {5, 2}})});
    r.context.series = nullptr;
    r.view({false, 1, 0});
    EXPECT_TRUE(r.f.shows("Statistics were not recorded for this match."));
    // The last retained round belongs to another match.
    r.context.series = &r.series;
    r.context.result.ticks = 901;
    r.view({false, 2, 0});
    EXPECT_TRUE(r.f.shows("Statistics were not recorded for this match."));
}

// Index 2 is remaining health, 4 kills, 5 damage and 14 a time in seconds. Indices 6 and 7 are
// recorded zeros, not missing values.
const Values kCombat{{2, 30}, {4, 1}, {5, 450}, {6, 0}, {7, 0}, {14, 59}};

TEST(ResultsStatistics, KelboTableColumnSetsAndCells) {
    struct Case {
        std::uint32_t set;
        const char* first;
        const char* absent;
    };
    // `first` is a column heading the set must show and `absent` one it must not. Set 7 leads to
    // the Performance column, as set 3 does.
    for (const Case& c : {Case{0, "Health", "Shots"}, Case{1, "Shots", "Health"}, Case{2, "Best kills", "Health"},
                          Case{3, "Performance", "Health"}, Case{7, "Performance", "Shots"}}) {
        BodyRig r({kelbo(1, 1, "Ann", kCombat), kelbo(2, 1, "Bob", {{2, 5}, {4, 0}, {5, 10}})});
        r.view({false, 2, c.set});
        const auto header = r.f.text_node(c.first);
        ASSERT_TRUE(header) << c.set;
        EXPECT_EQ(header->description,
                  "Ranked by recorded opposing kills then damage; equal rows retain physical kelbo order.");
        // The lookup compares the whole text, so a cell named "Health: 30" would not count as the
        // heading "Health".
        EXPECT_FALSE(r.f.shows(c.absent)) << c.set;
        EXPECT_TRUE(r.f.shows("Kelbo")) << c.set;
    }
    BodyRig r({kelbo(1, 1, "Ann", kCombat), kelbo(2, 1, "Bob", {{2, 5}, {4, 0}, {5, 10}})});
    r.view({false, 2, 0});
    // Ann has one kill and Bob none, so kills alone settle the order and damage is not needed.
    EXPECT_TRUE(r.f.shows("Rank 1: Red · Ann"));
    EXPECT_TRUE(r.f.shows("Rank 2: Blue · Bob"));
    // A value with its detail, and an unrecorded one.
    EXPECT_TRUE(r.f.shows("Damage: 450 (Damage: 450)"));
    // A cell's node name starts with its column, for the screen reader, while the painted text is
    // only the value and its detail. Both forms are checked.
    EXPECT_TRUE(r.f.painted("450 (Damage: 450)"));
    EXPECT_TRUE(r.f.shows("Own kills: Unavailable"));
    EXPECT_EQ(r.f.text_node("Damage: 450 (Damage: 450)")->description,
              "Accepted terminal statistics. Drawing changes no match or round history.");
    // The time column belongs to set 2, not to set 0. Ann's 59 seconds appear as 0:00:59.
    r.view({false, 2, 2});
    EXPECT_TRUE(r.f.shows("Time:  0:00:59"));
}

// The first ranking is by kills, then damage: Ann 2, Amy 1, then Bob before Bea, both without
// kills but with 10 damage against 5. Each later step builds on the flags that the clicks before
// it left in the UI memory.
TEST(ResultsStatistics, KelboOrderingsAndTheLowestPerTeam) {
    BodyRig r({kelbo(1, 1, "Ann", {{2, 30}, {4, 2}, {5, 10}}), kelbo(1, 2, "Amy", {{2, 10}, {4, 1}, {5, 10}}),
               kelbo(2, 1, "Bob", {{2, 20}, {4, 0}, {5, 10}}), kelbo(2, 2, "Bea", {{2, 20}, {4, 0}, {5, 5}})});
    r.view({false, 2, 0});
    EXPECT_TRUE(r.f.shows("Rank 1: Red · Ann"));
    EXPECT_TRUE(r.f.shows("Rank 4: Blue · Bea"));
    // Health order: Bob before Bea on equal health.
    r.view({false, 2, 0}, {r.f.click("Health order")});
    // By health the order is Ann 30, Bob 20, Bea 20, Amy 10, so Amy falls from second to last.
    r.view({false, 2, 0});
    EXPECT_TRUE(r.f.shows("Rank 2: Blue · Bob"));
    EXPECT_TRUE(r.f.shows("Rank 3: Blue · Bea"));
    EXPECT_TRUE(r.f.shows("Rank 4: Red · Amy"));
    EXPECT_EQ(r.f.text_node("Health")->description,
              "Ranked by recorded signed remaining health; equal rows retain physical kelbo order.");
    // Lowest health per team: Amy, and Bob (the earlier of a tie).
    r.view({false, 2, 0}, {r.f.click("Lowest statistic per team")});
    // Health order is still on, so the two remaining rows are ranked by it: Bob's 20 comes before
    // Amy's 10.
    r.view({false, 2, 0});
    EXPECT_EQ(r.f.text_node("Lowest statistic per team")->description,
              "Show the first kelbo with the lowest recorded Health for each team. Columns changes the selected "
              "statistic. This changes no match data.");
    EXPECT_TRUE(r.f.shows("Rank 1: Blue · Bob"));
    EXPECT_TRUE(r.f.shows("Rank 2: Red · Amy"));
    EXPECT_FALSE(r.f.shows("Rank 3: Blue · Bea"));
    // One kelbo without the first column's statistic fails the ordering.
    r.report().revivo[3].statistics.values[2].reset();
    r.view({false, 2, 0});
    EXPECT_TRUE(r.f.shows("Statistics required for this ordering were not recorded."));
    EXPECT_FALSE(r.f.shows("Kelbo"));
    // The flags belong to this match: another one starts clear.
    r.context.identity = {5, 900};
    r.view({false, 2, 0});
    EXPECT_TRUE(r.f.shows("Rank 1: Red · Ann"));
}

// Red leads 3 to 0 in kills and 90 to 5 in damage, yet Blue comes first on its one series win.
// Kills and damage would only decide between teams with equal wins.
TEST(ResultsStatistics, TeamTableRanksBySeriesWinsFirst) {
    BodyRig r({kelbo(1, 1, "Ann", {{4, 3}, {5, 90}}), kelbo(2, 1, "Bob", {{4, 0}, {5, 5}})});
    r.view({false, 1, 0});
    EXPECT_TRUE(r.f.shows("Rank 1: Blue"));
    EXPECT_TRUE(r.f.shows("Rank 2: Red"));
    EXPECT_EQ(r.f.text_node("Team")->description,
              "Ranked by recorded series wins, opposing kills, then damage; equal rows retain team order.");
    // Without kills recorded the ranking fails.
    r.report().revivo[1].statistics.values[4].reset();
    r.view({false, 1, 0});
    EXPECT_TRUE(r.f.shows("Statistics required for this ordering were not recorded."));
}

// Calls the row builder directly, without a frame. Without a filter it keeps each record in the
// given order; with one it keeps only the kelbo of that team and index.
TEST(ResultsStatistics, RankedKelboRowsFollowTheFilter) {
    const auto a = kelbo(1, 1, "Ann", {}), b = kelbo(7, 2, "Bob", {});
    const std::vector<const app::RevivoStatistics*> ranked{&a, &b};
    // Team 7 is left out on purpose, so its row has to fall back to the label "Team 7".
    const std::vector<ResultsTeam> teams{{"Red", 1, 0}};
    auto rows = ranked_kelbo_rows(ranked, teams, std::nullopt);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].label, "Team 7 · Bob");
    rows = ranked_kelbo_rows(ranked, teams, KelboFilter{{7, 2}});
    ASSERT_EQ(rows.size(), 1u);
    // Compares addresses: a row refers to the caller's record and holds no copy, so the records
    // have to outlive the rows.
    EXPECT_EQ(rows[0].record, &b);
}

// Without a series there is no round to count or time, hence round 0 and two unavailable times.
// Remaining health still appears, as it comes from the context's teams and not from the series.
TEST(ResultsSummary, WithoutASeriesTheHealthTableShowsUnavailable) {
    BodyRig r({});
    r.context.series = nullptr;
    r.body({});
    const auto line = r.f.text_node("Round and game time");
    ASSERT_TRUE(line);
    EXPECT_TRUE(r.f.painted("Round 0: Unavailable · Game time: Unavailable"));
    EXPECT_EQ(line->description, "Accepted round time, accumulated game time and completed round count. Round 0: "
                                 "Unavailable · Game time: Unavailable. Unavailable values were not recorded.");
    EXPECT_TRUE(r.f.shows("Red · Remaining health: 40"));
    EXPECT_TRUE(r.f.painted("Unavailable"));
    EXPECT_TRUE(r.f.painted("Series scoring unavailable"));
}

TEST(ResultsSummary, HealthRowsSpacingAndNameCut) {
    // Forty characters are over the table's limit of 32 for a name, so the row is looked up by the
    // shortened one.
    const std::string forty(40, 'x');
    for (const std::size_t teams : {2u, 3u}) {
        BodyRig r({});
        r.context.series = nullptr;
        r.context.teams = {{forty, 1, 40}, {"Blue", 2, 10}, {"Green", 3, 0}};
        r.context.teams.resize(teams);
        r.body({});
        const auto first = r.f.text_node("Team: " + forty.substr(0, 32));
        const auto second = r.f.text_node("Team: Blue");
        ASSERT_TRUE(first && second);
        EXPECT_EQ(first->bounds->top, 110.0);
        // The first row keeps its place, and only the distance between rows changes: 20 with two
        // teams, 14 with three.
        EXPECT_EQ(second->bounds->top - first->bounds->top, teams == 2 ? 20.0 : 14.0);
        EXPECT_EQ(first->description,
                  "Recorded health, round wins and opponent outcomes. Unavailable values were not recorded.");
    }
}

TEST(ResultsSummary, HealthTableCountsTheTeamsOutcomes) {
    BodyRig r({});
    // Without a report the summary draws the health table in place of the team order, even though
    // the series is there.
    r.series.rounds.back().report.reset();
    // The second of the five counters is health removed from other teams. Red's two kelbos have 30
    // and 12 there, which add up to the 42 expected below and match what Blue's kelbo lost.
    r.series.rounds.back().damage = std::vector<app::KelboRoundDamage>{
        {{1}, {0, 30, 0, 1, 0}, 1}, {{1}, {5, 12, 0, 0, 0}, 2}, {{2}, {42, 0, 0, 0, 0}, 1}};
    r.body({});
    EXPECT_TRUE(r.f.painted("42"));  // Red's removed health
    EXPECT_TRUE(r.f.painted("1"));   // Red's zero-health outcomes, Blue's wins
    EXPECT_TRUE(r.f.shows("Red · Health removed from other teams"));
}

// Index 16 is the damage of the best shot. Ann leads with 40 against Bob's 5, so she is the one
// featured.
const std::vector<app::RevivoStatistics> kShots{
    kelbo(1, 1, "Ann", {{4, 2}, {5, 80}, {15, 2}, {16, 40}}), kelbo(2, 1, "Bob", {{4, 0}, {5, 5}, {15, 1}, {16, 5}})};

TEST(ResultsSummary, TeamOrderWithTotalsAndTheBestShot) {
    const std::string forty(40, 'y');
    BodyRig r(kShots);
    r.context.teams[0].name = forty;
    r.body({});
    // With a single round of 65 seconds the round time and the accumulated game time are the same.
    EXPECT_TRUE(r.f.painted("Round 1:  0:01:05 · Game time:  0:01:05"));
    for (const char* text : {"Score", "Team", "Kills", "Damage", "80", "5"}) EXPECT_TRUE(r.f.painted(text)) << text;
    // The team order has no 32-character cut, unlike the health table drawn when there is no
    // report.
    EXPECT_TRUE(r.f.painted(forty));  // whole in the team order
    for (const char* text : {"Best shot", "Ann", "40", "(Kills: 2, Damage: 40)"})
        EXPECT_TRUE(r.f.painted(text)) << text;
    // A best shot without damage has no featured row.
    for (const std::optional<std::int32_t> damage : {std::optional<std::int32_t>(0), std::optional<std::int32_t>()}) {
        BodyRig none(kShots);
        none.report().revivo[0].statistics.values[16] = damage;
        none.body({});
        EXPECT_FALSE(none.f.painted("Best shot"));
        EXPECT_TRUE(none.f.painted("80"));
    }
    // At game over the featured award is Performance.
    BodyRig over({kelbo(1, 1, "Ann", {{4, 2}, {5, 80}, {17, 9}}), kelbo(2, 1, "Bob", {{4, 0}, {5, 5}, {17, 0}})});
    ReportPageState state;
    // The sub view picks the featured award. Ann's performance of 9 is shown with her totals, 2
    // kills and 80 damage, not with the figures of a single shot.
    state.sub_view = kSubViewGameOver;
    over.body(state);
    EXPECT_TRUE(over.f.painted("Performance"));
    EXPECT_TRUE(over.f.painted("(Kills: 2, Damage: 80)"));
}

// Each text the original results draw, at the round's end and the game's,
// is read by the screen reader.
TEST(ResultsSummary, EveryTextTheBodyDrawsHasANode) {
    // The two sub views feature different awards and so draw different texts, which is why both
    // are checked.
    for (const std::uint8_t sub_view : {kSubViewEndOfRound, kSubViewGameOver}) {
        BodyRig r(kShots);
        ReportPageState state;
        state.sub_view = sub_view;
        r.body(state);
        // Collects each painted text that no node carries. A failure is added for each one, so a
        // single run names them all.
        for (const std::string& missing : ui::testing::texts_without_nodes(r.f.out))
            ADD_FAILURE() << "view " << int{sub_view} << ": " << missing << " has no node";
    }
}

TEST(ResultsSummary, OriginalTimeLineUsesTheSameTimes) {
    auto assets = std::make_shared<frontend_menu::MenuAssets>();
    // A table entry replaces the whole line, with both placeholders filled in. The `^` is passed
    // through to the painted text. Both times read 1:02:03, as the one round lasts 3723 seconds.
    assets->base_table = frontend_menu::BaseTable{{341, "Round: %RoundTime%^Game: %GameTime%"}};
    frontend::MenuPanel panel;
    panel.bundle = assets;
    BodyRig r(kShots, 3723);
    r.menu = &panel;
    r.body({});
    EXPECT_TRUE(r.f.painted("Round:  1:02:03^Game:  1:02:03"));
}

// For a view other than the summary, the body hands over to the same statistics tables that the
// tests above draw directly, and the summary's time line is not drawn.
TEST(ResultsSummary, OtherViewsAreTheStatisticsViews) {
    BodyRig r(kShots);
    ReportPageState state;
    state.view = kViewTeams;
    r.body(state);
    EXPECT_TRUE(r.f.shows("Rank 1: Blue"));
    EXPECT_FALSE(r.f.shows("Round and game time"));
}

// Draws the same rows twice in one frame, once as accumulated totals and once as round 3. Team 77
// has no entry in `names`, so it is labelled by its number.
TEST(ObservedGrid, WrappedCountersUnknownTeamsAndSeparateScopes) {
    testing::ResultsFrames f;
    const std::vector<std::pair<app::TeamId, std::string>> names{{{1}, "Red"}};
    // A negative counter and the largest 32-bit value have to be drawn as they are, neither
    // clamped nor hidden.
    const std::vector<app::KelboRoundDamage> rows{{{1}, {-5, 2147483647, 0, 1, 0}, 1}, {{77}, {0, 0, 0, 0, 3}, 2}};
    f.frame([&](ui::Ui& ui) {
        observed_statistics_grid(ui, {false, 0}, rows, names);
        observed_statistics_grid(ui, {true, 3}, rows, names);
    });
    EXPECT_TRUE(f.painted("-5"));
    EXPECT_TRUE(f.painted("2147483647"));
    const auto value = f.node("Accumulated rounds: Red; kelbo 1: Health removed from this kelbo");
    ASSERT_TRUE(value);
    EXPECT_EQ(value->description, "Accepted committed health accounting. Signed wrapping source counter; not an "
                                  "inferred score or a cause of death.");
    EXPECT_TRUE(f.shows("Round 3: Team 77; kelbo 2: Same-team zero-health outcomes"));
    const auto blocks = label_ids(f, "Team 77 · Kelbo 2");
    ASSERT_EQ(blocks.size(), 2u);
    // Both grids have a block with this same text. Their ids have to differ, or the screen reader
    // could not tell the two scopes apart.
    EXPECT_NE(blocks[0], blocks[1]);
}

TEST(RoundDetails, FontNotesAreCutAtTheirBound) {
    std::string note;
    // The result keeps 508 bytes, which is 254 whole characters, and adds three dots, 511 bytes in
    // all.
    for (int i = 0; i < 300; ++i) note += "\xC3\xBC";  // 600 bytes
    const std::vector<std::optional<std::string>> notes{std::nullopt, note};
    const std::string shown = joined_font_notes(notes);
    EXPECT_EQ(shown, note.substr(0, 508) + "...");
    // A missing note is skipped together with its separator, so "a" and "b" are joined by one
    // space and not two.
    const std::vector<std::optional<std::string>> two{std::string("a"), std::nullopt, std::string("b")};
    EXPECT_EQ(joined_font_notes(two), "a b");
}

// Draws the details panel against a real shell whose storage is a temporary directory. `dir` is
// declared before `shell` and is therefore destroyed after it, so the storage outlasts the shell
// that uses it.
struct DetailsRig {
    testkit::TempDir dir;
    std::optional<desktop::DesktopShell> shell;
    hotseat_match::runtime::MatchHud hud;
    testing::ResultsFrames f;

    DetailsRig() {
        desktop::ShellEnvironment env;
        env.storage = dir.mkdir("storage");
        shell.emplace(std::nullopt, std::move(env));
        hud.team_bars = {{"Red", 1, 40}, {"Blue", 2, 10}};
    }
    // Creates the series on first use. A rig on which this is never called has none, and the panel
    // then leaves out the whole series section.
    app::RoundSeries& series() {
        if (!shell->shell.state.series) shell->shell.state.series.emplace();
        return *shell->shell.state.series;
    }
    void frame(std::vector<ui::Event> events = {}) {
        f.frame([&](ui::Ui& ui) { round_details_panel(true, *shell, &hud, ui); }, std::move(events));
    }
};

// Mode 0 needs two wins whatever the target says, mode 1 takes the number from `target`, mode 2
// ends with one win, and 255 has no scoring, so it shows neither tallies nor a winner.
TEST(RoundDetails, ScoringLinePerMode) {
    struct Case {
        std::uint8_t mode, target;
        const char* line;
    };
    for (const Case& c : {Case{0, 0, "Series: first to 2 wins"}, Case{1, 1, "Series: first to 1 win"},
                          Case{1, 3, "Series: first to 3 wins"}, Case{2, 0, "Mission: one completed win"},
                          Case{255, 0, "Round history is retained. Series scoring is unavailable for this profile."}}) {
        DetailsRig r;
        r.series().mode = c.mode;
        r.series().target = c.target;
        // Both teams have one win, so a winner appears only where one is enough: mode 1 with
        // target 1, and mode 2. Red, the earlier tally, is the one named. Team 9 is not among the
        // HUD's teams and is shown by its number.
        r.series().tallies = {{{1}, 1}, {{9}, 1}};
        r.frame();
        EXPECT_TRUE(r.f.shows(c.line)) << c.line;
        EXPECT_EQ(r.f.shows("Team 9 · Series wins: 1"), c.mode != 255) << c.line;
        EXPECT_EQ(r.f.shows("Series winner: Red"), (c.mode == 1 && c.target == 1) || c.mode == 2) << c.line;
        EXPECT_TRUE(r.f.shows("Completed rounds: 0"));
        // With no completed rounds the accounting is neither shown nor called unavailable.
        EXPECT_FALSE(r.f.shows("Accumulated observed health accounting"));
        EXPECT_FALSE(r.f.shows("Accumulated observed health accounting is unavailable for this history."));
    }
    DetailsRig r;
    r.frame();
    EXPECT_FALSE(r.f.shows("Completed rounds: 0"));  // no series, no section
}

// Winner and team names come from the HUD's team bars, so team 2 reads "Blue". After one round the
// accumulated grid and the grid of round 1 both appear, from the same rows.
TEST(RoundDetails, HistoryAndHealthAccounting) {
    DetailsRig r;
    app::CompletedRound one;
    one.outcome = app::RoundOutcome::won_by({2});
    one.resolved_seed = 77;
    one.health = std::vector<app::TeamValue>{{{1}, 0}, {{2}, 35}};
    one.damage = std::vector<app::KelboRoundDamage>{{{1}, {20, 0, 0, 0, 0}, 1}, {{2}, {0, 20, 0, 1, 0}, 1}};
    r.series().rounds = {one};
    r.frame();
    EXPECT_TRUE(r.f.shows("Round 1: Winner: Blue · Seed 77"));
    EXPECT_TRUE(r.f.shows("Blue · Remaining health: 35"));
    EXPECT_TRUE(r.f.shows("Accumulated observed health accounting"));
    EXPECT_TRUE(r.f.shows("Accumulated rounds: Blue; kelbo 1: Other-team zero-health outcomes"));
    EXPECT_TRUE(r.f.shows("Round 1: Red; kelbo 1: Health removed from this kelbo"));
    EXPECT_TRUE(r.f.shows("Completed rounds: 1"));
    // A second round without damage rows: no accumulated totals.
    app::CompletedRound two = one;
    // Only the damage rows go: the copied outcome and seed still give round 2 its history line.
    // One round without rows is enough to withdraw the totals, since a sum over the remaining
    // rounds would be incomplete.
    two.damage.reset();
    r.series().rounds.push_back(two);
    r.frame();
    EXPECT_TRUE(r.f.shows("Accumulated observed health accounting is unavailable for this history."));
    EXPECT_TRUE(r.f.shows("Round 2: Winner: Blue · Seed 77"));
    EXPECT_FALSE(r.f.shows("Round 2: Red; kelbo 1: Health removed from this kelbo"));
}

// The first frame, with nothing waiting to be saved, has no retry button. The fields set after it
// describe a decided result whose save is still owed.
TEST(RoundDetails, CompetitionStatusAndRetry) {
    DetailsRig r;
    r.frame();
    EXPECT_FALSE(r.f.shows("Retry saving team statistics"));
    r.shell->competition.status = "Team statistics were not saved.";
    r.shell->competition.awaiting_save = true;
    r.shell->competition.pending.emplace();
    r.shell->competition.decided.emplace();
    r.frame();
    const auto status = r.f.text_node("Team statistics were not saved.");
    ASSERT_TRUE(status);
    // A polite live region is announced when the screen reader is idle, so the message doesn't
    // interrupt what is being read.
    EXPECT_EQ(status->live, ui::Live::Polite);
    EXPECT_TRUE(r.f.enabled("Retry saving team statistics"));
    // The save runs within this frame, so the new status is read from the shell straight after it,
    // without drawing again.
    r.frame({r.f.click("Retry saving team statistics")});
    // The retry ran the save, which finds no saved library here.
    EXPECT_TRUE(r.shell->competition.status.starts_with("Team statistics were not saved: "))
        << r.shell->competition.status;
}

}  // namespace
}  // namespace kx::client::results
