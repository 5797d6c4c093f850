// One frame of a page with 500 widgets: identities, interaction and
// accessibility registration, with the tree update built at the end.
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "kx/ui/context.hpp"
#include "kx/ui/frame_output.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/response.hpp"
#include "kx/ui/widget_info.hpp"

namespace {

using namespace kx::ui;

// Times whole immediate-mode frames over a grid of synthetic buttons, and separately the cost of
// making one id. Each pass opens a frame, then gives every widget its ids, a hit test, a parent
// and a registration, and closes the frame. Two thin wrappers differ only in the accessibility
// flag, so their gap is the price of that work.
void run_page(benchmark::State& state, bool accessibility) {
    const Context ctx;
    ctx.set_accessibility_active(accessibility);
    const std::size_t widgets = static_cast<std::size_t>(state.range(0));
    const Rect screen{{0, 0}, {640, 480}};
    const Id root = Id::make("root");
    const LayerId layer = LayerId::base(root);
    std::vector<std::string> labels;
    // Built before the timed loop, so formatting the strings is not measured.
    for (std::size_t i = 0; i < widgets; ++i) labels.push_back("menu-row-" + std::to_string(i));
    float x = 0.0f;
    for (auto _ : state) {
        RawInput raw;
        raw.screen_rect = screen;
        // Runs from 0 to 601 and wraps, so the pointer position differs from one frame to the
        // next.
        x = x > 600.0f ? 0.0f : x + 1.0f;
        raw.events.push_back(Event::pointer_moved({x, 100.0f}));
        ctx.begin_frame(std::move(raw));
        ctx.begin_pass();
        for (std::size_t i = 0; i < widgets; ++i) {
            const Id auto_id = Id::with(root, std::uint64_t{i});  // always taken, as widgets do
            const Id id = Id::with_number("menu-row", i);
            benchmark::DoNotOptimize(auto_id);
            // Ten columns 64 apart: widget 115 spans x 320 to 380 and y 99 to 107, so the pointer
            // at y 100 crosses its row and the 4-point gaps.
            const float col = static_cast<float>(i % 10) * 64.0f;
            const float row = static_cast<float>(i / 10) * 9.0f;
            const Rect rect{{col, row}, {col + 60.0f, row + 8.0f}};
            const Response r = ctx.interact(rect, screen, id, Sense::clickable(), true, layer, {});
            ctx.set_accessibility_parent(id, root);
            ctx.register_widget(id, rect, WidgetInfo::labelled(WidgetType::Button, true, labels[i]));
            benchmark::DoNotOptimize(r.hovered);
        }
        ctx.end_pass();
        FrameOutput out = ctx.end_frame();
        benchmark::DoNotOptimize(out);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

void BM_PageWithAccessibility(benchmark::State& state) { run_page(state, true); }
void BM_PageWithoutAccessibility(benchmark::State& state) { run_page(state, false); }

void BM_IdFromTextAndNumber(benchmark::State& state) {
    std::uint64_t i = 0;
    // The number changes every iteration, so no two ids in a run have the same input.
    for (auto _ : state) benchmark::DoNotOptimize(Id::with_number("menu-results-team", i++));
}

// 500 widgets fill 50 rows, the last ending at y 449, inside the 480-point screen.
BENCHMARK(BM_PageWithAccessibility)->Arg(500)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PageWithoutAccessibility)->Arg(500)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IdFromTextAndNumber);

}  // namespace
