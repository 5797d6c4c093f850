// A nine-title CD order shuffle beside the 72 bare stream steps it draws:
// the editor's own work (copy, masks, row rebuild) should stay within a small
// multiple of the steps.
#include <benchmark/benchmark.h>

#include "kx/client/frontend_cd/cd_order.hpp"
#include "kx/client/frontend_cd/playlist.hpp"

namespace {

using kx::client::frontend_cd::Editor;

void BM_CdShuffleNineTitles(benchmark::State& state) {
    Editor editor = Editor::create({0x8000'0000u, 1, 0x8000'0002u, 3, 4, 5, 6, 7, 8}, 9).value();
    std::uint32_t stream = 12345;
    for (auto _ : state) {
        auto ok = editor.shuffle(stream);
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(editor);
    }
}
BENCHMARK(BM_CdShuffleNineTitles);

void BM_CdStreamSteps72(benchmark::State& state) {
    std::uint32_t stream = 12345;
    for (auto _ : state) {
        std::uint32_t sum = 0;
        for (int k = 0; k < 72; ++k) sum += kx::client::frontend_cd::draw(stream) % 9;
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_CdStreamSteps72);

}  // namespace
