// Desktop shells that play network games on 127.0.0.1: each with its own
// home, the sample data folder shared by all, a player name, and every
// server and LAN address on the loopback, so nothing reaches a default
// server; and the hand pump of their lobbies that the event pump will run.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "kx/assets/native.hpp"
#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/network_lobby/lobby.hpp"
#include "kx/client/network_lobby/lobby_guest.hpp"
#include "kx/client/network_lobby/lobby_host.hpp"
#include "kx/client/network_transport/udp_socket.hpp"
#include "kx/testkit/progress_wait.hpp"
#include "kx/testkit/sample_data.hpp"
#include "kx/testkit/temp_dir.hpp"
#include "kx/ui/context.hpp"

#include "shell_fakes.hpp"

namespace kx::client::desktop::network_rig {

// The sample data folder, written once for the whole program.
inline std::shared_ptr<const assets::NativeDirectory> sample_folder() {
    static testkit::TempDir dir;
    static std::shared_ptr<const assets::NativeDirectory> folder = [] {
        std::shared_ptr<const assets::NativeDirectory> out;
        if (!testkit::write_sample_data(dir.path() / "Davove2")) return out;
        auto opened = assets::NativeDirectory::open(dir.path() / "Davove2", assets::kSourceWorkerLimits);
        if (opened) out = *opened;
        return out;
    }();
    return folder;
}

// A UDP port nobody on this machine uses right now.
inline std::uint16_t free_port() {
    auto socket = network_transport::UdpSocket::bind(network_transport::SocketAddress::loopback(0));
    EXPECT_TRUE(socket);
    auto address = socket->local_address();
    EXPECT_TRUE(address);
    return address ? address->port : 0;
}

// The recording services with the program's own hotseat tick and network
// pump, so that a shell driven through whole frames plays its network match.
class PlayingServices : public testing::RecordingServices {
public:
    using RecordingServices::RecordingServices;
    void hotseat_tick(DesktopShell& shell, const ui::Context& ctx) override { ShellServices::hotseat_tick(shell, ctx); }
    void pump_network_events(DesktopShell& shell, const ui::Context& ctx) override {
        ShellServices::pump_network_events(shell, ctx);
    }
};

struct Player {
    testkit::TempDir dir;
    testing::Rig rig;
    std::unique_ptr<DesktopShell> shell;
    ui::Context ctx;
    ui::native::WindowState window{nullptr, 1280, 800, false, false, false};
    double time = 0.0;
    std::uint64_t heard = 0;  // the transport events its lobby has handled

    explicit Player(std::string name, bool with_data = true) {
        dir.mkdir("home/.local/share/tarvold");
        rig.services = std::make_shared<PlayingServices>(rig.calls);
        shell = DesktopShell::new_with_normal_match(
            std::nullopt,
            rig.environment(dir.path() / "home/.local/share/tarvold", dir.path() / "home", dir.path() / "work"));
        MultiplayerState& mp = shell->multiplayer;
        mp.settings.name = std::move(name);
        mp.servers = Servers{"127.0.0.1:9", ""};
        mp.online_view = 2;
        mp.port_text = std::to_string(free_port());
        mp.lan.beacon_bind = network_lan::SocketAddress::v4(127, 0, 0, 1, 0);
        mp.lan.presence_bind = network_lan::SocketAddress::v4(127, 0, 0, 1, 0);
        mp.lan.presence_targets = {network_lan::SocketAddress::v4(127, 0, 0, 1, network_lan::kPresencePort)};
        mp.lan.interface_text = "127.0.0.1";
        mp.lan.search_text = "127.0.0.1";
        if (with_data) shell->data_directory = sample_folder();
    }

    MultiplayerState& mp() { return shell->multiplayer; }
    GameLobby* lobby() { return mp().session ? &session_lobby(*mp().session) : nullptr; }
    network_lobby::LobbyHost* host() { return lobby() ? lobby()->host() : nullptr; }
    network_lobby::LobbyGuest* guest() { return lobby() ? lobby()->guest() : nullptr; }
    network_match::NetworkHotseatRuntime* starting() {
        auto* s = mp().session ? std::get_if<StartingSession>(&*mp().session) : nullptr;
        return s ? s->session.get() : nullptr;
    }
    std::string address() const { return "enet://127.0.0.1:" + shell->multiplayer.port_text; }

    // One whole frame as the native host runs it, 20 ms after the last.
    ui::FrameOutput frame(std::vector<ui::Event> events = {}) {
        time += 0.02;
        ui::RawInput raw;
        raw.time = time;
        raw.events = std::move(events);
        raw.screen_rect = ui::Rect{{0, 0}, {1280, 800}};
        return testing::run_shell_frame(*shell, ctx, window, std::move(raw));
    }

