// The LAN tests' loopback sockets: everything binds 127.0.0.1:0 and sends
// only to the test's own sockets.
#pragma once

#include <chrono>
#include <span>
#include <thread>

#include <gtest/gtest.h>
#include <sys/socket.h>

#include "kx/client/network_lan/lan.hpp"

namespace kx::client::network_lan::rig {

inline SocketAddress address_of(const auto& endpoint) {
    auto address = endpoint.local_address();
    EXPECT_TRUE(address.has_value());
    return address ? SocketAddress::loopback(address->port) : SocketAddress{};
}

// A plain socket that sends the test's own datagrams.
struct RawSocket {
    UdpSocket socket = [] {
        auto opened = lan_detail::open_socket(SocketAddress::loopback(0), false);
        EXPECT_TRUE(opened.has_value());
        return std::move(*opened);
    }();

    void send(const SocketAddress& to, std::span<const std::uint8_t> bytes) const {
        const SocketAddress targets[] = {to};
        ASSERT_TRUE(lan_detail::send_to_all(socket, targets, bytes).has_value());
    }
    // Waits up to a second for one datagram.
    std::vector<std::uint8_t> receive() const {
        std::array<std::uint8_t, kMaxLanDatagram> buffer{};
        for (int i = 0; i < 500; ++i) {
            lan_detail::Received received;
            if (lan_detail::receive(socket, buffer, received) == lan_detail::ReceiveStatus::Datagram) {
                return {buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(received.length)};
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return {};
    }
};

// Loopback delivery is immediate but not synchronous with the send.
inline void settle() { std::this_thread::sleep_for(std::chrono::milliseconds(20)); }

}  // namespace kx::client::network_lan::rig
