// The original-look report page and its pieces through whole frames: the
// heading per series state and sub-view, the details toggle, the normal and
// compact layout at their boundary, the view bar's entries, the content
// estimates, the series line and the column grid.
#include "kx/client/results/report_page.hpp"

#include <gtest/gtest.h>

#include "kx/app/round_report.hpp"
#include "kx/app/round_series.hpp"
#include "kx/client/frontend_kit/menu_panel.hpp"
#include "kx/client/frontend_menu/menu_bundle.hpp"
#include "kx/client/results/continuation_panel.hpp"
#include "kx/client/results/report_cells.hpp"
#include "kx/client/results/results_context.hpp"
#include "kx/client/results/view_bar.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/context/typed_values.hpp"

#include "results_frames.hpp"

namespace kx::client::results {
namespace {

// Session 4 ended at tick 900. The round and the result in PageRig use the same 900, which is how
// the page knows that the series' last round belongs to this result.
constexpr ControlIdentity kReportRound{4, 900};

// Three selected teams after one round of 900 ticks that Red won.
struct PageRig {
    testing::ResultsFrames f;
    app::RoundSeries series;
    ResultsContext context;
    ResultsControlRecord record = fresh_results_control_record(kReportRound);
    std::string seed = "123";
    ContinuationRequest request;
    ContinuationInputs in;
    // Null means no frontend strings, so the headings come from the built-in English texts.
    const frontend::MenuPanel* menu = nullptr;
    bool close_details = false;
    // What the page returned in the latest frame; empty while the round details take the place of
    // the body.
    std::optional<ui::Rect> band;

