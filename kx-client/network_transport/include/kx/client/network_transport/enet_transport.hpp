// The transport of every network game: an ENet-protocol reliable-UDP host on
// one UDP socket, hosting (admitting up to seven joiners) or joining (one
// connection, to the host). On top of ENet it runs the admission handshake
// (admission.hpp), numbers joiners from 2 and never reuses a number, hands
// each a resume ticket, budgets each joiner's traffic and removes floods,
// and refuses connections with numbered reasons. It also sends the
// hole-punching datagram "KXPUNCH".
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "kx/client/network_transport/admission.hpp"
#include "kx/client/network_transport/session_transport.hpp"
#include "kx/client/network_transport/udp_socket.hpp"

namespace kx::client::network_transport::enet {

// The limits every transport is built with; every caller of the program
// uses these values (a join sets its own answer time-out).
struct TransportLimits {
    // A new connection to a host must identify itself within this time.
    std::chrono::milliseconds hello_timeout{5000};
    // ENet's time-out bounds of every connection.
    std::chrono::milliseconds peer_timeout_minimum{5000};
    std::chrono::milliseconds peer_timeout_maximum{10000};
    // A joiner must be admitted within this time after it started connecting.
    std::chrono::milliseconds answer_timeout{10000};
    // The most joiners a host admits at once: 1 to 7.
    std::uint32_t remote_peers = 7;
    // Each joiner's message and byte budgets: refilled per second, and
    // their capacities.
    double message_rate = 200;
    double message_burst = 400;
    double byte_rate = 262144;
    double byte_burst = 524288;
};

inline constexpr std::uint32_t kMaxRemotePeers = 7;

// The monotonic clock the budgets and the hello and answer time-outs read;
// an empty one is std::chrono::steady_clock.
using Clock = std::function<std::chrono::steady_clock::time_point()>;

// The hole-punching datagram; a host drops it as malformed ENet traffic.
inline constexpr std::string_view kPunch = "KXPUNCH";

class EnetTransport final : public SessionTransport {
public:
    // A host on a socket bound to `address` (0.0.0.0 and the chosen port).
    [[nodiscard]] static std::expected<EnetTransport, TransportError> host(const SocketAddress& address,
                                                                           const TransportLimits& limits,
                                                                           Clock clock = {});
    // A host on a socket opened elsewhere (a relay registration's).
    [[nodiscard]] static std::expected<EnetTransport, TransportError> host_on(UdpSocket socket,
                                                                              const TransportLimits& limits,
                                                                              Clock clock = {});
    // A joiner whose connection to `host` is under way, presenting `ticket`
    // to take an interrupted seat back.
    [[nodiscard]] static std::expected<EnetTransport, TransportError> connect_on(UdpSocket socket,
                                                                                 const SocketAddress& host,
                                                                                 std::optional<ResumeTicket> ticket,
                                                                                 const TransportLimits& limits,
                                                                                 Clock clock = {});

    EnetTransport(EnetTransport&&) noexcept;
    EnetTransport& operator=(EnetTransport&&) noexcept;
    // Drops every connection; a peer not told of a disconnect times out.
    ~EnetTransport() override;

    // Sends "KXPUNCH" three times from the transport's socket.
    [[nodiscard]] std::expected<void, TransportError> punch(const SocketAddress& address);

    std::optional<PeerId> local_peer() const override;
    std::optional<std::chrono::milliseconds> round_trip_time(PeerId peer) const override;
    [[nodiscard]] std::expected<void, TransportError> send(Recipient recipient, bool unreliable,
                                                           std::span<const std::uint8_t> bytes) override;
    [[nodiscard]] std::expected<void, TransportError> poll(std::vector<PeerEvent>& events) override;
    void disconnect(std::optional<PeerId> peer) override;

    // The socket's own address.
    const SocketAddress& local_address() const;
    // A joiner's ticket for taking its seat back, once admitted.
    std::optional<ResumeTicket> resume_ticket() const;
    bool closed() const;
    SocketTraffic traffic();
    // Puts events already taken by a poll back in front of the next poll's.
    void put_back(std::vector<PeerEvent> events);

    struct State;

private:
    explicit EnetTransport(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

}  // namespace kx::client::network_transport::enet
