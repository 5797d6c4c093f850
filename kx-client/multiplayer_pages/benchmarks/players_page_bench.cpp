// One frame of the multiplayer page on the host's Players and Teams page
// with eight players, six team slots and 64 chat lines, beside the anchor
// in the same program: one frame of as many plain toolkit buttons as the
// page draws rows, lines and controls.
#include <benchmark/benchmark.h>

#include "kx/ui/widgets/button.hpp"

#include "../lobby/tests/game_rig.hpp"

namespace {

using namespace kx::client;
using multiplayer_pages::testing::GameRig;

constexpr int kPlayers = 8;
constexpr int kSlots = 6;
constexpr int kChatLines = 64;
// Eight player and watcher rows, six team rows under their players, six
// slot rows, the chat lines, and the page's controls: two Dismiss, Send,
// Copy, the chat field, two tabs, the door, Go, Ready and Leave.
constexpr int kPageItems = kPlayers + kSlots + kSlots + kChatLines + 11;

void BM_PlayersPageFrame(benchmark::State& state) {
    GameRig r;
    std::vector<game_lobby::LobbyPlayer> players;
    for (int i = 0; i < kPlayers; ++i)
        players.push_back(multiplayer_pages::testing::player("Player " + std::to_string(i + 1),
                                                             static_cast<kx::net::PeerId>(i + 1), i % 2 == 0));
    std::vector<game_lobby::LobbySeat> seats;
    for (int i = 0; i < kSlots; ++i)
        seats.push_back(multiplayer_pages::testing::held(static_cast<kx::net::PeerId>(i + 1)));
    r.lobby(std::move(players), std::move(seats), 1, {"Reds", "Blues", "Greens", "Yellows", "Pinks", "Greys"});
    auto lines = std::make_shared<std::vector<network_chat::ChatLine>>();
    for (int i = 0; i < kChatLines; ++i)
        lines->push_back(
            {.text = "Player 2: line " + std::to_string(i), .classic = "<Player 2> line " + std::to_string(i)});
    r.snapshot->chat_lines = lines;
    r.code = "ABC-123";
    r.frames(3);
    for (auto _ : state) {
        r.frame();
        benchmark::DoNotOptimize(r.out);
    }
}
BENCHMARK(BM_PlayersPageFrame);

void BM_AnchorToolkitButtonsForThePage(benchmark::State& state) {
    kx::ui::Context ctx;
    ctx.set_accessibility_active(true);
    double time = 1.0;
    for (auto _ : state) {
        time += 0.05;
        kx::ui::RawInput raw;
        raw.time = time;
        raw.screen_rect = kx::ui::Rect{{0, 0}, {800, 600}};
        kx::ui::FrameOutput out = ctx.run_ui(std::move(raw), [](kx::ui::Ui& u) {
            for (int i = 0; i < kPageItems; ++i)
                benchmark::DoNotOptimize(kx::ui::Button(kx::ui::WidgetText("Row " + std::to_string(i))).ui(u));
        });
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_AnchorToolkitButtonsForThePage);

}  // namespace
