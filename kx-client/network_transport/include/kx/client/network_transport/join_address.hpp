// Join addresses: the short text a player types, a lobby listing carries or
// a hosted game shows, naming a host reached directly ("enet://IP:PORT") or
// through a relay ("noray://SERVER/ID", optionally ending in "?relay" for
// the relayed path at once); and the connection a joiner opens from one.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <variant>

#include "kx/client/network_transport/enet_transport.hpp"
#include "kx/client/network_transport/session_transport.hpp"
#include "kx/client/network_transport/udp_socket.hpp"

namespace kx::client::network_transport {

// A relay server: its host text as written, its control port, its address
// registrar's port and how long it has to answer.
struct NorayServer {
    std::string host;
    std::uint16_t port = 8890;
    std::uint16_t registrar_port = 8809;
    std::chrono::milliseconds reply_timeout{8000};
    friend bool operator==(const NorayServer&, const NorayServer&) = default;
};

}  // namespace kx::client::network_transport

namespace kx::client::network_transport::enet {

struct JoinAddress {
    struct Enet {
        SocketAddress address;
        friend bool operator==(const Enet&, const Enet&) = default;
    };
    struct Noray {
        NorayServer server;
        std::string id;      // checked only when sent to the relay
        bool relay = false;  // the relayed path is wanted at once
        friend bool operator==(const Noray&, const Noray&) = default;
    };
    std::variant<Enet, Noray> value;

    // The address, or `Other` with "\"TEXT\" is not a join address; use
    // enet://IP:PORT or noray://SERVER/ID". No host name is looked up.
    [[nodiscard]] static std::expected<JoinAddress, TransportError> parse(std::string_view text);
    friend bool operator==(const JoinAddress&, const JoinAddress&) = default;
};

// The time-out both callers give a join.
inline constexpr std::chrono::seconds kJoinTimeout{10};

// A joiner's transport whose connection to the address is under way. A host
// that cannot be reached is no failure here: it arrives later as the
// transport's Disconnected event.
[[nodiscard]] std::expected<EnetTransport, TransportError> connect(std::string_view text,
                                                                   std::chrono::milliseconds timeout);

}  // namespace kx::client::network_transport::enet
