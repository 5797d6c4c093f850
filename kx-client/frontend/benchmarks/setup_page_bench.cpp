// One frame of the original-look setup page through the frontend router with
// 100 pool teams sorted by points, beside its anchor: a toolkit frame with a
// scrolled list of 100 labels.
#include <benchmark/benchmark.h>

#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/desktop/frame_pages.hpp"
#include "kx/client/desktop/frontend_calls.hpp"
#include "kx/client/desktop/frontend_frame.hpp"
#include "kx/client/frontend_kit/menu_panel.hpp"
#include "kx/client/frontend_menu/menu_bundle.hpp"
#include "kx/testkit/team.hpp"
#include "kx/ui/containers/scroll_area.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/context/typed_values.hpp"
#include "kx/ui/frame_output.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widgets/label.hpp"

#include "shell_fakes.hpp"

namespace {

using namespace kx::client;

// Shared by both benchmarks, so the page and its anchor lay out in the same space.
constexpr kx::ui::Rect kScreen{{0, 0}, {1000, 700}};

// Shell, menu panel, team pool and sort choice are all set up before the loop, so the timing
// covers just drawing the frame and handing its output back.
void BM_SetupPageFrameWithHundredSortedTeams(benchmark::State& state) {
    desktop::testing::Rig rig;
    auto shell = desktop::DesktopShell::new_with_normal_match(
        std::nullopt, rig.environment(std::unexpected(std::string("none")), {}, {}));
    shell->frontend.pages = std::make_shared<frontend::FramePages>();
    kx::ui::Context ctx;
    frontend_menu::MenuAssets assets;
    // A single tiny image stands in for the menu artwork, so no sample program is parsed here. Its
    // 16 zero bytes match 2 × 2 pixels of 4 bytes.
    assets.images = {{std::vector<std::uint8_t>(16, 0), 248, 2, 2}};
    // The assets are moved into the shared bundle and must not be read after this line.
    frontend::install_menu_panel(*shell, ctx, std::make_shared<const frontend_menu::MenuAssets>(std::move(assets)), "");
    (void)shell->shell.enter(0);
    (void)shell->shell.hotseat();
    std::vector<kx::testkit::TeamRecordFields> teams(100);
    // The names run from "Team 0" to "Team 99". Every other field keeps the same default, so the
    // records handed to the pool differ by name alone.
    for (std::size_t i = 0; i < teams.size(); ++i) teams[i].team_name = "Team " + std::to_string(i);
    (void)shell->shell.import_teams(kx::testkit::write_team_pool(teams), {0, 1, -1, -1, -1, -1});
    // Sorted by points, as the heading's click stores it.
    const kx::ui::Id sort = kx::ui::Id::child_str(kx::ui::Id::from_text("setup-team-library"), "original-team-ranking");
    // The value is stored as std::uint8_t under an id built from a parent and a child string. Keep
    // the type and both strings in step with the page when changing either.
    ctx.with_typed_values([&](kx::ui::TypedValues& v) { v.insert_value<std::uint8_t>(sort, 7); });
    for (auto _ : state) {
        // Built anew on each pass because run_ui takes it by move. It carries no events, so the
        // frame sees no pointer or key input.
        kx::ui::RawInput raw;
        raw.screen_rect = kScreen;
        auto out = ctx.run_ui(std::move(raw), [&](kx::ui::Ui& u) { frontend::draw_frontend_frame(*shell, u); });
        benchmark::DoNotOptimize(out);
        // Must come after DoNotOptimize, since the output is moved away here.
        ctx.reuse_output(std::move(out));
    }
}
BENCHMARK(BM_SetupPageFrameWithHundredSortedTeams)->Unit(benchmark::kMicrosecond);

// The anchor: the toolkit's own scrolled list of 100 labels.
void BM_ToolkitListOfHundredLabels(benchmark::State& state) {
    kx::ui::Context ctx;
    std::vector<std::string> names;
    // The same texts as the team names, built ahead of the loop so that string building is not
    // timed.
    for (int i = 0; i < 100; ++i) names.push_back("Team " + std::to_string(i));
    for (auto _ : state) {
        kx::ui::RawInput raw;
        raw.screen_rect = kScreen;
        auto out = ctx.run_ui(std::move(raw), [&](kx::ui::Ui& u) {
            kx::ui::ScrollArea::vertical().show(u, [&](kx::ui::Ui& inner) {
                // All 100 labels are submitted on each frame, including those beyond the visible
                // part of the list.
                for (const std::string& name : names) kx::ui::Label(kx::ui::WidgetText(name)).ui(inner);
            });
        });
        benchmark::DoNotOptimize(out);
        ctx.reuse_output(std::move(out));
    }
}
BENCHMARK(BM_ToolkitListOfHundredLabels)->Unit(benchmark::kMicrosecond);

}  // namespace
