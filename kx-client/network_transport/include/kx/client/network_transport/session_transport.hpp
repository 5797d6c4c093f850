// The one interface every network game sends through: a transport admits
// peers, carries whole messages of at most 16384 bytes to one peer or to
// all, and reports what happened since it was last polled. The ENet
// transport, the relay-hosted game and the shared lease implement it.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "kx/base/display.hpp"
#include "kx/net/config.hpp"

namespace kx::client::network_transport {

using net::PeerId;

// The largest message a transport carries; larger ones are refused whole.
inline constexpr std::size_t kMaxMessageBytes = 16384;

// Who a send is for: every connected peer (a joiner's only peer is the
// host), or one peer.
struct Recipient {
    std::optional<PeerId> peer;  // none: all

    static Recipient all() { return {}; }
    static Recipient to(PeerId peer) { return {peer}; }
    friend bool operator==(const Recipient&, const Recipient&) = default;
};

// Why a connection ended.
struct DisconnectReason {
    enum class Kind : std::uint8_t {
        Left,        // the other side ended it in the normal way
        TimedOut,    // the connection was lost
        LocalClose,  // this machine removed the peer
        Refused,     // refused or never completed; `text` says why
    };
    Kind kind = Kind::Left;
    std::string text;  // Refused only

    static DisconnectReason left() { return {Kind::Left, {}}; }
    static DisconnectReason timed_out() { return {Kind::TimedOut, {}}; }
    static DisconnectReason local_close() { return {Kind::LocalClose, {}}; }
    static DisconnectReason refused(std::string text) { return {Kind::Refused, std::move(text)}; }

    // `Refused("the session is full")`.
    std::string debug_form() const;
    friend bool operator==(const DisconnectReason&, const DisconnectReason&) = default;
};

// What a poll reports, each naming the remote peer.
struct PeerEvent {
    struct Connected {
        PeerId peer = 0;
        bool resumed = false;  // an interrupted player took its old seat back
        friend bool operator==(const Connected&, const Connected&) = default;
    };
    struct Message {
        PeerId peer = 0;
        bool unreliable = false;  // travelled on the unreliable channel
        std::vector<std::uint8_t> bytes;
        friend bool operator==(const Message&, const Message&) = default;
    };
    struct Disconnected {
        PeerId peer = 0;
        DisconnectReason reason;
        friend bool operator==(const Disconnected&, const Disconnected&) = default;
    };

    std::variant<Connected, Message, Disconnected> value;

    PeerId peer() const;
    std::string debug_form() const;
    friend bool operator==(const PeerEvent&, const PeerEvent&) = default;
};

// The error of every transport operation.
struct TransportError {
    enum class Kind : std::uint8_t {
        MessageTooLarge,     // `length`
        PeerNotConnected,    // `peer`
        NotConnected,        //
        ConnectionClosed,    //
        ServiceUnavailable,  // `service`, `text` (the detail)
        Other,               // `text`
    };
    Kind kind = Kind::Other;
    std::size_t length = 0;
    PeerId peer = 0;
    std::string service;
    std::string text;

    static TransportError message_too_large(std::size_t length) { return {Kind::MessageTooLarge, length, 0, {}, {}}; }
    static TransportError peer_not_connected(PeerId peer) { return {Kind::PeerNotConnected, 0, peer, {}, {}}; }
    static TransportError not_connected() { return {Kind::NotConnected, 0, 0, {}, {}}; }
    static TransportError connection_closed() { return {Kind::ConnectionClosed, 0, 0, {}, {}}; }
    static TransportError service_unavailable(std::string service, std::string detail) {
        return {Kind::ServiceUnavailable, 0, 0, std::move(service), std::move(detail)};
    }
    static TransportError other(std::string text) { return {Kind::Other, 0, 0, {}, std::move(text)}; }
    // A failure of the operating system: the context, ": " and the system's
    // text for `error_number`.
    static TransportError system(std::string_view context, int error_number);

    // "a network message of 16385 bytes exceeds the 16384-byte limit".
    std::string to_string() const;
    // `MessageTooLarge(16385)`.
    std::string debug_form() const;
    friend bool operator==(const TransportError&, const TransportError&) = default;
};

// A transport. One belongs to one thread; none waits.
class SessionTransport {
public:
    virtual ~SessionTransport() = default;

    // This machine's peer; none while a joiner is not yet admitted.
    virtual std::optional<PeerId> local_peer() const = 0;
    // The round trip to a connected peer, in whole milliseconds.
    virtual std::optional<std::chrono::milliseconds> round_trip_time(PeerId peer) const = 0;
    // Queues the message and sends queued traffic at once.
    [[nodiscard]] virtual std::expected<void, TransportError> send(Recipient recipient, bool unreliable,
                                                                   std::span<const std::uint8_t> bytes) = 0;
    // Does the pending network work and appends the events since the last
    // call, oldest first; appends nothing when the transport itself fails.
    [[nodiscard]] virtual std::expected<void, TransportError> poll(std::vector<PeerEvent>& events) = 0;
    // With a peer: removes it (a host) or leaves (a joiner naming the host).
    // Without: closes the transport for everyone.
    virtual void disconnect(std::optional<PeerId> peer) = 0;
};

}  // namespace kx::client::network_transport

template <>
inline constexpr bool kx::base::enable_display<kx::client::network_transport::TransportError> = true;
