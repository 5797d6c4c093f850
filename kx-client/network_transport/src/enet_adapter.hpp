// The one door to libenet: the ENet host the transport drives, on a UDP
// socket the transport opened itself. Nothing else includes enet.h, so the
// library's types, its time base and its quirks stay in enet_adapter.cpp.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "kx/client/network_transport/udp_socket.hpp"

namespace kx::client::network_transport::enet::adapter {

// An ENet connection, by identity only. ENet reuses a connection's slot once
// it has gone, so an identity is forgotten when its connection ends.
using Peer = const void*;

using Traffic = SocketTraffic;

struct Event {
    enum class Kind : std::uint8_t {
        Idle,     // nothing more to do now
        Skipped,  // a datagram ENet could not read (too long) or an ignored socket report
        Connect,
        Disconnect,
        Receive,
        // A connection announced a message above the host's message limit;
        // ENet drops it unread.
        Oversized,
    };
    Kind kind = Kind::Idle;
    Peer peer = nullptr;
    std::uint32_t data = 0;  // connect and disconnect data
    std::uint8_t channel = 0;
    std::vector<std::uint8_t> bytes;
};

// How a host keeps connections that have not identified themselves from
// taking every slot: at most `per_address` of them from one address, a
// handshake that must complete within `handshake_timeout`, and, when a new
// connection finds no room, the oldest of them gives way. One that ENet had
// already connected is disconnected with `refusal_data`, and the host hears
// of it as a disconnect.
struct HandshakeGuard {
    std::size_t per_address = 8;
    std::chrono::milliseconds handshake_timeout{2000};
    std::uint32_t refusal_data = 0;
};

struct Context;

class Host {
public:
    // An ENet host with `peer_limit` connections and three channels, without
    // bandwidth limits, on `socket` (switched to non-blocking) in place of
    // the socket ENet would open. The failure is the system's text; the
    // socket is closed then.
    // ENet buffers no message above `message_limit` bytes: it reports the
    // connection as oversized instead.
    static std::expected<Host, std::string> create(UdpSocket socket, const SocketAddress& local,
                                                   std::size_t peer_limit, std::size_t message_limit);

    Host(Host&& other) noexcept;
    Host& operator=(Host&& other) noexcept;
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;
    // Drops every connection without telling its peer, and closes the socket.
    ~Host();

    // One service round without waiting; the failure is the system's error
    // number of a socket read or write.
    std::expected<Event, int> service();
    // Starts a connection with three channels and the data value; none when
    // no slot is free or the socket cannot reach the address's family.
    std::optional<Peer> connect(const SocketAddress& address, std::uint32_t data);
    // Why a packet was not queued: ENet's reason, and whether the
    // connection is ending (its disconnect has arrived or is under way, and
    // its event comes with a later service).
    struct SendFailure {
        bool ending = false;
        std::string reason;
    };
    // Queues a packet.
    std::expected<void, SendFailure> send(Peer peer, std::uint8_t channel, std::span<const std::uint8_t> bytes,
                                          bool reliable);
    // Sends all queued traffic.
    void flush();
    // Guards the handshakes of connections to this host (a host role only).
    void guard_handshakes(const HandshakeGuard& guard);
    // The connection has identified itself: it no longer gives way.
    void identified(Peer peer);
    // Sends what is queued, then disconnects with the data once the peer has
    // received it (at once when nothing is outstanding).
    void disconnect(Peer peer, std::uint32_t data);
    // Forgets the connection at once, without telling the peer.
    void reset(Peer peer);
    // ENet's time-out limit and bounds in milliseconds.
    void set_timeout(Peer peer, std::uint32_t limit, std::uint32_t minimum_ms, std::uint32_t maximum_ms);
    std::uint32_t round_trip_time(Peer peer) const;
    // Sends one raw datagram from the socket; the failure is the system's
    // error number.
    std::expected<void, int> send_datagram(const SocketAddress& address, std::span<const std::uint8_t> bytes);
    // The totals so far.
    Traffic traffic();

private:
    explicit Host(std::unique_ptr<Context> context);
    std::unique_ptr<Context> context_;
    Traffic traffic_;
};

}  // namespace kx::client::network_transport::enet::adapter