    // context and in point at members of this same object (series, record, seed, request), so a
    // rig must stay where it was built; a copy would still point into the old one.
    PageRig() {
        series.mode = 0;
        // Mode 0 is won with two wins. Red has one, so the series is still running and Red leads
        // alone.
        series.tallies = {{{1}, 1}, {{2}, 0}, {{3}, 0}};
        app::CompletedRound round;
        round.ticks = 900;
        round.outcome = app::RoundOutcome::won_by({1});
        round.report = app::RoundReport{{}, 65};
        series.rounds = {round};
        context.teams = {{"Red", 1, 50}, {"Blue", 2, 0}, {"Green", 3, 0}};
        context.result = {false, 1, 900};
        context.identity = kReportRound;
        context.series = &series;
        in.control = &record;
        in.seed_text = &seed;
        in.request = &request;
        in.next_round_allowed = true;
        in.completed_seed = 123;
    }
    // Clears the request first and takes the frame number as request key, so each frame stands for
    // itself.
    void frame(std::vector<ui::Event> events = {}) {
        request = {};
        f.frame(
            [&](ui::Ui& ui) {
                in.request_key = ui.ctx().cumulative_frame_nr();
                band = original_report_page(ui, context, menu, close_details, in);
            },
            std::move(events));
    }
    void click(std::string_view label) { frame({f.click(label)}); }
    // Reads a copy of the state the page stored in the UI context, or a default state if none is
    // stored yet. Changing the copy does not affect the page.
    ReportPageState state() const {
        std::optional<ReportPageState> s;
        f.h.ctx.with_typed_values([&](ui::TypedValues& v) { s = v.get_cloned_value<ReportPageState>(report_page_key()); });
        return s.value_or(ReportPageState{});
    }
    // Checks both lines itself, so a failure names the missing text, and returns the outcome so
    // that the caller can add the name of its case.
    bool heading(std::string_view one, std::string_view two) const {
        EXPECT_TRUE(f.painted(one)) << one;
        EXPECT_TRUE(f.painted(two)) << two;
        return f.painted(one) && f.painted(two);
    }
};

// Each case gets a fresh rig and changes only what its name says. The heading follows the series,
// whereas the \"Winner\" line follows the single round's result, so the two can name different
// teams.
TEST(ReportPage, HeadingPerSeriesState) {
    struct Case {
        const char* name;
        std::function<void(PageRig&)> change;
        std::string line1, line2, winner;
    };
    const std::vector<Case> cases{
        {"running", [](PageRig&) {}, "End of round 1.", "Red is currently in the lead.", "Winner: Red"},
        {"leaders tied",
         [](PageRig& r) {
             // Red and Blue now have one win each, so nobody leads, although Blue won this round
             // and is named as its winner.
             r.series.tallies[1].value = 1;
             r.context.result.winner = 2;
         },
         "End of round 1.", "No unique series leader", "Winner: Blue"},
        {"decided", [](PageRig& r) { r.series.tallies[0].value = 2; }, "Game Over.", "Red wins the game.",
         "Winner: Red"},
        {"no scoring, drawn",
         [](PageRig& r) {
             // Without series scoring one round is the whole game, so the heading says \"Game
             // Over.\" at once, and the draw flag decides the second line; winner 0 names no team.
             r.series.mode = app::kNoSeriesMode;
             r.context.result = {true, 0, 900};
         },
         "Game Over.", "Draw", "Winner: Draw"},
        {"no series", [](PageRig& r) { r.context.series = nullptr; }, "Game Over.", "Red wins the game.",
         "Winner: Red"},
    };
    for (const Case& c : cases) {
        PageRig r;
        c.change(r);
        r.frame();
        EXPECT_TRUE(r.heading(c.line1, c.line2)) << c.name;
        EXPECT_TRUE(r.f.shown("Match results")) << c.name;
        EXPECT_TRUE(r.f.shown(c.winner)) << c.name;
        // The stored sub-view starts out matching the heading: a finished game opens on game over,
        // a running series on end of round.
        EXPECT_EQ(r.state().sub_view, c.line1 == "Game Over." ? kSubViewGameOver : kSubViewEndOfRound) << c.name;
    }
}

TEST(ReportPage, FrontendStringsAndTheirFallbacks) {
    auto assets = std::make_shared<frontend_menu::MenuAssets>();
    // String 344 is empty, so the first line falls back to \"End of round 1.\". In 345 %Leader%
    // becomes Red and %Rounds% becomes 1, while #x# disappears from the joined heading and the
    // caret stays: \"Red leads after 1^.\".
    assets->base_table = frontend_menu::BaseTable{{344, ""}, {345, "%Leader% leads after %Rounds%^#x#."}};
    frontend::MenuPanel panel;
    panel.bundle = assets;
    PageRig r;
    r.menu = &panel;
    r.frame();
    // An empty string is missing; a present one is expanded and joined.
    EXPECT_TRUE(r.heading("End of round 1.", "Red leads after 1^."));

    // Shown: one part as a label, several as one row of cells.
    const Placeholders values = result_substitutions(r.context);
    // The same two strings again, now as widgets. 345 breaks into the cells \"Red leads after 1\"
    // and \".\", without the caret, and its fallback goes unused. 344 is empty, so its fallback is
    // used, and there too the placeholder is filled in: \"Round 1\".
    r.f.frame([&](ui::Ui& ui) {
        show_resource_text(ui, &panel, 345, "unused", values);
        show_resource_text(ui, &panel, 344, "Round %Round%", values);
    });
    EXPECT_EQ(r.f.nodes("Red leads after 1").size(), 1u);
    EXPECT_EQ(r.f.nodes(".").size(), 1u);
    EXPECT_TRUE(r.f.painted("Round 1"));
}

TEST(ReportPage, ViewBarChangesTheHeadingFromTheNextFrame) {
    PageRig r;
    r.frame();
    r.click("Game over");
    // The frame that receives the click still paints the old heading; the new sub-view is stored
    // and takes effect in the next pass. That is why a plain frame follows each click here.
    EXPECT_TRUE(r.f.painted("End of round 1."));
    r.frame();
    EXPECT_TRUE(r.heading("Game Over.", "Red wins the game."));
    r.click("End of round");
    r.frame();
    EXPECT_TRUE(r.f.painted("End of round 1."));
    r.click("Team Awards");
    r.frame();
    EXPECT_TRUE(r.f.painted("Team Awards"));
    EXPECT_EQ(r.state().view, kViewTeamAwards);
}

TEST(ReportPage, ANewMatchStartsFresh) {
    PageRig r;
    ReportPageState old;
    // Same session, but 800 ticks instead of 900: the whole identity has to match before stored
    // state is kept.
    old.identity = {4, 800};
    old.view = kViewTeamAwards;
    old.sub_view = kViewTeamAwards;
    old.details_open = true;
    old.column_set = 2;
    // Planted before the first frame, so the page meets it as leftover state from another match.
    r.f.h.ctx.with_typed_values([&](ui::TypedValues& v) { v.insert_value(report_page_key(), old); });
    r.frame();
    const ReportPageState s = r.state();
    EXPECT_EQ(s.identity, kReportRound);
    EXPECT_EQ(s.view, kViewReport);
    // The sub-view is chosen anew from the running series, not carried over from the old state.
    EXPECT_EQ(s.sub_view, kSubViewEndOfRound);
    EXPECT_FALSE(s.details_open);
    EXPECT_EQ(s.column_set, 0u);
    EXPECT_TRUE(r.f.painted("End of round 1."));
}

TEST(ReportPage, DetailsToggleTakesEffectNextFrame) {
    PageRig r;
    r.frame();
    ASSERT_TRUE(r.band);
    r.click("Round details");
    // The click is stored at once, but this frame had already settled on drawing the report body.
    EXPECT_TRUE(r.state().details_open);
    EXPECT_TRUE(r.band);  // this frame still drew the body
    EXPECT_TRUE(r.f.shown("Report"));
    r.frame();
    // With the details open the page returns no band and leaves out the view bar; the button now
    // leads back.
    EXPECT_FALSE(r.band);
    EXPECT_FALSE(r.f.shown("Report"));
    EXPECT_TRUE(r.f.shown("Return to report"));
    // The details get the full width, from 62 below the top down to the bottom of the page. The
    // rectangle is stored so that the caller can draw the details into it.
    EXPECT_EQ(r.state().details_rect, (ui::Rect{{0, 62}, {640, 480}}));
    // The frame's close flag shuts them.
    r.close_details = true;
    // Unlike the button, the flag works within its own frame: the details are closed before the
    // body is drawn, so the band is back and the stored rectangle is gone in the same pass.
    r.frame();
    EXPECT_FALSE(r.state().details_open);
    EXPECT_TRUE(r.band);
    EXPECT_FALSE(r.state().details_rect);
}

TEST(ReportPage, NormalAndCompactLayoutAtTheirBoundary) {
    PageRig r;
    r.frame();
    float bar = 0;
    // The bar's height can only be measured inside a frame, hence this extra pass that draws
    // nothing.
    r.f.frame([&](ui::Ui& ui) { bar = view_bar_height(ui); });
    const float content = view_content_height(r.context, kViewReport);
    // The least height for the normal layout. Three teams with a matching last round give 204 of
    // content, so needed is 204 + 18 + bar + 102 = 324 + bar.
    const float needed = content + 18.0f + bar + 102.0f;
    r.f.page = {{0, 0}, {600, needed}};
    r.frame();
    ASSERT_TRUE(r.band);
    // At exactly that height the normal layout still holds. The band starts below content, gap and
    // bar, at 222 + bar, and fills the remaining 102; it is 376 wide on a page of 600.
    EXPECT_EQ(*r.band, (ui::Rect{{0, content + 18.0f + bar}, {376, needed}}));
    // One unit less is enough to switch. The compact band is a strip 26 high across the full width
    // at the bottom of the page.
    r.f.page = {{0, 0}, {600, needed - 1.0f}};
    r.frame();
    ASSERT_TRUE(r.band);
    EXPECT_EQ(*r.band, (ui::Rect{{0, needed - 27.0f}, {600, needed - 1.0f}}));
    // The compact page still offers its continuation.
    EXPECT_TRUE(r.f.shown("Next round with original seed"));
}

TEST(ViewContentHeight, PerView) {
    PageRig r;
    // 20 * 4 + 124 = 204 for three teams while the last round matches the result.
    EXPECT_EQ(view_content_height(r.context, kViewReport), 20.0f * 4 + 124);
    EXPECT_EQ(view_content_height(r.context, kViewRevivo), 144.0f);
    // The height grows by 18 for each entry in the round's report: four entries give 72 + 144 =
    // 216, none gives the bare 144.
    r.series.rounds[0].report->revivo.resize(4);
    EXPECT_EQ(view_content_height(r.context, kViewRevivo), 18.0f * 4 + 144);
    // 901 no longer equals the round's 900, so the round's part is left out and the estimate drops
    // to 14 * 3 + 110 = 152.
    r.context.result.ticks = 901;  // the last round is another match's
    EXPECT_EQ(view_content_height(r.context, kViewReport), 14.0f * 3 + 110);
    // Two teams count 20 each instead of 14, giving 150, just 2 less than three teams need.
    r.context.teams.pop_back();
    EXPECT_EQ(view_content_height(r.context, kViewReport), 20.0f * 2 + 110);
    r.context.teams.resize(6);
    for (std::uint8_t view : {kViewTeams, kViewIndividualAwards, kViewTeamAwards})
        EXPECT_EQ(view_content_height(r.context, view), 246.0f);
    // Without a series there is no report to count entries in, which leaves the base height.
    r.context.series = nullptr;
    EXPECT_EQ(view_content_height(r.context, kViewRevivo), 144.0f);
}

// Draws the bar alone, without the page around it. The state lives in the rig instead of the UI
// context, so a test can set a field directly and read it back right after a click.
struct BarRig {
    testing::ResultsFrames f;
    ReportPageState state;
    bool in_bar = true, enabled = true;
    std::uint8_t default_sub = kSubViewEndOfRound;
    float width = 640;
    void frame(std::vector<ui::Event> events = {}) {
        f.frame([&](ui::Ui& ui) { results_view_bar(ui, state, in_bar, enabled, default_sub, {0, 0, width}); },
                std::move(events));
    }
    void click(std::string_view label) { frame({f.click(label)}); }
};

TEST(ViewBar, EntriesAndWhatTheyChange) {
    BarRig b;
    b.frame();
    // These two entries are missing in the report view and appear once another view is chosen.
    EXPECT_FALSE(b.f.shown("Columns"));
    EXPECT_FALSE(b.f.shown("Series"));
    EXPECT_EQ(b.f.node("End of round")->selected, true);
    b.click("Individual Awards");
    EXPECT_EQ(b.state.view, kViewIndividualAwards);
    // An award entry sets both view and sub-view, while \"Teams\" below sets only the view.
    EXPECT_EQ(b.state.sub_view, kViewIndividualAwards);
    b.frame();
    EXPECT_TRUE(b.f.shown("Columns"));
    b.click("Teams");
    EXPECT_EQ(b.state.view, kViewTeams);
    EXPECT_EQ(b.state.sub_view, kViewIndividualAwards);  // only the report entries change it
    // Four column sets taken in turn: the clicks give 1, 2, 3 and then 0 again.
    for (std::uint32_t i = 1; i <= 4; ++i) {
        b.click("Columns");
        EXPECT_EQ(b.state.column_set, i % 4);
    }
    b.click("Series");
    EXPECT_TRUE(b.state.series_toggle);
    b.frame();
    EXPECT_EQ(b.f.node("Series")->selected, true);
    // Opened by hand to show that picking a report entry also closes the round details.
    b.state.details_open = true;
    b.click("Game over");
    EXPECT_EQ(b.state.view, kViewReport);
    EXPECT_EQ(b.state.sub_view, kSubViewGameOver);
    EXPECT_FALSE(b.state.details_open);
    b.click("Report");
    // \"Report\" goes back to the default sub-view handed to the bar, so the game over chosen just
    // before is dropped.
    EXPECT_EQ(b.state.sub_view, kSubViewEndOfRound);
    b.frame();
    EXPECT_EQ(b.f.node("Report")->selected, true);
    EXPECT_EQ(b.f.node("End of round")->selected, true);
    EXPECT_TRUE(b.f.enabled("Game over"));
}

TEST(ViewBar, AwardButtonsThreeStates) {
    BarRig b;
    b.frame();
    EXPECT_TRUE(b.f.enabled("Team Awards"));
    b.enabled = false;
    b.frame();
    EXPECT_TRUE(b.f.shown("Team Awards"));
    EXPECT_FALSE(b.f.enabled("Team Awards"));
    // The disabled entry still has a place to click, but the click must leave the view as it was.
    b.click("Team Awards");
    EXPECT_EQ(b.state.view, kViewReport);
    // Out of the bar means the award entries are not drawn at all, whatever enabled says.
    b.in_bar = false;
    b.frame();
    EXPECT_FALSE(b.f.shown("Individual Awards"));
    EXPECT_FALSE(b.f.shown("Team Awards"));
}

TEST(ViewBar, ANarrowBarScrollsSideways) {
    BarRig b;
    // A view other than the report, because only then does the bar have a \"Series\" entry at its
    // end.
    b.state.view = kViewTeams;
    b.width = 120;
    b.frame();
    b.frame();
    // The last entry lies past the bar's right edge and is off its view.
    ASSERT_TRUE(b.f.node("Series"));
    // Scrolled out of view is not the same as absent: the node still exists and is merely marked
    // as offscreen.
    EXPECT_TRUE(b.f.node("Series")->offscreen);
    EXPECT_FALSE(b.f.node("Report")->offscreen);
    b.width = 2000;
    // The page has to grow with the bar; at its former width a bar of 2000 would run past the
    // page.
    b.f.page = {{0, 0}, {2400, 480}};
    b.frame();
    b.frame();
    EXPECT_FALSE(b.f.node("Series")->offscreen);
}

TEST(SeriesScoringLine, PerProfile) {
    const std::vector<ResultsTeam> teams{{"Red", 1, 0}, {"Blue", 2, 0}};
    struct Case {
        std::uint8_t mode, target;
        std::vector<std::int32_t> wins;
        std::string text;
    };
    // Mode 0 needs two wins even with target 0, mode 1 takes its target (with \"win\" in the
    // singular for 1), and mode 2 needs one. Modes 7 and 255 have no scoring, so even five wins
    // name no winner.
    const std::vector<Case> cases{
        {0, 0, {1, 0}, "Series: first to two wins"},
        {0, 0, {1, 2}, "Series winner: Blue"},
        {1, 1, {0, 0}, "Series: first to 1 win"},
        {1, 3, {2, 0}, "Series: first to 3 wins"},
        {1, 3, {3, 0}, "Series winner: Red"},
        {2, 0, {0, 0}, "Mission: one win"},
        {2, 0, {0, 0, 1}, "Series winner: Selected team"},
        {255, 0, {5, 0}, "Series scoring unavailable"},
        {7, 0, {5, 0}, "Series scoring unavailable"},
    };
    for (const Case& c : cases) {
        app::RoundSeries series;
        series.mode = c.mode;
        series.target = c.target;
        // Tallies get the ids 1, 2, 3 in order. The wins {0, 0, 1} therefore make team 3 the
        // winner, which is not among the two teams listed, and the text falls back to \"Selected
        // team\".
        for (std::size_t i = 0; i < c.wins.size(); ++i) series.tallies.push_back({{i + 1}, c.wins[i]});
        EXPECT_EQ(series_scoring_text(teams, &series), c.text) << c.text;
    }
    // A missing series reads the same as a mode without scoring.
    EXPECT_EQ(series_scoring_text(teams, nullptr), "Series scoring unavailable");
    testing::ResultsFrames f;
    f.frame([&](ui::Ui& ui) { series_scoring_line(ui, teams, nullptr, {0, 0}, 300); });
    ASSERT_TRUE(f.node("Series scoring unavailable"));
    EXPECT_EQ(f.node("Series scoring unavailable")->description, "Progress in the current series.");
}

TEST(ResultsReportView, ColumnsAndCells) {
    testing::ResultsFrames f;
    // Rows of three, two and four cells: the longest one sets the number of columns, and shorter
    // rows simply end early.
    const std::vector<std::vector<std::string>> rows{{"Team", "", "Wins"}, {"Red", ""}, {"Red", "", "1", "x"}};
    std::vector<float> widths;
    f.frame([&](ui::Ui& ui) {
        widths = report_column_widths(ui, rows);
        results_report_view(ui, rows);
    });
    ASSERT_EQ(widths.size(), 4u);
    // A column without text keeps a width of 12 instead of collapsing to nothing.
    EXPECT_EQ(widths[1], 12.0f);  // a column of empty cells
    EXPECT_GT(widths[0], widths[3]);
    // Equal texts in different places are different widgets.
    const auto reds = f.nodes("Red");
    ASSERT_EQ(reds.size(), 2u);
    // The ids must differ although the text is the same; with one shared id the two cells would
    // count as a single widget.
    EXPECT_NE(reds[0].first, reds[1].first);
    EXPECT_EQ(reds[0].second.description,
              "Original Results resource columns over frozen terminal observations.");
    // No rows at all is valid input and draws no cells.
    f.frame([&](ui::Ui& ui) { results_report_view(ui, std::vector<std::vector<std::string>>{}); });
    EXPECT_FALSE(f.shown("Red"));
}

}  // namespace
}  // namespace kx::client::results
