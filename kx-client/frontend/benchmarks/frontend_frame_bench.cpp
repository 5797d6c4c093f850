// One idle frame through the frontend router on Home (no input, nothing
// running, the base pages) beside its anchor, a bare toolkit frame with one
// label; and the comfort step of a frame that changes nothing.
#include "kx/client/desktop/frontend_frame.hpp"

#include <benchmark/benchmark.h>

#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/frontend_kit/comfort.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/frame_output.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widgets/label.hpp"

#include "shell_fakes.hpp"

namespace {

using namespace kx::client;

void BM_IdleRouterFrameOnHome(benchmark::State& state) {
    desktop::testing::Rig rig;
    desktop::DesktopShell shell(std::nullopt, rig.environment(std::unexpected(std::string("none")), {}, {}));
    kx::ui::Context ctx;
    for (auto _ : state) {
        auto out = ctx.run_ui({}, [&](kx::ui::Ui& u) { frontend::draw_frontend_frame(shell, u); });
        benchmark::DoNotOptimize(out);
        ctx.reuse_output(std::move(out));
    }
}
BENCHMARK(BM_IdleRouterFrameOnHome)->Unit(benchmark::kMicrosecond);

// The anchor: the toolkit's own frame with one label.
void BM_BareToolkitFrameWithOneLabel(benchmark::State& state) {
    kx::ui::Context ctx;
    for (auto _ : state) {
        auto out = ctx.run_ui({}, [&](kx::ui::Ui& u) {
            kx::ui::Label(kx::ui::WidgetText("Choose your Davove 2 folder to begin.")).ui(u);
        });
        benchmark::DoNotOptimize(out);
        ctx.reuse_output(std::move(out));
    }
}
BENCHMARK(BM_BareToolkitFrameWithOneLabel)->Unit(benchmark::kMicrosecond);

void BM_UnchangedComfortStep(benchmark::State& state) {
    kx::ui::Context ctx;
    desktop::ComfortPreferences comfort;
    frontend::apply_comfort_choice(ctx, comfort, 1.25f);
    for (auto _ : state) frontend::apply_comfort_choice(ctx, comfort, 1.25f);
}
BENCHMARK(BM_UnchangedComfortStep)->Unit(benchmark::kNanosecond);

}  // namespace
