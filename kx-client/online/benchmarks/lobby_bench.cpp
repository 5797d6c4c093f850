// One frame of the online lobby page with eight members, six team slots
// and 64 chat lines, beside a frame of as many plain menu option rows (78)
// on the same page in the same process. Both lay out their labels,
// hit-test the pointer and build their shapes through the frame pass; only
// the ratio of the two is meaningful on a shared machine.
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>

#include "kx/client/menu_kit/menu_frame.hpp"
#include "kx/client/menu_kit/menu_state.hpp"
#include "kx/client/menu_kit/option_row.hpp"
#include "kx/client/online/lobby/lobby_page.hpp"
#include "kx/client/online/online_shell.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/frame_output.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/text/text_engine.hpp"
#include "kx/ui/ui.hpp"

#include "online_bench_shell.hpp"

namespace lobby_bench {

using namespace kx;

constexpr int kMembers = 8;
constexpr int kSlots = 6;
constexpr int kChatLines = 64;
constexpr float kPageWidth = 1280.0f;
constexpr float kPageHeight = 800.0f;
constexpr float kAnchorHeight = 4200.0f;  // every anchor row on screen
constexpr float kUnit = 16.0f;

// A host's lobby: eight members, the first five holding a slot each, one
// computer slot, and 64 chat lines.
client::game_lobby::LobbyView lobby_view() {
    client::game_lobby::LobbyView v;
    v.title = "Ann's game";
    v.snapshot.is_host = true;
    v.snapshot.local_player = 1;
    for (int i = 0; i < kMembers; ++i)
        v.snapshot.players.push_back({"Member " + std::to_string(i + 1), static_cast<std::uint32_t>(i + 1),
                                      static_cast<std::uint8_t>(i % 2), static_cast<std::uint8_t>(1 + i)});
    for (int i = 0; i < kSlots; ++i) {
        const client::game_lobby::LobbySeat seat =
            i < 5 ? client::game_lobby::LobbySeat{2, static_cast<std::uint32_t>(i + 1)}
                  : client::game_lobby::LobbySeat{1, 0};
        v.team_rows.push_back({"Team " + std::to_string(i + 1), seat});
    }
    auto chat = std::make_shared<std::vector<client::network_chat::ChatLine>>();
    for (int i = 0; i < kChatLines; ++i)
        chat->push_back({.text = "Member " + std::to_string(i % kMembers + 1) + ": line " + std::to_string(i),
                         .classic = {},
                         .local = false,
                         .kind = net::ChatKind::Say});
    v.snapshot.chat_lines = std::move(chat);
    v.pool_team_names = std::make_shared<const std::vector<std::string>>();
    v.invite_code = "K7Q2ZX";
    v.door = 1;
    v.may_ready = true;
    return v;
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
    ui::FrameOutput run(float height, Body&& body) {
        ui::RawInput raw;
        raw.screen_rect = ui::Rect{{0, 0}, {kPageWidth, height}};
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

void BM_OnlineLobby8Members6Slots64Lines(benchmark::State& state) {
    BenchFrame bench;
    online_bench::BenchShell shell;
    const client::game_lobby::LobbyView view = lobby_view();
    std::vector<client::online::lobby::Act> acts;
    for (auto _ : state) {
        ui::FrameOutput out = bench.run(kPageHeight, [&](client::menu::MenuFrame& frame) {
            client::online::OnlineShell online = shell.view();
            client::online::lobby::show(online, frame, {{0, 0}, {kPageWidth, kPageHeight}}, view, acts);
        });
        acts.clear();
        benchmark::DoNotOptimize(out.shapes.size());
    }
}
BENCHMARK(BM_OnlineLobby8Members6Slots64Lines);

// The anchor: 78 option rows, one under the other.
void BM_OnlineLobbyAnchor78OptionRows(benchmark::State& state) {
    BenchFrame bench;
    constexpr int kRows = kMembers + kSlots + kChatLines;
    std::vector<std::string> labels;
    for (int i = 0; i < kRows; ++i) labels.push_back("Row " + std::to_string(i));
    for (auto _ : state) {
        ui::FrameOutput out = bench.run(kAnchorHeight, [&](client::menu::MenuFrame& frame) {
            float y = 2.0f * kUnit;
            for (int i = 0; i < kRows; ++i) {
                const ui::Id id = ui::Id::with(ui::Id::from_text("row"), static_cast<std::uint64_t>(i));
                (void)client::menu::menu_option_row(frame, id, {{kUnit, y}, {kPageWidth - kUnit, y + 3.0f * kUnit}},
                                                    labels[static_cast<std::size_t>(i)], 1, true);
                y += 3.45f * kUnit;
            }
        });
        benchmark::DoNotOptimize(out.shapes.size());
    }
}
BENCHMARK(BM_OnlineLobbyAnchor78OptionRows);

}  // namespace lobby_bench
