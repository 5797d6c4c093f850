// One step and paint of the menu diorama at 1280 × 800 (island, eight
// revivo, 24 flakes, waves and water), beside a copy of the island
// texture's bytes, the least a frame that re-uploaded the island would do.
#include "kx/client/menu/diorama.hpp"

#include <cstring>
#include <vector>

#include <benchmark/benchmark.h>

#include "kx/client/menu/diorama_scene.hpp"
#include "kx/client/menu/menu_loaders.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/frame_output.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/ui.hpp"

#include "../tests/diorama_fixture.hpp"

namespace kx::client::menu {
namespace {

namespace ui = kx::ui;

const ui::Rect kDioramaScreen{{0, 0}, {1280, 800}};

struct Scene {
    ui::Context ctx;
    MenuDiorama diorama;
    double now = 10.0;

    Scene() {
        diorama.random_state = 1234;
        diorama.scene = testing::loaded();
        for (int i = 0; i < 12; ++i) frame();
        // Eight revivo, as on a wider view.
        auto& kelbo = diorama.view->kelbo;
        for (std::size_t i = 0; kelbo.size() < 8 && !kelbo.empty(); ++i) kelbo.push_back(kelbo[i]);
        eight = kelbo;
    }
    // Revivo that jumped into the water over a long run come back.
    void keep_eight() {
        if (diorama.view->kelbo.size() < eight.size()) diorama.view->kelbo = eight;
    }
    std::vector<kx::client::menu::scene::Kelbo> eight;
    ui::FrameOutput frame() {
        now += kDioramaTick;
        ui::RawInput raw;
        raw.time = now;
        raw.screen_rect = kDioramaScreen;
        return ctx.run_ui(std::move(raw), [&](ui::Ui& u) {
            draw_diorama(diorama, u, kDioramaScreen, now, {0.3f, -0.2f});
        });
    }
};

void BM_DioramaStepAndPaint(benchmark::State& state) {
    Scene scene;
    for (auto _ : state) {
        scene.keep_eight();
        auto out = scene.frame();
        benchmark::DoNotOptimize(out.shapes.size());
    }
    state.counters["revivo"] = static_cast<double>(scene.diorama.view->kelbo.size());
    state.counters["uploads"] = static_cast<double>(scene.diorama.view->island.uploads);
}
BENCHMARK(BM_DioramaStepAndPaint)->Unit(benchmark::kMicrosecond);

// The anchor: the island's RGBA bytes copied once.
void BM_IslandTextureMemcpy(benchmark::State& state) {
    Scene scene;
    const std::vector<std::uint8_t>& island = scene.diorama.view->island.image.pixels;
    std::vector<std::uint8_t> copy(island.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), island.data(), island.size());
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * island.size()));
}
BENCHMARK(BM_IslandTextureMemcpy)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kx::client::menu
