// The lobby snapshot over a host on a real ENet transport on 127.0.0.1,
// and over the lobby state a joiner received.
#include "kx/client/game_lobby/lobby_snapshot.hpp"

#include <gtest/gtest.h>

#include "kx/client/network_lobby/lobby_host.hpp"
#include "kx/client/network_lobby/setup.hpp"
#include "kx/client/network_transport/enet_transport.hpp"

namespace kx::client::game_lobby {
namespace {

using network_transport::SocketAddress;
using network_transport::enet::EnetTransport;

// Checks lobby_snapshot from both sides of a lobby. With a host in the session, the snapshot is
// read from that LobbyHost and carries a start blocker; without one, it is read from the announced
// state, and the local player is found by its peer id. The session passes raw pointers, so the
// tests keep the host, state, chat and history in locals that outlive the calls. The last test
// also covers the chat lines that successive snapshots share.
struct SnapshotHost {
    std::unique_ptr<EnetTransport> transport;
    std::unique_ptr<network_lobby::LobbyHost> host;
    SnapshotHost() {
        auto t = EnetTransport::host(SocketAddress::loopback(0), {});
        EXPECT_TRUE(t) << t.error().to_string();
        transport = std::make_unique<EnetTransport>(std::move(*t));
        host = std::make_unique<network_lobby::LobbyHost>(*transport, "Host", 3, false);
    }
};

// The two members differ in their confirmed flag, so a ready value shows whose entry was read:
// false for peer 1, true for peer 7.
net::LobbyMessage::State announced_state() {
    net::LobbyMessage::State state;
    state.members = {{.peer = 1, .name = "Host", .nation = 3, .confirmed = false},
                     {.peer = 7, .name = "Ann", .nation = 4, .confirmed = true}};
    state.slots = {{net::Slot::Form::Held, 7}, {net::Slot::Form::Fixed, 0}, {net::Slot::Form::Open, 0}};
    return state;
}

TEST(LobbySnapshot, OnlyInTheLobbyAndStartingPhases) {
    SnapshotHost h;
    // A host is given in both cases, so the phase alone is what withholds the snapshot.
    for (auto phase : {SessionPhase::None, SessionPhase::Match})
        EXPECT_FALSE(lobby_snapshot({.phase = phase, .host = h.host.get()}));
    const auto lobby = lobby_snapshot({.phase = SessionPhase::Lobby, .host = h.host.get()});
    ASSERT_TRUE(lobby);
    EXPECT_FALSE(lobby->started);
    // started follows the phase here: the test never touches the host's own match_started.
    const auto starting = lobby_snapshot({.phase = SessionPhase::Starting, .host = h.host.get()});
    ASSERT_TRUE(starting);
    EXPECT_TRUE(starting->started);
    EXPECT_TRUE(players_page_outcome(*starting).started);
}

TEST(LobbySnapshot, HostReadsItsLobby) {
    SnapshotHost h;
    // The new member lands at index 1, behind the host's own entry that the constructor made.
    h.host->members.push_back({.peer = 7, .name = "Ann", .nation = 4, .confirmed = true});
    h.host->slots = announced_state().slots;
    auto setup = std::make_shared<const network_lobby::NetworkSetup>();
    auto s = lobby_snapshot({.phase = SessionPhase::Lobby, .host = h.host.get(), .setup = setup});
    ASSERT_TRUE(s);
    EXPECT_TRUE(s->is_host);
    EXPECT_EQ(s->local_player, 1u);
    ASSERT_EQ(s->players.size(), 2u);
    EXPECT_EQ(s->players[0], (LobbyPlayer{.name = "Host", .id = 1, .ready = 0, .nation = 3}));
    EXPECT_EQ(s->players[1], (LobbyPlayer{.name = "Ann", .id = 7, .ready = 1, .nation = 4}));
    // Each seat pairs a number for the slot's form with its peer: Held by 7 becomes {2, 7}, Fixed
    // becomes {1, 0} and Open becomes {0, 0}.
    EXPECT_EQ(s->seats, (std::vector<LobbySeat>{{2, 7}, {1, 0}, {0, 0}}));
    EXPECT_FALSE(s->ready);                  // the first player's flag, not Ann's
    EXPECT_EQ(s->setup.get(), setup.get());  // shared, not copied
    EXPECT_EQ(s->start_blocker, "Choose the teams and schemes in Setup first.");

    // Index 0 is the host's own member, the one the snapshot's ready flag is taken from.
    h.host->members[0].confirmed = true;
    s = lobby_snapshot({.phase = SessionPhase::Lobby, .host = h.host.get()});
    EXPECT_TRUE(s->ready);
    const auto outcome = players_page_outcome(*s);
    EXPECT_TRUE(outcome.is_host && outcome.ready);
    EXPECT_EQ(outcome.start_blocker, s->start_blocker);
}

TEST(LobbySnapshot, JoinerFindsItselfByItsPeer) {
    const auto state = announced_state();
    struct Case {
        std::optional<net::PeerId> local_peer;
        net::PeerId local_player;
        bool ready;
    };
    // Peers 7 and 1 get the confirmed flag of their own entry. Peer 9 is in no entry, so it keeps
    // its id but is not ready; without a peer the id becomes 0.
    const Case cases[] = {{7, 7, true}, {1, 1, false}, {9, 9, false}, {std::nullopt, 0, false}};
    for (const auto& c : cases) {
        auto s = lobby_snapshot({.phase = SessionPhase::Lobby, .announced = &state, .local_peer = c.local_peer});
        ASSERT_TRUE(s);
        EXPECT_FALSE(s->is_host);
        EXPECT_EQ(s->local_player, c.local_player);
        EXPECT_EQ(s->ready, c.ready);
        EXPECT_FALSE(s->start_blocker);
        EXPECT_EQ(s->players.size(), 2u);
    }
    // Before any announcement arrives the joiner still gets a snapshot, with an empty player list,
    // rather than none.
    const auto waiting = lobby_snapshot({.phase = SessionPhase::Lobby, .local_peer = 7});
    ASSERT_TRUE(waiting);
    EXPECT_TRUE(waiting->players.empty());
    EXPECT_FALSE(waiting->ready);
}

TEST(LobbySnapshot, ChatCounterKeepsCountingPastDroppedLines) {
    network_chat::ChatBox chat;
    for (std::size_t i = 0; i < network_chat::kMaxChatLines + 6; ++i) chat.notice("line " + std::to_string(i));
    const auto state = announced_state();
    const auto s = lobby_snapshot({.phase = SessionPhase::Lobby, .announced = &state, .chat = &chat, .local_peer = 7});
    ASSERT_TRUE(s);
    EXPECT_EQ(s->chat_line_count, network_chat::kMaxChatLines + 6);
    ASSERT_EQ(s->chat_lines->size(), network_chat::kMaxChatLines);
    EXPECT_EQ(s->chat_lines->front().text, "line 6");

    // Frames share one copy until a new line arrives.
    ChatHistory history;
    // The history is what carries the shared copy from one call to the next, so both calls must be
    // given the same object.
    const LobbySession shared{
        .phase = SessionPhase::Lobby, .announced = &state, .chat = &chat, .chat_history = &history, .local_peer = 7};
    const auto first = lobby_snapshot(shared)->chat_lines;
    EXPECT_EQ(lobby_snapshot(shared)->chat_lines, first);
    chat.notice("line 70");
    const auto next = lobby_snapshot(shared)->chat_lines;
    EXPECT_NE(next, first);
    EXPECT_EQ(next->back().text, "line 70");
    EXPECT_EQ(first->back().text, "line 69");
    EXPECT_TRUE(LobbyRequest{}.empty());
    // One requested action is enough to make the request non-empty.
    EXPECT_FALSE(LobbyRequest{.leave = true}.empty());
}

}  // namespace
}  // namespace kx::client::game_lobby
