// One headless frame of the settings screen's longest tab (Game data)
// through the frontend router, beside one frame of as many of the menu
// kit's rows with nothing behind them, in the same executable.
#include <optional>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "kx/assets/native.hpp"
#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/desktop/frontend_frame.hpp"
#include "kx/client/desktop/menu_frame_pages.hpp"
#include "kx/client/menu/menu_loaders.hpp"
#include "kx/client/menu/modern_pages.hpp"
#include "kx/client/menu_kit/menu_frame.hpp"
#include "kx/client/menu_kit/option_row.hpp"
#include "kx/testkit/temp_dir.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/frame_output.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/ui.hpp"

#include "modern_menu_frames.hpp"

namespace {

using namespace kx::client;
namespace ui = kx::ui;

// The kit rows the Game data tab registered in its last frame.
std::size_t game_data_rows = 0;

void BM_SettingsGameDataTabFrame(benchmark::State& state) {
    desktop::testing::ModernMenuFrames m;
    desktop::DesktopShell& shell = m.shell;
    ui::Context& ctx = m.ctx;
    const auto frame = [&] { return m.frame(); };
    ctx.reuse_output(frame());
    shell.settings.screen.tab = 5;
    shell.menu.stack = {menu::Screen::Hub, menu::Screen::Settings};
    for (int i = 0; i < 30; ++i) ctx.reuse_output(frame());
    for (auto _ : state) {
        auto out = frame();
        benchmark::DoNotOptimize(out);
        ctx.reuse_output(std::move(out));
    }
    if (shell.frontend.drawn_screen != static_cast<std::uint8_t>(menu::Screen::Settings))
        state.SkipWithError("settings not drawn");
    game_data_rows = shell.menu.loaders ? shell.menu.loaders->page_focus.list.size() : 0;
    state.counters["rows"] = static_cast<double>(game_data_rows);
}
BENCHMARK(BM_SettingsGameDataTabFrame)->Unit(benchmark::kMicrosecond);

// The anchor: the same number of plain kit rows in a bare menu frame.
void BM_PlainMenuKitRowsFrame(benchmark::State& state) {
    const std::size_t rows = game_data_rows == 0 ? 14 : game_data_rows;
    ui::Context ctx;
    menu::MenuFocus focus;
    menu::MenuAnimations animations;
    std::vector<std::uint8_t> cues;
    std::optional<menu::MenuNotice> notice;
    double time = 10.0;
    for (auto _ : state) {
        ui::RawInput raw;
        raw.time = time += 1.0 / 60.0;
        raw.screen_rect = ui::Rect{{0, 0}, {1280, 800}};
        auto out = ctx.run_ui(std::move(raw), [&](ui::Ui& root) {
            focus.begin_frame(false, false, 0, false);
            cues.clear();
            menu::MenuFrame frame{root, focus, animations, cues,  notice, 16.0f, menu::kDeviceKeyboard,
                                  time, {},    {},         false, {}};
            for (std::size_t i = 0; i < rows; ++i) {
                const float y = 60.0f + static_cast<float>(i) * 48.0f;
                const ui::Rect rect{{200.0f, y}, {936.0f, y + 43.2f}};
                benchmark::DoNotOptimize(
                    menu::menu_option_row(frame, ui::Id::with_number("row", i), rect, "Reset progress", 0, true));
            }
        });
        benchmark::DoNotOptimize(out);
        ctx.reuse_output(std::move(out));
    }
    state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_PlainMenuKitRowsFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
