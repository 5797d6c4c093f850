// The hotseat status page over a shell in a finished round: the review's
// place, the status strip's charge label, the mission outcome lines, Escape
// with a dirty and a clean seed, which of the roster and the report a
// series in a given state shows, and the report's round details.
#include "kx/client/desktop/results_calls.hpp"
#include "kx/client/results/hotseat_status_page.hpp"

#include <gtest/gtest.h>

#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/desktop/frame_pages.hpp"
#include "kx/client/hotseat_match/runtime/match_hud.hpp"
#include "kx/client/missions/missions_model.hpp"
#include "kx/client/results/results_control.hpp"
#include "kx/client/results/results_report.hpp"
#include "kx/testkit/team.hpp"
#include "kx/ui/context.hpp"

#include "results_frames.hpp"
#include "shell_fakes.hpp"

namespace kx::client::results {
namespace {

using desktop::DesktopShell;
namespace rt = hotseat_match::runtime;
using Status = ResultsControlRecord::Status;

// A runtime with no replay and, unless a test sets one, no landscape picture. The counter is
// mutable because the picture is asked for through a const method, and it shows whether the page
// asks again on later frames.
class IdleRuntime final : public desktop::HotseatRuntime {
public:
    bool action_replay_present() const override { return false; }
    void presentation_focus(bool) override {}
    std::shared_ptr<const ui::ColorImage> start_landscape() const override {
        ++landscape_asks;
        return landscape;
    }
    std::shared_ptr<const ui::ColorImage> landscape;
    mutable int landscape_asks = 0;
};

// Leaving the results counts, and goes nowhere.
class CountingServices final : public desktop::testing::RecordingServices {
public:
    using RecordingServices::RecordingServices;
    // Reporting success without touching the shell leaves the results page in place, so a test can
    // press again and see whether a second leave gets through.
    bool return_to_setup(DesktopShell&) override {
        ++returns;
        return true;
    }
    int returns = 0;
};

// Returning true claims the whole area for the review. Any frame that asks for it therefore paints
// no status strip, and the counter tells whether it was asked.
class ReviewPages final : public frontend::FramePages {
public:
    bool action_replay_review_panel(DesktopShell&, ui::Ui&) override {
        ++reviews;
        return true;
    }
    int reviews = 0;
};

// Builds a shell whose round is over and accepted. The session, the last round of the series, the
// active match and the accepted result all carry the numbers of kIdentity, and record() loads the
// control record under that same identity. The rig member comes before services because services
// is built from its calls.
struct StatusRig {
    desktop::testing::Rig rig;
    std::shared_ptr<CountingServices> services = std::make_shared<CountingServices>(rig.calls);
    std::shared_ptr<ReviewPages> pages = std::make_shared<ReviewPages>();
    std::unique_ptr<DesktopShell> shell;
    testing::ResultsFrames f;
    rt::MatchHud hud;
    static constexpr ControlIdentity kIdentity{7, 900};

