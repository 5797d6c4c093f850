// One headless frame of the full-window missions page through the frontend
// router, with the selected mission's preview cached as a texture, beside the
// same frame with no preview (the dark fill), in the same executable.
#include <benchmark/benchmark.h>

#include <vector>

#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/context/textures.hpp"
#include "kx/ui/frame_output.hpp"

#include "modern_menu_frames.hpp"

namespace {

using namespace kx::client;
namespace ui = kx::ui;

void missions_page_frames(benchmark::State& state, bool preview) {
    desktop::testing::ModernMenuFrames m;
    desktop::DesktopShell& shell = m.shell;
    m.ctx.reuse_output(m.frame());
    (void)shell.shell.enter(0);
    shell.missions.opened = true;
    shell.missions.loaded = true;
    shell.missions.menu.emplace();
    shell.menu.missions_page.auto_prepared = ~std::uint64_t{0};  // no dwell preparation
    shell.menu.stack = {menu::Screen::Hub, menu::Screen::Missions};
    if (preview) {
        const std::vector<std::uint8_t> pixels(std::size_t{640} * 232 * 4, 120);
        shell.menu.missions_page.previews_folder = shell.data_directory;
        shell.menu.missions_page.previews.emplace(
            1, m.ctx.add_named_texture("menu-mission-1", ui::ColorImage::from_rgba_unmultiplied({640, 232}, pixels),
                                       ui::TextureOptions::linear()));
    }
    for (int i = 0; i < 30; ++i) m.ctx.reuse_output(m.frame());  // past the entrance
    for (auto _ : state) {
        auto out = m.frame();
        benchmark::DoNotOptimize(out);
        m.ctx.reuse_output(std::move(out));
    }
    if (shell.frontend.drawn_screen != static_cast<std::uint8_t>(menu::Screen::Missions))
        state.SkipWithError("missions page not drawn");
    if (preview && !shell.menu.missions_page.previews.contains(1)) state.SkipWithError("preview dropped");
}

void BM_MissionsPageFrameWithPreview(benchmark::State& state) { missions_page_frames(state, true); }
void BM_MissionsPageFrameWithoutPreview(benchmark::State& state) { missions_page_frames(state, false); }
BENCHMARK(BM_MissionsPageFrameWithPreview)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MissionsPageFrameWithoutPreview)->Unit(benchmark::kMicrosecond);

}  // namespace
