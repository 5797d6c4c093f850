// Cost of the crowd after a suspended window: 15,000 banked steps (five
// minutes) caught up in one call, beside the 88 single steps any call may
// take before the catch-up starts.
#include <benchmark/benchmark.h>

#include "kx/client/hotseat_match/runtime/crowd.hpp"

namespace kx::client::hotseat_match::runtime {
namespace {

void run_crowd(benchmark::State& state, std::uint64_t steps) {
    for (auto _ : state) {
        CrowdModel model;
        model.crowd_mode = 1;
        model.crowd_mode_level = 65536;
        std::uint64_t pending = steps;
        std::uint32_t counter = 0;
        std::optional<std::string_view> diagnostic;
        advance_crowd(model, CrowdContext{pending, counter, diagnostic, false});
        benchmark::DoNotOptimize(model);
        benchmark::DoNotOptimize(counter);
    }
}

void BM_CrowdCatchUpAfterFiveMinutes(benchmark::State& state) { run_crowd(state, 15'000); }
void BM_CrowdEightyEightSingleSteps(benchmark::State& state) { run_crowd(state, kCrowdSingleSteps); }

BENCHMARK(BM_CrowdCatchUpAfterFiveMinutes);
BENCHMARK(BM_CrowdEightyEightSingleSteps);

}  // namespace
}  // namespace kx::client::hotseat_match::runtime
