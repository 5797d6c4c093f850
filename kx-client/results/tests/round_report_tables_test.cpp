// The modern round report's tables as plain values: time and count cells,
// the column sets' wrapping, the rankings' rows and subtitles, awards at
// their thresholds, the rounds played and the weapon supplies.
#include "kx/client/results/round_report_tables.hpp"

#include <algorithm>

#include <gtest/gtest.h>

#include "kx/app/round_report.hpp"
#include "kx/app/round_series.hpp"
#include "kx/client/results/supply_preview.hpp"

namespace kx::client::results {
namespace {

using app::RoundReport;
using app::Statistics;

// Every statistic not named in the list is a recorded zero, because the row starts from zero(). A
// test that needs an absent value has to reset that entry itself afterwards.
Statistics stats(std::initializer_list<std::pair<std::size_t, std::int32_t>> values) {
    Statistics s = Statistics::zero();
    for (const auto& [n, v] : values) s.values[n] = v;
    return s;
}

// The team is given as a bare number and wrapped here. It need not be a team the table is told
// about, which the ranking test uses with team 9.
app::RevivoStatistics kelbo(std::string name, std::uint64_t team, std::uint8_t index, Statistics s) {
    return {std::move(name), s, app::TeamId{team}, index};
}

// The ids 1 and 2 are what kelbo() and the series outcomes refer to, and the tables find the
// printed names through them.
const std::vector<ReportTeam> kTeams{{"Red", 1}, {"Blue", 2}};

TEST(RoundReportCells, TimesCountsAndAbsentValues) {
    struct Case {
        std::size_t statistic;
        std::optional<std::int32_t> value;
        const char* text;
    };
    // Statistics 14 and 26 are seconds shown as h:mm:ss, the others plain numbers. 3723 is 1 *
    // 3600 + 2 * 60 + 3, so "1:02:03". Hours are not padded and may grow to two digits, as 36000
    // shows. An absent value is a dash for either kind, while a recorded 0 is still printed. The
    // -1 only labels a failure message.
    for (const Case& c : {Case{14, 59, "0:00:59"}, Case{14, 3600, "1:00:00"}, Case{26, 3723, "1:02:03"},
                          Case{26, 0, "0:00:00"}, Case{14, 36000, "10:00:00"}, Case{5, 301, "301"},
                          Case{5, -4, "-4"}, Case{4, std::nullopt, "—"}, Case{14, std::nullopt, "—"}})
        EXPECT_EQ(report_value_text(c.statistic, c.value), c.text) << c.statistic << " " << c.value.value_or(-1);
    // The two ends of the range with the high bit set, 0x80 and 0xFF, both read as unlimited,
    // while a small count such as 9 is printed as it is.
    EXPECT_EQ(report_count_text(0xFF), "Unlimited");
    EXPECT_EQ(report_count_text(0x80), "Unlimited");
    EXPECT_EQ(report_count_text(9), "9");
    // A row: the name, then the set's columns in order.
    Statistics s = stats({{2, 80}, {4, 1}, {5, 120}, {6, 0}});
    // stats() made this entry 0, so it must be reset to become absent. The row then shows "0" for
    // statistic 6 next to a dash for statistic 7.
    s.values[7].reset();
    EXPECT_EQ(report_row_cells(std::string("Red"), s, 0), (std::vector<std::string>{"Red", "80", "1", "120", "0", "—"}));
    EXPECT_EQ(report_row_cells(std::nullopt, stats({{14, 65}}), 2).at(2), "0:01:05");
}

TEST(RoundReportCells, ColumnSetsWrapBothWaysAndTabsFollowTheSupplies) {
    // The sets are numbered 0 to 3. A step back from 0 must land on 3 and a step forward from 3 on
    // 0, so that the result can index column_sets() directly, as the next check does.
    EXPECT_EQ(report::step_column_set(0, -1), 3);  // ‹ from Combat is Scores
    EXPECT_EQ(report::column_sets()[report::step_column_set(0, -1)].name, "Scores");
    EXPECT_EQ(report::step_column_set(3, 1), 0);
    EXPECT_EQ(report::step_column_set(1, 1), 2);
    EXPECT_EQ(report::tab_labels(false), (std::vector<std::string_view>{"Teams", "Revivo", "Awards", "Rounds"}));
    EXPECT_EQ(report::tab_labels(true).back(), "Supplies");
}

// The same three records are ranked by series score, by kills and by health, so a change in the
// order of the ranking keys shows up as a different first row.
TEST(RoundReportTables, TeamsAndRevivoRankAndNameTheirRows) {
    RoundReport r;
    // Red has the more damage (40 against 0) and Blue the more kills (2 against 0), so each key
    // picks another leader. Cy belongs to team 9, which is not among the shown teams, and adds no
    // row to the team table.
    r.revivo = {kelbo("Ann", 1, 1, stats({{2, 0}, {4, 0}, {5, 40}})), kelbo("Bob", 2, 1, stats({{2, 70}, {4, 2}})),
                kelbo("Cy", 9, 1, stats({{2, 10}}))};
    r.duration = 65;
    app::RoundSeries series;
    // A scored mode is what brings the tallies into the ranking. Red's 2 wins against Blue's 0
    // then outweigh Blue's 2 kills.
    series.mode = 1;
    series.tallies = {{app::TeamId{1}, 2}, {app::TeamId{2}, 0}};
    // Round wins come first: Red leads though Blue has the kills.
    const std::vector<ReportTeam> shown{{"Red", 1}, {"Blue", 2}};
    auto teams_table = report_statistics_table(&r, shown, &series, false, 0, false);
    EXPECT_EQ(teams_table.subtitle, "Ranked by round wins, kills, then damage · Time 0:01:05");
    ASSERT_EQ(teams_table.lines.size(), 2u);
    EXPECT_EQ(teams_table.lines[0].cells.front(), "Red");
    EXPECT_EQ(teams_table.lines[0].team_position, 0u);
    EXPECT_EQ(teams_table.columns.front().label, "Team");
    // One name column and the five statistics of column set 0, matching the six cells of a row
    // from report_row_cells.
    EXPECT_EQ(teams_table.columns.size(), 6u);
    // Without scoring the kills decide.
    series.mode = app::kNoSeriesMode;
    // The tallies still say 2 to 0 here, but without a series mode they are ignored. Blue's 2
    // kills also win over Red's 40 damage, so kills are compared before damage.
    EXPECT_EQ(report_statistics_table(&r, shown, &series, false, 0, false).lines[0].cells.front(), "Blue");

    // Without Cy the report holds just the two records whose teams are shown, hence the two lines
    // expected below.
    r.revivo.pop_back();
    const auto revivo = report_statistics_table(&r, shown, nullptr, true, 0, false);
    EXPECT_EQ(revivo.subtitle, "Ranked by kills, then damage · Time 0:01:05");
    ASSERT_EQ(revivo.lines.size(), 2u);
    EXPECT_EQ(revivo.lines[0].cells.front(), "Bob  ·  Blue");
    // The last argument switches the ranking to remaining health. Bob leads again, now through his
    // 70 in statistic 2 against Ann's 0.
    const auto by_health = report_statistics_table(&r, shown, nullptr, true, 0, true);
    EXPECT_TRUE(by_health.subtitle.starts_with("Ranked by remaining health"));
    EXPECT_EQ(by_health.lines[0].cells.front(), "Bob  ·  Blue");

    // No report: no rows and the recorded-nothing text.
    const auto none = report_statistics_table(nullptr, shown, nullptr, false, 0, false);
    EXPECT_TRUE(none.lines.empty());
    EXPECT_EQ(none.empty_text, "Statistics were not recorded for this battle.");
}

TEST(RoundReportTables, AwardsNeedAUniqueWinnerAboveTheThreshold) {
    struct Case {
        std::int32_t damage;
        std::int32_t other;
        bool listed;
    };
    // The threshold is exclusive: 300 earns nothing and 301 does. 400 against 400 is well above it
    // but has no single winner, so the award is dropped rather than shared.
    for (const Case c : {Case{300, 0, false}, Case{301, 0, true}, Case{400, 400, false}}) {
        RoundReport r;
        r.revivo = {kelbo("Ann", 1, 1, stats({{5, c.damage}})), kelbo("Bob", 2, 1, stats({{5, c.other}}))};
        const auto table = report_awards_table(&r, kTeams);
        // The award is searched by its title, so the unlisted cases do not depend on the table
        // being empty.
        const bool listed = std::ranges::any_of(table.lines, [](const report::Line& l) { return l.cells[0] == "Damage"; });
        EXPECT_EQ(listed, c.listed) << c.damage << " vs " << c.other;
        if (listed) {
            EXPECT_EQ(table.lines[0].cells, (std::vector<std::string>{"Damage", "Ann  ·  Red", "301"}));
        }
    }
    RoundReport team;
    // Team awards add up the records of a team, 30 + 25 = 55 for Red. Bob's zeros give Red an
    // opponent that it clearly beats.
    team.revivo = {kelbo("Ann", 1, 1, stats({{22, 30}})), kelbo("Al", 1, 2, stats({{22, 25}})),
                   kelbo("Bob", 2, 1, stats({}))};
    const auto table = report_awards_table(&team, kTeams);
    ASSERT_EQ(table.lines.size(), 1u);  // Ann's 30 is not above the kelbo threshold; Red's 55 beats the team one
    EXPECT_EQ(table.lines[0].cells, (std::vector<std::string>{"Team tool actions", "Red", "55"}));
    // A report without records and a missing report are different cases: the first was recorded
    // and has no winners, the second was never recorded. Each has its own text.
    const RoundReport quiet;
    EXPECT_EQ(report_awards_table(&quiet, kTeams).empty_text, "No unique award winners this time.");
    EXPECT_EQ(report_awards_table(nullptr, kTeams).empty_text, "Statistics were not recorded for this battle.");
}

TEST(RoundReportTables, RoundsListTheSeriesHistory) {
    app::RoundSeries series;
    // The series knows its teams by id alone. The winner's name "Blue" in the rows comes from
    // kTeams.
    series.setup.teams = {{std::nullopt, app::TeamId{1}}, {std::nullopt, app::TeamId{2}}};
    series.rounds.resize(2);
    series.rounds[0].outcome = app::RoundOutcome::won_by(app::TeamId{2});
    series.rounds[0].resolved_seed = 77;
    series.rounds[1].outcome = app::RoundOutcome::drawn();
    // The series rule is passed in as finished text and becomes the subtitle unchanged.
    const auto table = report_rounds_table(&series, kTeams, std::string("First to 2 wins takes the series"));
    EXPECT_EQ(table.subtitle, "First to 2 wins takes the series");
    ASSERT_EQ(table.lines.size(), 2u);
    EXPECT_EQ(table.lines[0].cells, (std::vector<std::string>{"1", "Winner: Blue", "77"}));
    // Only the outcome cell is compared, since this round was given no seed.
    EXPECT_EQ(table.lines[1].cells[1], "Draw");
    EXPECT_EQ(report_rounds_table(nullptr, kTeams, std::nullopt).empty_text, "No completed rounds are recorded.");
}

TEST(RoundReportTables, SuppliesListStockedWeaponsPerTeam) {
    SupplyPreview p;
    p.stockpiling = true;
    p.crate_chance = 30;
    // The carried row is present but all zeros, which differs from Blue's absent one: Red's
    // untouched counts print "0", while absent counts print a dash.
    TeamSupply red{"Red", app::TeamId{1}, 0, {}, app::InventoryRow{}};
    red.starting[1] = 3;
    red.starting[2] = 0xFF;  // unlimited
    (*red.carried)[2] = 0xFF;
    (*red.carried)[5] = 1;  // carried, though it starts at none
    TeamSupply blue{"Blue", app::TeamId{2}, 1, {}, std::nullopt};
    p.teams = {red, blue};
    const auto table = report_supplies_table(p, true);
    // Secret weapons were not set on the preview, so the subtitle reports its default, off.
    EXPECT_EQ(table.subtitle, "Stockpiling on · Crates 30% · Secret weapons off");
    ASSERT_EQ(table.columns.size(), 3u);
    // A weapon gets a line when its starting or its carried count is not zero. For Red these are
    // weapons 1 (3 to start), 2 (unlimited in both) and 5 (1 carried). Blue has neither kind of
    // count, yet keeps its heading.
    ASSERT_EQ(table.lines.size(), 5u);  // Red's heading and three weapons, Blue's heading alone
    EXPECT_TRUE(table.lines[0].heading);
    // Cell 1 is the carried count and cell 2 the starting count of the next round, so weapon 1
    // reads 0 and then 3.
    EXPECT_EQ(table.lines[1].cells[1], "0");
    EXPECT_EQ(table.lines[1].cells[2], "3");
    EXPECT_EQ(table.lines[2].cells[1], "Unlimited");
    EXPECT_EQ(table.lines[2].cells[2], "Unlimited");
    EXPECT_EQ(table.lines[3].cells[1], "1");
    EXPECT_TRUE(table.lines[4].heading);
    EXPECT_EQ(table.lines[4].cells, std::vector<std::string>{"Blue"});
    // Without carried counts "—"; without another round no "Next round".
    p.teams = {blue};
    // The starting count of 2 still earns the weapon its line, although the column that would show
    // it is gone.
    p.teams[0].starting[1] = 2;
    const auto last = report_supplies_table(p, false);
    EXPECT_EQ(last.columns.size(), 2u);
    // The weapon's name is taken from the table itself, so this checks the number of cells and the
    // dash, not the name.
    EXPECT_EQ(last.lines[1].cells, (std::vector<std::string>{last.lines[1].cells[0], "—"}));
}

}  // namespace
}  // namespace kx::client::results
