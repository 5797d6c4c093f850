// The ordinary round's results page through whole frames: continuation rules
// and goal kinds, the team rows with and without the Wins column, the seed,
// one action a frame and its precedence, the control record's status, and a
// network game's rows credited on a copy.
#include "kx/client/results/results_page.hpp"

#include <algorithm>

#include <gtest/gtest.h>

#include "kx/client/menu_kit/menu_shapes.hpp"
#include "kx/ui/accessibility.hpp"
#include "kx/ui/context.hpp"

#include "menu_rig.hpp"

namespace kx::client::menu {
namespace {

using testing::click_at;
using testing::MenuRig;
using testing::texts_of;

// Every frame of these tests draws the page for this owner, so recorded actions are expected to
// carry it. The control record is looked up by it too, and {1, 1} serves in StatusTransitions as
// the owner of other results.
const ResultsOwner kOwner{5, 9};
// The panel of a 640 × 480 page at u = 10 runs from x 409.6; its rows' centres:
const ui::Pos2 kNext{500, 68}, kSame{500, 105}, kUseSeed{596, 152}, kReport{500, 202}, kBackAt{500, 234};

// The state a shell would hold behind the results page. The source points into this object's own
// members and its callback captures this, so a Shell must stay where it was built: a copy's source
// would still refer to the first one. The lobby is not wired up here; the network tests set
// lobby_series themselves.
struct Shell {
    FinishedMatch match{{ResultsOutcome::Kind::Winner, 1}, false, "", false, "", true};
    std::string seed_text;
    ReportView report;
    NetworkSeries lobby;
    std::vector<ResultsAction> applied;
    ResultsSource source;

