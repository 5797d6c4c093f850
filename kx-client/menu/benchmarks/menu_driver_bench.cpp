// One headless frame of the modern menu through the frontend router: the
// title screen over the backdrop and its 187-vertex vignette, and the hub's
// header (logo, breadcrumb, player chip) over the same backdrop with an
// empty page. The anchor is the router benchmark's bare toolkit frame with
// one label, in the same executable.
#include <benchmark/benchmark.h>

#include "kx/assets/native.hpp"
#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/desktop/frontend_frame.hpp"
#include "kx/client/desktop/menu_frame_pages.hpp"
#include "kx/client/menu/menu_pages.hpp"
#include "kx/testkit/temp_dir.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/frame_output.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/ui.hpp"

#include "shell_fakes.hpp"

namespace {

using namespace kx::client;
namespace ui = kx::ui;

// Every screen counts as built; the hub's page draws nothing.
class EmptyPages final : public menu::MenuPages {
public:
    bool has_page(menu::Screen) const override { return true; }
};

void menu_frames(benchmark::State& state, menu::Screen screen) {
    desktop::testing::Rig rig;
    desktop::DesktopShell shell(std::nullopt, rig.environment(std::unexpected(std::string("none")), {}, {}));
    shell.frontend.pages = std::make_shared<frontend::MenuFramePages>(std::make_shared<EmptyPages>());
    kx::testkit::TempDir folder;
    folder.write("Data/Level/Snow/Level.dir", "x");
    shell.data_directory = *kx::assets::NativeDirectory::open(folder.path(), kx::assets::kSourceWorkerLimits);
    ui::Context ctx;
    menu::menu_image_texture(shell.menu.art, ctx, "logo", 8, 4, std::vector<std::uint8_t>(128, 255));
    double time = 10.0;
    const auto frame = [&] {
        ui::RawInput raw;
        raw.time = time;
        raw.screen_rect = ui::Rect{{0, 0}, {1280, 800}};
        time += 1.0 / 60.0;
        return ctx.run_ui(std::move(raw), [&](ui::Ui& u) { frontend::draw_frontend_frame(shell, u); });
    };
    ctx.reuse_output(frame());  // the folder taken in, the title shown
    shell.menu.stack = {screen};
    for (auto _ : state) {
        auto out = frame();
        benchmark::DoNotOptimize(out);
        ctx.reuse_output(std::move(out));
    }
    if (shell.frontend.drawn_screen != static_cast<std::uint8_t>(screen)) state.SkipWithError("screen not drawn");
}

void BM_MenuTitleScreenFrame(benchmark::State& state) { menu_frames(state, menu::Screen::Opening); }
BENCHMARK(BM_MenuTitleScreenFrame)->Unit(benchmark::kMicrosecond);

void BM_MenuHubHeaderFrame(benchmark::State& state) { menu_frames(state, menu::Screen::Hub); }
BENCHMARK(BM_MenuHubHeaderFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
