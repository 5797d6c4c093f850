// The relay client: a game hosted behind an address translator keeps a TCP
// control connection to a noray relay, which gives it an open id for the
// join address "noray://SERVER/ID" and learns the outside address of its
// game socket through the relay's UDP address registrar. A joiner asks the
// relay for an introduction: the host's outside address (both sides punch
// and connect directly) or a port on the relay that forwards the traffic.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kx/client/network_transport/enet_transport.hpp"
#include "kx/client/network_transport/join_address.hpp"
#include "kx/client/network_transport/session_transport.hpp"
#include "kx/client/network_transport/udp_socket.hpp"

namespace kx::client::network_transport::noray {

using enet::EnetTransport;
using enet::JoinAddress;
using enet::ResumeTicket;
using enet::TransportLimits;

// The registrar's port wherever a relay is read from a text.
inline constexpr std::uint16_t kRegistrarPort = 8809;
inline constexpr std::uint16_t kDefaultPort = 8890;
// The longest control line the client takes in, without its line feed.
inline constexpr std::size_t kMaxLineBytes = 512;
// A host punches towards at most this many introductions per poll.
inline constexpr std::size_t kMaxIntroductionsPerPoll = 16;

// 1 to 256 characters, each a letter, a digit, "_" or "-".
bool valid_id(std::string_view id);

// The relay's answer to a joiner's request.
struct Introduction {
    enum class Kind : std::uint8_t { Direct, Relay };
    Kind kind = Kind::Direct;
    SocketAddress address;  // the peer's outside address, or a port on the relay
    friend bool operator==(const Introduction&, const Introduction&) = default;
};

// What one control line says: an introduction, a failure, or nothing for us.
// The relay's IP address completes a relay port. Exposed for the fuzz target.
std::expected<std::optional<Introduction>, TransportError> read_introduction(std::string_view line,
                                                                             const SocketAddress& relay_ip);

// Takes the next whole line out of the received bytes: nothing while no
// line is complete, a failure for an overlong line or one that is not UTF-8.
std::expected<std::optional<std::string>, TransportError> take_line(std::string& buffer);

class NorayClient {
public:
    // A control connection to the relay, non-blocking with no-delay set.
    [[nodiscard]] static std::expected<NorayClient, TransportError> connect(const NorayServer& server);

    NorayClient(NorayClient&& other) noexcept;
    NorayClient& operator=(NorayClient&& other) noexcept;
    NorayClient(const NorayClient&) = delete;
    NorayClient& operator=(const NorayClient&) = delete;
    // Closes the control connection.
    ~NorayClient();

    // "register-host": the open id; both ids are kept.
    [[nodiscard]] std::expected<std::string, TransportError> register_ids();
    // Has the registrar learn the outside address of the game's socket.
    [[nodiscard]] std::expected<void, TransportError> register_remote(const UdpSocket& socket);
    // Asks for an introduction to the host; the id is checked first.
    [[nodiscard]] std::expected<void, TransportError> request(std::string_view host_id, bool relay);
    // Waits, bounded by the reply time-out, for the answer to a request.
    [[nodiscard]] std::expected<Introduction, TransportError> wait_introduction();
    // The first introduction or failure among the lines already there.
    [[nodiscard]] std::expected<std::optional<Introduction>, TransportError> poll();

    const NorayServer& server() const { return server_; }
    const std::optional<std::string>& open_id() const { return open_id_; }
    const std::optional<std::string>& private_id() const { return private_id_; }
    // The relay as this connection reached it, port 0.
    const SocketAddress& relay_ip() const { return relay_ip_; }
    void close();

private:
    NorayClient(NorayServer server, int fd, SocketAddress relay_ip)
        : server_(std::move(server)), fd_(fd), relay_ip_(relay_ip) {}
    std::expected<void, TransportError> send_line(std::string_view command, std::string_view argument);
    // A line when one is there, nothing when none is yet.
    std::expected<std::optional<std::string>, TransportError> read_line();
    std::expected<std::string, TransportError> wait_line(std::chrono::steady_clock::time_point deadline);

    NorayServer server_;
    int fd_ = -1;
    SocketAddress relay_ip_;
    std::string buffer_;
    std::optional<std::string> open_id_;
    std::optional<std::string> private_id_;
};

class NorayHost;

// A registered client and the game socket whose outside address the relay knows.
struct NorayRegistration {
    NorayClient client;
    std::string open_id;
    UdpSocket socket;

    [[nodiscard]] static std::expected<NorayRegistration, TransportError> register_at(const NorayServer& server);
    // Hosts the game on the registered socket.
    [[nodiscard]] static std::expected<NorayHost, TransportError> host(NorayRegistration registration,
                                                                       const TransportLimits& limits,
                                                                       enet::Clock clock = {});
};

// A game hosted on a registered socket; the relay connection stays open so
// that joiners' introductions arrive, and each is answered by punching.
class NorayHost final : public SessionTransport {
public:
    NorayHost(EnetTransport transport, NorayClient client, std::string open_id)
        : transport_(std::move(transport)), client_(std::move(client)), open_id_(std::move(open_id)) {}

    // "noray://HOST:PORT/ID".
    std::string join_address() const;
    const std::string& open_id() const { return open_id_; }
    EnetTransport& transport() { return transport_; }

    std::optional<PeerId> local_peer() const override { return transport_.local_peer(); }
    std::optional<std::chrono::milliseconds> round_trip_time(PeerId peer) const override {
        return transport_.round_trip_time(peer);
    }
    [[nodiscard]] std::expected<void, TransportError> send(Recipient recipient, bool unreliable,
                                                           std::span<const std::uint8_t> bytes) override {
        return transport_.send(recipient, unreliable, bytes);
    }
    // Punches towards the waiting introductions, then polls the game's
    // transport; a relay failure is reported after the events are appended.
    [[nodiscard]] std::expected<void, TransportError> poll(std::vector<PeerEvent>& events) override;
    void disconnect(std::optional<PeerId> peer) override { transport_.disconnect(peer); }

private:
    EnetTransport transport_;
    NorayClient client_;
    std::string open_id_;
    bool relay_failed_ = false;
};

// The registration of a game to be hosted, from the relay text "HOST[:PORT]".
[[nodiscard]] std::expected<NorayRegistration, TransportError> register_host(std::string_view server_text);
// Reads "HOST[:PORT]" as a relay server (registrar port 8809).
NorayServer server_from_text(std::string_view server_text);

// A joiner's transport towards the host, introduced by the relay.
[[nodiscard]] std::expected<EnetTransport, TransportError> join(const NorayServer& server, std::string_view host_id,
                                                                bool relay, std::optional<ResumeTicket> ticket,
                                                                const TransportLimits& limits);
// Joining by a relay address within `timeout`: directly for half of it
// unless the relay is wanted at once, then through the relay.
[[nodiscard]] std::expected<EnetTransport, TransportError> connect(const JoinAddress::Noray& address,
                                                                   std::chrono::milliseconds timeout);

}  // namespace kx::client::network_transport::noray
