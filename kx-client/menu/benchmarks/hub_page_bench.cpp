// One headless frame of the modern hub through the frontend router, its six
// cards painted with their art, beside one toolkit frame of six image buttons
// (a button and its picture each), and, in turns, beside every widget and
// picture the frame shows drawn bare through the toolkit.
#include <array>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "kx/assets/native.hpp"
#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/desktop/frontend_frame.hpp"
#include "kx/client/desktop/menu_frame_pages.hpp"
#include "kx/client/menu/modern_pages.hpp"
#include "kx/client/menu_kit/texture_cache.hpp"
#include "kx/testkit/temp_dir.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/context/textures.hpp"
#include "kx/ui/frame_output.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widgets/button.hpp"
#include "kx/ui/widgets/image.hpp"

#include "../../frontend/benchmarks/bare_widgets.hpp"
#include "modern_menu_frames.hpp"

namespace {

using namespace kx::client;
namespace ui = kx::ui;

// The cards' pictures and their focused faces.
constexpr std::array<const char*, 12> kCardArt{"s211", "s218", "s438", "s439", "s262", "s264",
                                               "s265", "s266", "s216", "s217", "s334", "s335"};

// The hub standing still past its cards' entrance.
void stand_on_hub(desktop::testing::ModernMenuFrames& m) {
    m.ctx.reuse_output(m.frame());  // the folder taken in, the title shown
    const std::vector<std::uint8_t> pixels(96 * 72 * 4, 200);
    for (const char* art : kCardArt) menu::menu_image_texture(m.shell.menu.art, m.ctx, art, 96, 72, pixels);
    m.shell.menu.stack = {menu::Screen::Hub};
    for (int i = 0; i < 30; ++i) m.ctx.reuse_output(m.frame());
}

void check_hub(benchmark::State& state, const desktop::DesktopShell& shell) {
    if (shell.frontend.drawn_screen != static_cast<std::uint8_t>(menu::Screen::Hub))
        state.SkipWithError("hub not drawn");
    if (!shell.menu.art.contains("s211")) state.SkipWithError("card art dropped");
}

void BM_MenuHubPageFrame(benchmark::State& state) {
    desktop::testing::ModernMenuFrames m;
    stand_on_hub(m);
    for (auto _ : state) {
        auto out = m.frame();
        benchmark::DoNotOptimize(out);
        m.ctx.reuse_output(std::move(out));
    }
    check_hub(state, m.shell);
}
BENCHMARK(BM_MenuHubPageFrame)->Unit(benchmark::kMicrosecond);

// The same frame beside its own widgets and pictures drawn bare, in turns.
void BM_MenuHubPageFrameAgainstBareWidgets(benchmark::State& state) {
    desktop::testing::ModernMenuFrames m;
    stand_on_hub(m);
    bench::against_bare_widgets(state, m.ctx, ui::Rect{{0, 0}, {1280, 800}}, [&] { return m.frame(); });
    check_hub(state, m.shell);
}
BENCHMARK(BM_MenuHubPageFrameAgainstBareWidgets)->Unit(benchmark::kMicrosecond);

// The anchor: six toolkit image buttons, each a button with its picture.
void BM_SixToolkitImageButtonsFrame(benchmark::State& state) {
    ui::Context ctx;
    const std::vector<std::uint8_t> pixels(96 * 72 * 4, 200);
    const ui::TextureHandle handle = menu::upload_texture(
        ctx, "anchor-art", ui::ColorImage::from_rgba_unmultiplied({96, 72}, pixels), ui::TextureOptions{});
    const ui::TextureId texture = handle.id();
    double time = 10.0;
    for (auto _ : state) {
        ui::RawInput raw;
        raw.time = time += 1.0 / 60.0;
        raw.screen_rect = ui::Rect{{0, 0}, {1280, 800}};
        auto out = ctx.run_ui(std::move(raw), [&](ui::Ui& root) {
            for (int i = 0; i < 6; ++i) {
                benchmark::DoNotOptimize(ui::Image{texture, {96, 72}}.ui(root).hovered);
                benchmark::DoNotOptimize(ui::Button{ui::WidgetText("Local battle")}.ui(root).clicked);
            }
        });
        benchmark::DoNotOptimize(out);
        ctx.reuse_output(std::move(out));
    }
}
BENCHMARK(BM_SixToolkitImageButtonsFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
