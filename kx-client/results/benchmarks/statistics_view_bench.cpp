// One headless frame of the kelbo table for 48 kelbo (six teams of eight)
// over the whole series, after one round (the anchor) and after 128.
#include <string>

#include <benchmark/benchmark.h>

#include "kx/app/round_report.hpp"
#include "kx/app/round_series.hpp"
#include "kx/client/results/results_context.hpp"
#include "kx/client/results/statistics_view.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/frame_output.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/ui.hpp"

namespace {

namespace results = kx::client::results;
namespace ui = kx::ui;

// The argument sets the number of rounds. The view is drawn directly from a ResultsContext, with
// no shell or router around it, so their cost stays out of the result.
void BM_KelboTableFrame(benchmark::State& state) {
    const auto rounds = static_cast<std::size_t>(state.range(0));
    ui::Context ctx;
    kx::app::RoundSeries series;
    series.mode = 1;
    series.target = 200;
    results::ResultsContext context;
    kx::app::RoundReport report{{}, 65};
    for (std::uint64_t t = 1; t <= 6; ++t) {
        series.tallies.push_back({{t}, 0});
        context.teams.push_back({"Team number " + std::to_string(t), t, 40});
        for (std::uint8_t k = 1; k <= 8; ++k) {
            kx::app::RawStatistics raw{};
            // The values differ from kelbo to kelbo: the first one is 11 for kelbo 1 of team 1 and
            // 68 for kelbo 8 of team 6, so the table has no equal rows.
            for (std::size_t n = 0; n < raw.size(); ++n) raw[n] = static_cast<std::int32_t>(t * 10 + k + n);
            report.revivo.push_back({"Kelbo " + std::to_string(k), kx::app::Statistics::from_raw(raw), {t}, k});
        }
    }
    kx::app::CompletedRound round;
    round.ticks = 900;
    round.outcome = kx::app::RoundOutcome::won_by({2});
    round.report = report;
    // Every element is a copy of the same round with its 48 rows, so 128 rounds hold 6,144 rows
    // against 48 in the anchor.
    series.rounds.assign(rounds, round);
    context.result = {false, 2, 900};
    context.identity = {1, 900};
    // Stored as a pointer: the series is filled before and must outlive the loop.
    context.series = &series;
    ui::RawInput raw;
    raw.screen_rect = {{0, 0}, {640, 480}};
    for (auto _ : state) {
        auto out = ctx.run_ui(raw, [&](ui::Ui& root) {
            results::results_statistics_view(root, context, {true, 2, 0}, nullptr, root.max_rect());
        });
        benchmark::DoNotOptimize(out.shapes.size());
    }
}
BENCHMARK(BM_KelboTableFrame)->Arg(1)->Arg(128)->Unit(benchmark::kMicrosecond);

}  // namespace
