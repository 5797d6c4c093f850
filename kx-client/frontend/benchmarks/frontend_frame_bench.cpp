// One idle frame through the frontend router on Home (no input, nothing
// running) beside its anchors, a bare toolkit frame with one label and, in
// turns, the same widgets the frame shows drawn bare through the toolkit:
// with the base pages, on the modern hub the window opens on (its cards and
// the live background) and on the original-look home page of the classic
// menus; and the comfort step of a frame that changes nothing.
#include "kx/client/desktop/frontend_frame.hpp"

#include <array>
#include <optional>
#include <vector>

#include <benchmark/benchmark.h>

#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/desktop/frontend_calls.hpp"
#include "kx/client/frontend_kit/comfort.hpp"
#include "kx/client/frontend_menu/menu_bundle.hpp"
#include "kx/client/menu/diorama.hpp"
#include "kx/client/menu/menu_loaders.hpp"
#include "kx/client/menu_kit/texture_cache.hpp"
#include "kx/testkit/frontend_program.hpp"
#include "kx/testkit/paired_timing.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/frame_output.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widgets/label.hpp"

#include "../../menu/tests/diorama_fixture.hpp"
#include "bare_widgets.hpp"
#include "modern_menu_frames.hpp"
#include "shell_fakes.hpp"

namespace {

using namespace kx::client;

using bench::against_bare_widgets;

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

void BM_IdleRouterFrameOnHomeAgainstBareWidgets(benchmark::State& state) {
    desktop::testing::Rig rig;
    desktop::DesktopShell shell(std::nullopt, rig.environment(std::unexpected(std::string("none")), {}, {}));
    kx::ui::Context ctx;
    against_bare_widgets(state, ctx, std::nullopt, [&] {
        return ctx.run_ui({}, [&](kx::ui::Ui& u) { frontend::draw_frontend_frame(shell, u); });
    });
}
BENCHMARK(BM_IdleRouterFrameOnHomeAgainstBareWidgets)->Unit(benchmark::kMicrosecond);

// The hub's cards' pictures and their focused faces.
constexpr std::array<const char*, 12> kCardArt{"s211", "s218", "s438", "s439", "s262", "s264",
                                               "s265", "s266", "s216", "s217", "s334", "s335"};

// The modern hub standing still, as the window shows it after the title:
// the six cards with their art over the live background.
void stand_on_modern_hub(desktop::testing::ModernMenuFrames& m) {
    m.ctx.reuse_output(m.frame());  // the folder taken in, the title shown
    const std::vector<std::uint8_t> pixels(96 * 72 * 4, 200);
    for (const char* art : kCardArt) menu::menu_image_texture(m.shell.menu.art, m.ctx, art, 96, 72, pixels);
    menu::MenuDiorama& diorama = m.shell.menu.loaders->diorama;
    diorama.loader.reset();
    diorama.error.reset();
    diorama.scene = menu::testing::loaded();
    m.shell.menu.stack = {menu::Screen::Hub};
    for (int i = 0; i < 60; ++i) m.ctx.reuse_output(m.frame());  // past the cards' entrance
}

void check_modern_hub(benchmark::State& state, desktop::testing::ModernMenuFrames& m) {
    if (m.shell.frontend.drawn_screen != static_cast<std::uint8_t>(menu::Screen::Hub))
        state.SkipWithError("hub not drawn");
    if (!m.shell.menu.loaders->diorama.view) state.SkipWithError("live background not drawn");
}

void BM_IdleRouterFrameOnModernHome(benchmark::State& state) {
    desktop::testing::ModernMenuFrames m;
    stand_on_modern_hub(m);
    for (auto _ : state) {
        auto out = m.frame();
        benchmark::DoNotOptimize(out);
        m.ctx.reuse_output(std::move(out));
    }
    check_modern_hub(state, m);
}
BENCHMARK(BM_IdleRouterFrameOnModernHome)->Unit(benchmark::kMicrosecond);

void BM_IdleRouterFrameOnModernHomeAgainstBareWidgets(benchmark::State& state) {
    desktop::testing::ModernMenuFrames m;
    stand_on_modern_hub(m);
    against_bare_widgets(state, m.ctx, kx::ui::Rect{{0, 0}, {1280, 800}}, [&] { return m.frame(); });
    check_modern_hub(state, m);
}
BENCHMARK(BM_IdleRouterFrameOnModernHomeAgainstBareWidgets)->Unit(benchmark::kMicrosecond);

// The original-look home page of the classic menus, drawn from the sample
// program's menu bundle.
void stand_on_original_home(desktop::testing::ModernMenuFrames& m) {
    m.shell.menu.modern_menus = false;
    m.ctx.reuse_output(m.frame());
    auto bundle = std::make_shared<const frontend_menu::MenuAssets>(
        frontend_menu::MenuAssets::from_bundle(
            frontend_menu::MenuAssets::bundle_from_pe(kx::testkit::frontend_program()).value())
            .value());
    frontend::install_menu_panel(m.shell, m.ctx, std::move(bundle), "ready");
    for (int i = 0; i < 10; ++i) m.ctx.reuse_output(m.frame());
}

void check_original_home(benchmark::State& state, desktop::testing::ModernMenuFrames& m) {
    if (m.shell.frontend.panel.menu_images.empty()) state.SkipWithError("menu artwork dropped");
    if (m.shell.frontend.drawn_screen != frontend::kNoScreenDrawn) state.SkipWithError("modern menu drawn");
}

void BM_IdleRouterFrameOnOriginalHome(benchmark::State& state) {
    desktop::testing::ModernMenuFrames m;
    stand_on_original_home(m);
    for (auto _ : state) {
        auto out = m.frame();
        benchmark::DoNotOptimize(out);
        m.ctx.reuse_output(std::move(out));
    }
    check_original_home(state, m);
}
BENCHMARK(BM_IdleRouterFrameOnOriginalHome)->Unit(benchmark::kMicrosecond);

void BM_IdleRouterFrameOnOriginalHomeAgainstBareWidgets(benchmark::State& state) {
    desktop::testing::ModernMenuFrames m;
    stand_on_original_home(m);
    against_bare_widgets(state, m.ctx, kx::ui::Rect{{0, 0}, {1280, 800}}, [&] { return m.frame(); });
    check_original_home(state, m);
}
BENCHMARK(BM_IdleRouterFrameOnOriginalHomeAgainstBareWidgets)->Unit(benchmark::kMicrosecond);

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
