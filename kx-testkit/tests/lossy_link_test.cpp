// The lossy link: it refuses to forward off the loopback network, carries
// datagrams both ways between distinct senders and the target, and drops,
// duplicates and delays them as its schedule says.
#include "kx/testkit/net/lossy_link.hpp"

#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kx::testkit::net {
namespace {

using namespace std::chrono_literals;

// A UDP socket on the loopback address that owns its descriptor. It stands for either end of the
// link, the sender or the target.
class Udp {
public:
    Udp() : fd_(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {
        // Port 0 lets the system choose a free port, so sockets in one test or in parallel runs do
        // not collide; port() asks for the number afterwards.
        sockaddr_in address = to(0);
        EXPECT_EQ(::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    }
    ~Udp() { ::close(fd_); }
    static sockaddr_in to(std::uint16_t port) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return address;
    }
    std::uint16_t port() const {
        sockaddr_in address{};
        socklen_t length = sizeof address;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
        return ntohs(address.sin_port);
    }
    void send_to(std::uint16_t port, const std::string& text) const {
        const sockaddr_in address = to(port);
        ::sendto(fd_, text.data(), text.size(), 0, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    }
    // The next datagram within `limit`, and the port it came from.
    std::optional<std::pair<std::string, std::uint16_t>> receive(std::chrono::milliseconds limit = 1000ms) const {
        pollfd watched{fd_, POLLIN, 0};
        // Polling first bounds the wait, so a lost datagram gives an empty result instead of
        // blocking the test. A timeout (0) and an error (-1) end the same way.
        if (::poll(&watched, 1, static_cast<int>(limit.count())) != 1) return std::nullopt;
        char buffer[2048];
        sockaddr_in from{};
        socklen_t length = sizeof from;
        const ssize_t n = ::recvfrom(fd_, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &length);
        // Zero is not an error here: an empty datagram counts as received and gives an empty
        // string.
        if (n < 0) return std::nullopt;
        return std::make_pair(std::string(buffer, static_cast<std::size_t>(n)), ntohs(from.sin_port));
    }

private:
    int fd_;
};

TEST(LossyLink, RefusesAddressesOffTheLoopbackNetwork) {
    // The last two are refused for their form, although both usually mean this machine: one is
    // IPv6 and the other a name, not a dotted IPv4 address.
    for (const char* address : {"10.0.0.1", "0.0.0.0", "::1", "localhost"}) {
        const auto link = LossyLink::open(address, 9, {});
        ASSERT_FALSE(link.has_value()) << address;
        EXPECT_EQ(link.error(), std::string("a lossy link forwards only to 127.0.0.0/8, not to \"") + address + "\"");
    }
    EXPECT_TRUE(LossyLink::open("127.9.9.9", 9, {}).has_value());
}

TEST(LossyLink, CarriesBothWaysAndGivesEachSenderItsOwnPort) {
    Udp target, first, second;
    auto link = LossyLink::open("127.0.0.1", target.port(), {});
    ASSERT_TRUE(link.has_value()) << link.error();
    first.send_to((*link)->front_port(), "one");
    const auto at_target = target.receive();
    ASSERT_TRUE(at_target.has_value());
    EXPECT_EQ(at_target->first, "one");
    second.send_to((*link)->front_port(), "two");
    const auto from_second = target.receive();
    ASSERT_TRUE(from_second.has_value());
    // The target sees a port of the link for each sender, not the sender's own. Were the two
    // equal, a reply could not be matched to its sender.
    EXPECT_NE(from_second->second, at_target->second);
    target.send_to(at_target->second, "back");
    const auto reply = first.receive();
    ASSERT_TRUE(reply.has_value());
    // The reply has to come from the front port, the one address that the sender has been given.
    EXPECT_EQ(*reply, std::make_pair(std::string("back"), (*link)->front_port()));
}

TEST(LossyLink, DropsDuplicatesAndDelaysAsScheduled) {
    Udp target, sender;
    LossSchedule lose_all;
    lose_all.drop = 1;
    auto lossy = LossyLink::open("127.0.0.1", target.port(), lose_all);
    ASSERT_TRUE(lossy.has_value());
    for (int i = 0; i < 5; ++i) sender.send_to((*lossy)->front_port(), "gone");
    // Besides showing that nothing arrives, this wait gives the link time to take in all five
    // datagrams before its count is read.
    EXPECT_FALSE(target.receive(100ms).has_value());
    EXPECT_EQ((*lossy)->counts().dropped, 5u);

    LossSchedule twice_late;
    twice_late.duplicate = 1;
    // Equal bounds leave no spread, so the delay is exactly 60 ms and can be tested.
    twice_late.delay_minimum = 60ms;
    twice_late.delay_maximum = 60ms;
    auto doubling = LossyLink::open("127.0.0.1", target.port(), twice_late);
    ASSERT_TRUE(doubling.has_value());
    // Taken before the send, so the measured time cannot come out shorter than the delay itself.
    const auto sent = std::chrono::steady_clock::now();
    sender.send_to((*doubling)->front_port(), "echo");
    ASSERT_TRUE(target.receive().has_value());
    EXPECT_GE(std::chrono::steady_clock::now() - sent, 60ms);
    const auto copy = target.receive();
    ASSERT_TRUE(copy.has_value());
    EXPECT_EQ(copy->first, "echo");
    EXPECT_EQ((*doubling)->counts().duplicated, 1u);
}

}  // namespace
}  // namespace kx::testkit::net
