// The original result texts' expansion of a 1024-byte text with 32 keys,
// beside a memcpy of the same bytes (the anchor), and one headless frame of
// the original-look report page for six teams after one round.
#include <cstring>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "kx/app/round_report.hpp"
#include "kx/app/round_series.hpp"
#include "kx/client/results/original_text.hpp"
#include "kx/client/results/report_page.hpp"
#include "kx/client/results/results_context.hpp"
#include "kx/testkit/paired_timing.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/frame_output.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/ui.hpp"

namespace {

namespace results = kx::client::results;
namespace ui = kx::ui;

// 32 keys, each in a 31-byte piece: "%Winner%" and 23 bytes of text; then
// filler up to 1024 bytes.
std::string text_with_keys() {
    std::string text;
    for (int i = 0; i < 32; ++i) text += "%Winner% is ahead in this round";
    // The 32 pieces fill 992 bytes, so this appends 32 bytes of filler. If a piece grew past 32
    // bytes, resize would instead cut the text and could split its last key.
    text.resize(1024, 'x');
    return text;
}

// Winner is the one key of these six that occurs in the benchmark text; there its three-byte value
// stands against the eight bytes of "%Winner%".
const results::Placeholders kValues{
    results::Placeholder{"Round", "3"},          results::Placeholder{"Winner", "Red"},
    results::Placeholder{"Leader", "Red"},       results::Placeholder{"Rounds", "3"},
    results::Placeholder{"RoundTime", " 0:01:05"}, results::Placeholder{"GameTime", " 0:03:15"}};

void BM_ExpandOriginalText(benchmark::State& state) {
    const std::string text = text_with_keys();
    for (auto _ : state) {
        auto lines = results::expand_original_text(text, kValues);
        benchmark::DoNotOptimize(lines.line(0).data());
    }
    // Counts input bytes, not expanded ones. The literal must match the length given in
    // text_with_keys, or the rate no longer compares with the memcpy anchor.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 1024);
}
BENCHMARK(BM_ExpandOriginalText);

void BM_ExpandOriginalTextAnchorMemcpy(benchmark::State& state) {
    const std::string text = text_with_keys();
    // Allocated ahead of the loop, so the anchor times the copy alone.
    std::vector<char> out(text.size());
    for (auto _ : state) {
        std::memcpy(out.data(), text.data(), text.size());
        benchmark::DoNotOptimize(out.data());
        // Makes the compiler treat the copied bytes as read, so it can't drop the memcpy as a
        // store nobody uses.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 1024);
}
BENCHMARK(BM_ExpandOriginalTextAnchorMemcpy);

// The two above in turns in one loop, each side a batch of 1,024, so that
// both see the same machine: their ratio holds under load.
void BM_ExpandOriginalTextAgainstMemcpy(benchmark::State& state) {
    // This 1024 counts calls, not bytes. With 1024 bytes a call, each side works through 1,048,576
    // input bytes a turn, which makes the clock's own cost small even beside the short memcpy.
    constexpr int kBatch = 1024;
    const std::string text = text_with_keys();
    std::vector<char> out(text.size());
    // The expansion is the first side and the copy the second. Both lambdas capture by reference,
    // so they read the very same text, and the text and buffer must outlive this call.
    kx::testkit::time_in_turns(
        state,
        [&] {
            for (int i = 0; i < kBatch; ++i) {
                auto lines = results::expand_original_text(text, kValues);
                benchmark::DoNotOptimize(lines.line(0).data());
            }
        },
        [&] {
            for (int i = 0; i < kBatch; ++i) {
                std::memcpy(out.data(), text.data(), text.size());
                benchmark::DoNotOptimize(out.data());
                benchmark::ClobberMemory();
            }
        });
}
BENCHMARK(BM_ExpandOriginalTextAgainstMemcpy)->Unit(benchmark::kMicrosecond);

// The same keys with a line mark after each piece: 32 lines.
void BM_ExpandOriginalTextOfLines(benchmark::State& state) {
    std::string text = text_with_keys();
    // Overwrites the last byte of each 31-byte piece, at 30, 61 and so on up to 991, which gives
    // 32 marks. Nothing is inserted, so the text stays 1024 bytes long, the keys at the start of
    // the pieces stay whole and the filler from 992 on is untouched.
    for (std::size_t i = 30; i < 992; i += 31) text[i] = '^';
    for (auto _ : state) {
        auto lines = results::expand_original_text(text, kValues);
        benchmark::DoNotOptimize(lines.line(0).data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 1024);
}
BENCHMARK(BM_ExpandOriginalTextOfLines);

void BM_ReportPageFrameSixTeams(benchmark::State& state) {
    ui::Context ctx;
    kx::app::RoundSeries series;
    series.mode = 1;
    series.target = 3;
    results::ResultsContext context;
    for (std::uint64_t t = 1; t <= 6; ++t) {
        // Team 2 gets the single victory, in step with the outcome set below; the key t also links
        // each tally to its team in the context.
        series.tallies.push_back({{t}, t == 2 ? 1 : 0});
        context.teams.push_back({"Team number " + std::to_string(t), t, 40});
    }
    kx::app::CompletedRound round;
    round.ticks = 900;
    round.outcome = kx::app::RoundOutcome::won_by({2});
    round.report = kx::app::RoundReport{{}, 65};
    // The round is copied here, so its fields must be filled in before this line.
    series.rounds = {round};
    context.result = {false, 2, 900};
    context.identity = {1, 900};
    // The context keeps a pointer, so the series has to stay alive and in place until the last
    // frame has been drawn.
    context.series = &series;
    // Made from the identity, so the context's identity has to be set first for the record to
    // belong to this round.
    results::ResultsControlRecord record = results::fresh_results_control_record(context.identity);
    std::string seed = "123";
    results::ContinuationRequest request;
    results::ContinuationInputs in;
    in.roster_available = true;
    // Record, seed text and request are lent by address and live outside the loop, so changes the
    // page makes to them last from one frame to the next.
    in.control = &record;
    in.seed_text = &seed;
    in.request = &request;
    in.next_round_allowed = true;
    ui::RawInput raw;
    raw.screen_rect = {{0, 0}, {594, 320}};
    for (auto _ : state) {
        // The input is passed without a move, so every pass draws from the same one.
        auto out = ctx.run_ui(raw, [&](ui::Ui& root) {
            (void)results::original_report_page(root, context, nullptr, false, in);
        });
        benchmark::DoNotOptimize(out.shapes.size());
    }
}
BENCHMARK(BM_ReportPageFrameSixTeams)->Unit(benchmark::kMicrosecond);

}  // namespace
