// One headless router frame of the hotseat status page showing the report of
// six teams after a round, beside an empty frame of the same router (Home,
// nothing running) in this executable.
#include <benchmark/benchmark.h>

#include "kx/app/round_report.hpp"
#include "kx/app/round_series.hpp"
#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/desktop/frontend_frame.hpp"
#include "kx/testkit/team.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/frame_output.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/ui.hpp"

#include "shell_fakes.hpp"

namespace {

using namespace kx::client;

// Overrides just the replay and focus calls and leaves hud() to the base class, so this match
// brings no HUD of its own.
class IdleRuntime final : public desktop::HotseatRuntime {
public:
    bool action_replay_present() const override { return false; }
    void presentation_focus(bool) override {}
};

// The storage argument is an error value instead of a path, so the shell runs without a storage
// directory and the benchmark needs no temporary one. Both callers declare the rig before the
// shell, so the rig outlives it.
std::unique_ptr<desktop::DesktopShell> shell_of(const desktop::testing::Rig& rig) {
    return std::make_unique<desktop::DesktopShell>(std::nullopt,
                                                   rig.environment(std::unexpected(std::string("none")), {}, {}));
}

// A finished first round of six teams whose series keeps no score: the
// report, not the roster.
void finished_round(desktop::DesktopShell& shell) {
    // Session and series are built up as locals and copied into the shell at the end; a field set
    // after that copy would not reach the page.
    kx::app::MatchSession session;
    kx::app::RoundSeries series;
    for (std::uint64_t t = 1; t <= 6; ++t) {
        session.draft.teams.push_back({std::nullopt, kx::app::TeamId{t}});
        series.tallies.push_back({kx::app::TeamId{t}, t == 2 ? 1 : 0});
    }
    // The same 7 is set as the active match's app_session below, and the round takes it too, so
    // that all three name one session. Change them together.
    session.session = kx::app::SessionId{7};
    session.resolved_seed = 5;
    kx::app::CompletedRound round;
    round.session = session.session;
    round.ticks = 900;
    round.outcome = kx::app::RoundOutcome::won_by({2});
    round.report = kx::app::RoundReport{{}, 65};
    series.rounds = {round};
    shell.shell.state.session = session;
    shell.shell.state.series = series;
    shell.shell.state.draft.teams = session.draft.teams;
    std::vector<kx::testkit::TeamRecordFields> records(6);
    // Record t is named for t + 1, so the record at index 1 is "Team 2", the name used in the
    // result message. Six records go with the six selectors 0 to 5.
    for (std::size_t t = 0; t < 6; ++t) records[t].team_name = "Team " + std::to_string(t + 1);
    shell.shell.team_pool = kx::testkit::write_team_pool(records);
    shell.shell.team_selectors = {0, 1, 2, 3, 4, 5};
    shell.shell.page = shell::ShellPage::Results;
    // Creates the match that the following lines fill in through the arrow, so it has to come
    // before them.
    shell.active_match = desktop::ActiveMatch{std::make_unique<IdleRuntime>(), 1};
    shell.active_match->app_session = 7;
    shell.active_match->end_handled = true;
    shell.active_match->accepted = desktop::MatchResult{0, 2, "Team 2 wins.", 900};
    shell.active_match->next_round_seed = "5";
    shell.frontend.match.immersive = false;
}

// Shared by both benchmarks, so the measured difference comes from the shell they pass in. The
// context is new for each call, but the shell is taken by reference and keeps its state from frame
// to frame.
void run_router(benchmark::State& state, desktop::DesktopShell& shell) {
    kx::ui::Context ctx;
    kx::ui::RawInput raw;
    raw.screen_rect = {{0, 0}, {1280, 800}};
    for (auto _ : state) {
        // The input is reused and so not moved; it holds no events, just the screen size.
        auto out = ctx.run_ui(raw, [&](kx::ui::Ui& u) { frontend::draw_frontend_frame(shell, u); });
        benchmark::DoNotOptimize(out);
        ctx.reuse_output(std::move(out));
    }
}

void BM_StatusPageReportFrameSixTeams(benchmark::State& state) {
    desktop::testing::Rig rig;
    auto shell = shell_of(rig);
    // Runs before the first frame and outside the timed loop, so the setup of the round is not
    // measured.
    finished_round(*shell);
    run_router(state, *shell);
}
BENCHMARK(BM_StatusPageReportFrameSixTeams)->Unit(benchmark::kMicrosecond);

// Skips finished_round, so the router draws the shell just as it was constructed, and the cost of
// the report page can be read against that.
void BM_StatusPageAnchorEmptyRouterFrame(benchmark::State& state) {
    desktop::testing::Rig rig;
    auto shell = shell_of(rig);
    run_router(state, *shell);
}
BENCHMARK(BM_StatusPageAnchorEmptyRouterFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
