// One frame of the joiner's Weapons tab with a full settings list (38
// weapon rows and the 34 settings of the shown weapon, every one marked
// changed against the default weapons), beside the anchor in the same
// program: one frame of as many plain original-look list rows in one
// scrolled list context.
#include <benchmark/benchmark.h>

#include "kx/client/frontend_kit/classic_list.hpp"
#include "kx/testkit/wepfile.hpp"

#include "../tests/view_rig.hpp"

namespace {

using namespace kx::client;
using multiplayer_pages::joiner_view::testing::sample_setup;
using multiplayer_pages::joiner_view::testing::shared;
using multiplayer_pages::joiner_view::testing::ViewRig;

constexpr int kSetupRows = 38 + 34;

void BM_WeaponsTabFullSettings(benchmark::State& state) {
    ViewRig r;
    r.tab = multiplayer_pages::joiner_view::kWeaponsTab;
    auto setup = sample_setup();
    kx::testkit::WepFile scheme;
    for (auto& row : scheme.rows) row.fill(3);
    setup.weapon_scheme = kx::testkit::wepfile(scheme);
    r.cache.previous_setup = shared(sample_setup());
    r.cache.setup = shared(setup);
    r.frame();
    r.frame();
    for (auto _ : state) {
        r.frame();
        benchmark::DoNotOptimize(r.out);
    }
}
BENCHMARK(BM_WeaponsTabFullSettings);

void BM_AnchorOriginalListRows(benchmark::State& state) {
    kx::ui::Context ctx;
    ctx.set_accessibility_active(true);
    double time = 1.0;
    for (auto _ : state) {
        time += 0.05;
        kx::ui::RawInput raw;
        raw.time = time;
        raw.screen_rect = kx::ui::Rect{{0, 0}, {800, 600}};
        kx::ui::FrameOutput out = ctx.run_ui(std::move(raw), [](kx::ui::Ui& u) {
            const frontend::ListRowStyle style = frontend::list_row_style(u);
            for (int i = 0; i < kSetupRows; ++i)
                benchmark::DoNotOptimize(
                    frontend::original_list_row(u, "Weapon " + std::to_string(i), i == 3, true, style));
        });
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_AnchorOriginalListRows);

}  // namespace
