// The local address: the local end of a UDP socket connected (without
// sending) towards a documentation address, so that the system picks the
// outgoing interface.
#include "kx/client/network_lan/local_address.hpp"

#include <array>
#include <cerrno>
#include <optional>
#include <string>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kx::client::network_lan {

namespace {

// Owns one descriptor and closes it at scope end, so every early return in the two probes below
// releases its socket. A failed ::socket leaves -1 here, which the destructor skips. Each probe
// keeps it as a local and never copies it, since two copies would close the same descriptor.
struct ProbeSocket {
    int fd = -1;
    ~ProbeSocket() {
        if (fd >= 0) ::close(fd);
    }
};

// A machine whose network gives it only IPv6: the same probe towards
// 2001:db8::1, the address in colon notation.
std::optional<std::string> ipv6_network_address() {
    ProbeSocket socket{::socket(AF_INET6, SOCK_DGRAM | SOCK_CLOEXEC, 0)};
    if (socket.fd < 0) return std::nullopt;
    sockaddr_in6 target{};
    target.sin6_family = AF_INET6;
    target.sin6_port = htons(9);
    target.sin6_addr.s6_addr[0] = 0x20;
    target.sin6_addr.s6_addr[1] = 0x01;
    target.sin6_addr.s6_addr[2] = 0x0d;
    target.sin6_addr.s6_addr[3] = 0xb8;
    target.sin6_addr.s6_addr[15] = 1;
    int connected = 0;
    // Connecting a datagram socket sends nothing; it makes the system choose a route and with it a
    // source address. A signal may interrupt the call, so EINTR tries again, while any other
    // error, such as no route, ends the probe.
    do {
        connected = ::connect(socket.fd, reinterpret_cast<const sockaddr*>(&target), sizeof target);
    } while (connected != 0 && errno == EINTR);
    if (connected != 0) return std::nullopt;
    sockaddr_in6 local{};
    socklen_t length = sizeof local;
    // The local end is known only after the connect. The unspecified address (::) names no
    // interface, so it counts as no answer.
    if (::getsockname(socket.fd, reinterpret_cast<sockaddr*>(&local), &length) != 0 ||
        local.sin6_family != AF_INET6 || IN6_IS_ADDR_UNSPECIFIED(&local.sin6_addr))
        return std::nullopt;
    std::array<char, INET6_ADDRSTRLEN> text{};
    if (::inet_ntop(AF_INET6, &local.sin6_addr, text.data(), text.size()) == nullptr) return std::nullopt;
    return std::string(text.data());
}

// Unlike the IPv6 probe, this one reports each failure as kUnavailableAddress, the value its
// caller compares with.
std::string ipv4_network_address() {
    const std::string unavailable(kUnavailableAddress);
    ProbeSocket socket{::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)};
    if (socket.fd < 0) return unavailable;
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(9);
    target.sin_addr.s_addr = htonl(0xC0000201u);  // 192.0.2.1: no datagram is ever sent
    int connected = 0;
    do {
        connected = ::connect(socket.fd, reinterpret_cast<const sockaddr*>(&target), sizeof target);
    } while (connected != 0 && errno == EINTR);
    if (connected != 0) return unavailable;
    sockaddr_in local{};
    socklen_t length = sizeof local;
    if (::getsockname(socket.fd, reinterpret_cast<sockaddr*>(&local), &length) != 0 || local.sin_family != AF_INET ||
        local.sin_addr.s_addr == 0)
        return unavailable;
    std::array<char, INET_ADDRSTRLEN> text{};
    if (::inet_ntop(AF_INET, &local.sin_addr, text.data(), text.size()) == nullptr) return unavailable;
    return text.data();
}

}  // namespace

// IPv4 wins whenever it gives an address; the IPv6 probe runs only after it fails, and
// kUnavailableAddress comes back when both do.
std::string local_network_address() {
    std::string v4 = ipv4_network_address();
    if (v4 != kUnavailableAddress) return v4;
    return ipv6_network_address().value_or(std::string(kUnavailableAddress));
}

}  // namespace kx::client::network_lan
