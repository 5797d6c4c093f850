// One headless frame of the original-look setup page through the frontend
// router, with 100 saved teams in the list beside the same frame with none:
// the teams' rows, icons and statistics cells must cost under 1 ms more.
#include <benchmark/benchmark.h>

#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/desktop/frame_pages.hpp"
#include "kx/client/desktop/frontend_calls.hpp"
#include "kx/client/desktop/frontend_frame.hpp"
#include "kx/client/frontend_kit/menu_panel.hpp"
#include "kx/client/frontend_menu/menu_bundle.hpp"
#include "kx/testkit/team.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/frame_output.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/ui.hpp"

#include "shell_fakes.hpp"

namespace {

using namespace kx::client;

constexpr kx::ui::Rect kSetupScreen{{0, 0}, {1000, 700}};

// Returns an all-zero picture of w by h pixels at four bytes each, so image(227, 40, 30) holds
// 4800 bytes. Widening w to size_t first keeps the product out of int, which two large 16-bit
// sides would overflow.
frontend_menu::MenuImage image(std::uint16_t id, std::uint16_t w, std::uint16_t h) {
    return {std::vector<std::uint8_t>(std::size_t{w} * h * 4, 0), id, w, h};
}

void BM_LocalSetupPageFrame(benchmark::State& state) {
    desktop::testing::Rig rig;
    auto shell = desktop::DesktopShell::new_with_normal_match(
        std::nullopt, rig.environment(std::unexpected(std::string("none")), {}, {}));
    shell->frontend.pages = std::make_shared<frontend::FramePages>();
    kx::ui::Context ctx;
    frontend_menu::MenuAssets assets;
    assets.images = {image(227, 40, 30), image(248, 4, 4), image(451, 80, 25), image(452, 80, 25)};
    assets.editor_icons = std::vector<frontend_menu::MenuImage>{image(244, 160, 16)};
    // The assets are moved into a shared const object here, so every picture has to be added
    // before this call.
    frontend::install_menu_panel(*shell, ctx, std::make_shared<const frontend_menu::MenuAssets>(std::move(assets)), "");
    (void)shell->shell.enter(0);
    (void)shell->shell.hotseat();
    const auto count = static_cast<std::size_t>(state.range(0));
    // Arg(0) skips the import and leaves the baseline frame without pool teams. Otherwise the
    // first two pool teams fill two slots and the four -1 entries select none.
    if (count > 0) {
        std::vector<kx::testkit::TeamRecordFields> teams(count);
        for (std::size_t i = 0; i < teams.size(); ++i) {
            teams[i].team_name = "Team " + std::to_string(i);
            // Gives the teams varied values from 0 to 100. With 100 teams they run from 0 to 99,
            // so none repeats.
            teams[i].cpu_word = static_cast<std::uint32_t>(i % 101);
        }
        (void)shell->shell.import_teams(kx::testkit::write_team_pool(teams), {0, 1, -1, -1, -1, -1});
    }
    // The shell, context and imported teams outlive the iterations, so only the frame itself is
    // timed. The input is built anew each time because run_ui takes it by move.
    for (auto _ : state) {
        kx::ui::RawInput raw;
        raw.screen_rect = kSetupScreen;
        auto out = ctx.run_ui(std::move(raw), [&](kx::ui::Ui& u) { frontend::draw_frontend_frame(*shell, u); });
        benchmark::DoNotOptimize(out);
        // Hands the finished output back to the context for the next frame to reuse. It comes last
        // because the move gives up `out`.
        ctx.reuse_output(std::move(out));
    }
}
BENCHMARK(BM_LocalSetupPageFrame)->Arg(0)->Arg(100)->Unit(benchmark::kMicrosecond);

}  // namespace