    // One frame of the lobby's transport, as the event pump runs it.
    void pump_lobby() {
        GameLobby* l = lobby();
        if (!l || !mp().transport_lease || !std::holds_alternative<GameLobby>(*mp().session)) return;
        std::vector<network_transport::PeerEvent> events;
        ASSERT_TRUE(mp().transport_lease->poll(events));
        heard += events.size();
        for (const auto& e : events) {
            if (auto* h = l->host()) {
                ASSERT_TRUE(h->handle_transport_event(e));
            } else {
                ASSERT_TRUE(l->guest()->handle_transport_event(e));
            }
        }
    }
};

// Pumps every player's lobby until `done` holds, or until no lobby has
// heard anything for 20 seconds (scaled by the machine's load; at most ten
// minutes in all).
inline bool pump_until(std::initializer_list<Player*> players, const std::function<bool()>& done) {
    testkit::ProgressWait wait(std::chrono::seconds(20), std::chrono::minutes(10));
    while (!done()) {
        std::uint64_t heard = 0;
        for (Player* p : players) {
            p->pump_lobby();
            heard += p->heard;
        }
        if (::testing::Test::HasFatalFailure()) return false;
        if (!wait.moving(heard)) {
            ADD_FAILURE() << "the lobbies stopped: " << wait.why();
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// The host hosts on the local network with the door open, the guest joins,
// takes the open team and confirms, the host confirms and closes the door:
// a lobby ready to start. A watcher joins too when given, and holds no team.
inline bool ready_lobby(Player& host, Player& guest, Player* watcher = nullptr) {
    if (auto failed = host.shell->host_game(false, std::nullopt)) {
        ADD_FAILURE() << *failed;
        return false;
    }
    if (auto failed = host.shell->set_door(true)) {
        ADD_FAILURE() << *failed;
        return false;
    }
    if (auto failed = guest.shell->connect_to_game(host.address())) {
        ADD_FAILURE() << *failed;
        return false;
    }
    network_lobby::LobbyHost& h = *host.host();
    network_lobby::LobbyGuest& g = *guest.guest();
    if (!pump_until({&host, &guest}, [&] {
            return g.last_state && g.received_setup && g.local_peer() && h.members.size() == 2 &&
                   g.last_state->members.size() == 2;
        }))
        return false;
    const net::PeerId own = *g.local_peer();
    // The host seats a new member on an open team; else it takes one.
    using Msg = net::LobbyMessage;
    const auto holds = [&] {
        return std::ranges::any_of(
            g.last_state->slots, [&](const net::Slot& s) { return s.form == net::Slot::Form::Held && s.peer == own; });
    };
    if (!holds()) {
        std::optional<std::uint8_t> open;
        for (std::size_t i = 0; i < g.last_state->slots.size(); ++i)
            if (g.last_state->slots[i].form == net::Slot::Form::Open && !open) open = static_cast<std::uint8_t>(i);
        if (!open) {
            ADD_FAILURE() << "no open team";
            return false;
        }
        if (!network_lobby::send(*guest.mp().transport_lease, network_transport::Recipient::to(1),
                                 Msg{Msg::TakeSlot{*open}}))
            return false;
    }
    if (!pump_until({&host, &guest}, [&] { return holds() && g.last_state->revision == h.revision; })) return false;
    if (watcher) {
        if (auto failed = watcher->shell->connect_to_game(host.address())) {
            ADD_FAILURE() << *failed;
            return false;
        }
        if (!pump_until({&host, &guest, watcher}, [&] {
                return h.members.size() == 3 && g.last_state->revision == h.revision && watcher->guest()->last_state &&
                       watcher->guest()->last_state->revision == h.revision;
            }))
            return false;
    }
    const auto& state = *g.last_state;
    if (!network_lobby::send(*guest.mp().transport_lease, network_transport::Recipient::to(1),
                             Msg{Msg::Confirm{state.revision, state.setup_digest, true}}))
        return false;
    if (!pump_until({&host, &guest}, [&] { return h.members[1].confirmed; })) return false;
    if (watcher) watcher->pump_lobby();
    h.members[0].confirmed = true;  // the host's own Ready on its page
    if (auto failed = host.shell->set_door(false)) {
        ADD_FAILURE() << *failed;
        return false;
    }
    if (watcher)
        return pump_until({&host, &guest, watcher}, [&] {
            return !g.last_state->settings.door_open && !watcher->guest()->last_state->settings.door_open;
        });
    return pump_until({&host, &guest}, [&] { return !g.last_state->settings.door_open; });
}

}  // namespace kx::client::desktop::network_rig
