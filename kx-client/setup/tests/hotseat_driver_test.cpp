// The hotseat driver around a match it does not run itself: the HUD check
// against the selected teams, the hand-over of a finished job that was
// cancelled, outlived its setup or failed (with the results control told),
// the end of a round through a scripted runtime, the continuation's
// refusals, and the interface's own bodies.
#include "kx/client/setup/hotseat_driver.hpp"

#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "kx/assets/native.hpp"
#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/desktop/setup_calls.hpp"
#include "kx/client/hotseat_match/preparation/preparation_worker.hpp"
#include "kx/client/hotseat_match/runtime/match_hud.hpp"
#include "kx/client/hotseat_match/runtime/runtime_builder.hpp"
#include "kx/client/match_runtime/hotseat_runtime.hpp"
#include "kx/client/match_runtime/local_match.hpp"
#include "kx/client/setup/match_launch.hpp"
#include "kx/testkit/sample_data.hpp"
#include "kx/testkit/temp_dir.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/frame_output.hpp"
#include "kx/ui/ui.hpp"

#include "end_to_end_match.hpp"
#include "manual_spawner.hpp"

namespace kx::client::desktop {
namespace {

namespace rt = hotseat_match::runtime;
namespace preparation = hotseat_match::preparation;

// Only the team id is filled in, as the checks compare slots with the HUD by id.
std::vector<app::TeamSlot> slots(std::initializer_list<std::uint64_t> ids) {
    std::vector<app::TeamSlot> out;
    for (std::uint64_t id : ids) out.push_back({std::nullopt, app::TeamId{id}});
    return out;
}

// The bars are named "Team 1", "Team 2" and so on, each with health 100, so that a HUD from here
// passes unless its ids or number are wrong.
rt::MatchHud hud_of(std::initializer_list<std::uint64_t> ids) {
    rt::MatchHud hud;
    for (std::uint64_t id : ids) hud.team_bars.push_back({"Team " + std::to_string(id), id, 100});
    return hud;
}

// The table changes one thing at a time from an accepted HUD of teams 1 and 2. The number of bars
// is settled before their ids: three bars for two slots answer the count message and not the team
// message.
TEST(ValidateHotseatMatch, EachCheckInItsOrder) {
    const std::string count(kTeamCount);
    const std::string teams = "Match team information does not match your setup.";
    const std::string kelbo = "The active kelbo does not belong to a selected team.";
    const std::string weapons = "Match weapon information is inconsistent.";
    // The HUD is taken by value and the changed copy returned, so cases do not share state.
    auto with = [](rt::MatchHud hud, auto change) {
        change(hud);
        return hud;
    };
    // The ids 1 to 50 are all different and none is zero, so the refusal cannot come from the zero
    // or repeated ids that have their own cases below.
    std::vector<rt::HudMenuEntry> fifty;
    for (int i = 1; i <= 50; ++i) fifty.push_back({"w", 1, 1, true, static_cast<std::uint8_t>(i)});
    struct Case {
        rt::MatchHud hud;
        std::vector<app::TeamSlot> teams;
        std::string error;  // empty: accepted
    };
    const std::vector<Case> cases{
        {hud_of({1, 2}), slots({1, 2}), ""},
        {hud_of({1}), slots({1}), count},
        {hud_of({1, 2, 3, 4, 5, 6, 7}), slots({1, 2, 3, 4, 5, 6, 7}), count},
        {hud_of({1, 2, 3}), slots({1, 2}), count},
        {hud_of({1, 3}), slots({1, 2}), teams},
        {hud_of({1, 1}), slots({1, 2}), teams},
        {with(hud_of({1, 2}), [](auto& h) { h.team_bars[1].name = "  "; }), slots({1, 2}), teams},
        {with(hud_of({1, 2}),
              [](auto& h) {
                  // The label belongs to team 9, which is neither of the selected teams 1 and 2.
                  h.active_kelbo = rt::HudKelboLabel{"k", 9, 1};
              }),
         slots({1, 2}), kelbo},
        {with(hud_of({1, 2}),
              [](auto& h) {
                  // The same label with team 2 passes, so it is the team and not the presence of a
                  // label that was refused.
                  h.active_kelbo = rt::HudKelboLabel{"k", 2, 1};
              }),
         slots({1, 2}), ""},
        {with(hud_of({1, 2}), [&](auto& h) { h.menu_entries = fifty; }), slots({1, 2}), weapons},
        {with(hud_of({1, 2}),
              [](auto& h) {
                  // A single entry with id 0 is enough to refuse the menu.
                  h.menu_entries = {{"a", 1, 1, true, 0}};
              }),
         slots({1, 2}), weapons},
        {with(hud_of({1, 2}),
              [](auto& h) {
                  // Both entries are valid alone; the id 4 they share is what is refused.
                  h.menu_entries = {{"a", 1, 1, true, 4}, {"b", 1, 1, true, 4}};
              }),
         slots({1, 2}), weapons},
        {with(hud_of({1, 2}),
              [](auto& h) {
                  // A HUD that says it has a weapon must name one other than 0.
                  h.has_weapon = true;
                  h.weapon = 0;
              }),
         slots({1, 2}), weapons},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto checked = validate_hotseat_match(cases[i].hud, cases[i].teams);
        // An accepted HUD becomes the empty string, so accepted and refused cases go through one
        // comparison.
        EXPECT_EQ(checked ? std::string() : checked.error(), cases[i].error) << "case " << i;
    }
}

// A runtime that answers what a test scripts.
class ScriptedRuntime final : public HotseatRuntime {
public:
    // `replay` feeds this answer and the status below, so the two cannot disagree within a test.
    bool action_replay_present() const override { return replay; }
    ActionReplayStatus action_replay_status() const override {
        desktop::ActionReplayStatus status;
        status.shown = replay;
        return status;
    }
    void presentation_focus(bool) override {}
    // The count is how the tests see whether a tick reached the runtime's logic.
    void logic(const ui::Context&) override { ++passes; }
    // Each call hands out a fresh copy of `shown`, so a test may change `shown` between ticks
    // without touching a model the driver still holds.
    std::shared_ptr<const void> hud() const override { return std::make_shared<const rt::MatchHud>(shown); }
    std::optional<MatchResult> result() const override { return decided; }
    std::optional<std::vector<app::TeamValue>> terminal_outcome_health() const override { return outcome_health; }
    std::uint8_t terminal_series_rules() const override { return series_byte; }

