// One transport, two users: the game lobby and, once a match is prepared,
// the match each hold a handle on one shared record. Every poll through any
// handle sorts what arrived by its protocol into the lobby's and the match's
// queues, so neither loses the other's traffic. Also here: the operations
// that send session and lobby traffic through a handle.
#pragma once

#include <cstdint>
#include <deque>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "kx/base/display.hpp"
#include "kx/client/network_transport/session_transport.hpp"
#include "kx/net/chat.hpp"
#include "kx/net/codec.hpp"
#include "kx/net/error.hpp"

namespace kx::client::network_transport {

// The record behind the handles, single-threaded and owned by all of them.
struct Shared {
    std::deque<PeerEvent> lobby_queue;
    std::deque<PeerEvent> session_queue;
    std::unique_ptr<SessionTransport> transport;
    std::uint32_t session_leases = 0;
    // Set for the length of one operation: a nested use is a programming
    // error, never a wait.
    bool in_use = false;
};

class SharedTransport final : public SessionTransport {
public:
    enum class Side : std::uint8_t { Lobby, Session };

    // A new record around the transport, both queues empty and no session
    // lease; the lobby's handle on it.
    explicit SharedTransport(std::unique_ptr<SessionTransport> transport);
    // A new session-side handle on the same record, with one more lease.
    SharedTransport session() const;

    SharedTransport(SharedTransport&& other) noexcept;
    SharedTransport& operator=(SharedTransport&& other) noexcept;
    SharedTransport(const SharedTransport&) = delete;
    SharedTransport& operator=(const SharedTransport&) = delete;
    // A session-side handle gives its lease back; the last handle drops the
    // transport.
    ~SharedTransport() override;

    Side side() const { return side_; }
    std::uint32_t session_leases() const { return shared_->session_leases; }

    std::optional<PeerId> local_peer() const override;
    std::optional<std::chrono::milliseconds> round_trip_time(PeerId peer) const override;
    [[nodiscard]] std::expected<void, TransportError> send(Recipient recipient, bool unreliable,
                                                           std::span<const std::uint8_t> bytes) override;
    // Polls the transport, sorts every new event into the queues and moves
    // this side's queue to `events`. A failed transport poll keeps both
    // queues as they were.
    [[nodiscard]] std::expected<void, TransportError> poll(std::vector<PeerEvent>& events) override;
    void disconnect(std::optional<PeerId> peer) override;

private:
    SharedTransport(std::shared_ptr<Shared> shared, Side side);
    void release();

    std::shared_ptr<Shared> shared_;
    Side side_ = Side::Lobby;
};

// Why a session message could not be sent: it would not encode, or the
// transport refused it.
struct MessageSendError {
    std::variant<net::Error, TransportError> cause;

    std::string to_string() const;
    friend bool operator==(const MessageSendError&, const MessageSendError&) = default;
};

// Encodes the session message and sends it reliably.
[[nodiscard]] std::expected<void, MessageSendError> send_message(SessionTransport& lease, Recipient recipient,
                                                                 const net::Message& message);

// What a pace message names of the match's session.
struct PacedSession {
    net::SessionId session{};
    std::uint64_t revision = 0;
};

// Tells one peer how far ahead it runs (Pace, tag 12); only when the match
// has a session. A failed send is no error for the match.
void send_pace(SessionTransport& lease, const std::optional<PacedSession>& session, PeerId peer, std::uint8_t slack);

// The host routes a match chat request of `sender` among the match's peers
// (and itself, peer 1): its own delivery goes to `own_chat`, every other
// is sent to its peer as a ChatDelivery; failed sends are dropped. Fails
// only when the request cannot be routed.
[[nodiscard]] std::expected<void, net::Error> route_match_chat(
    SessionTransport& lease, std::span<const PeerId> match_peers, PeerId sender, const net::ChatRequest& request,
    const std::function<void(const net::ChatDelivery&)>& own_chat);

// Sends the lobby's Leave to all, whatever comes of it, then closes the
// transport.
void leave_lobby(SessionTransport& lease);

}  // namespace kx::client::network_transport

template <>
inline constexpr bool kx::base::enable_display<kx::client::network_transport::MessageSendError> = true;
