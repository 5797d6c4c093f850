// The Edit drawing tab's two costs: rebuilding the 1920 × 696 drawing's
// texture image after an edit, beside a copy of the same 5,345,280 bytes
// (within 4 times it), and one drag frame of 20 dabs of radius 80 with its
// commit, beside a copy of the 167,040-byte drawing (under 2 ms).
#include <cstring>
#include <vector>

#include <benchmark/benchmark.h>

#include "kx/client/terrain_editor/mask_texture.hpp"
#include "kx/client/terrain_editor/terrain_editor.hpp"
#include "kx/client/terrain_work/terrain_strokes.hpp"
#include "kx/client/terrain_work/terrain_work.hpp"
#include "kx/terrain/mono_image.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/context/textures.hpp"

namespace {

namespace te = kx::client::terrain_editor;

te::TerrainDocument striped_document() {
    std::vector<std::uint8_t> bits(te::kDrawingBytes);
    for (std::size_t i = 0; i < bits.size(); ++i) bits[i] = static_cast<std::uint8_t>(i * 37u);
    auto image = kx::terrain::MonoImage::create(te::kDrawingWidth, te::kDrawingHeight, std::move(bits));
    return *te::TerrainDocument::from_drawing(*image, kx::client::desktop::TerrainPanel::default_terrain_draft());
}

void BM_DrawingMaskImage(benchmark::State& state) {
    kx::ui::Context ctx;
    te::TerrainEditor editor;
    editor.select(striped_document());
    te::MaskTexture mask;
    for (auto _ : state) {
        mask.revision.reset();  // as an edit leaves it
        benchmark::DoNotOptimize(te::terrain_editor_mask_texture(editor, mask, ctx));
        // The frame hands the upload on, as the renderer takes it.
        state.PauseTiming();
        (void)ctx.textures()->write()->take_delta();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 1920 * 696 * 4);
}
BENCHMARK(BM_DrawingMaskImage)->Unit(benchmark::kMillisecond);

void BM_DrawingMaskImageMemcpy(benchmark::State& state) {
    const std::vector<std::uint8_t> from(std::size_t{1920} * 696 * 4, 7);
    std::vector<std::uint8_t> to(from.size());
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * from.size()));
}
BENCHMARK(BM_DrawingMaskImageMemcpy)->Unit(benchmark::kMillisecond);

// A pointer dragged across the drawing for one frame: 20 joined dabs of the
// largest brush, then the release's commit; painting and erasing in turn so
// every frame changes pixels.
void BM_DrawingDragFrame(benchmark::State& state) {
    kx::client::desktop::TerrainPanel panel;
    panel.editor.select(striped_document());
    panel.brush_radius = 80;
    for (auto _ : state) {
        panel.brush_erase = !panel.brush_erase;
        te::TerrainPoint from{200, 300};
        for (int dab = 0; dab < 20; ++dab) {
            const te::TerrainPoint to{from.x + 60, from.y + (dab % 2 == 0 ? 20 : -20)};
            kx::client::desktop::apply_terrain_stroke(panel, from, to, false);
            from = to;
        }
        panel.editor.commit_pending_stroke();
        benchmark::DoNotOptimize(panel.editor.revision);
    }
}
BENCHMARK(BM_DrawingDragFrame)->Unit(benchmark::kMillisecond);

void BM_DrawingMemcpy(benchmark::State& state) {
    const std::vector<std::uint8_t> from(te::kDrawingBytes, 7);
    std::vector<std::uint8_t> to(from.size());
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_DrawingMemcpy)->Unit(benchmark::kMicrosecond);

}  // namespace
