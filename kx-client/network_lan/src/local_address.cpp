// The local address: the local end of a UDP socket connected (without
// sending) towards a documentation address, so that the system picks the
// outgoing interface.
#include "kx/client/network_lan/local_address.hpp"

#include <array>
#include <cerrno>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kx::client::network_lan {

namespace {

struct ProbeSocket {
    int fd = -1;
    ~ProbeSocket() {
        if (fd >= 0) ::close(fd);
    }
};

}  // namespace

std::string local_network_address() {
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

}  // namespace kx::client::network_lan
