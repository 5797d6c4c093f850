// ENet's datagram layout (big-endian): a two-byte header holding the peer
// number, the session and two flags, two more bytes of sent time when its
// flag is set, then commands one after another, each a fixed part whose
// size the command number gives, followed by the data of the send commands.
#include "enet_datagram.hpp"

#include <algorithm>
#include <array>
#include <cstddef>

namespace kx::client::network_transport::enet::adapter {

namespace datagram_detail {

constexpr std::uint16_t kCompressed = 1u << 14;
constexpr std::uint16_t kSentTime = 1u << 15;
constexpr std::uint8_t kCommandMask = 0x0F;
constexpr std::size_t kCommandHeader = 4;

enum Command : std::uint8_t {
    Connect = 2,
    SendReliable = 6,
    SendUnreliable = 7,
    SendFragment = 8,
    SendUnsequenced = 9,
    SendUnreliableFragment = 12,
    CommandCount = 13,
};

// The fixed size of each command, as ENet's protocol gives it.
constexpr std::array<std::size_t, CommandCount> kCommandSize{0, 8, 48, 44, 8, 4, 6, 8, 24, 8, 12, 16, 24};

std::uint16_t u16(std::span<const std::uint8_t> bytes, std::size_t at) {
    return static_cast<std::uint16_t>((bytes[at] << 8) | bytes[at + 1]);
}

std::uint32_t u32(std::span<const std::uint8_t> bytes, std::size_t at) {
    return (std::uint32_t{bytes[at]} << 24) | (std::uint32_t{bytes[at + 1]} << 16) |
           (std::uint32_t{bytes[at + 2]} << 8) | std::uint32_t{bytes[at + 3]};
}

// Where a send command keeps its data length, from the command's start.
std::optional<std::size_t> data_length_at(std::uint8_t command) {
    switch (command) {
        case SendReliable: return 4;
        case SendUnreliable:
        case SendUnsequenced:
        case SendFragment:
        case SendUnreliableFragment: return 6;
        default: return std::nullopt;
    }
}

}  // namespace datagram_detail

std::optional<DatagramSummary> read_datagram(std::span<const std::uint8_t> bytes) {
    using namespace datagram_detail;
    if (bytes.size() < 2) return std::nullopt;
    const std::uint16_t header = u16(bytes, 0);
    if ((header & kCompressed) != 0) return std::nullopt;
    DatagramSummary summary;
    summary.peer = header & kNoPeer;
    summary.session = static_cast<std::uint8_t>((header >> 12) & 3);
    std::size_t at = (header & kSentTime) != 0 ? 4 : 2;
    if (at > bytes.size()) return std::nullopt;
    while (at + kCommandHeader <= bytes.size()) {
        const std::uint8_t command = bytes[at] & kCommandMask;
        if (command == 0 || command >= CommandCount) break;
        const std::size_t size = kCommandSize[command];
        if (size > bytes.size() - at) break;
        if (command == Connect && summary.peer == kNoPeer) summary.connect = true;
        std::size_t data = 0;
        if (const auto length_at = data_length_at(command)) {
            data = u16(bytes, at + *length_at);
            if (data > bytes.size() - at - size) break;
            const bool fragment = command == SendFragment || command == SendUnreliableFragment;
            summary.largest_message = std::max(summary.largest_message, fragment ? u32(bytes, at + 16)
                                                                                  : static_cast<std::uint32_t>(data));
        }
        at += size + data;
    }
    return summary;
}

}  // namespace kx::client::network_transport::enet::adapter
