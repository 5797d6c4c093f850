// The door through a real lobby: a host and a joiner over ENet on
// 127.0.0.1, pumped round by round; the joiner's view follows the door
// the host announces.
#include <chrono>
#include <functional>
#include <thread>

#include <gtest/gtest.h>

#include "kx/client/game_lobby/lobby_view.hpp"
#include "kx/client/network_lobby/lobby_guest.hpp"
#include "kx/client/network_lobby/lobby_host.hpp"
#include "kx/client/network_transport/enet_transport.hpp"
#include "kx/client/network_transport/udp_socket.hpp"
#include "kx/testkit/progress_wait.hpp"

namespace kx::client::game_lobby {
namespace {

using network_transport::PeerEvent;
using network_transport::SocketAddress;
using network_transport::UdpSocket;
using network_transport::enet::EnetTransport;

// Members are destroyed in reverse order, so the guest and host go before the transports they were
// built on. Keep the transports declared first.
struct DoorLobby {
    std::unique_ptr<EnetTransport> host_transport, guest_transport;
    std::unique_ptr<network_lobby::LobbyHost> host;
    std::unique_ptr<network_lobby::LobbyGuest> guest;
    // Kept across calls of joiner_view, which is how previous_settings can hold the door of an
    // earlier frame.
    HostSetupViewCache cache;

    DoorLobby() {
        // Port 0 lets the system pick a free port, so parallel test runs do not collide.
        auto t = EnetTransport::host(SocketAddress::loopback(0), {});
        EXPECT_TRUE(t);
        // Read before the transport is moved from in the next statement; the guest needs the port
        // to connect.
        const auto port = t->local_address().port;
        host_transport = std::make_unique<EnetTransport>(std::move(*t));
        // The name given here reaches the joiner in the member list and becomes the title "Host's
        // game".
        host = std::make_unique<network_lobby::LobbyHost>(*host_transport, "Host", 3, true);
        auto socket = UdpSocket::bind(SocketAddress::loopback(0));
        EXPECT_TRUE(socket);
        auto g = EnetTransport::connect_on(std::move(*socket), SocketAddress::loopback(port), std::nullopt, {});
        EXPECT_TRUE(g);
        guest_transport = std::make_unique<EnetTransport>(std::move(*g));
        guest = std::make_unique<network_lobby::LobbyGuest>(*guest_transport, "Ann", 5);
    }

    // Pumps both lobbies until `done` holds, or until neither transport has
    // reported anything for five seconds (scaled by the machine's load).
    bool pump_until(const std::function<bool()>& done) {
        testkit::ProgressWait wait(std::chrono::seconds(5), std::chrono::minutes(10));
        std::size_t heard = 0;
        // The condition is tested before polling, so one that already holds returns true without
        // any traffic. A failed poll or a refused event ends the wait with false.
        while (!done()) {
            std::vector<PeerEvent> events;
            if (!host_transport->poll(events)) return false;
            for (const auto& e : events)
                if (!host->handle_transport_event(e)) return false;
            heard += events.size();
            // The vector is reused for the guest, so the host's events must go first or the guest
            // would handle them too.
            events.clear();
            if (!guest_transport->poll(events)) return false;
            for (const auto& e : events)
                if (!guest->handle_transport_event(e)) return false;
            heard += events.size();
            // The running total of both sides is passed, so traffic on either one counts as
            // progress.
            if (!wait.moving(heard)) return false;
            // A short pause keeps the loop from spinning while the packets travel.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    // The joiner's frame: the announcement into the cache, then the view.
    LobbyView joiner_view() {
        std::optional<HostAnnouncement> announced;
        // Until the guest has received a state, announced stays empty and the refresh below resets
        // the cache.
        if (guest->last_state) {
            const auto& s = guest->last_state->settings;
            // The lobby's password_needed becomes password_required here. No Setup is filled in,
            // so the cache follows the settings alone.
            announced = HostAnnouncement{.settings = {.door_open = s.door_open,
                                                      .password_required = s.password_needed,
                                                      .teams_per_player = s.teams_per_player,
                                                      .victories_required = s.victories_required,
                                                      .revision = guest->last_state->revision}};
        }
        refresh_host_setup_view(cache, SessionPhase::Lobby, false, announced);
        // The host is left unset, which makes this a joiner's snapshot. The fixed Lobby phase
        // guarantees a value, so it is dereferenced below without a check.
        auto snapshot = lobby_snapshot({.phase = SessionPhase::Lobby,
                                        .announced = guest->last_state ? &*guest->last_state : nullptr,
                                        .local_peer = guest_transport->local_peer()});
        LobbyViewInputs in{.player_name = "Ann"};
        // With neither a connection start nor a password state set, the door and title depend only
        // on the announcement.
        in.announced = &cache;
        return build_lobby_view(std::move(*snapshot), in);
    }
};

TEST(LobbyDoorLoopback, TheJoinerSeesTheDoorTheHostSets) {
    DoorLobby lobby;
    // Both halves are needed: the host must count the joiner, and the guest must have a state,
    // because the later conditions dereference last_state.
    ASSERT_TRUE(lobby.pump_until([&] { return lobby.host->members.size() == 2 && lobby.guest->last_state; }));
    LobbyView v = lobby.joiner_view();
    // The door is open from the start, before set_lobby_door is called.
    EXPECT_EQ(v.door, 1);
    EXPECT_EQ(v.title, "Host's game");
    EXPECT_EQ(v.snapshot.players.size(), 2u);

    ASSERT_EQ(set_lobby_door(lobby.host.get(), SessionPhase::Lobby, false), std::nullopt);
    // The call above changes only the host's side, so the test pumps until the announcement
    // reaches the guest.
    ASSERT_TRUE(lobby.pump_until([&] { return !lobby.guest->last_state->settings.door_open; }));
    v = lobby.joiner_view();
    EXPECT_EQ(v.door, 0);
    // Holds because joiner_view ran once with the door open and once with it closed. Without the
    // first call the cache would have no earlier settings to keep.
    EXPECT_EQ(lobby.cache.previous_settings->door_open, true);

    ASSERT_EQ(set_lobby_door(lobby.host.get(), SessionPhase::Lobby, true), std::nullopt);
    // Opening the door again shows that the view follows changes in both directions.
    ASSERT_TRUE(lobby.pump_until([&] { return lobby.guest->last_state->settings.door_open; }));
    EXPECT_EQ(lobby.joiner_view().door, 1);

    // A refused change announces nothing and keeps the door.
    lobby.host->match_started = true;
    // The phase passed is still Lobby, so match_started alone causes the refusal, and
    // set_lobby_door returns before it writes door_open.
    EXPECT_EQ(set_lobby_door(lobby.host.get(), SessionPhase::Lobby, false), kDoorStartedText);
    EXPECT_TRUE(lobby.host->settings.door_open);
}

}  // namespace
}  // namespace kx::client::game_lobby
