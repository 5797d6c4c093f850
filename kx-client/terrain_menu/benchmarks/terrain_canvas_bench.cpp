// The modern canvas's square brush beside the round brush on the same
// segment: one stroke across the whole landscape, from the left edge to the
// right at radius 80, each on a fresh blank drawing. Report the ratio of
// the two.
#include "kx/client/terrain_menu/terrain_canvas.hpp"

#include <vector>

#include <benchmark/benchmark.h>

#include "kx/client/terrain_work/terrain_work.hpp"
#include "kx/terrain/mono_image.hpp"

namespace {

namespace te = kx::client::terrain_editor;

kx::client::desktop::TerrainPanel blank_panel() {
    kx::client::desktop::TerrainPanel panel;
    auto image = kx::terrain::MonoImage::create(te::kDrawingWidth, te::kDrawingHeight,
                                                std::vector<std::uint8_t>(te::kDrawingBytes, 0));
    panel.editor.select(
        *te::TerrainDocument::from_drawing(*image, kx::client::desktop::TerrainPanel::default_terrain_draft()));
    return panel;
}

void canvas_stroke(benchmark::State& state, bool square) {
    for (auto _ : state) {
        state.PauseTiming();
        kx::client::desktop::TerrainPanel panel = blank_panel();
        state.ResumeTiming();
        kx::client::terrain_menu::stroke_terrain_canvas(panel, false, {0, 348}, {1919, 300}, 80, false, square);
        benchmark::DoNotOptimize(panel.editor.current);
    }
}

void BM_CanvasCircleStrokeAcross(benchmark::State& state) { canvas_stroke(state, false); }
void BM_CanvasSquareStrokeAcross(benchmark::State& state) { canvas_stroke(state, true); }

}  // namespace

BENCHMARK(BM_CanvasCircleStrokeAcross)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CanvasSquareStrokeAcross)->Unit(benchmark::kMicrosecond);
