// One frame of the ordinary results page (three teams, a series, the local
// panel; its headline alone is ten layout requests) and the 49 nation icons
// painted into one frame.
#include <benchmark/benchmark.h>

#include "kx/client/results/results_page.hpp"
#include "kx/client/menu_kit/vector_icon.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/frame_output.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/painter.hpp"
#include "kx/ui/ui.hpp"

namespace {

using namespace kx::client::menu;
namespace ui = kx::ui;

// Times two kinds of headless frame, each run through a ui::Context that lives as long as its
// benchmark, so whatever the context keeps between frames is reused. The page's data is set up
// before the timed loop; building the input and running the frame are inside it.
const ui::Rect kResultsScreen{{0, 0}, {1280, 800}};

ui::RawInput screen_input() {
    ui::RawInput raw;
    raw.screen_rect = kResultsScreen;
    return raw;
}

void BM_ResultsPageFrame(benchmark::State& state) {
    ui::Context ctx;
    FinishedMatch match{
        {ResultsOutcome::Kind::Winner, 1}, false, "Red held the bridge to the last turn.", false, "", true};
    std::string seed;
    ReportView report;
    ResultsSource source;
    // The source holds plain pointers to match, seed and report, so these locals must outlive the
    // loop.
    source.match = &match;
    source.teams = {{"Red", 1, 80}, {"Blue", 2, 0}, {"Green", 3, 12}};
    source.series = RoundSeries{{{1, 1}, {3, 0}}, 1, 3, 4};
    source.battle_seed = 1234;
    source.seed_text = &seed;
    source.report = &report;
    MenuFocus focus;
    MenuAnimations animations;
    std::vector<std::uint8_t> cues;
    std::optional<MenuNotice> notice;
    for (auto _ : state) {
        // Focus is begun anew before each run, as the page receives it through the MenuFrame.
        focus.begin_frame(false, false, 0, false);
        auto out = ctx.run_ui(screen_input(), [&](ui::Ui& root) {
            MenuFrame frame{root, focus, animations, cues, notice, 20.0f, kDeviceKeyboard, 0.0, {}, {}, false, {}};
            ordinary_results_page(source, frame, kResultsScreen, ResultsOwner{1, 1});
        });
        benchmark::DoNotOptimize(out.shapes.size());
    }
}
BENCHMARK(BM_ResultsPageFrame)->Unit(benchmark::kMicrosecond);

void BM_FortyNineNationIcons(benchmark::State& state) {
    ui::Context ctx;
    for (auto _ : state) {
        auto out = ctx.run_ui(screen_input(), [&](ui::Ui& root) {
            for (int n = 1; n <= kNationIcons; ++n) {
                // Seven icons to a row in cells of 70 × 50: n = 8 starts the second row at (0,
                // 50), and n = 49 lands at (420, 300), still on the screen. Numbering starts at 1,
                // hence n − 1.
                const float x = static_cast<float>((n - 1) % 7) * 70.0f, y = static_cast<float>((n - 1) / 7) * 50.0f;
                paint_vector_icon(root.painter(), {{x, y}, {x + 60, y + 40}}, *nation_icon(n));
            }
        });
        benchmark::DoNotOptimize(out.shapes.size());
    }
}
BENCHMARK(BM_FortyNineNationIcons)->Unit(benchmark::kMicrosecond);

}  // namespace
