// One headless frame of the play page's setup pieces (the two scheme cards,
// the team rows with a value chip each and the pool's pick list decoded)
// with six selected teams out of a pool of 100, beside the same frame with
// no teams at all, in the same executable: the difference is what the teams
// cost a frame.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/desktop/setup_calls.hpp"
#include "kx/client/menu_kit/menu_chips.hpp"
#include "kx/client/menu_kit/menu_frame.hpp"
#include "kx/client/setup/play_setup_actions.hpp"
#include "kx/testkit/team.hpp"
#include "kx/testkit/wepfile.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/frame_output.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/ui.hpp"

#include "shell_fakes.hpp"

namespace {

using namespace kx::client;
namespace ui = kx::ui;

// Holds everything that must persist from one frame to the next. Members are destroyed in reverse
// order, so the shell goes before the rig whose environment it was built from.
struct PlayFrame {
    desktop::testing::Rig rig;
    std::unique_ptr<desktop::DesktopShell> shell;
    ui::Context ctx;
    menu::MenuFocus focus;
    menu::MenuAnimations animations;
    std::vector<std::uint8_t> cues;
    std::optional<menu::MenuNotice> notice;
    double time = 0.0;

    // Enters the hotseat setup and imports a weapon scheme for both benchmarks, so the two differ
    // only in their teams. The selection reaches pool index 99, so a non-empty pool needs at least
    // 100 teams.
    explicit PlayFrame(std::size_t pool_teams) {
        shell = std::make_unique<desktop::DesktopShell>(std::nullopt,
                                                        rig.environment(std::unexpected(std::string("none")), {}, {}));
        (void)shell->shell.enter(0);
        (void)shell->shell.hotseat();
        kx::testkit::WepFile weapons;
        for (auto& row : weapons.rows) row[0] = 3;
        (void)shell->shell.import_weapons(kx::testkit::wepfile(weapons));
        // With no teams the pool, the selection and the per-team revivo counts keep the state the
        // shell starts with.
        if (pool_teams == 0) return;
        std::vector<kx::testkit::TeamRecordFields> pool(pool_teams);
        for (std::size_t i = 0; i < pool_teams; ++i) pool[i].team_name = "Team " + std::to_string(i);
        (void)shell->shell.import_teams(kx::testkit::write_team_pool(pool), {0, 17, 33, 50, 66, 99});
        shell->match_options.revivo_per_team = {3, 3, 3, 3, 3, 3};
    }

    ui::FrameOutput frame() {
        ui::RawInput raw;
        raw.screen_rect = {{0, 0}, {1280, 800}};
        // Advances the clock by a sixtieth of a second and passes on the new value, so the first
        // frame runs at 1/60. The menu frame below gets the same time.
        raw.time = time += 1.0 / 60.0;
        focus.begin_frame(false, false, 0, false);
        // Empties the list kept between frames, so that cues from earlier frames do not pile up.
        cues.clear();
        return ctx.run_ui(std::move(raw), [&](ui::Ui& root) {
            menu::MenuFrame page{root, focus, animations, cues,  notice, 16.0f, menu::kDeviceKeyboard,
                                 time, {},    {},         false, {}};
            setup::play_scheme_card(*shell, page, {{40, 100}, {600, 150}}, setup::kOptionSchemeKind);
            setup::play_scheme_card(*shell, page, {{40, 160}, {600, 210}}, setup::kWeaponSchemeKind);
            // Rows are 44 high and start 50 apart. Six of them run from 230 to 524, inside the
            // 800-high screen.
            float y = 230.0f;
            for (const setup::PlayTeamRow& row : setup::play_team_rows(*shell)) {
                (void)menu::menu_labelled_option_row(page, ui::Id::with_number("menu-play-team", row.pool_index),
                                                     {{40, y}, {600, y + 44}}, row.name,
                                                     std::to_string(row.kelbo_count));
                y += 50.0f;
            }
            // The pick list is built but not drawn. Passing its data to DoNotOptimize keeps that
            // work in the measurement.
            const auto entries = setup::pool_team_entries(*shell);
            benchmark::DoNotOptimize(entries.data());
        });
    }
};

void run(benchmark::State& state, std::size_t pool_teams) {
    PlayFrame f(pool_teams);
    // Ten untimed frames come first, so one-time work and buffer growth stay out of the timed
    // loop.
    for (int i = 0; i < 10; ++i) f.ctx.reuse_output(f.frame());
    for (auto _ : state) {
        auto out = f.frame();
        benchmark::DoNotOptimize(out);
        f.ctx.reuse_output(std::move(out));
    }
    // The constructor discards the import results, so a failed import would quietly time an empty
    // page. Counting the rows, 0 without a pool and 6 with one, turns that into a reported error.
    if (setup::play_team_rows(*f.shell).size() != (pool_teams == 0 ? 0u : 6u))
        state.SkipWithError("teams not selected");
}

void BM_PlaySetupFrameSixTeamsOfHundred(benchmark::State& state) { run(state, 100); }
BENCHMARK(BM_PlaySetupFrameSixTeamsOfHundred)->Unit(benchmark::kMicrosecond);

void BM_PlaySetupFrameNoTeams(benchmark::State& state) { run(state, 0); }
BENCHMARK(BM_PlaySetupFrameNoTeams)->Unit(benchmark::kMicrosecond);

}  // namespace
