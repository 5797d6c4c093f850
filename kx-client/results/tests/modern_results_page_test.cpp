// The modern look's results page and its full report over a shell whose
// match has ended: which variant a state draws, the mission result's texts,
// buttons and progress save, the round victories' order and series line,
// and the report's tabs, scope, columns and Rounds footer.
#include "kx/client/desktop/results_calls.hpp"
#include "kx/client/results/modern_results_page.hpp"

#include <algorithm>
#include <functional>

#include <gtest/gtest.h>

#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/hotseat_match/runtime/match_hud.hpp"
#include "kx/client/menu_kit/menu_shapes.hpp"
#include "kx/client/missions/missions_model.hpp"
#include "kx/client/results/modern_results_memory.hpp"

#include "drawn_text_check.hpp"
#include "menu_rig.hpp"
#include "shell_fakes.hpp"

namespace kx::client::results {
namespace {

using desktop::DesktopShell;
using menu::MenuFrame;
namespace rt = hotseat_match::runtime;

// A match runtime that plays nothing: it hands out the HUD it was given, reports the replay status
// a test writes into it, and logs each replay command. Tests steer the page by changing `status`
// between frames.
class FinishedRuntime final : public desktop::HotseatRuntime {
public:
    explicit FinishedRuntime(std::shared_ptr<rt::MatchHud> hud) : hud_(std::move(hud)) {}
    // The pointer is handed out without its type, and the shared ownership still destroys a
    // MatchHud in the end.
    std::shared_ptr<const void> hud() const override { return hud_; }
    desktop::ActionReplayStatus action_replay_status() const override { return status; }
    bool action_replay_present() const override { return false; }
    void presentation_focus(bool) override {}
    // Each command is accepted and its flag is ignored. The list grows by one entry per call, so
    // comparing the whole list also proves that a button sent its command just once.
    std::expected<void, std::string> action_replay_command(std::uint32_t command, bool) override {
        commands.push_back(command);
        return {};
    }
    desktop::ActionReplayStatus status;
    std::vector<std::uint32_t> commands;

private:
    std::shared_ptr<rt::MatchHud> hud_;
};

// Counts the ways back to the missions and goes nowhere.
class ResultsCountingServices final : public desktop::testing::RecordingServices {
public:
    using RecordingServices::RecordingServices;
    // Reports success but leaves the shell on its page, so a test can still read the shell's state
    // after the button has been pressed.
    bool return_to_setup(DesktopShell&) override {
        ++returns;
        return true;
    }
    int returns = 0;
};

// All statistics start at zero and only the health is set. A report row therefore shows zeros for
// kills and damage, and its health figure tells whether one round or several were added up.
app::RevivoStatistics kelbo_statistics(std::string name, std::uint64_t team, std::int32_t health) {
    app::Statistics s = app::Statistics::zero();
    s.values[app::statistic::kHealth] = health;
    return {std::move(name), s, app::TeamId{team}, 1};
}

// A shell on the results page of an ended match, a menu to draw it in, and the output of the
// latest frame. The lookups below read `out`, so a test must draw a frame after changing state and
// before asking what is shown.
struct PageRig {
    // One session and round for the whole rig: the session, the last round of the series and the
    // accepted result all take their numbers from here, so that they speak of the same match.
    static constexpr ControlIdentity kIdentity{7, 900};
    desktop::testing::Rig rig;
    // Initialised from `rig.calls`, so `rig` must stay declared above it. The shell's environment
    // shares this object, which lets a test read the count of returns.
    std::shared_ptr<ResultsCountingServices> services = std::make_shared<ResultsCountingServices>(rig.calls);
    std::unique_ptr<DesktopShell> shell;
    menu::testing::MenuRig menu;
    // Not an owner: the shell's active match owns the runtime, and this pointer is valid only as
    // long as that match is kept.
    FinishedRuntime* runtime = nullptr;
    ui::FrameOutput out;

