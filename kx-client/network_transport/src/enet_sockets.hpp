// ENet's socket layer for the transports' own sockets, in both address
// families. libenet 1.3 keeps a peer's address as four bytes and a port; on
// a socket enrolled here each IPv6 peer gets a stand-in address that no
// IPv4 peer can have (in 0.0.0.0/8), and libenet's send and receive
// translate between the two. Sockets not enrolled (a test's raw ENet peer)
// go through libenet's own functions unchanged. The wire stays ENet's.
#pragma once

#include <cstdint>
#include <optional>

#include "kx/client/network_transport/udp_socket.hpp"

struct _ENetHost;

namespace kx::client::network_transport::enet::adapter::sockets {

// A peer's address as ENet keeps it: the four bytes in network order.
struct Handle {
    std::uint32_t host = 0;
    std::uint16_t port = 0;
};

// Puts the socket of `host` under this layer; `ipv6` for an IPv6 socket
// (dual-stack when bound to the unspecified address).
void enrol(int socket, bool ipv6, const _ENetHost* host);
void withdraw(int socket);
// ENet's address for `address` on the socket; none when the socket cannot
// reach that family or it holds as many IPv6 peers as it can.
std::optional<Handle> handle_of(int socket, const SocketAddress& address);

}  // namespace kx::client::network_transport::enet::adapter::sockets
