// One frame of the multiplayer page on the Internet tab with 64 listed
// games, beside the anchor in the same program: one frame of as many plain
// toolkit buttons (64 rows and the hub's own controls) in one context.
#include <benchmark/benchmark.h>

#include "kx/ui/widgets/button.hpp"

#include "../tests/hub_rig.hpp"

namespace {

using namespace kx::client;
using multiplayer_pages::testing::HubRig;

constexpr int kGames = 64;
// The hub's controls on this tab besides the rows: four tabs, Back, eight
// action buttons, three fields, the nation and two list headers.
constexpr int kHubControls = 19;

void BM_HubFrameInternet64(benchmark::State& state) {
    HubRig r;
    r.settings.name = "Ada";
    for (int i = 0; i < kGames; ++i) {
        network_discovery::LobbyListing l;
        l.id = "code" + std::to_string(i);
        l.name = "Game " + std::to_string(i);
        l.rules = 27;
        l.protocol = 11;
        l.players = static_cast<std::uint8_t>(i % 6);
        l.capacity = 6;
        l.is_protected = i % 3 == 0;
        r.listings.push_back(std::move(l));
    }
    r.frames(3);
    for (auto _ : state) {
        r.frame();
        benchmark::DoNotOptimize(r.out);
    }
}
BENCHMARK(BM_HubFrameInternet64);

void BM_AnchorToolkitButtons(benchmark::State& state) {
    kx::ui::Context ctx;
    ctx.set_accessibility_active(true);
    double time = 1.0;
    for (auto _ : state) {
        time += 0.05;
        kx::ui::RawInput raw;
        raw.time = time;
        raw.screen_rect = kx::ui::Rect{{0, 0}, {800, 600}};
        kx::ui::FrameOutput out = ctx.run_ui(std::move(raw), [](kx::ui::Ui& u) {
            for (int i = 0; i < kGames + kHubControls; ++i)
                benchmark::DoNotOptimize(kx::ui::Button(kx::ui::WidgetText("Game " + std::to_string(i))).ui(u));
        });
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_AnchorToolkitButtons);

}  // namespace
