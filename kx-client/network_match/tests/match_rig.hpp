// Network machines for the runtime's tests: the sample folder's prepared
// match (a person's team and a computer's, or two people's), live matches
// bound to a configuration, and a host's runtime and a joiner's over one
// ENet connection on 127.0.0.1.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "kx/client/network_match/session_handler.hpp"
#include "kx/client/network_transport/enet_transport.hpp"
#include "kx/testkit/progress_wait.hpp"
#include "kx/testkit/temp_dir.hpp"

#include "session_fixture.hpp"
#include "transport_waits.hpp"

namespace kx::client::network_match {
namespace handler_rig {

using network_session::testing::kJoiner;
using network_session::testing::prepare_sample;
using network_session::testing::sample_choices;
using network_transport::PeerEvent;
using network_transport::SharedTransport;
using network_transport::SocketAddress;
using network_transport::UdpSocket;
using network_transport::enet::EnetTransport;
using Event = SessionEvent;
using A = replay::ActionKind;
using Clock = SessionState::Clock;

inline PreparedNetworkMatch fresh() {
    auto prepared = prepare_sample();
    if (!prepared) ADD_FAILURE() << prepared.error().to_string();
    return std::move(*prepared);
}

// The sample folder's match with both teams played by people.
inline PreparedNetworkMatch fresh_duel() {
    static const network_session::testing::SampleStart start = [] {
        network_session::testing::SampleStart out;
        testkit::TempDir temp;
        auto match = end_to_end::prepare_match(end_to_end::kLandscape, temp.path(), true, {}, {false, false}, 1);
        if (!match) {
            out.failure = match.error();
        } else if (const auto* kept = match->kept_start()) {
            out.start = *kept;
        }
        return out;
    }();
    EXPECT_TRUE(start.start) << start.failure;
    auto prepared = PreparedNetworkMatch::prepare(
        network_session::PreparedWorld{start.start, network_session::PreparedWorld::kLocal});
    EXPECT_TRUE(prepared) << prepared.error().to_string();
    return std::move(*prepared);
}

// Seat 1 the host's, seat 2 the joiner's.
inline net::SessionConfig duel_config(std::vector<net::PeerId> peers) {
    network_session::OfferChoices choices = sample_choices(std::move(peers));
    choices.seats = {net::Controller::of_peer(net::kHostPeer), net::Controller::of_peer(kJoiner)};
    auto config = fresh_duel().offer(choices);
    EXPECT_TRUE(config) << config.error().to_string();
    return *config;
}

inline net::SessionConfig config_for(std::vector<net::PeerId> peers) {
    auto config = fresh().offer(sample_choices(std::move(peers)));
    EXPECT_TRUE(config) << config.error().to_string();
    return *config;
}

// The match of `local` with every peer of `peers` ready and the lockstep open.
inline NetworkMatch live_match(const net::SessionConfig& config, net::PeerId local) {
    const bool duel = config.seats[1].form == net::Controller::Form::Peer;
    auto fresh = [&] { return duel ? fresh_duel() : handler_rig::fresh(); };
    auto host = PreparedNetworkMatch::join(fresh(), config, net::kHostPeer);
    EXPECT_TRUE(host) << host.error().to_string();
    for (net::PeerId p : config.peers) {
        auto other = PreparedNetworkMatch::join(fresh(), config, p);
        auto ready = other->ready();
        EXPECT_TRUE(ready && host->coordinator().accept_ready(p, *ready));
    }
    auto start = host->coordinator().start_barrier();
    EXPECT_TRUE(start && host->coordinator().accept_start(net::kHostPeer, *start));
    if (local == net::kHostPeer) return std::move(*host);
    auto joined = PreparedNetworkMatch::join(fresh(), config, local);
    EXPECT_TRUE(joined);
    auto own = joined->ready();
    EXPECT_TRUE(own && joined->coordinator().accept_ready(local, *own));
    auto started = joined->coordinator().accept_start(net::kHostPeer, *start);
    EXPECT_TRUE(started) << started.error().to_string();
    return std::move(*joined);
}

inline std::unique_ptr<EnetTransport> enet_host() {
    auto host = EnetTransport::host(SocketAddress::loopback(0), {});
    EXPECT_TRUE(host) << host.error().to_string();
    return host ? std::make_unique<EnetTransport>(std::move(*host)) : nullptr;
}

// What moves while a machine's session advances: its phase, its events, its
// status, the ticks it has run and its recovery.
inline std::string progress(const NetworkHotseatRuntime& rt) {
    const NetworkMatch* match = rt.match();
    return fmt::format("phase {}, {} events, \"{}\", at tick {}, {} recovering, {} chunks held, {} captures",
                       rt.phase.index(), rt.events.size(), rt.status, match ? match->coordinator().next_tick() : 0,
                       rt.recovering.size(), rt.assembler ? rt.assembler->chunks_held() : 0, rt.captures.size());
}

// A host's runtime and a joiner's over one ENet connection on 127.0.0.1.
struct Machines {
    std::optional<SharedTransport> host_lobby;
    std::optional<SharedTransport> joiner_lobby;
    std::optional<NetworkHotseatRuntime> host;
    std::optional<NetworkHotseatRuntime> joiner;

