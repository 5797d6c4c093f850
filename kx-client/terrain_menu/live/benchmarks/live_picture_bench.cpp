// The live picture's two costs beside their anchors in the same process: a
// brush stroke's 8 × 1 change (the row comparison, the rectangle's
// composition and its patch taken by the renderer's delta) beside a memcmp
// of the 167,040-byte drawing, and a whole 1920 × 696 composition beside a
// memcpy of its 5,345,280 bytes. Report the two ratios.
#include "kx/client/terrain_menu/live/live_picture.hpp"

#include <cstring>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "kx/ui/context.hpp"

namespace {

namespace live = kx::client::live;
namespace ui = kx::ui;

live::Pixels bench_soil() {
    auto soil = std::make_shared<std::vector<ui::Color32>>(live::kSoilSide * live::kSoilSide);
    for (std::size_t i = 0; i < soil->size(); ++i)
        (*soil)[i] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i >> 8), 40, 255};
    return soil;
}

// Sky above row 300, ground below, as a landscape's mask is.
std::vector<std::uint8_t> bench_mask() {
    std::vector<std::uint8_t> mask(live::kMaskBytes, 0);
    std::memset(mask.data() + 300 * live::kStride, 0xff, (live::kHeight - 300) * live::kStride);
    return mask;
}

live::ThreadStarter inline_starter() {
    return [](std::string, std::function<void()> body) -> std::expected<void, std::string> {
        body();
        return {};
    };
}

void BM_LiveStrokeChange(benchmark::State& state) {
    ui::Context ctx;
    live::LivePreviews previews;
    const live::Pixels soil = bench_soil();
    previews.soil.emplace(
        live::SoilPreview{"Forest", live::Pending::spawn([soil] { return live::TaskResult(soil); }, inline_starter())});
    const auto complete_mask = std::make_shared<const std::vector<std::uint8_t>>(bench_mask());
    const live::Pixels complete =
        std::make_shared<std::vector<ui::Color32>>(live::kWidth * live::kHeight, ui::Color32{90, 60, 30, 255});
    const int source = 0;
    previews.complete.emplace(live::CompletePreview{
        "Forest", &source, live::Pending::spawn([complete] { return live::TaskResult(complete); }, inline_starter()),
        complete_mask});
    std::vector<std::uint8_t> drawing = *complete_mask;
    (void)live::keep_live_picture(previews, ctx, drawing, "Forest", &source, true);
    (void)ctx.take_textures_delta();
    std::size_t at = 0;
    for (auto _ : state) {
        // One byte of one row: eight pixels painted or erased.
        drawing[(200 + at % 400) * live::kStride + 100] ^= 0xff;
        ++at;
        benchmark::DoNotOptimize(live::keep_live_picture(previews, ctx, drawing, "Forest", &source, true));
        benchmark::DoNotOptimize(ctx.take_textures_delta());
    }
}

void BM_DrawingMemcmp(benchmark::State& state) {
    const std::vector<std::uint8_t> a = bench_mask();
    std::vector<std::uint8_t> b = a;
    for (auto _ : state) {
        benchmark::DoNotOptimize(b.data());
        benchmark::DoNotOptimize(std::memcmp(a.data(), b.data(), a.size()));
    }
}

void BM_LiveWholeComposition(benchmark::State& state) {
    const live::Pixels soil = bench_soil();
    const std::vector<std::uint8_t> mask = bench_mask();
    std::vector<std::uint8_t> drawing = mask;
    // Painted and erased patches, so every source of a pixel takes part.
    for (std::size_t y = 200; y < 400; ++y) std::memset(drawing.data() + y * live::kStride + 20, 0x5a, 60);
    const live::CompletePicture complete{
        std::make_shared<std::vector<ui::Color32>>(live::kWidth * live::kHeight, ui::Color32{90, 60, 30, 255}),
        std::make_shared<const std::vector<std::uint8_t>>(mask)};
    for (auto _ : state)
        benchmark::DoNotOptimize(
            live::compose_region(*soil, &complete, drawing, live::Region{0, 0, live::kWidth, live::kHeight}));
}

void BM_WholePictureMemcpy(benchmark::State& state) {
    const std::vector<ui::Color32> from(live::kWidth * live::kHeight, ui::Color32{1, 2, 3, 4});
    std::vector<ui::Color32> to(from.size());
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size() * sizeof(ui::Color32));
        benchmark::DoNotOptimize(to.data());
    }
}

}  // namespace

BENCHMARK(BM_LiveStrokeChange)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawingMemcmp)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LiveWholeComposition)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WholePictureMemcpy)->Unit(benchmark::kMicrosecond);
