// A socket address read from the system's own form, for the sockets of this
// library.
#pragma once

#include <optional>

#include <sys/socket.h>

#include "kx/client/network_transport/udp_socket.hpp"

namespace kx::client::network_transport::socket_detail {

// The address an IPv4 or IPv6 `sockaddr_storage` holds; nothing for any other
// family.
std::optional<SocketAddress> from_sockaddr(const sockaddr_storage& storage);

}  // namespace kx::client::network_transport::socket_detail
