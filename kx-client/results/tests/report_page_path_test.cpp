// The report page on the running path: the hotseat driver ends a scripted
// round on the sample folder's setup, a headless pass draws the page over
// the shell's series, "Next round with original seed" writes one request,
// and the results' continue action prepares and starts round two.
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "kx/assets/native.hpp"
#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/desktop/setup_calls.hpp"
#include "kx/client/hotseat_match/runtime/match_hud.hpp"
#include "kx/client/match_runtime/hotseat_runtime.hpp"
#include "kx/client/results/report_page.hpp"
#include "kx/client/results/results_context.hpp"
#include "kx/client/setup/hotseat_driver.hpp"
#include "kx/testkit/sample_data.hpp"
#include "kx/testkit/temp_dir.hpp"
#include "kx/ui/context.hpp"

#include "end_to_end_match.hpp"
#include "results_frames.hpp"

namespace kx::client::results {
namespace {

using desktop::DesktopShell;
namespace rt = hotseat_match::runtime;

// A runtime whose match ends when the test says so.
class ScriptedRuntime final : public desktop::HotseatRuntime {
public:
    bool action_replay_present() const override { return false; }
    void presentation_focus(bool) override {}
    void logic(const ui::Context&) override {}
    // Each call hands out a fresh copy of shown, so a later edit by the test appears at the next
    // call and leaves snapshots already given out unchanged.
    std::shared_ptr<const void> hud() const override { return std::make_shared<const rt::MatchHud>(shown); }
    // Empty until the test fills decided; the next hotseat tick then takes the match as ended.
    std::optional<desktop::MatchResult> result() const override { return decided; }