    // The arguments shape the series: its mode, its target, the wins of team 1 and the number of
    // rounds. Team 2 has no wins. The defaults give a series with one round and no target.
    explicit StatusRig(std::uint8_t mode = 0, std::uint8_t target = 0, std::int32_t wins = 0, std::size_t rounds = 1) {
        auto env = rig.environment(std::unexpected(std::string("none")), {}, {});
        // The services must be in place before the environment is moved into the shell.
        env.services = services;
        shell = std::make_unique<DesktopShell>(std::nullopt, std::move(env));
        shell->frontend.pages = pages;
        f.page = {{0, 0}, {900, 700}};
        hud.team_bars = {{"Red", 1, 50}, {"Blue", 2, 0}};

        app::MatchSession session;
        session.draft.teams = {{std::nullopt, app::TeamId{1}}, {std::nullopt, app::TeamId{2}}};
        // The resolved seed 5 matches the text "5" set as the next round's seed below, so the seed
        // starts clean.
        session.resolved_seed = 5;
        session.session = app::SessionId{kIdentity.session};
        shell->shell.state.session = session;
        app::RoundSeries series;
        series.mode = mode;
        series.target = target;
        series.tallies = {{app::TeamId{1}, wins}, {app::TeamId{2}, 0}};
        // There must be at least one round, because back() on an empty vector is undefined. Only
        // the last round gets the session and ticks that identify it; earlier ones keep their
        // defaults.
        series.rounds.resize(rounds);
        series.rounds.back().session = session.session;
        series.rounds.back().ticks = kIdentity.round;
        shell->shell.state.series = series;
        shell->shell.state.draft.teams = session.draft.teams;
        std::vector<testkit::TeamRecordFields> records(2);
        records[0].team_name = "Red";
        records[1].team_name = "Blue";
        shell->shell.team_pool = testkit::write_team_pool(records);
        shell->shell.team_selectors = {0, 1, -1, -1, -1, -1};
        shell->shell.page = shell::ShellPage::Results;

        shell->active_match = desktop::ActiveMatch{std::make_unique<IdleRuntime>(), 1};
        shell->active_match->app_session = kIdentity.session;
        // Handled end and accepted result together make the round finished. Tests of a running
        // match undo both.
        shell->active_match->end_handled = true;
        shell->active_match->accepted = desktop::MatchResult{0, 1, "Red wins.", kIdentity.round};
        shell->active_match->results_fresh = true;
        shell->active_match->next_round_seed = "5";
    }
    // The one results flag fills both of the page's flags, so a test draws either a finished round
    // or, with false, a running match.
    void frame(std::vector<ui::Event> events = {}, bool results = true) {
        f.frame([&](ui::Ui& ui) { hotseat_status_page(*shell, ui, results, results, hud); }, std::move(events));
    }
    // Loaded anew from the UI context on each call, so it shows what the page stored in its latest
    // frame rather than a copy the test holds.
    ResultsControlRecord record() const { return load_results_control_record(f.h.ctx, kIdentity); }
    static ui::Event escape() { return ui::Event::key(ui::Key::Escape, true); }
};

TEST(HotseatStatusPage, TheReviewIsSkippedForAnAcceptedResultWithoutARuntime) {
    StatusRig r;
    // The accepted result alone is enough to draw the roster; with the runtime gone the review is
    // not even asked.
    r.shell->active_match->runtime.reset();
    r.frame();
    EXPECT_EQ(r.pages->reviews, 0);
    EXPECT_TRUE(r.f.shown("Between-round page"));
    // While the match runs the review may take the whole area.
    StatusRig running;
    running.shell->active_match->accepted.reset();
    running.shell->active_match->end_handled = false;
    running.frame({}, false);
    EXPECT_EQ(running.pages->reviews, 1);
    // The review claimed the area, so the strip with the wind is not painted beneath it.
    EXPECT_FALSE(running.f.painted("Wind: "));
}

// The classes lie on both sides of two edges: 9 and 12 read "Shots", while 8 and 13 read "Charge".
// No weapon class at all also reads "Charge".
TEST(HotseatStatusPage, TheStripLabelsTheChargeByWeaponClass) {
    struct Case {
        std::optional<std::uint8_t> weapon_class;
        const char* label;
    };
    for (const Case& c : {Case{9, "Shots: 3"}, Case{12, "Shots: 3"}, Case{8, "Charge: 3"}, Case{13, "Charge: 3"},
                          Case{std::nullopt, "Charge: 3"}}) {
        StatusRig r;
        r.pages->reviews = 0;
        // The rig's own pages would claim the area for the review and hide the strip, so the base
        // pages take their place.
        r.shell->frontend.pages = std::make_shared<frontend::FramePages>();
        r.shell->active_match->accepted.reset();
        r.shell->active_match->end_handled = false;
        r.shell->shell.page = shell::ShellPage::Match;
        r.hud.wind = "Left";
        r.hud.charge = "3";
        r.hud.fuse_line = "3 s";
        r.hud.weapon_class = c.weapon_class;
        r.frame({}, false);
        EXPECT_TRUE(r.f.painted(c.label)) << c.label;
        EXPECT_TRUE(r.f.painted("Wind: Left"));
    }
}

// One won mission with the lines the page must paint and the expected state of the button that
// prepares the next one.
struct MissionCase {
    const char* name;
    std::uint8_t won;
    bool has_next;
    bool update_pending;
    std::vector<std::string> lines;
    bool prepare_shown, prepare_enabled;
};

// Mission 30 closes the Medium tier, so it gets the tier line as well as the unlocking of 31.
// Mission 45 has no successor, so the prepare button is absent. Mission 12 closes no tier; its
// progress is still waiting to be saved, so the button is shown but disabled.
TEST(HotseatStatusPage, AWonMissionShowsItsOutcomeLines) {
    const MissionCase cases[] = {
        {"mid tier", 30, true, false,
         {"Mission 30 completed.", "Final Medium mission completed.", "Mission 31 is unlocked."}, true, true},
        {"last mission", 45, false, false,
         {"Mission 45 completed.", "Final Expert mission completed.", "Final mission completed."}, false, false},
        {"progress pending", 12, true, true, {"Mission 12 completed.", "Mission 13 is unlocked."}, true, false},
    };
    for (const MissionCase& c : cases) {
        StatusRig r;
        r.shell->mission_state.attempt = missions::MissionAttempt{};
        missions::ProgressUpdate update;
        update.won_mission = c.won;
        update.has_next = c.has_next;
        // Filled in even when there is no next mission: after 45 it holds 46, yet has_next being
        // false makes the page report the final mission instead.
        update.next_mission = static_cast<std::uint8_t>(c.won + 1);
        r.shell->mission_state.last_outcome = missions::MissionWon{update};
        // The unsaved update is the same one the outcome shows. It brings up the retry button and
        // holds back preparing the next mission.
        if (c.update_pending) r.shell->mission_state.pending_update = update;
        r.frame();
        for (const std::string& line : c.lines) EXPECT_TRUE(r.f.painted(line)) << c.name << ": " << line;
        EXPECT_EQ(r.f.shown("Prepare next mission"), c.prepare_shown) << c.name;
        EXPECT_EQ(r.f.enabled("Prepare next mission"), c.prepare_enabled) << c.name;
        EXPECT_EQ(r.f.shown("Retry saving mission progress"), c.update_pending) << c.name;
        EXPECT_FALSE(r.f.shown("Start prepared mission")) << c.name;
        EXPECT_TRUE(r.f.shown("Back to mission menu")) << c.name;
    }
}

TEST(HotseatStatusPage, EscapeFirstAbandonsAnEditedSeedThenLeavesOnce) {
    StatusRig r;
    r.frame();
    // This differs from the session's resolved seed 5, so the page treats the seed as edited.
    r.shell->active_match->next_round_seed = "123";
    // Two presses in one frame count as one: the edit is abandoned, nothing leaves.
    r.frame({StatusRig::escape(), StatusRig::escape()});
    EXPECT_EQ(r.shell->active_match->next_round_seed, "5");
    EXPECT_EQ(r.services->returns, 0);
    EXPECT_EQ(r.record().status, Status::Idle);
    // With the seed clean, two presses in one frame leave once.
    r.frame({StatusRig::escape(), StatusRig::escape()});
    EXPECT_EQ(r.services->returns, 1);
    EXPECT_EQ(r.record().status, Status::Done);
    // The record is already Done, so another press in a later frame does not leave a second time.
    r.frame({StatusRig::escape()});
    EXPECT_EQ(r.services->returns, 1);
}

TEST(HotseatStatusPage, ADecidedSeriesShowsTheReportWithBackToSetupFocused) {
    // Mode 1 with a target of 3 and three wins for Red is a decided series, so the report takes
    // the roster's place.
    StatusRig r(1, 3, 3);
    r.frame();
    // The focus is read after a second frame, so that a focus asked for while the first was drawn
    // has had time to settle.
    r.frame();
    EXPECT_FALSE(r.f.shown("Between-round page"));
    EXPECT_TRUE(r.f.shown("Results report"));
    const auto back = r.f.nodes("Back to setup");
    ASSERT_FALSE(back.empty());
    EXPECT_EQ(r.f.h.ctx.focused(), back.front().first);
    // Two wins of three are not decided: the roster comes first.
    StatusRig open(1, 3, 2);
    open.frame();
    EXPECT_TRUE(open.f.shown("Between-round page"));
}

// "Round details" on the report replaces its body with the series' retained
// details: scoring, wins, accounting and history reach the reader.
TEST(HotseatStatusPage, RoundDetailsOnTheReportDrawTheSeriesDetails) {
    StatusRig r(1, 3, 3);
    r.frame();
    r.frame();
    ASSERT_TRUE(r.f.shown("Round details"));
    // The absence of this line before the press shows that the press is what brings the details
    // up.
    EXPECT_FALSE(r.f.shows("Completed rounds: 1"));
    r.frame({r.f.click("Round details")});
    // The press is handled in the frame before; this one draws the page as the press left it.
    r.frame();
    EXPECT_TRUE(r.f.shown("Return to report"));
    // A line counts if either lookup finds it. The round count comes from the series' list of
    // rounds, which holds one here, and not from the tallies, where Red has three wins.
    for (const char* text : {"Series: first to 3 wins", "Red · Series wins: 3", "Blue · Series wins: 0",
                             "Series winner: Red", "Completed rounds: 1"})
        EXPECT_TRUE(r.f.shows(text) || r.f.painted(text)) << text;
    // The match's end was handled: the review stays out of the details.
    EXPECT_EQ(r.pages->reviews, 0);
}

TEST(HotseatStatusPage, AFullHistoryShowsTheRosterWithoutANextRound) {
    // With 128 rounds the history is full. The roster still opens, but its start button is
    // disabled and the reason is given.
    StatusRig r(0, 0, 1, 128);
    r.frame();
    EXPECT_TRUE(r.f.shown("Between-round page"));
    EXPECT_TRUE(r.f.shown("Start next round"));
    EXPECT_FALSE(r.f.enabled("Start next round"));
    bool refused = false;
    // The reason may be a node's value or its label, and painted text is accepted too, so the test
    // does not depend on how it is presented.
    for (const auto& [id, n] : r.f.out.accessibility_update->nodes)
        if (n.value == std::string(kHistoryFull) || n.label == std::string(kHistoryFull)) refused = true;
    EXPECT_TRUE(refused || r.f.painted(std::string(kHistoryFull)));
}

// The roster's dialog stands in the middle of the results area, as the
// other original dialogs do, and previews the landscape the setup plays,
// from which the next round is prepared.
TEST(HotseatStatusPage, TheRosterIsCentredAndPreviewsTheSetupLandscape) {
    StatusRig r;
    r.frame();
    const auto page = r.f.node("Between-round page");
    // Both the node and its bounds are optional, and both are dereferenced below.
    ASSERT_TRUE(page && page->bounds);
    // 636 × 431 in the middle of 900 × 700, on whole points.
    EXPECT_EQ(page->bounds->left, 132);
    EXPECT_EQ(page->bounds->top, 134);
    EXPECT_EQ(page->bounds->right - page->bounds->left, 636);
    EXPECT_EQ(page->bounds->bottom - page->bounds->top, 431);
    EXPECT_TRUE(r.f.shown("Next round landscape preview unavailable"));

    const ui::TextureHandle landscape = r.f.h.ctx.add_named_texture("landscape", ui::ColorImage({8, 4}, {}), {});
    r.shell->terrain.preview.texture = landscape;
    r.shell->terrain.preview.installed = true;
    r.frame();
    EXPECT_TRUE(r.f.shown("Next round landscape"));
    // The label alone would not prove that the picture was drawn, so the shapes are searched for a
    // mesh that uses its texture.
    bool painted = false;
    for (const auto& s : r.f.out.shapes)
        if (const auto* m = s.shape.get_if<ui::Shape::Mesh>(); m && m->mesh->texture_id == landscape.id()) painted = true;
    EXPECT_TRUE(painted);
    // A preview the setup has not installed is not the setup's landscape.
    r.shell->terrain.preview.installed = false;
    r.frame();
    EXPECT_TRUE(r.f.shown("Next round landscape preview unavailable"));
}

// The next round is prepared again from the landscape the round began on,
// so the roster shows the runtime's picture of it before the setup's
// preview, uploaded once a runtime; a runtime without one leaves the
// setup's preview.
TEST(HotseatStatusPage, TheRosterPreviewsTheLandscapeTheRoundBeganOn) {
    StatusRig r;
    auto runtime = std::make_unique<IdleRuntime>();
    runtime->landscape =
        std::make_shared<const ui::ColorImage>(ui::ImageSize{16, 6}, ui::Color32::from_rgb(90, 60, 30));
    // Ownership moves to the match on the next line. This pointer stays good only until the
    // runtime is replaced further down, so the count is read before that.
    IdleRuntime* first = runtime.get();
    r.shell->active_match->runtime = std::move(runtime);
    const ui::TextureHandle setup = r.f.h.ctx.add_named_texture("setup", ui::ColorImage({8, 4}, {}), {});
    r.shell->terrain.preview.texture = setup;
    r.shell->terrain.preview.installed = true;
    // Looks at the output of the latest frame, so the same check can be repeated after each one.
    const auto painted = [&r](ui::TextureId id) {
        for (const auto& s : r.f.out.shapes)
            if (const auto* m = s.shape.get_if<ui::Shape::Mesh>(); m && m->mesh->texture_id == id) return true;
        return false;
    };
    r.frame();
    EXPECT_TRUE(r.f.shown("Next round landscape"));
    ASSERT_TRUE(r.shell->active_match->start_landscape);
    const ui::TextureHandle landscape = *r.shell->active_match->start_landscape;
    // The runtime's picture is 16 by 6 and the setup's 8 by 4, so the size tells which of them was
    // uploaded.
    EXPECT_EQ(landscape.size(), (ui::ImageSize{16, 6}));
    EXPECT_TRUE(painted(landscape.id()));
    EXPECT_FALSE(painted(setup.id()));
    r.frame();
    // Two frames have been drawn but the runtime was asked once; the second frame used the texture
    // kept on the match.
    EXPECT_EQ(first->landscape_asks, 1);
    EXPECT_TRUE(painted(landscape.id()));

    // The next round's runtime has no picture: the setup's preview shows.
    r.shell->active_match->runtime = std::make_unique<IdleRuntime>();
    r.frame();
    EXPECT_TRUE(r.f.shown("Next round landscape"));
    EXPECT_TRUE(painted(setup.id()));
    EXPECT_FALSE(painted(landscape.id())) << "the finished round's picture outlived its runtime";
}

// Losing the session replaces the report with a message, but the accepted result must stay on the
// match.
TEST(HotseatStatusPage, WithoutASessionTheResultsAreRetained) {
    StatusRig r;
    r.shell->shell.state.session.reset();
    r.frame();
    EXPECT_TRUE(r.f.painted(std::string(kSessionAbsent)));
    EXPECT_FALSE(r.f.shown("Results report"));
    EXPECT_TRUE(r.shell->active_match->accepted);
}

}  // namespace
}  // namespace kx::client::results
