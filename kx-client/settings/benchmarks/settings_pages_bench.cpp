// One headless frame of the shell on its Settings page with the language and
// data page open, the longest settings page.
#include <benchmark/benchmark.h>

#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/testkit/temp_dir.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/frame_output.hpp"
#include "kx/ui/ui.hpp"

#include "shell_fakes.hpp"

namespace {

using namespace kx::client::desktop;

// Builds the storage folder, the shell and the UI context once, outside the timed loop, so widget
// memory carries over between iterations and setup is not timed, while each iteration passes fresh
// input through the shell's hook and then runs its logic and drawing callbacks.
void BM_LanguageAndDataPageFrame(benchmark::State& state) {
    kx::testkit::TempDir dir;
    testing::Rig rig;
    dir.mkdir("storage");
    DesktopShell shell(std::nullopt, rig.environment(dir.path() / "storage", std::nullopt, std::nullopt));
    shell.shell.page = ShellPage::HomeChoice;
    // Keeps the shell off the modern settings screen, which does not show this page.
    shell.menu.modern_menus = false;
    shell.settings.window_page = kDataTab;
    kx::ui::Context ctx;
    ctx.set_accessibility_active(true);
    const kx::ui::native::WindowState window{nullptr, 1280, 800, false, false, false};
    for (auto _ : state) {
        kx::ui::RawInput raw;
        raw.screen_rect = kx::ui::Rect{{0, 0}, {1280, 800}};
        // Has to come before raw is moved into the context below.
        shell.raw_input_hook(ctx, raw);
        auto out = ctx.run_ui(
            std::move(raw), [&](const kx::ui::Context& c) { shell.logic(c, window); },
            [&](kx::ui::Ui& u) { shell.ui(u, window); });
        benchmark::DoNotOptimize(out.shapes.size());
    }
}
BENCHMARK(BM_LanguageAndDataPageFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