    Shell() {
        source.match = &match;
        // Each team is a name, an id and its health. Blue has health 0 and no standing in the
        // series below, while Green has a standing of 0 wins, so the rows can tell "no standing"
        // from "no wins".
        source.teams = {{"Red", 1, 80}, {"Blue", 2, 0}, {"Green", 3, 12}};
        // Goal kind 1 with target 3: Red's single win leaves the series undecided, so the page can
        // continue. The last number is the one painted as "Round 4".
        source.series = RoundSeries{{{1, 1}, {3, 0}}, 1, 3, 4};
        source.battle_seed = 1234;
        source.seed_text = &seed_text;
        source.report = &report;
        // Actions are only recorded, never carried out. A requested round therefore stays pending
        // until the test itself calls claim_results_control with the outcome.
        source.apply_results_action = [this](const ResultsAction& a) { applied.push_back(a); };
    }
};

// A page with its rig and shell kept together. The rig's context lives from frame to frame, and
// the control record is read from it, so a click in one frame still shows its effect in the next.
struct Page {
    MenuRig rig;
    Shell shell;
    ui::FrameOutput out;
    // Runs one whole frame and keeps its output for shows(). The returned reference is to that
    // same member, so the next call overwrites it. Each test that clicks draws a plain frame
    // first.
    ui::FrameOutput& frame(std::vector<ui::Event> events = {}) {
        out = rig.run([&](MenuFrame& f) { ordinary_results_page(shell.source, f, ui::testing::kScreen, kOwner); },
                      std::move(events));
        return out;
    }
    // Matches a whole painted text, either as written or in its menu caps form. A part of a longer
    // text does not count: "Wins" is not found inside "Red wins!".
    bool shows(std::string_view text) const {
        const std::string caps = menu_caps_text(text);
        return std::ranges::any_of(texts_of(out), [&](const auto& t) { return t.text == text || t.text == caps; });
    }
    ResultsControl control() const { return read_results_control(rig.h.ctx, kOwner); }
};

// Asks the rule function directly, without drawing. Every case starts from a fresh shell and gives
// at most one reason to stop, so the expected message can come only from that change; nullopt
// means the next round may start.
TEST(ResultsPage, ContinuationRules) {
    struct Case {
        std::function<void(Shell&)> setup;
        // Pending is a state of the control record, not of the shell, so setup cannot express it
        // and the loop sets it separately.
        bool pending;
        std::optional<std::string> block;
    };
    // Three wins reach the shell's target of 3, and 128 retained rounds fill the history while the
    // series is still undecided. A network game gets the same message as a missing engine,
    // although the engine flag is left untouched in that case.
    const std::vector<Case> cases = {
        {[](Shell&) {}, false, std::nullopt},
        {[](Shell&) {}, true, "The next round is being prepared."},
        {[](Shell& s) { s.source.series->standings[0].wins = 3; }, false,
         "The series winner is decided. Return to setup to start a new series."},
        {[](Shell& s) { s.source.series->retained_rounds = 128; }, false,
         "The retained round history is full. Return to setup to start another series."},
        {[](Shell& s) { s.source.resource_job_busy = true; }, false,
         "Finish the current resource operation before preparing another round."},
        {[](Shell& s) { s.match.engine_available = false; }, false,
         "The normal match engine is unavailable. Results are retained."},
        {[](Shell& s) { s.source.network = true; }, false,
         "The normal match engine is unavailable. Results are retained."},
        {[](Shell& s) { s.source.series.reset(); }, false,
         "The completed round history is unavailable. Results are retained."},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        Shell s;
        cases[i].setup(s);
        ResultsControl c;
        c.owner = kOwner;
        if (cases[i].pending) c.status = ResultsControl::Status::NextRoundPending;
        EXPECT_EQ(results_continuation_block(s.source, c), cases[i].block) << i;
    }
}

TEST(ResultsPage, GoalKindsAndSeriesLines) {
    struct Case {
        std::uint8_t kind, target;
        std::vector<SeriesStanding> standings;
        std::optional<std::string> line;
    };
    // Kind 0 needs 2 wins even though the target is 0. Kind 1 takes the target, with "win" in the
    // singular for 1. Kind 2 is decided by one win and has no line before that. Kind 7 gives no
    // line even at 50 wins. Team 9 is not among the shell's teams, so its victory is told as "A
    // team".
    const std::vector<Case> cases = {
        {0, 0, {{1, 1}}, "First to 2 wins takes the series"},
        {0, 0, {{2, 2}, {1, 2}}, "Blue wins the series"},  // the first standing that decided it
        {1, 1, {{1, 0}}, "First to 1 win takes the series"},
        {1, 3, {{1, 2}}, "First to 3 wins takes the series"},
        {1, 3, {{9, 3}}, "A team wins the series"},
        {2, 0, {{1, 0}}, std::nullopt},
        {2, 0, {{3, 1}}, "Green wins the series"},
        {7, 0, {{1, 50}}, std::nullopt},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        Page p;
        p.shell.source.series = RoundSeries{cases[i].standings, cases[i].kind, cases[i].target, 2};
        std::optional<std::string> line;
        std::uint32_t round = 0;
        // The function returns the rows and fills the series line and round number through the
        // pointers. It is checked here by itself, then the same source is drawn below to see that
        // the page uses the line.
        results_team_rows(p.shell.source, &line, &round);
        EXPECT_EQ(line, cases[i].line) << i;
        EXPECT_EQ(round, 2u);
        // The page paints the line and the screen reader reads it.
        p.rig.h.ctx.set_accessibility_active(true);
        const ui::FrameOutput& out = p.frame();
        ASSERT_TRUE(out.accessibility_update);
        // The line is tested before it is dereferenced, because some cases expect none.
        const bool read = std::ranges::any_of(out.accessibility_update->nodes, [&](const auto& node) {
            return cases[i].line && node.second.value == *cases[i].line;
        });
        EXPECT_EQ(read, cases[i].line.has_value()) << i;
        if (cases[i].line) {
            EXPECT_TRUE(p.shows(*cases[i].line)) << i;
        }
    }
}

TEST(ResultsPage, RowsWithAndWithoutTheWinsColumn) {
    Page p;
    p.frame();
    EXPECT_TRUE(p.shows("Round 4"));
    EXPECT_TRUE(p.shows("Red wins!"));
    // The winner's star follows its name on the row.
    const auto texts = texts_of(p.out);
    // The exact text "Red" picks the team's row and not the "Red wins!" heading.
    const auto red = std::ranges::find_if(texts, [](const auto& t) { return t.text == "Red"; });
    const auto star = std::ranges::find_if(texts, [](const auto& t) { return t.text == "★"; });
    ASSERT_NE(red, texts.end());
    ASSERT_NE(star, texts.end());
    EXPECT_GT(star->pos.x, red->pos.x);
    EXPECT_FLOAT_EQ(star->pos.y, red->pos.y);
    EXPECT_TRUE(p.shows("Wins"));
    EXPECT_TRUE(p.shows("—"));  // Blue has no standing
    EXPECT_TRUE(p.shows("This battle's seed: 1234"));
    std::optional<std::string> line;
    std::uint32_t round = 0;
    // Green's standing of 0 gives 0 wins, while Blue's missing standing gives nullopt, painted as
    // the dash. Only Red is marked as winner, since the outcome names team 1.
    const auto rows = results_team_rows(p.shell.source, &line, &round);
    EXPECT_EQ(rows,
              (std::vector<TeamRow>{{"Red", 80, 1, true}, {"Blue", 0, std::nullopt, false}, {"Green", 12, 0, false}}));
    EXPECT_FALSE(p.shell.match.fresh);

    // Without scoring: no Wins column and the Health caption at the inner right edge.
    Page q;
    // The standings stay in place, so it is the goal kind alone that takes away the column and
    // Blue's dash.
    q.shell.source.series->goal_kind = 255;
    q.shell.match.outcome = {ResultsOutcome::Kind::Draw, 0};
    q.frame();
    EXPECT_FALSE(q.shows("Wins"));
    EXPECT_FALSE(q.shows("—"));
    EXPECT_TRUE(q.shows("It's a draw"));
    EXPECT_FALSE(q.shows("Red  ★"));
    const std::string health = menu_caps_text("Health");
    for (const auto& t : texts_of(q.out)) {
        // The card's inner right edge: 640 − 230.4 − 16 − 16 = 377.6.
        if (t.text == health) {
            // The expected x is 377.6 − 4 − 51.84 = 321.76.
            EXPECT_NEAR(t.pos.x, 377.6f - 4 - 12 * 0.6f * 7.2f, 1e-3);
        }
    }
    Page r;
    // No team has id 77, so there is no name to announce and the heading falls back to a general
    // one.
    r.shell.match.outcome = {ResultsOutcome::Kind::Winner, 77};
    r.frame();
    EXPECT_TRUE(r.shows("Victory!"));
    // Nothing at all for a mission or a match without an outcome.
    Page m;
    m.shell.match.mission = true;
    EXPECT_TRUE(m.frame().shapes.empty());
}

TEST(ResultsPage, SeedAcceptanceAndRefusal) {
    // Spaces around the number, a plus sign and leading zeros are accepted. 4294967295 is the
    // largest 32-bit value, and one more is refused instead of wrapping to 0. A minus sign, a sign
    // without digits, an empty text and an exponent are refused as well.
    for (const auto& [text, seed] :
         std::vector<std::pair<std::string, std::optional<std::uint32_t>>>{{" 42 ", 42},
                                                                           {"+42", 42},
                                                                           {"+007", 7},
                                                                           {"4294967295", 4294967295u},
                                                                           {"4294967296", std::nullopt},
                                                                           {"-1", std::nullopt},
                                                                           {"+", std::nullopt},
                                                                           {"-", std::nullopt},
                                                                           {"", std::nullopt},
                                                                           {"4e3", std::nullopt}}) {
        EXPECT_EQ(parse_decimal_seed(text), seed) << text;
    }
    Page p;
    p.shell.seed_text = "4e3";
    p.frame();
    p.frame(click_at(kUseSeed));
    EXPECT_TRUE(p.shell.applied.empty());
    ASSERT_TRUE(p.rig.notice);
    EXPECT_EQ(p.rig.notice->title, "Seed not accepted");
    EXPECT_EQ(p.rig.notice->detail, "Enter a decimal rematch seed from 0 through 4294967295.");
    EXPECT_EQ(p.shell.seed_text, "4e3");
    // A refused seed must not leave the control pending. The text is kept for the user to correct,
    // and because the record is still idle the corrected seed below is accepted on the same page.
    EXPECT_TRUE(p.control().status == ResultsControl::Status::Idle);

    p.shell.seed_text = " +7";
    p.frame(click_at(kUseSeed));
    // The space and plus sign are gone by now: the action carries the parsed number 7.
    EXPECT_EQ(p.shell.applied, (std::vector<ResultsAction>{{kRematchChosenSeed, 7, kOwner}}));
    EXPECT_EQ(p.rig.cues.back(), kCueConfirm);
}

TEST(ResultsPage, OneActionPerFrameWithBackFirst) {
    Page p;
    p.frame();
    // Next round by the activate input and Back in the same frame, the page drawn twice: one Back.
    p.rig.focus.current = ui::Id::from_text("menu-results-next");
    p.rig.activate = true;
    p.out = p.rig.run([&](MenuFrame& f) {
        // Back is raised before each of the two drawings, so both see it within one frame. The
        // second must not send another action, because the first has already used up the page's
        // one.
        f.focus.back = true;
        ordinary_results_page(p.shell.source, f, ui::testing::kScreen, kOwner);
        f.focus.back = true;
        ordinary_results_page(p.shell.source, f, ui::testing::kScreen, kOwner);
    });
    EXPECT_EQ(p.shell.applied, (std::vector<ResultsAction>{{kResultsBack, 0, kOwner}}));
    // Back finishes the record at once, whereas a rematch or next round waits for its claim.
    EXPECT_TRUE(p.control().done());
    // The second drawing finds the focused button disabled and refuses the
    // same activation; the Back cue is the one action's.
    EXPECT_NE(std::find(p.rig.cues.begin(), p.rig.cues.end(), kCueBack), p.rig.cues.end());

    // Rematch with the same seed outranks Next round.
    Page q;
    q.frame();
    q.frame(click_at(kSame));
    // A rematch with the same seed carries 0, not the battle's seed of 1234: the kind of action
    // says which seed is meant.
    EXPECT_EQ(q.shell.applied, (std::vector<ResultsAction>{{kRematchSameSeed, 0, kOwner}}));
}

// One page is led from idle through pending, failed, pending again and done, then back to idle.
// The steps build on each other: each claim has to name the action recorded by the click before
// it, so they cannot be reordered.
TEST(ResultsPage, StatusTransitions) {
    Page p;
    p.frame();
    p.frame(click_at(kNext));
    ASSERT_EQ(p.shell.applied.size(), 1u);
    EXPECT_TRUE(p.control().status == ResultsControl::Status::NextRoundPending);
    // Pending: the rows refuse and say why; Back is disabled.
    p.frame(click_at(kNext));
    p.frame(click_at(kBackAt));
    EXPECT_EQ(p.shell.applied.size(), 1u);
    // The notice comes from the refused Next round click. The Back click after it sends nothing
    // and leaves the notice as it was.
    EXPECT_EQ(p.rig.notice->title, "Can't continue");
    EXPECT_EQ(p.rig.notice->detail, "The next round is being prepared.");
    EXPECT_TRUE(p.shows("The next round is being prepared."));

    // The handler fails: the failure shows, and the rows work again.
    claim_results_control(p.rig.h.ctx, p.shell.applied[0], "The setup changed.");
    p.frame();
    EXPECT_TRUE(p.shows("The setup changed."));
    p.frame(click_at(kSame));
    EXPECT_EQ(p.shell.applied.size(), 2u);
    claim_results_control(p.rig.h.ctx, {kRematchChosenSeed, 3, kOwner}, std::nullopt);  // not the pending action
    EXPECT_TRUE(p.control().pending());
    // A claim without a failure text means the round started, which turns the pending record into
    // a done one. The claim above named a chosen-seed rematch while a same-seed one was pending,
    // so it changed nothing.
    claim_results_control(p.rig.h.ctx, p.shell.applied[1], std::nullopt);
    EXPECT_TRUE(p.control().done());

    // Done: report and Back disabled until new results arrive.
    p.frame(click_at(kReport));
    EXPECT_FALSE(p.shell.report.open);
    // Marking the match fresh stands for new results arriving. The next frame then puts the done
    // record back to idle, which enables the report button again.
    p.shell.match.fresh = true;
    p.frame();
    EXPECT_TRUE(p.control().status == ResultsControl::Status::Idle);
    p.frame(click_at(kReport));
    EXPECT_TRUE(p.shell.report.open);
    EXPECT_EQ(p.shell.report.owner, kOwner);
    EXPECT_EQ(p.rig.cues.back(), kCueReport);
    // With the report open for these results the page hands over to it.
    int report_frames = 0;
    p.shell.source.report_page = [&](MenuFrame&, ui::Rect, std::span<const TeamRow> rows,
                                     const std::optional<std::string>& line) {
        ++report_frames;
        EXPECT_EQ(rows.size(), 3u);
        EXPECT_EQ(line, "First to 3 wins takes the series");
    };
    // The callback draws nothing, so an empty frame shows that the page painted none of its own
    // content while the report is open.
    EXPECT_TRUE(p.frame().shapes.empty());
    EXPECT_EQ(report_frames, 1);

    // A record of other results is not this page's.
    ResultsControl done;
    // The done record belongs to another owner, so reading it for kOwner gives an idle record.
    // Otherwise the end of earlier results would lock the buttons of these.
    done.owner = {1, 1};
    done.status = ResultsControl::Status::Done;
    done.last_action_frame = 4;
    claim_results_control_owner(p.rig.h.ctx, done);
    EXPECT_TRUE(p.control().status == ResultsControl::Status::Idle);
}

// The lobby holds one win for Red and a goal of 2, and the finished round is Red's again. The view
// must show 1 + 1 = 2 wins and a decided series. It has to work on a copy: the page is drawn many
// times, and crediting the lobby's own record would add a win with each drawing.
TEST(ResultsPage, NetworkRowsCreditedOnACopy) {
    Page p;
    p.shell.source.network = true;
    p.shell.lobby.begin_round(2, false);
    p.shell.lobby.credit(true, 2, "Red");
    p.shell.source.lobby_series = &p.shell.lobby;
    // Team ids with their names, then the round's winner by name, then whether some rounds were
    // missed. Green is not listed, so its row gets no wins value at all.
    p.shell.source.network_scores = NetworkScores{{{1, "Red"}, {2, "Blue"}}, "Red", false};
    p.frame();
    std::optional<std::string> line;
    std::uint32_t round = 0;
    const auto rows = results_team_rows(p.shell.source, &line, &round);
    EXPECT_EQ(rows[0].wins, 2u);
    EXPECT_EQ(rows[1].wins, 0u);
    EXPECT_FALSE(rows[2].wins);
    EXPECT_EQ(line, "Red wins the series");
    EXPECT_EQ(round, 2u);
    EXPECT_EQ(p.shell.lobby.wins_of("Red"), 1);  // the lobby's record is unchanged
    EXPECT_EQ(p.shell.lobby.rounds, 1u);
    EXPECT_FALSE(p.shell.lobby.champion);
    EXPECT_TRUE(p.shows("Round 2"));
    EXPECT_TRUE(p.shows("Red wins the series"));
    EXPECT_TRUE(p.shows("Back to lobby"));
    EXPECT_FALSE(p.shows("Next round"));
    EXPECT_TRUE(p.shows("The host starts the next round from the lobby."));
}

TEST(ResultsPage, NetworkSeriesLinesFollowTheCreditedView) {
    struct Case {
        std::uint8_t goal;
        bool missed;
        std::optional<std::string> winner;
        std::string line;
        bool wins_shown;
    };
    // Blue's first win leaves a goal of 3 open, and a round without a winner credits nobody but
    // still shows the goal. Missed rounds make the count unreliable, so the line says so and the
    // wins are withheld. A goal of 0 is treated in the same way.
    const std::vector<Case> cases = {
        {3, false, "Blue", "First to 3 wins takes the series", true},
        {1, false, std::nullopt, "First to 1 win takes the series", true},
        {3, true, "Blue", "Series victories are unavailable here: you missed some of its rounds", false},
        {0, false, "Blue", "Series victories are unavailable here: you missed some of its rounds", false},
    };
    for (const Case& c : cases) {
        Page p;
        p.shell.source.network = true;
        p.shell.lobby.begin_round(c.goal, false);
        p.shell.source.lobby_series = &p.shell.lobby;
        p.shell.source.network_scores = NetworkScores{{{1, "Red"}, {2, "Blue"}}, c.winner, c.missed};
        std::optional<std::string> line;
        std::uint32_t round = 0;
        const auto rows = results_team_rows(p.shell.source, &line, &round);
        EXPECT_EQ(line, c.line) << c.line;
        EXPECT_EQ(round, 1u);
        EXPECT_EQ(rows[1].wins.has_value(), c.wins_shown) << c.line;
        if (c.wins_shown) {
            // Row 1 is Blue's, the only winner named in these cases: 1 after its win, 0 when the
            // round had no winner.
            EXPECT_EQ(rows[1].wins, c.winner ? 1u : 0u) << c.line;
        }
    }
}

}  // namespace
}  // namespace kx::client::menu
