// UDP endpoints: a socket address in standard notation (an IPv4 address, or
// a bracketed IPv6 address, a colon and a port), and an open UDP socket
// that a transport takes over.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "kx/client/network_transport/session_transport.hpp"

namespace kx::client::network_transport {

struct SocketAddress {
    enum class Family : std::uint8_t { V4, V6 };
    Family family = Family::V4;
    // In network order; an IPv4 address uses the first four bytes.
    std::array<std::uint8_t, 16> ip{};
    std::uint16_t port = 0;
    // IPv6 only: the interface a link-local address is reached through (0
    // for none), and the flow information a datagram came with, kept as
    // the system gives it.
    std::uint32_t scope_id = 0;
    std::uint32_t flow_info = 0;

    static SocketAddress v4(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d, std::uint16_t port);
    static SocketAddress loopback(std::uint16_t port) { return v4(127, 0, 0, 1, port); }
    static SocketAddress v6_loopback(std::uint16_t port);
    // "[::]:port": on a socket, both families at once where the system
    // allows it.
    static SocketAddress v6_any(std::uint16_t port);
    // "1.2.3.4:5", "[::1]:5" or "[fe80::1%2]:5" (a scope as an interface's
    // number or name); no host name is looked up.
    static std::optional<SocketAddress> parse(std::string_view text);

    bool is_loopback() const;  // 127.0.0.0/8 or ::1
    bool is_unspecified() const;  // 0.0.0.0 or ::
    // The standard notation parse() reads, with a scope as its number.
    std::string to_string() const;
    friend bool operator==(const SocketAddress&, const SocketAddress&) = default;
};

// Datagrams and bytes a socket carried.
struct SocketTraffic {
    std::uint64_t datagrams_sent = 0;
    std::uint64_t bytes_sent = 0;
    std::uint64_t datagrams_received = 0;
    std::uint64_t bytes_received = 0;
};

// An open UDP socket, owned; closed when dropped unless a transport took it.
class UdpSocket {
public:
    // A socket bound to the address; the failure is the system's text.
    static std::expected<UdpSocket, std::string> bind(const SocketAddress& address);

    UdpSocket() = default;
    UdpSocket(UdpSocket&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    UdpSocket& operator=(UdpSocket&& other) noexcept;
    UdpSocket(const UdpSocket&) = delete;
    UdpSocket& operator=(const UdpSocket&) = delete;
    ~UdpSocket();

    int fd() const { return fd_; }
    bool is_open() const { return fd_ >= 0; }
    // The address it is bound to; the failure is the system's text.
    std::expected<SocketAddress, std::string> local_address() const;
    // Hands the descriptor over; the socket is then empty.
    int release() { return std::exchange(fd_, -1); }
    void close();

private:
    explicit UdpSocket(int fd) : fd_(fd) {}
    int fd_ = -1;
};

}  // namespace kx::client::network_transport
