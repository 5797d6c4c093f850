// One frame of the original-look home page drawn from the sample folder's
// menu bundle, beside one frame of as many plain toolkit buttons as the page
// has items (seven pictures and three push buttons): the page's templates,
// pictures, fonts and hint footer should cost a small multiple of that.
#include "kx/client/frontend/home_page.hpp"

#include <benchmark/benchmark.h>

#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/desktop/frontend_calls.hpp"
#include "kx/client/frontend_kit/menu_panel.hpp"
#include "kx/client/frontend_menu/menu_bundle.hpp"
#include "kx/testkit/frontend_program.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/frame_output.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widgets/button.hpp"

#include "shell_fakes.hpp"

namespace {

using namespace kx::client;
namespace ui = kx::ui;

constexpr ui::Rect kHomeScreen{{0, 0}, {1280, 800}};
constexpr int kHomeItems = 10;

ui::RawInput frame_input() {
    ui::RawInput raw;
    raw.screen_rect = kHomeScreen;
    raw.events = {ui::Event::pointer_moved({640, 400})};
    return raw;
}

void BM_HomePageFrame(benchmark::State& state) {
    desktop::testing::Rig rig;
    desktop::DesktopShell shell(std::nullopt, rig.environment(std::unexpected(std::string("none")), {}, {}));
    ui::Context ctx;
    ctx.set_accessibility_active(true);
    auto bundle = std::make_shared<const frontend_menu::MenuAssets>(
        frontend_menu::MenuAssets::from_bundle(
            frontend_menu::MenuAssets::bundle_from_pe(kx::testkit::frontend_program()).value())
            .value());
    frontend::install_menu_panel(shell, ctx, std::move(bundle), "ready");
    const frontend::MenuPanel& panel = shell.frontend.panel;
    for (auto _ : state) {
        ui::FrameOutput out = ctx.run_ui(frame_input(), [&](ui::Ui& root) {
            benchmark::DoNotOptimize(
                frontend::original_home_page(root, panel, frontend::kNoHomeItem, kHomeScreen.size()));
        });
        benchmark::DoNotOptimize(out.shapes.data());
    }
}
BENCHMARK(BM_HomePageFrame)->Unit(benchmark::kMicrosecond);

void BM_ToolkitButtonsFrameAnchor(benchmark::State& state) {
    ui::Context ctx;
    ctx.set_accessibility_active(true);
    for (auto _ : state) {
        ui::FrameOutput out = ctx.run_ui(frame_input(), [&](ui::Ui& root) {
            for (int i = 0; i < kHomeItems; ++i)
                benchmark::DoNotOptimize(ui::Button{ui::WidgetText("Computer vs computer")}.ui(root).clicked);
        });
        benchmark::DoNotOptimize(out.shapes.data());
    }
}
BENCHMARK(BM_ToolkitButtonsFrameAnchor)->Unit(benchmark::kMicrosecond);

}  // namespace