    bool replay = false;
    int passes = 0;
    rt::MatchHud shown;
    // Empty means the match is still being played. A test fills it to have the next tick end the
    // match.
    std::optional<MatchResult> decided;
    // While this is empty, the finished round takes its health from the HUD's bars, as the first
    // test below shows with 50 and 50.
    std::optional<std::vector<app::TeamValue>> outcome_health;
    // 255 is also what the base class answers, so a test that leaves it alone gets the default
    // behaviour.
    std::uint8_t series_byte = 255;
};

// A shell on the sample's setup, started through the application state,
// running a scripted match over the draft's two teams.
struct DriverRig {
    // Declared first and so destroyed last: the shell, which stores files in this folder, is gone
    // before the folder is removed.
    testkit::TempDir dir;
    std::unique_ptr<DesktopShell> shell;
    ui::Context ctx;
    // This points into the runtime that `active_match` owns. It is null before `start` and must
    // not be used once that match has been replaced or dropped.
    ScriptedRuntime* runtime = nullptr;
    std::vector<app::TeamSlot> teams;

    DriverRig() {
        ShellEnvironment env;
        env.storage = dir.mkdir("storage");
        shell = std::make_unique<DesktopShell>(std::nullopt, std::move(env));
        const auto root = dir.path() / "Davove2";
        EXPECT_TRUE(testkit::write_sample_data(root).has_value());
        auto directory = assets::NativeDirectory::open(root, assets::kSourceWorkerLimits);
        EXPECT_TRUE(directory.has_value());
        shell->data_directory = *directory;
        auto setup = end_to_end::shell_setup_of(**directory, shell->shell);
        EXPECT_TRUE(setup) << setup.error();
        // The ids are copied after the setup has filled the draft, and later HUDs and results are
        // built from them.
        teams = shell->shell.state.draft.teams;
    }
    // The application state opens its session first and the scripted match is installed under it.
    // Without the session there would be no series for a finished round to be entered in.
    void start() {
        auto started = shell->shell.start_match(app::StartSummary{7, 20261217, 0});
        ASSERT_TRUE(started) << started.error();
        auto scripted = std::make_unique<ScriptedRuntime>();
        // The pointer is taken before the unique pointer is moved into the match, after which
        // `scripted` is empty.
        runtime = scripted.get();
        // One bar for each of the draft's teams, so that the running HUD passes the driver's check
        // until a test changes it.
        for (const auto& slot : teams) runtime->shown.team_bars.push_back({"Team", slot.team.value, 50});
        shell->active_match = ActiveMatch{std::move(scripted), 1, false};
        // This ties the installed match to the session just opened, the one its result is meant
        // for.
        shell->active_match->app_session = started->session.value;
    }
    // The tick runs inside a real interface pass, with empty input and no interface drawn, because
    // the driver needs a context in the middle of a pass.
    void tick() {
        ctx.run_ui(
            ui::RawInput{}, [&](const ui::Context& c) { hotseat_tick(*shell, c); }, [](ui::Ui&) {});
    }
};

TEST(HotseatTick, ADecidedMatchIsRetainedAndEntersTheResults) {
    DriverRig r;
    r.start();
    r.tick();
    // With no result set, the first tick only runs the logic and the page stays on the match.
    EXPECT_EQ(r.runtime->passes, 1);
    EXPECT_EQ(r.shell->shell.page, ShellPage::Match);
    // The second team wins after 3000 ticks; the same id and tick count must come back in the
    // stored round.
    r.runtime->decided = MatchResult{0, r.teams[1].team.value, "Team wins.", 3000};
    r.tick();
    EXPECT_EQ(r.shell->shell.page, ShellPage::Results) << r.shell->setup_notice;
    ASSERT_EQ(r.shell->shell.state.series->rounds.size(), 1u);
    const app::CompletedRound& round = r.shell->shell.state.series->rounds[0];
    EXPECT_EQ(round.outcome, app::RoundOutcome::won_by(r.teams[1].team));
    EXPECT_EQ(round.ticks, 3000u);
    // No outcome health was scripted, so the two values of 50 are those of the HUD's bars.
    EXPECT_EQ(round.health, (std::vector<app::TeamValue>{{r.teams[0].team, 50}, {r.teams[1].team, 50}}));
    EXPECT_EQ(r.shell->active_match->results_music, (ResultsMusic{11, true}));
    EXPECT_TRUE(r.shell->active_match->end_handled);
    // Ended: no further logic for this runtime.
    r.tick();
    // Two passes are the opening tick and the deciding one. The third tick must add none.
    EXPECT_EQ(r.runtime->passes, 2);
}

TEST(HotseatTick, AnEndTheSeriesRefusesOrAStrangeWinnerStopsTheMatch) {
    {
        DriverRig r;
        r.start();
        // 999 belongs to neither team of the draft. The bars still fit, so only the winner check
        // can stop this match.
        r.runtime->decided = MatchResult{0, 999, "Nobody wins.", 10};
        r.tick();
        EXPECT_EQ(r.shell->setup_notice, kWinnerOutside);
        // The end counts as handled even though it was refused, and neither the page nor the
        // series moves.
        EXPECT_TRUE(r.shell->active_match->end_handled);
        EXPECT_EQ(r.shell->shell.page, ShellPage::Match);
        EXPECT_TRUE(r.shell->shell.state.series->rounds.empty());
    }
    {
        // A draw skips the winner check; an outcome health of other teams is
        // refused by the series, which keeps nothing.
        DriverRig r;
        r.start();
        r.runtime->decided = MatchResult{1, 0, "The match is a draw.", 10};
        // Without a winner to check, the driver gets as far as the series, and team 999 makes the
        // series refuse the round.
        r.runtime->outcome_health = std::vector<app::TeamValue>{{app::TeamId{999}, 0}};
        r.tick();
        EXPECT_EQ(r.shell->setup_notice, "The completed eligibility queries do not match the selected teams.")
            << r.shell->setup_notice;
        EXPECT_TRUE(r.shell->active_match->end_handled);
        EXPECT_EQ(r.shell->shell.page, ShellPage::Match);
        EXPECT_TRUE(r.shell->shell.state.series->rounds.empty());
    }
    {
        // The running HUD must fit the teams too.
        DriverRig r;
        r.start();
        // One bar fewer than the selected teams fails the count check, with no result involved at
        // all.
        r.runtime->shown.team_bars.pop_back();
        // The page is seen running first, so the halt found after the tick must have come from
        // that tick.
        EXPECT_FALSE(r.shell->active_match->page.halted);
        r.tick();
        EXPECT_EQ(r.shell->setup_notice, kTeamCount);
        EXPECT_TRUE(r.shell->active_match->end_handled);
        // The match page halts and shows the failed check under its controls.
        EXPECT_TRUE(r.shell->active_match->page.halted);
        EXPECT_EQ(r.shell->active_match->page.action_status, kTeamCount);
    }
}

TEST(HotseatTick, AReplayBeingViewedTicksWithoutEnding) {
    DriverRig r;
    r.start();
    r.runtime->replay = true;
    // A result is waiting from the start, so only the replay can be what holds the end back.
    r.runtime->decided = MatchResult{1, 0, "The match is a draw.", 10};
    r.tick();
    // The logic ran once, which the replay needs in order to advance, while the page and
    // `end_handled` show that the result was left alone.
    EXPECT_EQ(r.runtime->passes, 1);
    EXPECT_EQ(r.shell->shell.page, ShellPage::Match);
    EXPECT_FALSE(r.shell->active_match->end_handled);
    // Off the match page only a replay keeps the logic running.
    r.shell->shell.page = ShellPage::Setup;
    r.runtime->replay = false;
    r.tick();
    // Still one: on the setup page and without a replay, the second tick never reached the
    // runtime.
    EXPECT_EQ(r.runtime->passes, 1);
}

// A finished job handed to the shell as a launched preparation.
struct FinishedJob {
    // The test holds the sending end, so the job finishes exactly when the test sends an outcome.
    base::OneShotSender<preparation::PreparationOutcome> sender;
    // Shared with the shell's preparation, so a change made through this pointer is seen by the
    // driver.
    std::shared_ptr<LaunchRecord> launch;
};
// The launch record is filled from the shell as it stands. Without a later change the two agree,
// and the finished job is not taken for one that outlived its setup. A new input that the driver
// compares must be recorded here too.
FinishedJob own_finished_job(DesktopShell& shell) {
    auto [sender, receiver] = base::one_shot<preparation::PreparationOutcome>();
    MatchPreparation owned;
    owned.job = std::make_shared<preparation::PreparationJob>(std::move(receiver),
                                                              std::make_shared<preparation::PreparationJob::Shared>());
    owned.launch = std::make_shared<LaunchRecord>();
    owned.launch->snapshot = shell.shell;
    owned.launch->options = shell.match_options;
    owned.launch->directory = shell.data_directory;
    owned.launch->terrain_path = shell.file_names.scene_terrain;
    owned.launch->sprite_archive_path = shell.terrain.resource_path;
    owned.launch->teams = shell.shell.state.draft.teams;
    owned.launch->seed_plan = MatchSeedPlan{std::nullopt, 1, 2};
    // The record's pointer is copied before `owned` is moved into the shell.
    FinishedJob job{std::move(sender), owned.launch};
    shell.match_preparation = std::move(owned);
    return job;
}

// Each case makes its change between launch and finish, and expects the job dropped, no match
// installed, and the same notice on the setup page and in the results control.
TEST(HotseatTick, AFinishedJobIsDroppedWhenCancelledChangedOrFailed) {
    struct Case {
        const char* name;
        std::function<void(DriverRig&)> meanwhile;
        std::string notice;
    };
    const std::vector<Case> cases{
        {"cancelled", [](DriverRig& r) { cancel_launched_preparation(*r.shell); }, std::string(kPreparationCancelled)},
        {"seed text", [](DriverRig& r) { r.shell->shell.seed_text = "5"; }, std::string(kSetupChanged)},
        {"folder",
         [](DriverRig& r) {
             // The path is the same as before, so it is the newly opened directory object that
             // counts as a change of folder.
             r.shell->data_directory =
                 *assets::NativeDirectory::open(r.dir.path() / "Davove2", assets::kSourceWorkerLimits);
         },
         std::string(kSetupChanged)},
        {"kelbo counts",
         [](DriverRig& r) { r.shell->match_options.revivo_per_team = {3, 3, 0, 0, 0, 0}; },
         std::string(kSetupChanged)},
        {"fuse", [](DriverRig& r) { r.shell->match_options.fuse_seconds = 5; }, std::string(kSetupChanged)},
        {"failed", [](DriverRig&) {}, "The preparation failed."},
    };
    for (const Case& c : cases) {
        DriverRig r;
        // The launch is recorded with 4 and 4, so the case that sets 3 and 3 really differs.
        r.shell->match_options.revivo_per_team = {4, 4, 0, 0, 0, 0};
        FinishedJob job = own_finished_job(*r.shell);
        const menu::ResultsAction action{menu::kNextRound, 0, {4, 9}};
        // A pending action on the launch is what makes the driver report the ending to a results
        // control, found by the owner stored in the action.
        job.launch->pending = action;
        menu::ResultsControl control;
        control.owner = action.owner;
        control.status = menu::ResultsControl::Status::NextRoundPending;
        // The control is claimed in the context as still pending, so the failure read back below
        // must have been written by the tick.
        menu::claim_results_control_owner(r.ctx, control);
        c.meanwhile(r);
        // A second start while the first is owned, cancelled or not, waits.
        EXPECT_EQ(start_background_preparation(*r.shell, SeedRequest{}).error(), kStillCancelling) << c.name;
        // Every case sends the same failure, yet only the last expects its text. Cancellation and
        // changed setups are therefore judged before the outcome is looked at.
        ASSERT_TRUE(job.sender.send(std::unexpected(std::string("The preparation failed."))));
        r.tick();
        EXPECT_FALSE(r.shell->match_preparation) << c.name;
        EXPECT_FALSE(r.shell->active_match) << c.name;
        EXPECT_EQ(r.shell->setup_notice, c.notice) << c.name;
        // A dropped job must not leave a seed behind for the next match.
        EXPECT_EQ(r.shell->next_match_seed, std::nullopt) << c.name;
        const menu::ResultsControl told = menu::read_results_control(r.ctx, action.owner);
        EXPECT_EQ(told.status, menu::ResultsControl::Status::NextRoundFailed) << c.name;
        EXPECT_EQ(told.failure, c.notice) << c.name;
    }
}

// Ticks until no preparation is owned any more, or a minute has passed.
void tick_until_prepared(DriverRig& r) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (r.shell->match_preparation && std::chrono::steady_clock::now() < deadline) {
        r.tick();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// A start prepared with 4 revivo per team and installed after the counts
// changed to 3 is refused; unchanged, it is installed.
TEST(HotseatTick, ChangedKelboCountsRefuseThePreparedStart) {
    // The unchanged run proves that the same start can succeed, so the refusal in the other run is
    // due to the counts alone.
    for (const bool changed : {false, true}) {
        DriverRig r;
        r.shell->match_options.revivo_per_team = {4, 4, 0, 0, 0, 0};
        r.shell->shell.page = ShellPage::Setup;
        const auto started = request_match_start(*r.shell);
        ASSERT_TRUE(started) << started.error();
        ASSERT_TRUE(r.shell->match_preparation && r.shell->match_preparation->job);
        // The change comes after the launch has recorded 4 and 4 and before the first tick could
        // install the match.
        if (changed) r.shell->match_options.revivo_per_team = {3, 3, 0, 0, 0, 0};
        tick_until_prepared(r);
        ASSERT_FALSE(r.shell->match_preparation);
        EXPECT_EQ(r.shell->setup_notice, changed ? std::string(kSetupChanged) : std::string()) << changed;
        EXPECT_EQ(r.shell->active_match.has_value(), !changed);
        // A refused start stays on the setup page, where its notice can be read.
        EXPECT_EQ(r.shell->shell.page, changed ? ShellPage::Setup : ShellPage::Match);
    }
}

// Through the driver: a finished match answering 0 settles the series under
// the wins needed that the series' start stored.
TEST(HotseatTick, AFinishedMatchSettlesTheSeriesUnderTheStoredRule) {
    DriverRig r;
    r.start();
    r.shell->series_wins_needed = 3;  // as the series' start stores it
    // The terminal byte is 0 here in place of the default 255, which lets the finished match
    // settle the series.
    r.runtime->series_byte = 0;
    // The loser is given 0 and the winner 50. Both of the draft's teams are listed, as the series
    // refuses health for other teams.
    r.runtime->outcome_health = std::vector<app::TeamValue>{{r.teams[0].team, 0}, {r.teams[1].team, 50}};
    r.runtime->decided = MatchResult{0, r.teams[1].team.value, "Team wins.", 100};
    r.tick();
    ASSERT_EQ(r.shell->shell.page, ShellPage::Results) << r.shell->setup_notice;
    EXPECT_EQ(r.shell->shell.state.series->mode, 1);
    // The target is the 3 stored above, so the rule is read from the shell and not from the
    // runtime.
    EXPECT_EQ(r.shell->shell.state.series->target, 3);
}

// A start pressed while the default weapons load waits for the load and
// then prepares from the setup it left.
TEST(RequestMatchStart, ADefaultWeaponsLoadIsWaitedFor) {
    DriverRig r;
    source::worker_testing::ManualSpawner spawner;
    // A job given to this worker runs only when the test calls `run_next`, so the load stays open
    // as long as the test needs.
    r.shell->source_worker = source::SourceWorker(spawner.spawner());
    r.shell->match_options.revivo_per_team = {4, 4, 0, 0, 0, 0};
    r.shell->shell.page = ShellPage::Setup;
    ASSERT_TRUE(r.shell->source_worker.weapons(r.shell->data_directory, "Weapons/Revivo.wep"));
    // The flag is set by hand, as the starter setup does after giving the worker its job; together
    // they are what the start takes for a load in progress.
    r.shell->frontend.hub.defaults_loading = true;
    const auto started = request_match_start(*r.shell);
    ASSERT_TRUE(started) << started.error();
    ASSERT_TRUE(r.shell->match_preparation);
    // A preparation that is owned but has no job yet is a start still waiting.
    EXPECT_FALSE(r.shell->match_preparation->job);
    EXPECT_EQ(r.shell->setup_notice, kPreparing);
    r.tick();
    // A tick during the load neither launches the job nor drops the start.
    EXPECT_TRUE(r.shell->match_preparation && !r.shell->match_preparation->job);
    spawner.run_next();
    // Running the job only produces its result; polling takes it into the shell. Not until both
    // are done can the next tick launch the preparation.
    r.shell->poll_data_jobs(r.ctx);
    ASSERT_TRUE(r.shell->source_worker.idle());
    r.tick();
    ASSERT_TRUE(r.shell->match_preparation && r.shell->match_preparation->job) << r.shell->setup_notice;
    tick_until_prepared(r);
    EXPECT_TRUE(r.shell->active_match) << r.shell->setup_notice;
    EXPECT_EQ(r.shell->setup_notice, "");
}

// A waiting start that is cancelled, or whose setup was left, is dropped.
TEST(RequestMatchStart, AWaitingStartCancelledOrLeftIsDropped) {
    // Both runs differ only in how the waiting start is given up, and each must show its own
    // notice.
    for (const bool cancel : {true, false}) {
        DriverRig r;
        source::worker_testing::ManualSpawner spawner;
        r.shell->source_worker = source::SourceWorker(spawner.spawner());
        r.shell->shell.page = ShellPage::Setup;
        ASSERT_TRUE(r.shell->source_worker.weapons(r.shell->data_directory, "Weapons/Revivo.wep"));
        r.shell->frontend.hub.defaults_loading = true;
        ASSERT_TRUE(request_match_start(*r.shell));
        if (cancel)
            cancel_launched_preparation(*r.shell);
        else
            r.shell->shell.page = ShellPage::Home;
        // The load is still finished and polled, so the start is dropped because it was given up
        // and not because its weapons are missing.
        spawner.run_next();
        r.shell->poll_data_jobs(r.ctx);
        r.tick();
        EXPECT_FALSE(r.shell->match_preparation);
        EXPECT_FALSE(r.shell->active_match);
        EXPECT_EQ(r.shell->setup_notice, cancel ? kPreparationCancelled : kSetupChanged);
    }
}

TEST(ContinueMatchRequest, RefusalsBeforeAnyPreparation) {
    DriverRig r;
    // No match has been played yet, so there is nothing to continue.
    EXPECT_EQ(continue_match_request(*r.shell, true).error(), "Finish the current match before starting a rematch.");
    r.start();
    r.runtime->decided = MatchResult{1, 0, "The match is a draw.", 10};
    // The draw takes the shell to the results page, from which the refusals below concern the seed
    // text alone.
    r.tick();
    ASSERT_EQ(r.shell->shell.page, ShellPage::Results);
    // 4294967296 is one more than an unsigned 32-bit number can hold, and -1 lies below its range.
    for (const char* text : {"4294967296", "-1"}) {
        r.shell->shell.seed_text = text;
        EXPECT_EQ(continue_match_request(*r.shell, false).error(), kRematchSeedText) << text;
    }
    EXPECT_FALSE(r.shell->match_preparation);
    // The typed seed " 007 " asks for seed 7: the continuation starts.
    r.shell->shell.seed_text = " 007 ";
    ASSERT_TRUE(continue_match_request(*r.shell, false));
    ASSERT_TRUE(r.shell->match_preparation);
    // The blanks and leading zeros are dropped, so " 007 " becomes the number 7 in the request.
    EXPECT_EQ(r.shell->match_preparation->launch->seed, (SeedRequest{1, 7, false}));
    EXPECT_FALSE(r.shell->match_preparation->launch->seed_plan);
    // The preparation is cancelled because the test ends without waiting for it.
    cancel_launched_preparation(*r.shell);
}

TEST(RequestMatchStart, OnlyFromTheLocalSetup) {
    DriverRig r;
    r.shell->shell.page = ShellPage::Home;
    EXPECT_EQ(request_match_start(*r.shell).error(), "Finish loading and open local hotseat setup first.");
    r.shell->shell.page = ShellPage::Setup;
    // The page is right by now, which leaves the seed text "x" as the reason to refuse.
    r.shell->shell.seed_text = "x";
    EXPECT_EQ(request_match_start(*r.shell).error(), shell::kSeedError);
    EXPECT_FALSE(r.shell->match_preparation);
}

// A window counts as unattended only when it reports so: not focused, minimised or hidden. A value
// that is not reported releases nothing, so the case with three empty values keeps its inputs.
TEST(HotseatTick, HeldInputsAreLetGoWhileTheWindowIsNotAttended) {
    struct Case {
        const char* name;
        ui::ViewportInfo root;
        bool released;
    };
    const auto info = [](std::optional<bool> focused, std::optional<bool> minimized, std::optional<bool> visible) {
        ui::ViewportInfo v;
        v.focused = focused;
        v.minimized = minimized;
        v.visible = visible;
        return v;
    };
    const std::vector<Case> cases{
        {"attended", info(true, false, true), false},
        {"visibility unknown", info(true, std::nullopt, std::nullopt), false},
        {"not focused", info(false, false, true), true},
        {"nothing reported", info(std::nullopt, std::nullopt, std::nullopt), false},
        {"minimised", info(true, true, true), true},
        {"hidden", info(true, false, false), true},
    };
    for (const Case& c : cases) {
        DriverRig r;
        r.start();
        // Both flags start opposite to what a release leaves, so a release has to flip the two of
        // them, and an attended window must change neither.
        r.shell->controls.bindings_engaged = true;
        r.shell->controls.resynchronise = false;
        ui::RawInput raw;
        raw.windows[0] = c.root;
        r.ctx.run_ui(
            std::move(raw), [&](const ui::Context& ctx) { hotseat_tick(*r.shell, ctx); }, [](ui::Ui&) {});
        EXPECT_EQ(r.shell->controls.bindings_engaged, !c.released) << c.name;
        EXPECT_EQ(r.shell->controls.resynchronise, c.released) << c.name;
        // Letting go of the inputs does not stop the match: its logic runs once in every case.
        EXPECT_EQ(r.runtime->passes, 1) << c.name;
    }
    // A lost graphics device lets go even in an attended window.
    DriverRig r;
    // No match is started in this part, so the release for a lost device does not depend on one.
    r.shell->controls.bindings_engaged = true;
    r.shell->device_loss->loss = std::pair<std::string, std::string>{"lost", "lost"};
    ui::RawInput raw;
    raw.windows[0] = info(true, false, true);
    r.ctx.run_ui(
        std::move(raw), [&](const ui::Context& ctx) { hotseat_tick(*r.shell, ctx); }, [](ui::Ui&) {});
    EXPECT_FALSE(r.shell->controls.bindings_engaged);
}

// A match clock that moves one tick (20 ms) when told.
class StepClock final : public rt::MonotonicClock {
public:
    // Time stands still between calls of `advance`, so how fast the test runs has no effect on the
    // match.
    rt::Instant now() const override { return rt::Instant(std::chrono::nanoseconds(ns_.load())); }
    void advance() { ns_ += 20'000'000; }

private:
    // Atomic, so that a reader on another thread is allowed while the test advances it. It starts
    // at one second, and the first step takes it to 1.02 s.
    std::atomic<std::int64_t> ns_{1'000'000'000};
};

// A shell whose preparations run on the calling thread, its matches on `clock`.
void prepare_in_foreground(DesktopShell& shell, std::shared_ptr<StepClock> clock = nullptr) {
    // With the background turned off, `request_match_start` does all its work before it returns.
    // Without a clock the shell keeps the runtime builder it had.
    shell.preparation_cache = std::make_shared<preparation::MatchPreparationCache>();
    shell.preparation_cache->set_background(false);
    shell.match_options.revivo_per_team = {4, 4, 0, 0, 0, 0};
    if (clock)
        shell.runtime_builder = std::make_shared<rt::EngineRuntimeBuilder>([clock] {
            // The builder's function holds its own share of the clock, so the clock lives at least
            // as long as the builder.
            rt::RuntimeServices services;
            services.clock = clock;
            return services;
        });
}

TEST(ForegroundPreparation, AStartIsPreparedCheckedAndInstalledAtOnce) {
    DriverRig r;
    const auto clock = std::make_shared<StepClock>();
    prepare_in_foreground(*r.shell, clock);
    r.shell->shell.page = ShellPage::Setup;
    const auto started = request_match_start(*r.shell);
    ASSERT_TRUE(started) << started.error();
    // No tick has run yet: the preparation has come and gone within the call, and the match is
    // already installed.
    EXPECT_FALSE(r.shell->match_preparation);
    ASSERT_TRUE(r.shell->active_match);
    EXPECT_EQ(r.shell->shell.page, ShellPage::Match);
    EXPECT_TRUE(r.shell->setup_notice.empty()) << r.shell->setup_notice;

    // The check view each pass runs on says what the full model says, and
    // the turn notice follows the banner.
    auto& runtime = *local_match_of(r.shell->active_match->runtime.get());
    // 300 passes of 20 ms cover six seconds of match time.
    for (int pass = 0; pass < 300; ++pass) {
        // The clock moves before the tick, so each pass finds one more tick of time to play.
        clock->advance();
        r.tick();
        ASSERT_TRUE(r.shell->active_match);
        rt::HudCheck view;
        ASSERT_TRUE(runtime.hud_check(view));
        const auto model = std::static_pointer_cast<const rt::MatchHud>(runtime.hud());
        ASSERT_TRUE(model);
        // The check view is built apart from the full model, so the two are compared after every
        // pass; a field changed in only one of them shows up here with its pass number.
        EXPECT_EQ(view, rt::hud_check_of(*model)) << "pass " << pass;
        EXPECT_EQ(r.shell->active_match->page.turn_notice, model->banner) << "pass " << pass;
    }
    EXPECT_EQ(r.shell->setup_notice, "");
}

TEST(ForegroundPreparation, ARefusedStartLeavesTheSetup) {
    DriverRig r;
    prepare_in_foreground(*r.shell);
    r.shell->shell.page = ShellPage::Setup;
    // The folder is taken away after the rest is ready, so the start fails for that reason only.
    r.shell->data_directory.reset();
    EXPECT_EQ(request_match_start(*r.shell).error(), "Choose the original game-data folder before starting.");
    EXPECT_FALSE(r.shell->active_match);
    EXPECT_FALSE(r.shell->shell.state.session);
    EXPECT_EQ(r.shell->shell.page, ShellPage::Setup);
    // The refusal has to come before any seed is stored, or a start that never happened would
    // leave its file behind.
    EXPECT_FALSE(std::filesystem::exists(r.dir.path() / "storage" / "logic-seed-v1.bin"));
}

TEST(ForegroundPreparation, ARematchContinuesTheSeriesWithItsSeed) {
    DriverRig r;
    prepare_in_foreground(*r.shell);
    r.shell->shell.page = ShellPage::Setup;
    const auto started = request_match_start(*r.shell);
    ASSERT_TRUE(started) << started.error();
    // The prepared match ends at once in a draw.
    auto scripted = std::make_unique<ScriptedRuntime>();
    // The bars use the draft's teams, since the replacement runtime must pass the same HUD check
    // as the real one.
    for (const auto& slot : r.teams) scripted->shown.team_bars.push_back({"Team", slot.team.value, 50});
    scripted->decided = MatchResult{1, 0, "The match is a draw.", 10};
    // Only the runtime is exchanged. The match keeps the session it was started under, so the
    // scripted draw ends the series' real round.
    r.shell->active_match->runtime = std::move(scripted);
    r.tick();
    ASSERT_EQ(r.shell->shell.page, ShellPage::Results) << r.shell->setup_notice;
    // Session and seed are copied now because the rematch replaces the session they are read from.
    const app::SessionId first = r.shell->shell.state.session->session;
    const std::uint32_t seed = r.shell->shell.state.session->resolved_seed;
    const auto continued = continue_match_request(*r.shell, true);
    ASSERT_TRUE(continued) << continued.error();
    EXPECT_FALSE(r.shell->match_preparation);
    ASSERT_TRUE(r.shell->shell.state.session);
    // A rematch is a new session that plays the old seed: the id must differ while the resolved
    // seed stays equal.
    EXPECT_NE(r.shell->shell.state.session->session, first);
    EXPECT_EQ(r.shell->shell.state.session->resolved_seed, seed);
    EXPECT_EQ(r.shell->shell.page, ShellPage::Match);
    ASSERT_TRUE(r.shell->active_match);
    // The installed match must carry the new session's number, not that of the round just
    // finished.
    EXPECT_EQ(r.shell->active_match->app_session, r.shell->shell.state.session->session.value);
}

// The bodies a runtime without an operation answers.
class BareRuntime final : public HotseatRuntime {
public:
    // These two are the only overrides, so every other answer in the test below comes from the
    // base class.
    bool action_replay_present() const override { return false; }
    void presentation_focus(bool) override {}
};

TEST(HotseatRuntimeDefaults, EachBodyAnswersNeutrally) {
    BareRuntime r;
    const ui::Context ctx;
    // Each entry pairs a method's name with whether its answer was the neutral one. All calls are
    // made while the table is built.
    const std::vector<std::pair<const char*, bool>> answers{
        {"audio_paused", r.audio_paused() == 2},
        {"crowd_observation", !r.crowd_observation()},
        {"take_music", !r.take_music()},
        {"music_status_requested", !r.music_status_requested()},
        {"input_context", !r.input_context()},
        {"hud", r.hud() == nullptr},
        {"weapon_icon", !r.weapon_icon(0) && !r.weapon_icon_variant(0, true) && !r.weapon_icon_diagnostic(0)},
        {"weapon_delay", !r.weapon_delay(0)},
        {"match_in_play", !r.match_in_play()},
        {"network_match", !r.network_match()},
        {"send_chat", r.send_chat("hi") == std::optional<std::string>(std::string(kOfflineChat))},
        {"chat_lines", r.chat_lines().empty() && r.chat_labels().empty()},
        {"chat_shortcut", !r.chat_shortcut(1, false)},
        {"committed_tick", !r.committed_tick()},
        {"frontend_demo_expired", !r.frontend_demo_expired()},
        {"result", !r.result() && !r.result_text()},
        {"results_music_track", r.results_music_track(std::nullopt) == ResultsMusic{11, true}},
        {"terminal records", !r.terminal_report() && !r.terminal_statistics() && !r.terminal_kelbo_health() &&
                                 !r.terminal_inventory() && !r.terminal_outcome_health()},
        {"terminal_forced_draw", r.terminal_forced_draw() == 0},
        {"terminal_series_rules", r.terminal_series_rules() == 255},
        {"menu offers", !r.sudden_death_request_available() && !r.match_menu_actions_available() &&
                            !r.manual_kelbo_selection_available()},
        {"spent_rope", !r.spent_rope()},
        {"match_menu_changed", r.match_menu_changed(true).has_value()},
        {"action_replay_status", !r.action_replay_status().shown},
        {"action_replay_command", r.action_replay_command(1).error() == kNoActionReplay},
        {"export_action_replay_bytes", r.export_action_replay_bytes().error() == kNoReplaySave},
        {"load_action_replay_bytes", r.load_action_replay_bytes({1, 2}).error() == kNoReplayLoad},
        {"removing", !r.removing(1)},
    };
    // A failing entry does not stop the loop, so one run names every body that answers otherwise.
    for (const auto& [name, neutral] : answers) EXPECT_TRUE(neutral) << name;
}

}  // namespace
}  // namespace kx::client::desktop
