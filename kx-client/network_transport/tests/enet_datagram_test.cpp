// Reading ENet datagrams ahead of ENet: the commands' sizes agree with the
// library's, a connection request and a fragment's whole length are seen
// behind other commands, and a cut or compressed datagram reads as ENet
// would read it.
#include "enet_datagram.hpp"

#include <cstdint>
#include <vector>

#include <enet/enet.h>
#include <gtest/gtest.h>

namespace kx::client::network_transport::enet::adapter {
namespace {

void put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v));
}
void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    put16(out, static_cast<std::uint16_t>(v >> 16));
    put16(out, static_cast<std::uint16_t>(v));
}
// A command of `number` with its fixed part as ENet sizes it, zero-filled.
void command(std::vector<std::uint8_t>& out, std::uint8_t number) {
    out.push_back(number);
    out.resize(out.size() + enet_protocol_command_size(number) - 1, 0);
}

TEST(EnetDatagram, ReadsRequestsAndAnnouncedLengthsAsEnetDoes) {
    // An acknowledgement, a reliable send of 5 bytes, then a fragment of a
    // 30,000,000-byte message carrying 3 bytes.
    std::vector<std::uint8_t> data;
    put16(data, 0x8000 | 0x1000 | 7);
    put16(data, 0x1234);
    command(data, ENET_PROTOCOL_COMMAND_ACKNOWLEDGE);
    command(data, ENET_PROTOCOL_COMMAND_SEND_RELIABLE);
    data[data.size() - 2] = 0;
    data[data.size() - 1] = 5;
    data.resize(data.size() + 5, 0xAA);
    const std::size_t fragment = data.size();
    command(data, ENET_PROTOCOL_COMMAND_SEND_FRAGMENT);
    data[fragment + 7] = 3;
    std::vector<std::uint8_t> total;
    put32(total, 30'000'000);
    std::copy(total.begin(), total.end(), data.begin() + static_cast<std::ptrdiff_t>(fragment + 16));
    data.resize(data.size() + 3, 0xBB);
    const auto read = read_datagram(data);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->peer, 7u);
    EXPECT_EQ(read->session, 1u);
    EXPECT_FALSE(read->connect);
    EXPECT_EQ(read->largest_message, 30'000'000u);
    // Cut inside the fragment's data: ENet stops before it, and so does the
    // reading.
    data.pop_back();
    EXPECT_EQ(read_datagram(data)->largest_message, 5u);

    std::vector<std::uint8_t> connect;
    put16(connect, kNoPeer);
    command(connect, ENET_PROTOCOL_COMMAND_CONNECT | 0x80);
    EXPECT_TRUE(read_datagram(connect)->connect);
    connect.pop_back();
    EXPECT_FALSE(read_datagram(connect)->connect);

    // Addressed to a connection, a request is not one ENet reads.
    std::vector<std::uint8_t> addressed;
    put16(addressed, 3);
    command(addressed, ENET_PROTOCOL_COMMAND_CONNECT);
    EXPECT_FALSE(read_datagram(addressed)->connect);

    EXPECT_FALSE(read_datagram(std::vector<std::uint8_t>{0x0F}).has_value());
    EXPECT_FALSE(read_datagram(std::vector<std::uint8_t>{0x4F, 0xFF, 2, 0}).has_value());  // compressed
}

}  // namespace
}  // namespace kx::client::network_transport::enet::adapter
