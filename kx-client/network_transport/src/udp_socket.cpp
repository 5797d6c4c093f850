// Socket addresses in standard notation and the UDP sockets the transports
// take over. The sockets are closed on exec, so no child process keeps a
// game's port open.
#include "kx/client/network_transport/udp_socket.hpp"

#include <cerrno>
#include <cstring>

#include <arpa/inet.h>
#include <fmt/format.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "socket_native.hpp"

namespace kx::client::network_transport {

namespace socket_detail {

// Turns text and the system's socket structures into SocketAddress values and back, and owns the
// descriptor of a bound UDP socket. SocketAddress::parse splits host from port and leaves port and
// scope to helpers in socket_detail, where an empty optional means the text is rejected. Ports are
// in host byte order inside SocketAddress and are swapped where a sockaddr is read or filled,
// while the ip bytes stay in network order, an IPv4 address taking the first four. UdpSocket::bind
// makes the descriptor, and a move assignment hands it on and leaves -1 behind.
std::optional<std::uint16_t> parse_port(std::string_view text) {
    // Five digits at most keep the value below 100000, so the loop cannot overflow; 65536 gets
    // through it and fails the range check after it. Leading zeros pass, so "00080" gives 80.
    if (text.empty() || text.size() > 5) return std::nullopt;
    unsigned value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    if (value > 65535) return std::nullopt;
    return static_cast<std::uint16_t>(value);
}

// A scope: an interface's number (1 to 2^32 - 1, decimal) or its name.
std::optional<std::uint32_t> parse_scope(const std::string& text) {
    if (text.empty() || text.size() > IF_NAMESIZE) return std::nullopt;
    if (text.find_first_not_of("0123456789") == std::string::npos) {
        // Ten digits are enough for 4294967295 and keep stoull from throwing out_of_range on a
        // long run of digits. 4294967296 also has ten, hence the range check.
        if (text.size() > 10) return std::nullopt;
        const auto value = std::stoull(text);
        if (value == 0 || value > 0xFFFFFFFFull) return std::nullopt;
        return static_cast<std::uint32_t>(value);
    }
    const unsigned index = if_nametoindex(text.c_str());
    if (index == 0) return std::nullopt;
    return index;
}

std::string system_text(int error_number) { return std::strerror(error_number); }

std::optional<SocketAddress> from_sockaddr(const sockaddr_storage& storage) {
    SocketAddress address;
    if (storage.ss_family == AF_INET) {
        const auto& in = reinterpret_cast<const sockaddr_in&>(storage);
        // The family is not set here, so this branch relies on a new SocketAddress being V4.
        std::memcpy(address.ip.data(), &in.sin_addr, 4);
        address.port = ntohs(in.sin_port);
        return address;
    }
    if (storage.ss_family == AF_INET6) {
        const auto& in = reinterpret_cast<const sockaddr_in6&>(storage);
        address.family = SocketAddress::Family::V6;
        std::memcpy(address.ip.data(), &in.sin6_addr, 16);
        address.port = ntohs(in.sin6_port);
        address.scope_id = in.sin6_scope_id;
        address.flow_info = in.sin6_flowinfo;
        return address;
    }
    return std::nullopt;
}

}  // namespace socket_detail

SocketAddress SocketAddress::v4(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d, std::uint16_t port) {
    SocketAddress address;
    address.ip[0] = a;
    address.ip[1] = b;
    address.ip[2] = c;
    address.ip[3] = d;
    address.port = port;
    return address;
}

SocketAddress SocketAddress::v6_loopback(std::uint16_t port) {
    SocketAddress address;
    address.family = Family::V6;
    address.ip[15] = 1;
    address.port = port;
    return address;
}

// Relies on a new SocketAddress having zeroed ip bytes; bind recognises that address through
// is_unspecified.
SocketAddress SocketAddress::v6_any(std::uint16_t port) {
    SocketAddress address;
    address.family = Family::V6;
    address.port = port;
    return address;
}

// Takes "a.b.c.d:port" or "[v6]:port", the latter with an optional scope: "[fe80::1%3]:7000" gives
// fe80::1, scope_id 3 and port 7000. The port is required, and host names are not resolved.
std::optional<SocketAddress> SocketAddress::parse(std::string_view text) {
    SocketAddress address;
    std::string host;
    std::string_view port;
    if (!text.empty() && text.front() == '[') {
        const auto close = text.find(']');
        // The size test must come before text[close + 1] is read. "[::1]" fails it, while "[::1]:"
        // passes and is rejected later, when parse_port sees an empty port.
        if (close == std::string_view::npos || close + 1 >= text.size() || text[close + 1] != ':') return std::nullopt;
        host = std::string(text.substr(1, close - 1));
        port = text.substr(close + 2);
        address.family = Family::V6;
        if (const auto percent = host.find('%'); percent != std::string::npos) {
            const auto scope = socket_detail::parse_scope(host.substr(percent + 1));
            if (!scope) return std::nullopt;
            address.scope_id = *scope;
            // inet_pton does not accept a scope, so it is cut off before the address is read.
            host.resize(percent);
        }
        if (inet_pton(AF_INET6, host.c_str(), address.ip.data()) != 1) return std::nullopt;
    } else {
        // An IPv6 address without brackets ends here too: "::1:80" splits into "::1" and "80", and
        // inet_pton refuses "::1" as IPv4.
        const auto colon = text.rfind(':');
        if (colon == std::string_view::npos) return std::nullopt;
        host = std::string(text.substr(0, colon));
        port = text.substr(colon + 1);
        if (inet_pton(AF_INET, host.c_str(), address.ip.data()) != 1) return std::nullopt;
    }
    const auto number = socket_detail::parse_port(port);
    if (!number) return std::nullopt;
    address.port = *number;
    return address;
}

bool SocketAddress::is_unspecified() const {
    const std::size_t length = family == Family::V4 ? 4 : 16;
    for (std::size_t i = 0; i < length; ++i) {
        if (ip[i] != 0) return false;
    }
    return true;
}

bool SocketAddress::is_loopback() const {
    if (family == Family::V4) return ip[0] == 127;
    for (std::size_t i = 0; i < 15; ++i) {
        if (ip[i] != 0) return false;
    }
    return ip[15] == 1;
}

std::string SocketAddress::to_string() const {
    char text[INET6_ADDRSTRLEN] = {};
    if (family == Family::V4) {
        inet_ntop(AF_INET, ip.data(), text, sizeof text);
        return fmt::format("{}:{}", text, port);
    }
    inet_ntop(AF_INET6, ip.data(), text, sizeof text);
    // The scope is written as a number even if it was parsed from an interface name; 0 stands for
    // no scope, which is why parse_scope refuses it.
    if (scope_id != 0) return fmt::format("[{}%{}]:{}", text, scope_id, port);
    return fmt::format("[{}]:{}", text, port);
}

std::expected<UdpSocket, std::string> UdpSocket::bind(const SocketAddress& address) {
    const int family = address.family == SocketAddress::Family::V4 ? AF_INET : AF_INET6;
    const int fd = ::socket(family, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return std::unexpected(socket_detail::system_text(errno));
    // From here the descriptor has an owner, so the failure return below closes it.
    UdpSocket socket(fd);
    int result = 0;
    if (address.family == SocketAddress::Family::V4) {
        sockaddr_in in{};
        in.sin_family = AF_INET;
        in.sin_port = htons(address.port);
        std::memcpy(&in.sin_addr, address.ip.data(), 4);
        result = ::bind(fd, reinterpret_cast<const sockaddr*>(&in), sizeof in);
    } else {
        sockaddr_in6 in{};
        in.sin6_family = AF_INET6;
        in.sin6_port = htons(address.port);
        in.sin6_scope_id = address.scope_id;
        std::memcpy(&in.sin6_addr, address.ip.data(), 16);
        // The unspecified address takes both families where the system
        // allows it.
        const int v6_only = address.is_unspecified() ? 0 : 1;
        (void)::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &v6_only, sizeof v6_only);
        result = ::bind(fd, reinterpret_cast<const sockaddr*>(&in), sizeof in);
    }
    // The error text is built before the socket's destructor runs, so its close cannot change
    // errno first.
    if (result != 0) return std::unexpected(socket_detail::system_text(errno));
    return socket;
}

UdpSocket& UdpSocket::operator=(UdpSocket&& other) noexcept {
    // Without this check a self-move would close the descriptor it is meant to keep.
    if (this != &other) {
        close();
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

UdpSocket::~UdpSocket() { close(); }

void UdpSocket::close() {
    if (fd_ >= 0) ::close(fd_);
    // With -1 stored, a repeated close does nothing; closing the old number again could hit a
    // descriptor opened since.
    fd_ = -1;
}

// After a bind to port 0, this tells which port the system chose.
std::expected<SocketAddress, std::string> UdpSocket::local_address() const {
    sockaddr_storage storage{};
    socklen_t length = sizeof storage;
    if (::getsockname(fd_, reinterpret_cast<sockaddr*>(&storage), &length) != 0) {
        return std::unexpected(socket_detail::system_text(errno));
    }
    if (auto address = socket_detail::from_sockaddr(storage)) return *address;
    return std::unexpected(socket_detail::system_text(EAFNOSUPPORT));
}

}  // namespace kx::client::network_transport