    explicit Machines(bool duel = false) {
        std::unique_ptr<EnetTransport> enet = enet_host();
        const std::uint16_t port = enet->local_address().port;
        host_lobby.emplace(std::move(enet));
        auto socket = UdpSocket::bind(SocketAddress::loopback(0));
        EXPECT_TRUE(socket);
        auto j = EnetTransport::connect_on(std::move(*socket), SocketAddress::loopback(port), std::nullopt, {});
        EXPECT_TRUE(j) << j.error().to_string();
        joiner_lobby.emplace(std::make_unique<EnetTransport>(std::move(*j)));
        EXPECT_TRUE(network_session::testing::admitted({&*host_lobby, &*joiner_lobby}, *joiner_lobby, kJoiner));
        const std::vector<net::Member> members = {{1, "Host", 0, false}, {kJoiner, "Joe", 0, false}};
        auto h = NetworkHotseatRuntime::build(host_lobby->session(), members, duel ? fresh_duel() : fresh());
        auto g = NetworkHotseatRuntime::build(joiner_lobby->session(), members, duel ? fresh_duel() : fresh());
        EXPECT_TRUE(h && g);
        host.emplace(std::move(*h));
        joiner.emplace(std::move(*g));
    }

    // Notes both sessions' progress in `wait`; false once neither has moved for its limit.
    bool moving(testkit::ProgressWait& wait) const { return wait.moving(progress(*host) + " / " + progress(*joiner)); }

    // Both machines handle what arrives until `done` holds, for as long as
    // either machine's phase, events or status still moves: under the
    // sanitizers on a loaded machine, preparing both matches' starts has
    // taken most of a minute, but it ends in a phase change.
    template <class Done>
    bool pump(Done done) {
        testkit::ProgressWait wait(std::chrono::seconds(60), network_session::testing::kNetworkWaitCap);
        while (moving(wait)) {
            if (auto r = handle_session(*host); !r) ADD_FAILURE() << "host: " << r.error().to_string();
            if (auto r = handle_session(*joiner); !r) ADD_FAILURE() << "joiner: " << r.error().to_string();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ADD_FAILURE() << wait.why();
        return false;
    }
};

inline PeerEvent message_from(net::PeerId peer, const net::Message& message) {
    auto bytes = message.encode();
    EXPECT_TRUE(bytes) << bytes.error().to_string();
    return PeerEvent{PeerEvent::Message{peer, false, *bytes}};
}

inline bool has_event(const NetworkHotseatRuntime& rt, auto predicate) {
    return std::ranges::any_of(rt.events, [&](const Event& e) { return predicate(e.value); });
}

template <class T>
inline bool has(const NetworkHotseatRuntime& rt) {
    return has_event(rt, [](const auto& v) { return std::holds_alternative<T>(v); });
}

// The host as the lobby's start leaves it: its match joined, its own Ready
// accepted, the configuration stored.
inline void host_started(NetworkHotseatRuntime& host, const net::SessionConfig& config) {
    const bool duel = config.seats[1].form == net::Controller::Form::Peer;
    auto joined = PreparedNetworkMatch::join(duel ? fresh_duel() : fresh(), config, net::kHostPeer);
    ASSERT_TRUE(joined) << joined.error().to_string();
    auto ready = joined->ready();
    ASSERT_TRUE(ready && joined->coordinator().accept_ready(net::kHostPeer, *ready));
    host.offer = config;
    host.prepared_used = true;
    host.ready_peers = {net::kHostPeer};
    host.phase = ReadyPhase{std::move(*joined)};
}

// The host offers `config` to the joiner, and both machines run their frames
// until each match is live.
inline void start_live(Machines& m, const net::SessionConfig& config) {
    host_started(*m.host, config);
    ASSERT_TRUE(network_transport::send_message(*m.host_lobby, network_transport::Recipient::to(kJoiner),
                                                net::Message{config}));
    ASSERT_TRUE(m.pump([&] {
        return std::holds_alternative<LivePhase>(m.host->phase) && std::holds_alternative<LivePhase>(m.joiner->phase);
    }));
}

}  // namespace handler_rig
}  // namespace kx::client::network_match