    rt::MatchHud shown;
    std::optional<desktop::MatchResult> decided;
};

// The steps depend on each other: round one must be prepared before its runtime can be replaced,
// the round must end before the shell has a series to draw, and the page must write its request
// before the continue action has anything to carry out.
TEST(ReportPagePath, NextRoundWithTheOriginalSeedStartsRoundTwo) {
    testkit::TempDir dir;
    desktop::ShellEnvironment env;
    env.storage = dir.mkdir("storage");
    DesktopShell shell(std::nullopt, std::move(env));
    const auto root = dir.path() / "Davove2";
    ASSERT_TRUE(testkit::write_sample_data(root).has_value());
    auto directory = assets::NativeDirectory::open(root, assets::kSourceWorkerLimits);
    ASSERT_TRUE(directory.has_value());
    shell.data_directory = *directory;
    auto setup = end_to_end::shell_setup_of(**directory, shell.shell);
    ASSERT_TRUE(setup) << setup.error();
    // One kelbo a team on the sample's landscape and sprites.
    shell.match_options.revivo_per_team = {1, 1, 0, 0, 0, 0};
    shell.file_names.scene_terrain = "Data/land.dat";
    shell.terrain.resource_path = "Data/Gfx/Gfx.dir";

    testing::ResultsFrames f;
    // Runs one UI frame without input whose logic callback is the driver. It uses the context in
    // f, the same one the page is drawn in, so the driver and the page see the same stored control
    // record.
    const auto tick = [&] {
        f.h.ctx.run_ui(
            ui::RawInput{}, [&](const ui::Context& c) { desktop::hotseat_tick(shell, c); }, [](ui::Ui&) {});
    };
    // Polls until the preparation is gone or five minutes have passed. A timeout just leaves the
    // loop, so the check on active_match after each call is what reports it, along with the
    // shell's notice. The sleep leaves time for the background work between ticks.
    const auto wait_for_preparation = [&] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
        while (shell.match_preparation && std::chrono::steady_clock::now() < deadline) {
            tick();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    };

    // Round one prepared as a new match, then played by a scripted runtime
    // that the second team wins.
    ASSERT_TRUE(desktop::start_background_preparation(shell, desktop::SeedRequest{}));
    wait_for_preparation();
    ASSERT_TRUE(shell.active_match) << shell.setup_notice;
    auto scripted = std::make_unique<ScriptedRuntime>();
    // Taken before the pointer is moved away. The object stays at its heap address, so the test
    // can still steer the runtime while the active match owns it.
    ScriptedRuntime& runtime = *scripted;
    const auto& teams = shell.shell.state.draft.teams;
    for (const auto& slot : teams) runtime.shown.team_bars.push_back({"Team", slot.team.value, 50});
    shell.active_match->runtime = std::move(scripted);
    // The winner is named by the second team's own id from the draft, the same id the HUD bars
    // carry.
    runtime.decided = desktop::MatchResult{0, teams[1].team.value, "Team wins.", 3000};
    tick();
    ASSERT_EQ(shell.shell.page, shell::ShellPage::Results) << shell.setup_notice;
    ASSERT_TRUE(shell.shell.state.series && shell.shell.state.series->rounds.size() == 1u);
    // Kept now because round two replaces the session; the final checks compare against this
    // value.
    const std::uint64_t first = shell.shell.state.session->session.value;

    // The results as the status page lends them.
    ResultsContext context;
    for (const auto& slot : teams)
        context.teams.push_back({"Team " + std::to_string(slot.team.value), slot.team.value, 50});
    context.result = {false, teams[1].team.value, shell.active_match->accepted->ticks};
    context.identity = {first, shell.active_match->accepted->ticks};
    // Borrowed, not copied: the page reads the shell's own series, so the context must not be used
    // after that series is gone.
    context.series = &*shell.shell.state.series;
    ContinuationRequest request;
    const auto page = [&](std::vector<ui::Event> events) {
        // Cleared before each pass, so whatever request holds afterwards was written by that one
        // frame.
        request = {};
        f.frame(
            [&](ui::Ui& ui) {
                // The record is local to the frame. It is loaded by identity from the UI context,
                // lent to the page through in.control, and given to the claim only after the page
                // has had its chance to change it.
                ResultsControlRecord record = load_results_control_record(ui.ctx(), context.identity);
                ContinuationInputs in;
                in.control = &record;
                in.completed_seed = shell.shell.state.session->resolved_seed;
                in.seed_text = &shell.shell.seed_text;
                in.next_round_allowed = true;
                in.request = &request;
                in.request_key = ui.ctx().cumulative_frame_nr();
                (void)original_report_page(ui, context, nullptr, false, in);
                claim_results_control_owner(ui.ctx(), record);
            },
            std::move(events));
    };
    // A pass without events has to come first: the click events below are built before their own
    // frame runs, so the button must already have been laid out.
    page({});
    // The sample's series keeps no score: the round is the game.
    ASSERT_EQ(shell.shell.state.series->mode, app::kNoSeriesMode);
    EXPECT_TRUE(f.painted("Game Over."));
    EXPECT_TRUE(f.painted("Team " + std::to_string(teams[1].team.value) + " wins the game."));
    // Two clicks in one frame must still leave a single request of kind 2, with the identity of
    // the finished round.
    page({f.click("Next round with original seed"), f.click("Next round with original seed")});
    ASSERT_EQ(request.kind, 2);
    EXPECT_EQ(request.identity, context.identity);

    // The status page hands it on once.
    const menu::ResultsAction action{static_cast<std::uint32_t>(request.kind), request.seed, request.identity};
    // Run in the context that holds the control record, because the action marks that record as
    // pending, which the check below reads back.
    f.h.ctx.run_ui(
        ui::RawInput{}, [&](const ui::Context& c) { desktop::results_continue_action(shell, c, action); },
        [](ui::Ui&) {});
    ASSERT_TRUE(shell.match_preparation) << shell.setup_notice;
    EXPECT_EQ(load_results_control_record(f.h.ctx, context.identity).status,
              ResultsControlRecord::Status::NextRoundPending);
    wait_for_preparation();
    ASSERT_TRUE(shell.active_match) << shell.setup_notice;
    EXPECT_EQ(shell.setup_notice, "");
    EXPECT_EQ(shell.shell.page, shell::ShellPage::Match);
    EXPECT_NE(shell.shell.state.session->session.value, first);
    // Starting round two adds nothing to the history; it still holds just the finished round.
    EXPECT_EQ(shell.shell.state.series->rounds.size(), 1u);
    // Looked up under round one's identity: its record goes from NextRoundPending to Done once
    // round two has started.
    EXPECT_EQ(load_results_control_record(f.h.ctx, context.identity).status, ResultsControlRecord::Status::Done);
}

}  // namespace
}  // namespace kx::client::results
