// The transport tests' rig: real transports on 127.0.0.1 ephemeral ports, a
// clock the test moves by hand, polling until something has arrived, and a
// raw libenet peer that says exactly the bytes a test gives it (the hostile
// client or host the transport must withstand).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include <enet/enet.h>
#include <gtest/gtest.h>

#include "kx/client/network_transport/enet_transport.hpp"
#include "kx/client/network_transport/session_transport.hpp"
#include "kx/testkit/progress_wait.hpp"

namespace kx::client::network_transport::rig {

using namespace std::chrono_literals;
using enet::EnetTransport;
using enet::TransportLimits;

// A clock that stands still until the test moves it.
struct HandClock {
    std::shared_ptr<std::chrono::steady_clock::time_point> now =
        std::make_shared<std::chrono::steady_clock::time_point>(std::chrono::steady_clock::now());
    enet::Clock clock() const {
        return [now = now] { return *now; };
    }
    void advance(std::chrono::milliseconds span) const { *now += span; }
};

// Limits short enough for a test: ENet notices a lost peer within a second.
inline TransportLimits short_limits() {
    TransportLimits limits;
    limits.peer_timeout_minimum = 200ms;
    limits.peer_timeout_maximum = 800ms;
    return limits;
}

// Whether this machine can bind a UDP socket to ::1; the IPv6 tests skip,
// saying so, where it cannot.
inline bool has_ipv6_loopback() { return UdpSocket::bind(SocketAddress::v6_loopback(0)).has_value(); }

// The loopback address of a family, with a port.
inline SocketAddress loopback_of(SocketAddress::Family family, std::uint16_t port) {
    return family == SocketAddress::Family::V6 ? SocketAddress::v6_loopback(port) : SocketAddress::loopback(port);
}

inline EnetTransport open_host(const TransportLimits& limits = short_limits(), enet::Clock clock = {},
                               SocketAddress::Family family = SocketAddress::Family::V4) {
    auto host = EnetTransport::host(loopback_of(family, 0), limits, std::move(clock));
    EXPECT_TRUE(host.has_value()) << (host ? "" : host.error().to_string());
    return std::move(*host);
}

inline EnetTransport open_joiner(std::uint16_t port, std::optional<enet::ResumeTicket> ticket = std::nullopt,
                                 const TransportLimits& limits = short_limits(), enet::Clock clock = {},
                                 SocketAddress::Family family = SocketAddress::Family::V4) {
    auto socket = UdpSocket::bind(loopback_of(family, 0));
    EXPECT_TRUE(socket.has_value());
    auto joiner =
        EnetTransport::connect_on(std::move(*socket), loopback_of(family, port), ticket, limits, std::move(clock));
    EXPECT_TRUE(joiner.has_value()) << (joiner ? "" : joiner.error().to_string());
    return std::move(*joiner);
}

// Something the rig polls: a transport and the events it reported so far.
struct Polled {
    explicit Polled(SessionTransport* transport) : transport(transport) {}
    SessionTransport* transport = nullptr;
    std::vector<PeerEvent> events;
};

// Polls every transport (and runs `also`, for raw peers) until `done` holds,
// or until neither any transport has reported anything nor `working` (work
// going on outside the transports, such as a peer process's) has moved for
// `limit` (scaled by the machine's load; at most ten minutes in all); says
// whether it held.
inline bool pump_until(std::vector<Polled*> polled, const std::function<bool()>& done,
                       const std::function<void()>& also = {}, std::chrono::milliseconds limit = 5000ms,
                       const std::function<std::string()>& working = {}) {
    testkit::ProgressWait wait(limit, std::chrono::minutes(10));
    for (;;) {
        std::size_t reported = 0;
        for (Polled* p : polled) {
            auto result = p->transport->poll(p->events);
            EXPECT_TRUE(result.has_value()) << (result ? "" : result.error().to_string());
            reported += p->events.size();
        }
        if (also) also();
        if (done()) return true;
        if (!wait.moving(std::to_string(reported) + (working ? " " + working() : std::string()))) return false;
        std::this_thread::sleep_for(1ms);
    }
}

inline PeerEvent connected(PeerId peer, bool resumed = false) { return {PeerEvent::Connected{peer, resumed}}; }
inline PeerEvent message(PeerId peer, std::vector<std::uint8_t> bytes, bool unreliable = false) {
    return {PeerEvent::Message{peer, unreliable, std::move(bytes)}};
}
inline PeerEvent disconnected(PeerId peer, DisconnectReason reason) {
    return {PeerEvent::Disconnected{peer, std::move(reason)}};
}

inline std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

// A raw libenet endpoint: a client that connects with any data value, or a
// host that accepts connections, and sends whatever the test says.
class RawEnet {
public:
    static RawEnet client() { return RawEnet(nullptr, 1); }
    static RawEnet server() {
        ENetAddress address{};
        enet_address_set_host_ip(&address, "127.0.0.1");
        address.port = 0;
        return RawEnet(&address, 4);
    }
    RawEnet(RawEnet&& other) noexcept : host_(std::exchange(other.host_, nullptr)) {}
    ~RawEnet() {
        if (host_ != nullptr) enet_host_destroy(host_);
    }

    std::uint16_t port() const {
        ENetAddress address{};
        enet_socket_get_address(host_->socket, &address);
        return address.port;
    }
    void connect(std::uint16_t port, std::uint32_t data) {
        ENetAddress address{};
        enet_address_set_host_ip(&address, "127.0.0.1");
        address.port = port;
        peer_ = enet_host_connect(host_, &address, 3, data);
        ASSERT_NE(peer_, nullptr);
    }
    // Serves the host once, keeping what happened.
    void service() {
        ENetEvent event{};
        while (enet_host_service(host_, &event, 0) > 0) {
            switch (event.type) {
                case ENET_EVENT_TYPE_CONNECT:
                    peer_ = event.peer;
                    connected_ = true;
                    break;
                case ENET_EVENT_TYPE_DISCONNECT:
                    disconnect_data_ = event.data;
                    connected_ = false;
                    break;
                case ENET_EVENT_TYPE_RECEIVE:
                    received_.push_back(
                        {event.channelID,
                         std::vector<std::uint8_t>(event.packet->data, event.packet->data + event.packet->dataLength)});
                    enet_packet_destroy(event.packet);
                    break;
                default: break;
            }
        }
    }
    void send(std::uint8_t channel, std::span<const std::uint8_t> bytes) {
        ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE);
        ASSERT_EQ(enet_peer_send(peer_, channel, packet), 0);
        enet_host_flush(host_);
    }
    void disconnect(std::uint32_t data) {
        enet_peer_disconnect(peer_, data);
        enet_host_flush(host_);
    }

    bool connected() const { return connected_; }
    // The bytes this endpoint has put on and taken off the wire so far.
    std::uint64_t traffic() const { return std::uint64_t{host_->totalSentData} + host_->totalReceivedData; }
    std::optional<std::uint32_t> disconnect_data() const { return disconnect_data_; }
    const std::vector<std::pair<std::uint8_t, std::vector<std::uint8_t>>>& received() const { return received_; }

private:
    RawEnet(const ENetAddress* address, std::size_t peers) {
        enet_initialize();
        host_ = enet_host_create(address, peers, 3, 0, 0);
        EXPECT_NE(host_, nullptr);
    }
    ENetHost* host_ = nullptr;
    ENetPeer* peer_ = nullptr;
    bool connected_ = false;
    std::optional<std::uint32_t> disconnect_data_;
    std::vector<std::pair<std::uint8_t, std::vector<std::uint8_t>>> received_;
};

}  // namespace kx::client::network_transport::rig
