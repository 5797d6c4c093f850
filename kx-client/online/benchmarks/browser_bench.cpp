// One frame of the Online screen's games browser holding 64 game rows under
// 16 room chips, beside a frame of as many plain menu option rows (80) on
// the same page in the same process. Both lay out their labels, hit-test
// the pointer and build their shapes through the frame pass; only the
// ratio of the two is meaningful on a shared machine.
#include "kx/client/online/browser.hpp"

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>

#include "kx/client/menu_kit/menu_frame.hpp"
#include "kx/client/menu_kit/menu_state.hpp"
#include "kx/client/menu_kit/option_row.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/frame_output.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/text/text_engine.hpp"
#include "kx/ui/ui.hpp"

#include "online_bench_shell.hpp"

namespace {

using namespace kx;

constexpr int kGames = 64;
constexpr int kRooms = 16;
constexpr float kPageWidth = 1280.0f;
constexpr float kPageHeight = 4200.0f;  // every row on screen for both
constexpr float kUnit = 16.0f;

std::vector<client::network_discovery::LobbyListing> browser_listings() {
    std::vector<client::network_discovery::LobbyListing> out;
    for (int i = 0; i < kGames + kRooms; ++i) {
        client::network_discovery::LobbyListing l;
        l.id = "id" + std::to_string(i);
        l.room = i >= kGames;
        l.name = (l.room ? "Room " : "Game ") + std::to_string(i);
        l.host = "Host " + std::to_string(i);
        l.rules = client::network_discovery::kListingRules;
        l.protocol = client::network_discovery::kListingProtocol;
        l.players = static_cast<std::uint8_t>(i % 6);
        l.capacity = 6;
        l.watchers = static_cast<std::uint8_t>(i % 3);
        l.is_protected = i % 5 == 0;
        l.locked = i % 7 == 0;
        out.push_back(std::move(l));
    }
    return out;
}

struct BenchFrame {
    ui::Context ctx;
    client::menu::MenuFocus focus;
    client::menu::MenuAnimations animations;
    std::vector<std::uint8_t> cues;
    std::optional<client::menu::MenuNotice> notice;
    float x = 0.0f;

    BenchFrame() { ctx.set_fonts(std::make_shared<ui::TextEngine>()); }

    template <class Body>
    ui::FrameOutput run(Body&& body) {
        ui::RawInput raw;
        raw.screen_rect = ui::Rect{{0, 0}, {kPageWidth, kPageHeight}};
        x = x > 600.0f ? 0.0f : x + 1.0f;
        raw.events.push_back(ui::Event::pointer_moved({600.0f + x, 300.0f}));
        focus.begin_frame(false, false, 0, true);
        cues.clear();
        return ctx.run_ui(std::move(raw), [&](ui::Ui& root) {
            client::menu::MenuFrame frame{root, focus, animations, cues,  notice, kUnit, client::menu::kDeviceKeyboard,
                                          0.0,  {},    {},         false, {}};
            body(frame);
        });
    }
};

void BM_OnlineBrowser64GamesAnd16Chips(benchmark::State& state) {
    BenchFrame bench;
    online_bench::BenchShell shell;
    shell.listings = browser_listings();
    const client::online::LobbyReachability reach{client::online::LobbyReachability::Kind::Reachable, {}};
    for (auto _ : state) {
        ui::FrameOutput out = bench.run([&](client::menu::MenuFrame& frame) {
            client::online::OnlineShell view = shell.view();
            client::online::draw_games_browser(view, frame, {{0, 0}, {kPageWidth, kPageHeight}}, false, reach);
        });
        benchmark::DoNotOptimize(out.shapes.size());
    }
}
BENCHMARK(BM_OnlineBrowser64GamesAnd16Chips);

// The anchor: 80 option rows of the row height, one under the other.
void BM_OnlineAnchor80OptionRows(benchmark::State& state) {
    BenchFrame bench;
    std::vector<std::string> labels;
    for (int i = 0; i < kGames + kRooms; ++i) labels.push_back("Game " + std::to_string(i));
    for (auto _ : state) {
        ui::FrameOutput out = bench.run([&](client::menu::MenuFrame& frame) {
            float y = 2.0f * kUnit;
            for (int i = 0; i < kGames + kRooms; ++i) {
                const ui::Id id = ui::Id::with(ui::Id::from_text("row"), static_cast<std::uint64_t>(i));
                (void)client::menu::menu_option_row(frame, id, {{kUnit, y}, {kPageWidth - kUnit, y + 3.0f * kUnit}},
                                                    labels[static_cast<std::size_t>(i)], 1, true);
                y += 3.45f * kUnit;
            }
        });
        benchmark::DoNotOptimize(out.shapes.size());
    }
}
BENCHMARK(BM_OnlineAnchor80OptionRows);

}  // namespace
