// The whole-series report of a full history: 128 retained rounds of six
// teams of eight revivo, folded into one report, beside copying the same
// records with std::vector's copy.
#include <benchmark/benchmark.h>

#include "kx/app/round_series.hpp"

namespace {

using namespace kx::app;

constexpr std::size_t kTeams = 6;
constexpr std::size_t kRounds = kMaxRetainedRounds;

RoundSeries full_series() {
    RoundSeries series;
    for (std::size_t r = 0; r < kRounds; ++r) {
        CompletedRound round;
        RoundReport report;
        report.duration = 600;
        for (std::size_t t = 0; t < kTeams; ++t) {
            for (std::uint8_t k = 1; k <= kMaxRevivoPerTeam; ++k) {
                RawStatistics raw;
                for (std::size_t n = 0; n < raw.size(); ++n) raw[n] = static_cast<std::int32_t>(r + t + k + n);
                report.revivo.push_back({"Kelbo " + std::to_string(k), Statistics::from_raw(raw), TeamId{t + 1}, k});
            }
        }
        round.report = std::move(report);
        series.rounds.push_back(std::move(round));
    }
    return series;
}

void BM_AccumulatedReport(benchmark::State& state) {
    const RoundSeries series = full_series();
    for (auto _ : state) {
        auto sum = series.accumulated_report();
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_AccumulatedReport)->Unit(benchmark::kMicrosecond);

// The anchor: a copy of every round's records.
void BM_CopyRoundRecords(benchmark::State& state) {
    const RoundSeries series = full_series();
    for (auto _ : state) {
        for (const auto& round : series.rounds) {
            std::vector<RevivoStatistics> copy = round.report->revivo;
            benchmark::DoNotOptimize(copy.data());
        }
    }
}
BENCHMARK(BM_CopyRoundRecords)->Unit(benchmark::kMicrosecond);

}  // namespace
