// One frame of the original-look team page's library view with 100 teams
// through the frontend router, beside its anchor: a frame of 100 of the
// original look's classic buttons in a scrolled classic region.
#include <benchmark/benchmark.h>

#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/desktop/frame_pages.hpp"
#include "kx/client/desktop/frontend_calls.hpp"
#include "kx/client/desktop/frontend_frame.hpp"
#include "kx/client/frontend_kit/classic_look.hpp"
#include "kx/client/frontend_kit/menu_panel.hpp"
#include "kx/client/frontend_kit/push_buttons.hpp"
#include "kx/client/frontend_menu/menu_bundle.hpp"
#include "kx/ui/containers/scroll_area.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/frame_output.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/ui.hpp"

#include "shell_fakes.hpp"

namespace {

using namespace kx::client;

constexpr kx::ui::Rect kTeamPageScreen{{0, 0}, {1000, 700}};

void BM_TeamLibraryViewFrameWithHundredTeams(benchmark::State& state) {
    desktop::testing::Rig rig;
    auto shell = std::make_unique<desktop::DesktopShell>(std::nullopt,
                                                         rig.environment(std::unexpected(std::string("none")), {}, {}));
    shell->frontend.pages = std::make_shared<frontend::FramePages>();
    kx::ui::Context ctx;
    frontend_menu::MenuAssets assets;
    assets.images = {{std::vector<std::uint8_t>(64 * 43 * 4, 0), 227, 64, 43}};
    frontend::install_menu_panel(*shell, ctx, std::make_shared<const frontend_menu::MenuAssets>(std::move(assets)), "");
    (void)shell->shell.enter(2);
    (void)shell->shell.open_editor(shell::EditorKind::Teams);
    team_library::TeamPanel& panel = shell->team_panel;
    panel.library_load_requested = true;  // no load job: the frame alone is measured
    for (int i = 0; i < 100; ++i) (void)panel.editor.create();
    panel.editor.saved_snapshot(panel.editor.working());
    for (auto _ : state) {
        kx::ui::RawInput raw;
        raw.screen_rect = kTeamPageScreen;
        auto out = ctx.run_ui(std::move(raw), [&](kx::ui::Ui& u) { frontend::draw_frontend_frame(*shell, u); });
        benchmark::DoNotOptimize(out);
        ctx.reuse_output(std::move(out));
    }
}
BENCHMARK(BM_TeamLibraryViewFrameWithHundredTeams)->Unit(benchmark::kMicrosecond);

// The anchor: 100 classic buttons, the original look's plainest control.
void BM_HundredClassicButtons(benchmark::State& state) {
    kx::ui::Context ctx;
    std::vector<std::string> captions;
    for (int i = 0; i < 100; ++i) captions.push_back("Team " + std::to_string(i));
    for (auto _ : state) {
        kx::ui::RawInput raw;
        raw.screen_rect = kTeamPageScreen;
        auto out = ctx.run_ui(std::move(raw), [&](kx::ui::Ui& u) {
            frontend::frontend_ui::apply_classic_style(u);
            kx::ui::ScrollArea::vertical().show(u, [&](kx::ui::Ui& inner) {
                for (const std::string& caption : captions)
                    benchmark::DoNotOptimize(frontend::frontend_ui::classic_button(inner, caption, true));
            });
        });
        benchmark::DoNotOptimize(out);
        ctx.reuse_output(std::move(out));
    }
}
BENCHMARK(BM_HundredClassicButtons)->Unit(benchmark::kMicrosecond);

}  // namespace