    // `rounds` must be at least 1, because the last round is reached through back(), which has no
    // meaning on an empty list.
    explicit PageRig(std::size_t rounds = 1) {
        auto env = rig.environment(std::unexpected(std::string("none")), {}, {});
        env.services = services;
        shell = std::make_unique<DesktopShell>(std::nullopt, std::move(env));
        // Most lookups in this rig search the accessibility update and answer "not there" when a
        // frame carries none, so it has to be on before the first frame.
        menu.h.ctx.set_accessibility_active(true);
        auto hud = std::make_shared<rt::MatchHud>();
        // The ids 1 and 2 join these bars to the draft's teams, the tallies and the statistics
        // below; changing one of them means changing all.
        hud->team_bars = {{"Red", 1, 50}, {"Blue", 2, 0}};
        app::MatchSession session;
        session.draft.teams = {{std::nullopt, app::TeamId{1}}, {std::nullopt, app::TeamId{2}}};
        session.session = app::SessionId{kIdentity.session};
        shell->shell.state.session = session;
        app::RoundSeries series;
        series.setup = session.draft;
        series.mode = 0;
        series.tallies = {{app::TeamId{1}, 1}, {app::TeamId{2}, 0}};
        series.rounds.resize(rounds);
        for (std::size_t i = 0; i < rounds; ++i) {
            auto& r = series.rounds[i];
            r.setup = session.draft;
            r.outcome = app::RoundOutcome::won_by(app::TeamId{1});
            // Seeds count up from 40, so the first round's row in the report reads "Seed: 40" and
            // a second round would have 41.
            r.resolved_seed = 40 + static_cast<std::uint32_t>(i);
            // Every round gets the same report: 50 health for team 1, none for team 2, and 59
            // seconds. Two rounds therefore add up to 100 health for Red.
            r.report = app::RoundReport{{kelbo_statistics("Ann", 1, 50), kelbo_statistics("Bob", 2, 0)}, 59};
        }
        // Only the last round gets the accepted match's session and ticks; earlier rounds keep
        // their default values and stay distinct from the match on show.
        series.rounds.back().session = session.session;
        series.rounds.back().ticks = kIdentity.round;
        shell->shell.state.series = series;
        shell->shell.page = shell::ShellPage::Results;
        auto owned = std::make_unique<FinishedRuntime>(hud);
        // Taken before the move below, which empties `owned`. The object itself stays where it is
        // on the heap, so the pointer remains good.
        runtime = owned.get();
        shell->active_match = desktop::ActiveMatch{std::move(owned), 1};
        shell->active_match->accepted = desktop::MatchResult{0, 1, "Red wins.", kIdentity.round};
        shell->active_match->next_round_seed = "5";
    }
    // Draws the page once. `before` runs inside the frame but ahead of the page, which is the
    // place to set input that lives on the MenuFrame, such as Back. The returned reference is to
    // `out`, so the next frame overwrites what it refers to.
    ui::FrameOutput& frame(std::function<void(MenuFrame&)> before = {}) {
        out = menu.run([&](MenuFrame& f) {
            if (before) before(f);
            results_between_rounds(*shell, f, ui::testing::kScreen);
        });
        return out;
    }
    // The menu's activate input on the control with this id, for one frame.
    ui::FrameOutput& activate(std::string_view id) {
        menu.focus.current = ui::Id::from_text(id);
        menu.activate = true;
        // The focus is set on the frame as well as in the rig, so the control holds it at the
        // moment the page handles the input. What the press changed in the shell is checked
        // directly; its effect on the drawing is checked after another frame.
        frame([&](MenuFrame& f) { f.focus.current = ui::Id::from_text(id); });
        // Without this, the next plain frame would press the focused control again.
        menu.activate = false;
        return out;
    }
    ui::FrameOutput& back() {
        return frame([](MenuFrame& f) { f.focus.back = true; });
    }
    // Returns a copy of the first match, so the node stays readable after a later frame has
    // replaced `out`.
    std::optional<ui::AccessNode> node(std::string_view label) const {
        if (!out.accessibility_update) return std::nullopt;
        // A label's text is the node's value.
        for (const auto& [id, n] : out.accessibility_update->nodes)
            if (n.label == label || (!n.label && n.value == label)) return n;
        return std::nullopt;
    }
    bool shown(std::string_view label) const { return node(label).has_value(); }
    // Falls back to the value when a node has no label. A node with neither gives nullopt, and
    // has_id() then reports it as absent.
    std::optional<std::string> label_of(ui::Id id) const {
        if (!out.accessibility_update) return std::nullopt;
        for (const auto& [nid, n] : out.accessibility_update->nodes)
            if (nid == id) return n.label ? n.label : n.value;
        return std::nullopt;
    }
    bool has_id(std::string_view id) const {
        return label_of(ui::Id::from_text(id)).has_value();
    }
    // Looks at the drawn texts, not at the accessibility nodes. The capitals form is accepted too,
    // so a test can write "Performance" whether or not the menu draws it in capitals.
    bool painted(std::string_view text) const {
        const std::string caps = menu::menu_caps_text(text);
        return std::ranges::any_of(menu::testing::texts_of(out),
                                   [&](const auto& t) { return t.text == text || t.text == caps; });
    }
    // Collects the report's rows by their numbered ids, from 0 up to the first number without a
    // node, and at most 64. The order is therefore that of the row numbers, not that of the node
    // list.
    std::vector<std::string> rows() const {
        std::vector<std::string> v;
        if (!out.accessibility_update) return v;
        for (std::size_t i = 0; i < 64; ++i) {
            const auto label = label_of(ui::Id::with_number("menu-report-row", i));
            if (!label) break;
            v.push_back(*label);
        }
        return v;
    }
    // Takes three frames: one to draw the button, one to press it, and one to draw the opened
    // report, which is then in `out`. A failed ASSERT leaves only this function; a caller that
    // must stop as well wraps the call in ASSERT_NO_FATAL_FAILURE.
    void open_report() {
        frame();
        activate("menu-results-report");
        ASSERT_TRUE(shell->menu.results_page.report.open);
        frame();
    }
    // Puts the shell in the state after a won mission. With `has_next`, mission 7 unlocks 8;
    // without it the next mission is 0. When `saved` is false the same update is also left
    // pending, which is how the page knows that progress is still to be written.
    void win_mission(std::uint8_t mission, bool has_next, bool saved) {
        shell->mission_state.attempt.emplace();
        shell->mission_state.attempt->mission = mission;
        missions::ProgressUpdate update;
        update.has_next = has_next;
        update.next_mission = has_next ? static_cast<std::uint8_t>(mission + 1) : 0;
        update.won_mission = mission;
        shell->mission_state.last_outcome = missions::MissionWon{update};
        shell->mission_state.outcome_available = true;
        if (!saved) shell->mission_state.pending_update = update;
    }
};

// The steps build on one another in a single shell. A mission attempt turns the local results into
// a mission result, and a replay being shown outranks both.
TEST(ModernResultsVariant, TheShellsStateChoosesOne) {
    PageRig r;
    EXPECT_EQ(choose_results_variant(*r.shell), ResultsVariant::LocalResults);
    r.shell->mission_state.attempt.emplace();
    EXPECT_EQ(choose_results_variant(*r.shell), ResultsVariant::MissionResult);
    r.runtime->status.shown = true;  // an action replay in progress
    EXPECT_EQ(choose_results_variant(*r.shell), ResultsVariant::None);
    r.runtime->status.shown = false;
    // The attempt is cleared and the replay is already off, so the missing accepted result is the
    // only reason left for drawing nothing.
    r.shell->mission_state.attempt.reset();
    r.shell->active_match->accepted.reset();
    EXPECT_EQ(choose_results_variant(*r.shell), ResultsVariant::None);
    r.shell->shell.page = shell::ShellPage::Match;
    EXPECT_EQ(choose_results_variant(*r.shell), ResultsVariant::None);
}

TEST(ModernMissionResult, TitlesFollowTheTiers) {
    struct Case {
        std::uint8_t mission;
        const char* title;
    };
    // Each tier holds fifteen missions, and both ends of each are tried: 1 and 15, 16 and 30, 31
    // and 45. The numbers just outside, 0 and 46, get the plain title without a tier or number.
    for (const Case c : {Case{1, "BEGINNER · MISSION 1"}, Case{15, "BEGINNER · MISSION 15"},
                         Case{16, "MEDIUM · MISSION 16"}, Case{30, "MEDIUM · MISSION 30"},
                         Case{31, "EXPERT · MISSION 31"}, Case{45, "EXPERT · MISSION 45"}, Case{0, "MISSION"},
                         Case{46, "MISSION"}})
        EXPECT_EQ(mission_result_title(c.mission), c.title) << int(c.mission);
}

TEST(ModernMissionResult, TextsForEachOutcomeAndSaveState) {
    using O = MissionResultInputs::Outcome;
    struct Case {
        MissionResultInputs in;
        const char* heading;
        const char* body;
    };
    // The two middle cases for mission 6 differ only in the last field, which adds the sentence
    // about saved progress. Mission 45 has no next mission and so gets its own heading and body.
    for (const Case& c : {
             Case{{O::Pending, 3, false, 0, false}, "Mission over", "Waiting for the mission's result…"},
             Case{{O::Failed, 3, false, 0, false}, "Mission failed",
                  "Progress is unchanged. Try the mission again from Missions."},
             Case{{O::Won, 6, true, 7, true}, "Mission complete!", "Mission 7 is unlocked. Your progress is saved."},
             Case{{O::Won, 6, true, 7, false}, "Mission complete!", "Mission 7 is unlocked."},
             Case{{O::Won, 45, false, 0, true}, "Final mission complete!",
                  "You have won all 45 missions. Your progress is saved."},
         }) {
        const MissionResultText t = mission_result_text(c.in);
        EXPECT_EQ(t.heading, c.heading);
        EXPECT_EQ(t.body, c.body);
    }
}

TEST(ModernMissionResult, TheLastMissionHasOneButtonAndNextMovesTheSelection) {
    PageRig last;
    last.win_mission(45, false, true);
    last.frame();
    EXPECT_TRUE(last.shown("EXPERT · MISSION 45"));
    EXPECT_TRUE(last.shown("Final mission complete!"));
    EXPECT_TRUE(last.shown("Back to missions"));
    EXPECT_FALSE(last.shown("Next mission"));
    EXPECT_FALSE(last.shown("Retry saving progress"));
    // "Back to missions" is shown above, yet the separate back button does not exist: after the
    // last mission that text belongs to the one button there is.
    EXPECT_FALSE(last.has_id("menu-results-mission-back"));

    PageRig r;
    r.win_mission(7, true, true);
    r.shell->mission_state.selected = 7;
    // Set beforehand so that the check below can see the button clear it: going on selects mission
    // 8 but does not start it by itself.
    r.shell->mission_state.start_after_prepare = true;
    r.frame();
    EXPECT_TRUE(r.shown("BEGINNER · MISSION 7"));
    EXPECT_TRUE(r.shown("Mission 8 is unlocked. Your progress is saved."));
    EXPECT_TRUE(r.shown("Next mission"));
    EXPECT_TRUE(r.shown("Back to missions"));
    r.activate("menu-results-mission-continue");
    EXPECT_EQ(r.shell->mission_state.selected, 8);
    EXPECT_FALSE(r.shell->mission_state.start_after_prepare);
    // Next mission also leaves through return_to_setup, and does so exactly once.
    EXPECT_EQ(r.services->returns, 1);
}

TEST(ModernMissionResult, AFailedAttemptAndBackLeaveTheSelection) {
    PageRig r;
    r.shell->mission_state.attempt.emplace();
    r.shell->mission_state.attempt->mission = 16;
    r.shell->mission_state.last_outcome = missions::MissionNotCompleted{16};
    r.shell->mission_state.outcome_available = true;
    r.shell->mission_state.selected = 16;
    r.frame();
    EXPECT_TRUE(r.shown("MEDIUM · MISSION 16"));
    EXPECT_TRUE(r.shown("Progress is unchanged. Try the mission again from Missions."));
    EXPECT_TRUE(r.shown("Back to missions"));
    EXPECT_FALSE(r.shown("Retry saving progress"));
    // The Back input does the same as the button: one return, with mission 16 still selected for
    // another try.
    r.back();
    EXPECT_EQ(r.services->returns, 1);
    EXPECT_EQ(r.shell->mission_state.selected, 16);
}

TEST(ModernMissionResult, APendingSaveSaysSoAndAFailedOneOffersARetry) {
    PageRig r;
    r.win_mission(3, true, false);
    r.shell->mission_notice = "Saving completed mission progress…";
    // The request marks the save as running. While it does, the retry button is present but
    // disabled, so a second save can't be asked for on top of the first.
    r.shell->requests.mission = desktop::MissionRequest::SaveProgress;
    r.frame();
    // Not saved yet: the body stops after the unlock and the status says the rest.
    EXPECT_TRUE(r.shown("Mission 4 is unlocked."));
    EXPECT_TRUE(r.shown("Saving completed mission progress…"));
    ASSERT_TRUE(r.node("Retry saving progress"));
    EXPECT_TRUE(r.node("Retry saving progress")->disabled);

    // The job failed: its reason shows and the retry is offered.
    r.shell->requests.mission = desktop::MissionRequest::Idle;
    // The same notice field carries progress and failure. With the request idle and the update
    // still pending, the page reads it as the reason and puts "Progress was not saved: " in front.
    r.shell->mission_notice = "The disk is full.";
    r.frame();
    EXPECT_TRUE(r.shown("Mission 4 is unlocked."));
    EXPECT_TRUE(r.shown("Progress was not saved: The disk is full."));
    ASSERT_TRUE(r.node("Retry saving progress"));
    EXPECT_FALSE(r.node("Retry saving progress")->disabled);
    // Without a storage folder the retry's own text replaces the status.
    r.activate("menu-results-retry-save");
    EXPECT_EQ(r.services->returns, 0);
    // A retry that fails must keep the update, or there would be nothing left to save on the next
    // try. The page is not left either.
    EXPECT_TRUE(r.shell->mission_state.pending_update);
    // A fresh frame is needed because the retry replaces the notice while the previous one is
    // being handled.
    r.frame();
    EXPECT_TRUE(r.shown("Progress was not saved: Mission progress storage is unavailable.")) << r.shell->mission_notice;
    EXPECT_TRUE(r.shown("Retry saving progress"));
}

TEST(RoundVictories, OrderHighlightsAndSeriesLine) {
    // More wins come first, equal wins go by name, and a team without a count comes last. Amy and
    // Zed both have 2, so Amy leads although Zed was given first.
    const auto rows = sorted_victory_rows({{"Zed", 2}, {"Cyan", std::nullopt}, {"Amy", 2}, {"Bo", 1}});
    EXPECT_EQ(rows, (std::vector<RoundVictoryRow>{{"Amy", 2}, {"Zed", 2}, {"Bo", 1}, {"Cyan", std::nullopt}}));
    // Every team that shares the top count is highlighted, here both with 2 wins. In the case
    // below the top count is 0, and then nobody is.
    EXPECT_EQ(highlighted_victory_rows(rows), (std::vector<bool>{true, true, false, false}));
    const std::vector<RoundVictoryRow> zeros{{"A", 0}, {"B", 0}, {"C", std::nullopt}};
    EXPECT_EQ(highlighted_victory_rows(zeros), (std::vector<bool>{false, false, false}));

    struct Case {
        SeriesStanding standing;
        const char* line;
    };
    // The fields are the series winner, the rounds played, whether rounds were missed here, and
    // the wins needed. No rounds played drops the second half of the line, 1 takes the singular,
    // missed rounds replace the "First to" part, and a winner replaces the whole line, count
    // included.
    for (const Case& c : {
             Case{{std::nullopt, 0, false, 2}, "First to 2 wins takes the series"},
             Case{{std::nullopt, 1, false, 1}, "First to 1 win takes the series · 1 round played"},
             Case{{std::nullopt, 3, false, 2}, "First to 2 wins takes the series · 3 rounds played"},
             Case{{std::nullopt, 2, true, 2},
                  "Series victories are unavailable here: you missed some of its rounds · 2 rounds played"},
             Case{{std::string("Red"), 4, false, 2}, "Red wins the series. The next round starts a new series."},
         })
        EXPECT_EQ(victories_series_line(c.standing), c.line);
}

TEST(ModernRoundReport, OneRoundOpensOnTeamsWithoutAScope) {
    PageRig r;
    r.open_report();
    EXPECT_TRUE(r.shown("Teams"));
    EXPECT_FALSE(r.shown("This round"));
    EXPECT_FALSE(r.shown("Whole game"));
    // An ASSERT, because the next line indexes the rows and must not run on an empty list.
    ASSERT_EQ(r.rows().size(), 2u);
    EXPECT_EQ(r.rows()[0], "Team: Red, Health: 50, Kills: 0, Damage: 0, Own kills: 0, Own damage: 0");
    EXPECT_TRUE(r.painted("Ranked by round wins, kills, then damage · Time 0:00:59"));
    EXPECT_FALSE(r.shown("Watch last action"));
    // Back closes it and hands the focus to the results page's button.
    r.back();
    EXPECT_FALSE(r.shell->menu.results_page.report.open);
    // Whoever steers by focus is returned to the button that opened the report and not to the
    // start of the page.
    EXPECT_EQ(r.menu.focus.current, ui::Id::from_text("menu-results-report"));
}

TEST(ModernRoundReport, TwoRoundsOfferTheWholeGame) {
    PageRig r(2);
    r.open_report();
    EXPECT_TRUE(r.shown("This round"));
    EXPECT_TRUE(r.shown("Whole game"));
    // The scope's choices have ids made from the control's id and their index, so "Whole game" is
    // index 1. activate() takes only ids made from text, hence the same steps by hand.
    r.menu.focus.current = ui::Id::with(ui::Id::from_text("menu-report-scope"), std::size_t{1});
    r.menu.activate = true;
    r.frame([](MenuFrame& f) { f.focus.current = ui::Id::with(ui::Id::from_text("menu-report-scope"), std::size_t{1}); });
    r.menu.activate = false;
    EXPECT_TRUE(r.shell->menu.results_page.report.whole_game);
    // The choice is stored during the press; the rows are read from a frame drawn wholly with the
    // new scope.
    r.frame();
    // Both rounds' health, folded.
    ASSERT_FALSE(r.rows().empty());
    // Red has 50 health in each of the two rounds, so the whole game shows 50 + 50 = 100.
    EXPECT_EQ(r.rows()[0], "Team: Red, Health: 100, Kills: 0, Damage: 0, Own kills: 0, Own damage: 0");
}

TEST(ModernRoundReport, TabsClampColumnsWrapAndTheFooterIsOnRoundsOnly) {
    PageRig r;
    r.open_report();
    // No stocked supplies: four tabs, and a stored fifth falls back to Rounds.
    r.shell->menu.results_page.report.tab = 4;
    r.frame();
    // The corrected index is written back to the stored state and not only used for drawing: tab 4
    // of four tabs, counted from 0, becomes 3.
    EXPECT_EQ(r.shell->menu.results_page.report.tab, 3u);
    EXPECT_TRUE(r.shown("Watch last action"));
    // The button is shown even without a replay, but disabled until the runtime's status says that
    // one is available.
    EXPECT_TRUE(r.node("Watch last action")->disabled);
    ASSERT_EQ(r.rows().size(), 1u);
    EXPECT_EQ(r.rows()[0], "Round: 1, Result: Winner: Red, Seed: 40");
    // A replay to watch: the button asks the runtime for the last action.
    r.runtime->status.replay_available = true;
    r.frame();
    r.activate("menu-report-replay");
    // Exactly one command, 0, has reached the runtime.
    EXPECT_EQ(r.runtime->commands, std::vector<std::uint32_t>{0});
    // Statistics waiting to be saved add the retry, on this tab alone.
    r.shell->competition.awaiting_save = true;
    r.shell->competition.status = "Team statistics were not saved.";
    r.frame();
    EXPECT_TRUE(r.shown("Retry saving statistics"));
    // The save is still waiting here; only the tab changes, which proves that the retry and the
    // replay button belong to the Rounds footer.
    r.shell->menu.results_page.report.tab = 0;
    r.frame();
    EXPECT_FALSE(r.shown("Retry saving statistics"));
    EXPECT_FALSE(r.shown("Watch last action"));

    // ‹ on the columns chip wraps from Combat to Scores.
    r.menu.direction = -1;
    r.menu.focus.current = ui::Id::from_text("menu-report-columns");
    r.frame([](MenuFrame& f) { f.focus.current = ui::Id::from_text("menu-report-columns"); });
    // The direction is cleared, or the next frame would step the columns once more.
    r.menu.direction = 0;
    // The column sets count from 0, so one step back from the first lands on the last, 3.
    EXPECT_EQ(r.shell->menu.results_page.report.columns, 3);
    r.frame();
    EXPECT_TRUE(r.painted("Performance"));

    // Reopened after the Awards tab: Teams with the Combat columns again.
    r.shell->menu.results_page.report.tab = 2;
    r.back();
    r.frame();
    r.activate("menu-results-report");
    r.frame();
    // Neither the stored tab 2 nor column set 3 survives closing and opening the report.
    EXPECT_EQ(r.shell->menu.results_page.report.tab, 0u);
    EXPECT_EQ(r.shell->menu.results_page.report.columns, 0);
    EXPECT_TRUE(r.painted("Own damage"));
}

// Every text the results page draws is read by a screen reader: the local
// results, each tab of the full report, and the mission result.
TEST(ModernResultsPage, EveryTextItDrawsIsHeard) {
    struct Case {
        const char* name;
        std::function<void(PageRig&)> setup;
    };
    // Builds the setup for one tab. The tab is stored after the report has opened, since opening
    // starts at tab 0. The waiting save is set for every tab, so the Rounds case draws its retry
    // text too.
    const auto report_tab = [](std::uint8_t tab) {
        return [tab](PageRig& r) {
            ASSERT_NO_FATAL_FAILURE(r.open_report());
            r.shell->menu.results_page.report.tab = tab;
            r.shell->competition.awaiting_save = true;
            r.shell->competition.status = "Team statistics were not saved.";
        };
    };
    for (const Case& c : std::vector<Case>{
             {"local results", [](PageRig&) {}},
             {"report: teams", report_tab(0)},
             {"report: tab 1", report_tab(1)},
             {"report: tab 2", report_tab(2)},
             {"report: rounds", report_tab(3)},
             {"mission won, saving",
              [](PageRig& r) {
                  r.win_mission(3, true, false);
                  r.shell->mission_notice = "Saving completed mission progress…";
                  r.shell->requests.mission = desktop::MissionRequest::SaveProgress;
              }},
             {"mission failed", [](PageRig& r) {
                  r.shell->mission_state.attempt.emplace();
                  r.shell->mission_state.attempt->mission = 16;
                  r.shell->mission_state.last_outcome = missions::MissionNotCompleted{16};
                  r.shell->mission_state.outcome_available = true;
              }}}) {
        SCOPED_TRACE(c.name);
        // Two rounds, so that the report also draws the choice between this round and the whole
        // game.
        PageRig r(2);
        // Carries a fatal failure inside the setup out to this test, which would otherwise go on
        // and check the wrong page.
        ASSERT_NO_FATAL_FAILURE(c.setup(r));
        // Setups may change state without drawing it. Of these two frames only the second one's
        // output is checked.
        r.frame();
        r.frame();
        ASSERT_TRUE(r.out.accessibility_update);
        // Each unheard text is a failure of its own and the loop goes on, so one run lists them
        // all with the case's name.
        for (const std::string& missing : ui::testing::texts_without_nodes(r.out)) ADD_FAILURE() << missing;
    }
}

// Draws the page between network rounds without a shell. The page reads the room, keeps its own
// state in `memory`, and returns what the player asked for as acts. Nothing carries those acts
// out, so a test changes `room` itself to show the result.
struct RoomRig {
    menu::testing::MenuRig menu;
    ModernResultsMemory memory;
    RoomView room;
    std::string draft;
    std::vector<between_rounds::Act> acts;
    ui::FrameOutput out;
    RoomRig() { menu.h.ctx.set_accessibility_active(true); }
    void frame(bool back = false) {
        out = menu.run([&](MenuFrame& f) {
            f.focus.back = back;
            // The acts are replaced on every frame, so asked() must be called right after the
            // frame that had the input.
            acts = network_between_rounds(f, ui::testing::kScreen, room, memory, draft);
        });
    }
    void activate(std::string_view id) {
        menu.focus.current = ui::Id::from_text(id);
        menu.activate = true;
        frame();
        menu.activate = false;
    }
    std::vector<std::string> team_rows() const {
        std::vector<std::string> v;
        // Gathers the rows by row number and not in node order. It reads the accessibility update
        // unchecked, so a frame must have been drawn first.
        for (std::size_t i = 0; i < 8; ++i)
            for (const auto& [id, n] : out.accessibility_update->nodes)
                if (id == ui::Id::with_number("menu-rounds-team", i)) v.push_back(n.label ? *n.label : n.value.value_or(""));
        return v;
    }
    using Kind = between_rounds::Act::Kind;
    bool asked(Kind kind) const {
        return std::ranges::any_of(acts, [&](const between_rounds::Act& a) { return a.kind == kind; });
    }
};

TEST(NetworkBetweenRounds, RowsAreSortedAndCountedOrWaitForTheSetup) {
    RoomRig r;
    r.frame();
    EXPECT_TRUE(std::ranges::any_of(menu::testing::texts_of(r.out), [](const auto& t) {
        return t.text == "The teams appear once the host's Setup arrives.";
    }));
    // The rows are given unsorted; the page sorts them. The tie on 2 goes by name, and a team
    // whose count is unknown shows a dash in place of a number.
    r.room.rows = {{"Zed", 2}, {"Cyan", std::nullopt}, {"Amy", 2}};
    r.room.standing = SeriesStanding{std::nullopt, 1, false, 3};
    r.frame();
    EXPECT_EQ(r.team_rows(),
              (std::vector<std::string>{"Amy: 2 round wins", "Zed: 2 round wins", "Cyan: — round wins"}));
}

TEST(NetworkBetweenRounds, BackAsksBeforeLeavingAndClosesTheQuestion) {
    RoomRig r;
    r.frame(true);
    EXPECT_TRUE(r.memory.leave_confirmation);
    EXPECT_FALSE(r.asked(RoomRig::Kind::Leave));
    // A frame without input lies between the two Backs, so the question is on screen before the
    // second one answers it.
    r.frame();
    // Back with the confirmation open closes it, and nobody leaves.
    r.frame(true);
    EXPECT_FALSE(r.memory.leave_confirmation);
    EXPECT_FALSE(r.asked(RoomRig::Kind::Leave));
    // Leave in the confirmation leaves.
    r.frame(true);
    // Draws the question first, so its Leave button exists when it is pressed.
    r.frame();
    r.activate("menu-rounds-confirm-leave");
    EXPECT_TRUE(r.asked(RoomRig::Kind::Leave));
    EXPECT_FALSE(r.memory.leave_confirmation);
    // While the next round starts, Back leaves at once.
    RoomRig starting;
    // With the round already starting there is no question: a single Back both asks to leave and
    // keeps the confirmation closed.
    starting.room.starting = true;
    starting.frame(true);
    EXPECT_TRUE(starting.asked(RoomRig::Kind::Leave));
    EXPECT_FALSE(starting.memory.leave_confirmation);
}

// Under the leave question the page takes no input and is heard blocked,
// its message field too; the question's own buttons answer.
TEST(NetworkBetweenRounds, UnderTheLeaveQuestionThePageIsBlocked) {
    RoomRig r;
    r.frame(true);
    ASSERT_TRUE(r.memory.leave_confirmation);
    r.frame();  // the question's first frame
    r.frame();
    // A missing node is reported here by its id. The false returned for it would satisfy the
    // EXPECT_FALSE below, so the check inside the lambda is what makes the test fail.
    const auto disabled = [&](std::string_view id) {
        const ui::AccessNode* n = r.out.accessibility_update->find(ui::Id::from_text(id));
        EXPECT_NE(n, nullptr) << id;
        return n != nullptr && n->disabled;
    };
    EXPECT_TRUE(disabled("menu-rounds-leave"));
    EXPECT_TRUE(disabled("menu-rounds-send"));
    EXPECT_FALSE(disabled("menu-rounds-stay"));
    for (const auto& [id, n] : r.out.accessibility_update->nodes) {
        if (n.role == ui::Role::TextField) {
            EXPECT_TRUE(n.disabled) << "the message field takes input";
        }
    }
    // Presses the page's own Leave button underneath the question. It must not react, while Stay,
    // which belongs to the question, does.
    r.activate("menu-rounds-leave");
    EXPECT_FALSE(r.asked(RoomRig::Kind::AskToLeave));
    r.activate("menu-rounds-stay");
    EXPECT_FALSE(r.memory.leave_confirmation);
}

TEST(NetworkBetweenRounds, GoExplainsWhyItIsDisabledAndBlankChatIsNotSent) {
    RoomRig r;
    r.room.host = true;
    r.room.unapplied = true;
    r.frame();
    // Go is pressed although changes are unapplied: no start is asked for, and the press is
    // answered with a notice that gives the reason.
    r.activate("menu-rounds-go");
    EXPECT_FALSE(r.asked(RoomRig::Kind::Start));
    ASSERT_TRUE(r.menu.notice);
    EXPECT_EQ(r.menu.notice->title, "Apply your changes first");
    // Only this flag changes, and the same press now starts the round.
    r.room.unapplied = false;
    r.frame();
    r.activate("menu-rounds-go");
    EXPECT_TRUE(r.asked(RoomRig::Kind::Start));

    // A draft of spaces alone counts as empty, while " gg " below has text in it and is sent.
    r.draft = "   ";
    r.activate("menu-rounds-send");
    EXPECT_FALSE(r.asked(RoomRig::Kind::SendChat));
    r.draft = " gg ";
    r.activate("menu-rounds-send");
    EXPECT_TRUE(r.asked(RoomRig::Kind::SendChat));
}

// Every text the rounds page draws is read by a screen reader: waiting for
// the setup, a host's room with its status line and chat, a joiner's, the
// next round starting, and under the leave question.
TEST(NetworkBetweenRounds, EveryTextItDrawsIsHeard) {
    // Fills in everything that adds text to the page: counted and uncounted teams, a standing, a
    // status, chat and a replay to save. The cases then add only what sets them apart.
    const auto full = [](RoomView& room) {
        room.rows = {{"Zed", 2}, {"Cyan", std::nullopt}, {"Amy", 1}};
        room.standing = SeriesStanding{std::nullopt, 1, false, 3};
        room.status = "Waiting for every player to be ready.";
        room.chat = {"Amy: gg", "Zed joined the room."};
        room.replay_saveable = true;
    };
    struct Case {
        const char* name;
        std::function<void(RoomRig&)> setup;
    };
    for (const Case& c : std::vector<Case>{
             {"waiting for the setup", [](RoomRig&) {}},
             {"host",
              [&](RoomRig& r) {
                  full(r.room);
                  r.room.host = true;
                  r.room.unapplied = true;
                  r.room.start_refusal = "Every player must be ready.";
              }},
             {"joiner",
              [&](RoomRig& r) {
                  full(r.room);
                  r.room.ready = true;
                  r.room.ready_changeable = true;
                  r.draft = "see you";
              }},
             {"starting",
              [&](RoomRig& r) {
                  full(r.room);
                  r.room.starting = true;
              }},
             {"leave question", [&](RoomRig& r) {
                  full(r.room);
                  // Opens the question during the setup, so the two frames below draw the page
                  // with the question over it.
                  r.frame(true);
                  ASSERT_TRUE(r.memory.leave_confirmation);
              }}}) {
        SCOPED_TRACE(c.name);
        RoomRig r;
        ASSERT_NO_FATAL_FAILURE(c.setup(r));
        r.frame();
        r.frame();
        ASSERT_TRUE(r.out.accessibility_update);
        for (const std::string& missing : ui::testing::texts_without_nodes(r.out)) ADD_FAILURE() << missing;
    }
}

}  // namespace
}  // namespace kx::client::results
