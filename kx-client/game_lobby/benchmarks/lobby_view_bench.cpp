// One frame's lobby snapshot and lobby view of a full lobby (eight players,
// six seats, 64 chat lines, a 1 MiB Setup), for the host and for a joiner
// whose host repeats an unchanged Setup, beside the anchor in the same
// program: one memcpy of that Setup's 1 MiB. The Setup is shared, never
// copied, so a frame should cost well under a tenth of the anchor.
#include "kx/client/game_lobby/lobby_view.hpp"

#include <cstring>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "kx/client/game_lobby/host_setup_view.hpp"
#include "kx/client/game_lobby/lobby_names.hpp"
#include "kx/client/network_lobby/lobby_host.hpp"
#include "kx/client/network_lobby/setup.hpp"
#include "kx/client/network_transport/enet_transport.hpp"

namespace {

using namespace kx::client;
using game_lobby::SessionPhase;

constexpr std::size_t kSetupBytes = 1 << 20;

std::shared_ptr<const network_lobby::NetworkSetup> full_setup() {
    network_lobby::NetworkSetup s;
    s.option_scheme = std::vector<std::uint8_t>(kSetupBytes, 7);
    return std::make_shared<const network_lobby::NetworkSetup>(std::move(s));
}

kx::net::LobbyMessage::State full_state() {
    kx::net::LobbyMessage::State state;
    for (kx::net::PeerId p = 1; p <= 8; ++p)
        state.members.push_back(
            {.peer = p, .name = "Player " + std::to_string(p), .nation = 3, .confirmed = p % 2 == 1});
    for (kx::net::PeerId p = 1; p <= 6; ++p) state.slots.push_back({kx::net::Slot::Form::Held, p});
    return state;
}

network_chat::ChatBox full_chat() {
    network_chat::ChatBox chat;
    for (int i = 0; i < 64; ++i) chat.notice("Player 3: a lobby line of ordinary length, number " + std::to_string(i));
    return chat;
}

void BM_MemcpySetup(benchmark::State& state) {
    const std::vector<std::uint8_t> from(kSetupBytes, 7);
    std::vector<std::uint8_t> to(kSetupBytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), kSetupBytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MemcpySetup);

void BM_HostLobbyFrame(benchmark::State& state) {
    auto transport = network_transport::enet::EnetTransport::host(network_transport::SocketAddress::loopback(0), {});
    if (!transport) {
        state.SkipWithError("no transport");
        return;
    }
    network_lobby::LobbyHost host(*transport, "Player 1", 3, true);
    const auto full = full_state();
    host.members = full.members;
    host.slots = full.slots;
    const auto chat = full_chat();
    const auto setup = full_setup();
    const std::optional<std::string> code = std::string("ABCD");
    game_lobby::ChatHistory history;
    for (auto _ : state) {
        auto snapshot = game_lobby::lobby_snapshot(
            {.phase = SessionPhase::Lobby, .host = &host, .chat = &chat, .chat_history = &history, .setup = setup});
        auto view = game_lobby::build_lobby_view(std::move(*snapshot),
                                                 {.player_name = "Player 1", .host = &host, .invite_code = &code});
        benchmark::DoNotOptimize(view);
    }
}
BENCHMARK(BM_HostLobbyFrame);

void BM_JoinerLobbyFrame(benchmark::State& state) {
    const auto full = full_state();
    const auto chat = full_chat();
    const auto setup = full_setup();
    game_lobby::HostSetupViewCache cache;
    game_lobby::ChatHistory history;
    // The own pool's hundred names, computed once when the pool was stored.
    const auto pool_names = std::make_shared<const std::vector<std::string>>(
        game_lobby::pool_team_names(std::vector<std::uint8_t>(412 * 100, 65)));
    for (auto _ : state) {
        // The host repeats its unchanged Setup every frame.
        const game_lobby::HostAnnouncement announced{.settings = {.door_open = true}, .setup = setup};
        game_lobby::refresh_host_setup_view(cache, SessionPhase::Lobby, false, announced);
        auto snapshot = game_lobby::lobby_snapshot({.phase = SessionPhase::Lobby,
                                                    .announced = &full,
                                                    .chat = &chat,
                                                    .chat_history = &history,
                                                    .local_peer = 5,
                                                    .setup = cache.setup});
        game_lobby::LobbyViewInputs in{.player_name = "Player 5", .pool_team_names = pool_names};
        in.announced = &cache;
        auto view = game_lobby::build_lobby_view(std::move(*snapshot), in);
        benchmark::DoNotOptimize(view);
    }
}
BENCHMARK(BM_JoinerLobbyFrame);

}  // namespace
