// The test lobby service's strictness: each line that breaks the client's
// grammar is answered with an error line and recorded as a fault, and a
// line that keeps to it is not.
#include "kx/testkit/net/test_lobby_service.hpp"

#include <chrono>
#include <thread>

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace kx::testkit::net {
namespace {

// A plain TCP connection that sends raw lines and reads whole replies.
struct RawClient {
    int fd = -1;
    std::string buffer;
    // Connects to the given port on the loopback address. Reads give up after two seconds, so a
    // reply that never comes fails the test instead of hanging it.
    explicit RawClient(std::uint16_t port) {
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in in{};
        in.sin_family = AF_INET;
        in.sin_port = htons(port);
        in.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&in), sizeof in), 0);
        timeval wait{2, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    }
    ~RawClient() { ::close(fd); }
    // Sends the bytes, then reads until the buffer holds a line feed, and returns the text before
    // it. Bytes past that line feed stay in the buffer and are the first thing the next call looks
    // at, so replies pair with requests only while one line comes back per call.
    std::string exchange(const std::string& bytes) {
        (void)::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        for (;;) {
            if (const auto end = buffer.find('\n'); end != std::string::npos) {
                std::string line = buffer.substr(0, end);
                buffer.erase(0, end + 1);
                return line;
            }
            char chunk[512];
            const ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
            // Zero means the peer closed and a negative count means a timeout or error. Both give
            // a text that matches no expected reply.
            if (got <= 0) return "(nothing)";
            buffer.append(chunk, static_cast<std::size_t>(got));
        }
    }
};

TEST(TestLobbyService, RecordsEveryLineThatBreaksTheGrammar) {
    auto service = TestLobbyService::start();
    ASSERT_TRUE(service) << service.error();
    RawClient client((*service)->port());
    EXPECT_EQ(client.exchange("session/set-game?kx0000000001 davove2\n"), "session/set-game.kx0000000001");
    EXPECT_TRUE(client.exchange("whereami?kx0000000002\n").starts_with("whereami.kx0000000002 127.0.0.1"));
    // Starting from no faults is what lets the later counts equal the number of bad lines.
    EXPECT_EQ((*service)->faults(), std::vector<std::string>{});

    struct Bad {
        const char* line;
        const char* why;  // in the recorded fault
    };
    // The first row repeats number 2, which the accepted request above already used. Later rows
    // share number 3 and each expects its own reason, not one about order.
    const Bad bad[] = {
        {"whereami?kx0000000002\n", "after 2"},
        {"whereami?kx3\n", "not kx and ten digits"},
        {"whereami?xx0000000003\n", "not kx and ten digits"},
        {"lobby.list?kx0000000003\n", "a mark inside the name"},
        {"lobby/list\n", "not a request"},
        {"lobby/list.kx0000000003\n", "not a request"},
        {"lobby/rename?kx0000000003 a\n", "unknown command"},
        {"lobby/join?kx0000000003\n", "with 0 parameters"},
        {"lobby/join?kx0000000003 a b\n", "with 2 parameters"},
        {"lobby/create?kx0000000003 a name=\n", "an empty pair value"},
        {"lobby/join?kx0000000003 a\r\n", "a carriage return"},
        {"lobby/join?kx0000000003 \"a\n", "an unterminated quote"},
        {"lobby/join?kx0000000003 a k=v\n", "with pairs"},
        {"lobby/join?kx0000000003 =a\n", "holding \"=\""},
    };
    for (const Bad& b : bad) {
        EXPECT_TRUE(client.exchange(b.line).starts_with("error invalid-request ")) << b.line;
        const auto faults = (*service)->faults();
        // Calling back() on an empty vector is undefined, so the test stops here if nothing was
        // recorded.
        ASSERT_FALSE(faults.empty());
        EXPECT_NE(faults.back().find(b.why), std::string::npos) << b.line << ": " << faults.back();
    }
    // One fault per row: an extra fault that the check of the newest entry would miss shows up in
    // this total.
    EXPECT_EQ((*service)->faults().size(), std::size(bad));

    // 8,192 bytes before a line feed: a fault, and the connection is dropped.
    EXPECT_TRUE(client.exchange(std::string(8192, 'x') + "\n").starts_with("error invalid-request "));
    // The long line adds exactly one fault, making 15 after the 14 rows.
    EXPECT_EQ((*service)->faults().size(), std::size(bad) + 1);
}

}  // namespace
}  // namespace kx::testkit::net
