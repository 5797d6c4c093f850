// What the host needs to know about an ENet datagram before ENet handles
// it: whether it asks for a new connection, and the largest message it
// announces, so that a flood of connection requests and an oversized
// message are dealt with before ENet gives them memory. It reads ENet's
// wire format the way ENet itself does, and stops where ENet would.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace kx::client::network_transport::enet::adapter {

// The peer number of a datagram that belongs to no connection yet.
inline constexpr std::uint16_t kNoPeer = 0x0FFF;

struct DatagramSummary {
    std::uint16_t peer = kNoPeer;  // the receiving side's peer number
    std::uint8_t session = 0;
    bool connect = false;  // a connection request to no connection
    // The largest message length any of its sends announces (a fragment's
    // whole message, not the piece).
    std::uint32_t largest_message = 0;
};

// Nothing for a datagram ENet does not read: shorter than its header, or
// compressed (no compressor is set up).
std::optional<DatagramSummary> read_datagram(std::span<const std::uint8_t> bytes);

}  // namespace kx::client::network_transport::enet::adapter
