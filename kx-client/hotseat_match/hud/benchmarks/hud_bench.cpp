// The HUD of a frame with six teams (clock box, six full bars with their
// names in the team fonts, the wind bar with its strip, the round clock)
// beside the anchor: the same number of plain rectangles, 122 + 6 × 73 +
// 77, added in a pass of the same context. An empty pass is measured too,
// so the pass's own cost can be taken off both.
#include <benchmark/benchmark.h>

#include "hud_fixture.hpp"

namespace kx::client::hotseat_match::hud {
namespace {

constexpr int kAnchorRects = 122 + 6 * 73 + 77;

HudBaselineModel six_teams() {
    HudBaselineModel m = testing::clock_model(4250);
    m.round_clock_in_box = 1;
    m.round_time = 125000;
    for (std::uint8_t t = 1; t <= 6; ++t) {
        TeamBarEntry e;
        e.name_text = e.name_bytes.emplace("Team");
        e.row_key = t;
        e.y = -t * 65536;
        e.health_share = 65536;
        e.total_health = 400;
        e.font_role = static_cast<std::uint8_t>(t + 8);
        m.team_bars.push_back(e);
    }
    return m;
}

void BM_EmptyPass(benchmark::State& state) {
    testing::HudFixture f;
    for (auto _ : state) f.world.pass([](ui::Ui&) {});
}

void BM_PlainRectangles(benchmark::State& state) {
    testing::HudFixture f;
    for (auto _ : state)
        f.world.pass([](ui::Ui& ui) {
            const ui::Painter& p = ui.painter();
            for (int k = 0; k < kAnchorRects; ++k)
                p.rect_filled(ui::Rect::from_min_size({static_cast<float>(k % 600), static_cast<float>(k / 600)}, {1, 1}),
                              {}, ui::Color32::kWhite);
        });
}

void BM_PaintHudLabelsSixTeams(benchmark::State& state) {
    testing::HudFixture f;
    f.world.ctx.set_accessibility_active(false);
    f.wind.wind = 21846;
    const HudBaselineModel model = six_teams();
    const HudResources res{&f.team_fonts, f.art.get()};
    for (auto _ : state)
        f.world.pass([&](ui::Ui& ui) { paint_hud_labels(ui, f.hud, model, f.shade, res, f.wind); });
}

BENCHMARK(BM_EmptyPass);
BENCHMARK(BM_PlainRectangles);
BENCHMARK(BM_PaintHudLabelsSixTeams);

}  // namespace
}  // namespace kx::client::hotseat_match::hud
