// One headless frame of the plain-look Setup screen through the frontend
// router, its "Teams and schemes" section open, with a 100-team pool and six
// filled slots beside the same frame with no pool: the team list and the
// slot rows must cost under 1 ms more.
#include <benchmark/benchmark.h>

#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/desktop/frame_pages.hpp"
#include "kx/client/desktop/frontend_frame.hpp"
#include "kx/testkit/team.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/context/typed_values.hpp"
#include "kx/ui/frame_output.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/ui.hpp"

#include "shell_fakes.hpp"

namespace {

using namespace kx::client;

constexpr kx::ui::Rect kRecordPageScreen{{0, 0}, {1000, 700}};

void BM_SetupRecordPageFrame(benchmark::State& state) {
    desktop::testing::Rig rig;
    auto shell = desktop::DesktopShell::new_with_normal_match(
        std::nullopt, rig.environment(std::unexpected(std::string("none")), {}, {}));
    shell->frontend.pages = std::make_shared<frontend::FramePages>();
    shell->frontend.hub.quick_setup = false;
    kx::ui::Context ctx;
    ctx.with_typed_values([](kx::ui::TypedValues& v) {
        v.set_temp_bool(kx::ui::Id::child_str(kx::ui::Id::from_text("Teams and schemes"), "open"), true);
    });
    (void)shell->shell.enter(0);
    (void)shell->shell.hotseat();
    const auto count = static_cast<std::size_t>(state.range(0));
    if (count > 0) {
        std::vector<kx::testkit::TeamRecordFields> teams(count);
        for (std::size_t i = 0; i < teams.size(); ++i) teams[i].team_name = "Team " + std::to_string(i);
        (void)shell->shell.import_teams(kx::testkit::write_team_pool(teams), {0, 1, 2, 3, 4, 5});
        for (std::uint32_t slot = 0; slot < 6; ++slot) shell->selected_team_slots[slot] = slot * 10;
    }
    for (auto _ : state) {
        kx::ui::RawInput raw;
        raw.screen_rect = kRecordPageScreen;
        auto out = ctx.run_ui(std::move(raw), [&](kx::ui::Ui& u) { frontend::draw_frontend_frame(*shell, u); });
        benchmark::DoNotOptimize(out);
        ctx.reuse_output(std::move(out));
    }
}
BENCHMARK(BM_SetupRecordPageFrame)->Arg(0)->Arg(100)->Unit(benchmark::kMicrosecond);

}  // namespace
