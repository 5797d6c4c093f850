// One headless frame of the modern round report's Revivo tab for 48 kelbo
// (six teams of eight): over one round (the anchor) and with the whole game
// folded from 128 rounds, through the results page as the router draws it.
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "kx/app/round_report.hpp"
#include "kx/app/round_series.hpp"
#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/desktop/results_calls.hpp"
#include "kx/client/hotseat_match/runtime/match_hud.hpp"
#include "kx/client/menu_kit/menu_frame.hpp"
#include "kx/client/results/modern_results_page.hpp"
#include "kx/testkit/temp_dir.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/frame_output.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/ui.hpp"

#include "shell_fakes.hpp"

namespace {

namespace desktop = kx::client::desktop;
namespace menu = kx::client::menu;
namespace results = kx::client::results;
namespace rt = kx::client::hotseat_match::runtime;
namespace ui = kx::ui;

// Stands in for a match that is over: it hands out a prepared HUD, reports no action replay and
// ignores focus changes. It shares ownership of the HUD with the benchmark that built it.
class FinishedRuntime final : public desktop::HotseatRuntime {
public:
    explicit FinishedRuntime(std::shared_ptr<rt::MatchHud> hud) : hud_(std::move(hud)) {}
    // The conversion to a pointer to const void keeps the shared ownership but drops the type, so
    // a caller has to know that a MatchHud lies behind it.
    std::shared_ptr<const void> hud() const override { return hud_; }
    bool action_replay_present() const override { return false; }
    void presentation_focus(bool) override {}

private:
    std::shared_ptr<rt::MatchHud> hud_;
};

// The argument is the number of rounds in the series; everything else is built alike for both runs
// except the whole-game switch.
void BM_RevivoReportFrame(benchmark::State& state) {
    const auto rounds = static_cast<std::size_t>(state.range(0));
    desktop::testing::Rig rig;
    kx::testkit::TempDir storage;
    // The shell is declared after the rig and the temporary directory, so it is destroyed before
    // them and its storage path stays valid for its whole life.
    desktop::DesktopShell shell{std::nullopt, rig.environment(storage.path(), {}, {})};
    auto hud = std::make_shared<rt::MatchHud>();
    kx::app::MatchSession session;
    session.session = {1};
    kx::app::RoundReport report{{}, 65};
    kx::app::RoundSeries series;
    series.mode = 1;
    series.target = 200;
    // One key t goes into the draft, the tallies, the team bars and the kelbo rows, so that all
    // four describe the same six teams.
    for (std::uint64_t t = 1; t <= 6; ++t) {
        session.draft.teams.push_back({std::nullopt, {t}});
        series.tallies.push_back({{t}, 0});
        hud->team_bars.push_back({"Team number " + std::to_string(t), t, 40});
        for (std::uint8_t k = 1; k <= 8; ++k) {
            kx::app::RawStatistics raw{};
            // Gives each kelbo its own run of numbers: kelbo 3 of team 2 gets 23, 24, 25 and so
            // on. As k stays below 10, no two kelbo start from the same value.
            for (std::size_t n = 0; n < raw.size(); ++n) raw[n] = static_cast<std::int32_t>(t * 10 + k + n);
            report.revivo.push_back({"Kelbo " + std::to_string(k), kx::app::Statistics::from_raw(raw), {t}, k});
        }
    }
    // Series and round take copies of the draft, so this must follow the loop that adds the teams.
    series.setup = session.draft;
    kx::app::CompletedRound round;
    round.setup = session.draft;
    round.ticks = 900;
    round.session = session.session;
    round.outcome = kx::app::RoundOutcome::won_by({2});
    round.report = report;
    // Repeats one finished round, so the run with 128 differs from the anchor in how many reports
    // there are to fold, not in what they hold. The round must be complete by now, because each
    // element is a copy.
    series.rounds.assign(rounds, round);
    shell.shell.state.session = session;
    shell.shell.state.series = series;
    shell.shell.page = kx::client::shell::ShellPage::Results;
    shell.active_match = desktop::ActiveMatch{std::make_unique<FinishedRuntime>(hud), 1};
    // Reached through active_match, so the match must be assigned first. The 900 is the tick count
    // of the round and also appears in the match identity that the page memory gets below.
    shell.active_match->accepted = desktop::MatchResult{0, 2, "Team number 2 wins.", 900};
    // The report open on the Revivo tab, over the whole game when there is one.
    auto& memory = shell.menu.results_page;
    memory.shown = results::ResultsVariant::LocalResults;
    memory.shown_match = {1, 900};
    memory.report = menu::ReportView{true, {1, 900}, 1, 0.0f, -10.0};
    // False for the run with one round and true for the one with 128, which is what brings the
    // folding into the measured frame.
    memory.report.whole_game = rounds > 1;

    ui::Context ctx;
    menu::MenuFocus focus;
    std::vector<std::uint8_t> cues;
    std::optional<menu::MenuNotice> notice;
    ui::RawInput raw;
    raw.screen_rect = {{0, 0}, {1280, 800}};
    for (auto _ : state) {
        // Focus and cues outlive the frame, so each pass begins the focus anew and empties the
        // cues; otherwise cues could pile up from pass to pass.
        focus.begin_frame(false, false, 0, false);
        cues.clear();
        auto out = ctx.run_ui(raw, [&](ui::Ui& root) {
            // Built inside the callback because it needs the root Ui of the current frame.
            menu::MenuFrame frame{root, focus, shell.menu.animations, cues, notice, 16.0f, menu::kDeviceKeyboard,
                                  0.0,  {},    {},                    false, {}};
            results::results_between_rounds(shell, frame, root.max_rect());
        });
        benchmark::DoNotOptimize(out.shapes.size());
    }
}
BENCHMARK(BM_RevivoReportFrame)->Arg(1)->Arg(128)->Unit(benchmark::kMicrosecond);

}  // namespace
