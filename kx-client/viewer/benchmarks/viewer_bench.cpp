// The camera's per-point mapping and placement beside the bare arithmetic of
// the same count (a multiply-add per point), and one canvas frame beside an
// empty frame of the same context.
#include <array>
#include <cstddef>

#include <benchmark/benchmark.h>

#include "kx/client/viewer/canvas.hpp"
#include "kx/client/viewer/controls.hpp"
#include "kx/client/viewer/sampling.hpp"
#include "kx/client/viewer/viewer_camera.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/context/textures.hpp"
#include "kx/ui/frame_output.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/ui.hpp"

namespace kx::client::viewer {
namespace {

constexpr std::size_t kPoints = 1024;

struct Points {
    std::array<double, kPoints> x{};
    std::array<double, kPoints> y{};
    Points() {
        for (std::size_t i = 0; i < kPoints; ++i) {
            x[i] = static_cast<double>((i * 37) % 640);
            y[i] = static_cast<double>((i * 53) % 480);
        }
    }
};

ViewerCamera bench_camera() {
    ViewerCamera c = ViewerCamera::create(1920, 696, *Viewport::create(640, 480, 1.5), ViewerMode::Adaptive);
    c.set_pixel_scale(2.5);
    c.center_on(700, 300);
    return c;
}

void BM_ViewToSource(benchmark::State& state) {
    const Points pts;
    const ViewerCamera camera = bench_camera();
    for (auto _ : state) {
        double sum = 0.0;
        for (std::size_t i = 0; i < kPoints; ++i) {
            if (auto p = camera.view_to_source(pts.x[i], pts.y[i])) sum += p->x + p->y;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kPoints));
}
BENCHMARK(BM_ViewToSource);

void BM_ImageRect(benchmark::State& state) {
    const ViewerCamera camera = bench_camera();
    for (auto _ : state) {
        double sum = 0.0;
        for (std::size_t i = 0; i < kPoints; ++i) {
            const ImageRect r = camera.image_rect();
            sum += r.x + r.y;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kPoints));
}
BENCHMARK(BM_ImageRect);

// The anchor: the same count of points, each mapped by a bare multiply-add
// with the origin and scale known in advance. The scale and origin are read
// through a volatile once an iteration and the points are hidden from the
// optimiser once, so the loop can be neither folded nor hoisted, and no
// barrier sits on the points themselves.
void BM_BareMultiplyAdd(benchmark::State& state) {
    Points pts;
    volatile double scale = 1.0 / 1.6666666666666667;
    volatile double origin = -426.0;
    benchmark::DoNotOptimize(pts.x.data());
    benchmark::DoNotOptimize(pts.y.data());
    benchmark::ClobberMemory();
    for (auto _ : state) {
        const double k = scale;
        const double ox = origin;
        double sum = 0.0;
        for (std::size_t i = 0; i < kPoints; ++i) sum += (pts.x[i] - ox) * k + (pts.y[i] - ox) * k;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kPoints));
}
BENCHMARK(BM_BareMultiplyAdd);

// A frame of the resource viewer's strip and image canvas with its sampling,
// and the same context's frame with nothing in it: the difference is what a
// canvas frame adds.
void canvas_frame(benchmark::State& state, bool with_canvas) {
    ui::Context ctx;
    auto image = std::make_shared<const ui::ColorImage>(ui::ImageSize{256, 256}, ui::Color32::from_rgb(9, 9, 9));
    const ui::TextureHandle texture = ctx.add_named_texture("bench", ui::ImageData(image), ui::TextureOptions{});
    ViewerCamera camera = ViewerCamera::create(256, 256, *Viewport::create(640, 320, 1), ViewerMode::Adaptive);
    for (auto _ : state) {
        ui::RawInput raw;
        raw.screen_rect = ui::Rect{{0, 0}, {800, 600}};
        ui::FrameOutput out = ctx.run_ui(std::move(raw), [&](ui::Ui& ui) {
            if (!with_canvas) return;
            presentation::controls(ui, camera, "Fit image", {"Classic (nearest)", "Adaptive (sharp)"});
            presentation::image_canvas(ui, camera.mode, camera, texture.id(), presentation::kResourceBackground,
                                       "Resource image preview; arrow keys pan", ui.available_width(),
                                       ui.available_height());
            presentation::update_sampling(ctx, texture, ui::Color32::from_rgb(9, 9, 9), camera);
        });
        benchmark::DoNotOptimize(out);
        ctx.reuse_output(std::move(out));
    }
}
void BM_EmptyFrame(benchmark::State& state) { canvas_frame(state, false); }
void BM_CanvasFrame(benchmark::State& state) { canvas_frame(state, true); }
BENCHMARK(BM_EmptyFrame);
BENCHMARK(BM_CanvasFrame);

}  // namespace
}  // namespace kx::client::viewer
