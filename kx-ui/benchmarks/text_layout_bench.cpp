// Laying out a 2,000-character paragraph with the installed interface face:
// cold (an empty layout cache, so every pass runs) and from the cache (the
// key is built and the shared galley returned).
#include <string>

#include <benchmark/benchmark.h>

#include "kx/ui/text/layout_cache.hpp"
#include "kx/ui/text/text_engine.hpp"

#include "paragraph.hpp"

namespace {

using namespace kx::ui;

LayoutJob job() {
    return LayoutJob::simple(bench::paragraph(), FontId::proportional(bench::kParagraphSize), Color32::kWhite,
                             bench::kParagraphWidth);
}

void BM_LayoutParagraphCold(benchmark::State& state) {
    const LayoutJob j = job();
    for (auto _ : state) {
        state.PauseTiming();
        LayoutCache cache;
        TextEngine engine(system_outline_resolver(), &cache);
        LayoutJob copy = j;
        state.ResumeTiming();
        benchmark::DoNotOptimize(engine.layout_job(std::move(copy)));
    }
}
BENCHMARK(BM_LayoutParagraphCold)->Unit(benchmark::kMicrosecond);

void BM_LayoutParagraphCached(benchmark::State& state) {
    LayoutCache cache;
    TextEngine engine(system_outline_resolver(), &cache);
    const LayoutJob j = job();
    auto first = engine.layout_job(j);
    if (first->rows.size() < 2) state.SkipWithError("the paragraph did not wrap");
    for (auto _ : state) {
        state.PauseTiming();
        LayoutJob copy = j;
        state.ResumeTiming();
        benchmark::DoNotOptimize(engine.layout_job(std::move(copy)));
    }
}
BENCHMARK(BM_LayoutParagraphCached)->Unit(benchmark::kMicrosecond);

}  // namespace
