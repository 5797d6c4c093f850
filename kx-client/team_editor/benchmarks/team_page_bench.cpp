// One frame of the original-look team page's library view with 100 teams
// through the frontend router, beside its anchor: a frame of 100 of the
// original look's classic buttons in a scrolled classic region. And one
// frame of its details view (the setup's still copy, the details dialog and
// the strip) beside a frame of as many caption buttons as it draws controls.
#include <benchmark/benchmark.h>

#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/desktop/frame_pages.hpp"
#include "kx/client/desktop/frontend_calls.hpp"
#include "kx/client/desktop/frontend_frame.hpp"
#include "kx/client/frontend_kit/classic_look.hpp"
#include "kx/client/frontend_kit/frontend_widgets.hpp"
#include "kx/client/frontend_kit/menu_panel.hpp"
#include "kx/client/frontend_kit/push_buttons.hpp"
#include "kx/client/frontend_menu/menu_bundle.hpp"
#include "kx/client/team_library/team_operations.hpp"
#include "kx/ui/containers/scroll_area.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/frame_output.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/ui.hpp"

#include "shell_fakes.hpp"

namespace {

using namespace kx::client;

constexpr kx::ui::Rect kTeamPageScreen{{0, 0}, {1000, 700}};

// The shell on the original team page, with the menu's backdrop and no
// load job: the frame alone is measured.
struct TeamPageShell {
    desktop::testing::Rig rig;
    std::unique_ptr<desktop::DesktopShell> shell = std::make_unique<desktop::DesktopShell>(
        std::nullopt, rig.environment(std::unexpected(std::string("none")), {}, {}));
    kx::ui::Context ctx;

    TeamPageShell() {
        shell->frontend.pages = std::make_shared<frontend::FramePages>();
        frontend_menu::MenuAssets assets;
        assets.images = {{std::vector<std::uint8_t>(64 * 43 * 4, 0), 227, 64, 43}};
        frontend::install_menu_panel(*shell, ctx, std::make_shared<const frontend_menu::MenuAssets>(std::move(assets)),
                                     "");
        (void)shell->shell.enter(2);
        (void)shell->shell.open_editor(shell::EditorKind::Teams);
        shell->team_panel.library_load_requested = true;
    }
    team_library::TeamPanel& panel() { return shell->team_panel; }
    void measure(benchmark::State& state) {
        for (auto _ : state) {
            kx::ui::RawInput raw;
            raw.screen_rect = kTeamPageScreen;
            auto out = ctx.run_ui(std::move(raw), [&](kx::ui::Ui& u) { frontend::draw_frontend_frame(*shell, u); });
            benchmark::DoNotOptimize(out);
            ctx.reuse_output(std::move(out));
        }
    }
};

void BM_TeamLibraryViewFrameWithHundredTeams(benchmark::State& state) {
    TeamPageShell page;
    team_library::TeamPanel& panel = page.panel();
    for (int i = 0; i < 100; ++i) (void)panel.editor.create();
    panel.editor.saved_snapshot(panel.editor.working());
    page.measure(state);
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

// The details view draws 32 controls: nine name fields and their nine
// random-name buttons, two radios, the slider, the bank field and its
// chooser, three buttons and the strip's six.
constexpr int kDetailsControls = 32;

void BM_TeamDetailsViewFrame(benchmark::State& state) {
    TeamPageShell page;
    team_library::TeamPanel& panel = page.panel();
    const std::uint64_t team = *panel.editor.create();
    team_library::team_fields_by_id(panel, true, team, page.shell->editors.team.computer_skill);
    page.measure(state);
}
BENCHMARK(BM_TeamDetailsViewFrame)->Unit(benchmark::kMicrosecond);

void BM_DetailsViewManyCaptionButtons(benchmark::State& state) {
    kx::ui::Context ctx;
    for (auto _ : state) {
        kx::ui::RawInput raw;
        raw.screen_rect = kTeamPageScreen;
        auto out = ctx.run_ui(std::move(raw), [&](kx::ui::Ui& u) {
            frontend::frontend_ui::apply_classic_style(u);
            for (int i = 0; i < kDetailsControls; ++i) {
                frontend::frontend_ui::CaptionButtonSpec spec;
                spec.font = frontend::frontend_ui::frontend_font(u);
                spec.rect = kx::ui::Rect::from_min_size(
                    {10.0f + 120.0f * static_cast<float>(i % 8), 10.0f + 30.0f * static_cast<float>(i / 8)}, {110, 23});
                spec.caption = "Button";
                benchmark::DoNotOptimize(frontend::frontend_ui::caption_button(
                    u, kx::ui::Id::with_number("bench-caption", static_cast<std::uint64_t>(i)), spec));
            }
        });
        benchmark::DoNotOptimize(out);
        ctx.reuse_output(std::move(out));
    }
}
BENCHMARK(BM_DetailsViewManyCaptionButtons)->Unit(benchmark::kMicrosecond);

}  // namespace
