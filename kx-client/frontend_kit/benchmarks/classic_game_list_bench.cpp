// One frame of the classic game list with 64 rows (every picture loaded,
// ordered by players), beside its anchor: 64 plain toolkit buttons in the
// same frame loop.
#include "kx/client/frontend_kit/classic_game_list.hpp"

#include <functional>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "kx/client/frontend_kit/menu_panel.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/frame_output.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/paint/texture.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widgets/button.hpp"

namespace {

using namespace kx::client;

constexpr kx::ui::Rect kListScreen{{0, 0}, {640, 480}};
constexpr std::size_t kRows = 64;

// The frame loop both benchmarks run.
void run_frames(benchmark::State& state, kx::ui::Context& ctx, const std::function<void(kx::ui::Ui&)>& page) {
    // Setup done before this loop is not timed. The caller's context outlives the iterations, so
    // what it keeps in UI memory carries over from frame to frame.
    for (auto _ : state) {
        // Fresh input with just the screen size: no pointer or key events, so no frame clicks a
        // row, a header or a button.
        kx::ui::RawInput raw;
        raw.screen_rect = kListScreen;
        auto out = ctx.run_ui(std::move(raw), page);
        // Must come before the output is moved away on the next line.
        benchmark::DoNotOptimize(out);
        ctx.reuse_output(std::move(out));
    }
}

void BM_ClassicGameListSixtyFourRows(benchmark::State& state) {
    kx::ui::Context ctx;
    frontend::MenuPanel panel;
    // The last step starts at 16 × 19 = 304 and ends at 304 + 16 = 320, the full width of the
    // texture stored below under the same 340.
    for (std::uint16_t k = 0; k < 20; ++k)
        panel.lists.a.push_back({340, static_cast<std::uint16_t>(16 * k), 16, 18, 320});
    panel.menu_images.emplace(340, ctx.add_named_texture("rows", kx::ui::ColorImage({320, 18}, {}), {}));
    std::vector<frontend::GameRow> rows;
    for (std::size_t i = 0; i < kRows; ++i) {
        const std::string name = "Game " + std::to_string(i);
        // Player counts repeat 0 to 7, so ordering by players meets eight-way ties. Row 5 alone is
        // selected, rows 0, 11, 22, 33, 44 and 55 are disabled, and the state cycles through 1, 2
        // and 3.
        rows.push_back({name + ", " + std::to_string(i % 8) + " players", name, static_cast<std::uint8_t>(i % 8),
                        i == 5, i % 11 != 0, static_cast<std::uint8_t>(i % 3 + 1)});
    }
    std::uint8_t sort = frontend::kGameListByPlayers;
    run_frames(state, ctx, [&](kx::ui::Ui& u) {
        auto chosen = frontend::classic_game_list(u, panel, {{268, 50}, {618, 316}}, "multiplayer-rooms", rows, sort);
        benchmark::DoNotOptimize(chosen);
    });
}
BENCHMARK(BM_ClassicGameListSixtyFourRows)->Unit(benchmark::kMicrosecond);

// The anchor: 64 plain buttons with the same names.
void BM_ToolkitSixtyFourButtons(benchmark::State& state) {
    kx::ui::Context ctx;
    std::vector<std::string> names;
    // Built once, as the rows are, so making the strings stays out of the timing.
    for (std::size_t i = 0; i < kRows; ++i) names.push_back("Game " + std::to_string(i));
    run_frames(state, ctx, [&](kx::ui::Ui& u) {
        for (const std::string& name : names) (void)kx::ui::Button(kx::ui::WidgetText(name)).ui(u);
    });
}
BENCHMARK(BM_ToolkitSixtyFourButtons)->Unit(benchmark::kMicrosecond);

}  // namespace
