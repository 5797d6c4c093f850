// Join addresses: each form and each rejection, the relay port rules, and
// the direct connection they open.
#include "kx/client/network_transport/join_address.hpp"

#include <iostream>
#include <string>

#include <gtest/gtest.h>

#include "transport_rig.hpp"

namespace kx::client::network_transport::enet {
namespace {

// Builds an expected value from parts already split, without going through the parser under test.
// No default is filled in here, so a case that omits the port must pass 8890 itself.
JoinAddress relay(std::string host, std::uint16_t port, std::string id, bool relayed) {
    JoinAddress::Noray noray;
    noray.server.host = std::move(host);
    noray.server.port = port;
    noray.id = std::move(id);
    noray.relay = relayed;
    return {noray};
}

// The parse result is dereferenced unchecked, so the text must be a valid socket address with its
// port, and IPv6 must be in brackets.
JoinAddress direct(std::string_view text) { return {JoinAddress::Enet{*SocketAddress::parse(text)}}; }

TEST(JoinAddress, ReadsEachForm) {
    // In the relay form the last slash splits server from id, so "a/b/c" gives host "a/b" and id
    // "c". A bare host with several colons, such as "fe80::1", is taken whole and gets port 8890;
    // to carry a port it needs brackets, which are dropped from the stored host. The "%lo" case
    // expects index 1, so it needs a loopback interface with that name and index.
    const std::vector<std::pair<std::string, JoinAddress>> cases{
        {"enet://127.0.0.1:7777", {JoinAddress::Enet{SocketAddress::v4(127, 0, 0, 1, 7777)}}},
        {"enet://[::1]:9", direct("[::1]:9")},
        {"enet://[2001:db8::7]:65535", direct("[2001:db8::7]:65535")},
        {"enet://[::ffff:192.0.2.1]:80", direct("[::ffff:192.0.2.1]:80")},
        {"enet://[fe80::1%3]:5", direct("[fe80::1%3]:5")},
        {"enet://[fe80::1%lo]:5", direct("[fe80::1%1]:5")},
        {"noray://relay.example/AbC", relay("relay.example", 8890, "AbC", false)},
        {"noray://relay.example:9000/AbC?relay", relay("relay.example", 9000, "AbC", true)},
        {"noray://relay.example:+42/x", relay("relay.example", 42, "x", false)},
        {"noray://relay.example:0/x", relay("relay.example", 0, "x", false)},
        {"noray://a/b/c", relay("a/b", 8890, "c", false)},
        {"noray://fe80::1/id", relay("fe80::1", 8890, "id", false)},
        {"noray://::1/id?relay", relay("::1", 8890, "id", true)},
        // As the relay host writes an IPv6 relay: the address in brackets.
        {"noray://[fe80::1]:8890/id", relay("fe80::1", 8890, "id", false)},
        {"noray://[fe80::1]:7/id", relay("fe80::1", 7, "id", false)},
        {"noray://[2001:db8::2]/id", relay("2001:db8::2", 8890, "id", false)},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        const auto parsed = JoinAddress::parse(text);
        // Stops the test before a failed result is dereferenced below; the remaining cases then do
        // not run.
        ASSERT_TRUE(parsed.has_value()) << parsed.error().to_string();
        EXPECT_EQ(*parsed, expected);
    }
    // Pins the direct form as the first alternative of the variant.
    EXPECT_EQ(direct("[fe80::1%3]:5").value.index(), 0u);
    const auto scoped = std::get<JoinAddress::Enet>(direct("[fe80::1%3]:5").value).address;
    // The table compares values that both come from parsing text, so a scope lost on both sides
    // could still match there. Here the number and the printed form are checked outright.
    EXPECT_EQ(scoped.scope_id, 3u);
    EXPECT_EQ(scoped.to_string(), "[fe80::1%3]:5");
    EXPECT_EQ(std::get<JoinAddress::Enet>(direct("[::1]:9").value).address.to_string(), "[::1]:9");
}

TEST(JoinAddress, RejectsEverythingElseWithOneMessage) {
    for (const std::string text : {
             "",
             "enet:",
             "noray:",
             "enet://game.example:7777",
             "enet://127.0.0.1",
             "enet://127.0.0.1:",
             "enet://127.0.0.1:65536",
             "enet://127.0.0.1:+7",
             "enet://::1:7",
             "enet://[::1]",
             "enet://[::1]:",
             "enet://[::1:7",
             "enet://[fe80::1%]:5",
             "enet://[fe80::1%0]:5",
             "enet://[fe80::1%no-such-interface]:5",
             "enet://[::1]:70000",
             "enet://01.2.3.4:7",
             "noray://relay",
             "noray://relay:/id",
             "noray://relay:+/id",
             "noray://relay:-/id",
             "noray://relay:-1/id",
             "noray://relay:65536/id",
             "noray://relay:9x/id",
             "noray:///id",
             "noray://relay/",
             "noray://:5/id",
             "noray://relay/?relay",
             "noray://[::1]:/id",
             "noray://[::1]x/id",
             "noray://[]/id",
             "http://127.0.0.1:7777",
         }) {
        SCOPED_TRACE(text);
        const auto parsed = JoinAddress::parse(text);
        ASSERT_FALSE(parsed.has_value());
        // The whole input is quoted and the wording is the same whatever part was wrong, so a
        // change to the message fails every case.
        EXPECT_EQ(
            parsed.error(),
            TransportError::other("\"" + text + "\" is not a join address; use enet://IP:PORT or noray://SERVER/ID"));
    }
}

TEST(JoinAddress, ConnectsDirectlyToAHostOverEitherFamily) {
    using namespace rig;
    std::vector<SocketAddress::Family> families{SocketAddress::Family::V4};
    if (has_ipv6_loopback()) {
        families.push_back(SocketAddress::Family::V6);
    } else {
        // A missing IPv6 loopback narrows the test to IPv4 instead of failing it.
        std::cout << "this machine has no IPv6 loopback (::1): joining over IPv6 is not tried\n";
    }
    for (const auto family : families) {
        EnetTransport host_transport = open_host(short_limits(), {}, family);
        // The address is read back from the open host, so the joiner dials the port actually
        // bound. Its printed form must be one that the join parser accepts, brackets included for
        // IPv6.
        const std::string text = "enet://" + host_transport.local_address().to_string();
        SCOPED_TRACE(text);
        auto joiner_transport = connect(text, kJoinTimeout);
        ASSERT_TRUE(joiner_transport.has_value()) << joiner_transport.error().to_string();
        EXPECT_EQ(joiner_transport->local_address().family, family);
        // These hold pointers to the transports, which must outlive them.
        Polled host{&host_transport}, joiner{&*joiner_transport};
        // Both ends are pumped together, because the handshake needs the host to answer; pumping
        // ends once the joiner has an event.
        ASSERT_TRUE(pump_until({&host, &joiner}, [&] { return !joiner.events.empty(); }));
        // Comparing the whole list also proves that nothing else was reported before or with the
        // connection.
        EXPECT_EQ(joiner.events, std::vector{connected(2)});
    }
    // Text that does not parse comes back through connect as an error of the same kind that
    // parsing gives.
    EXPECT_EQ(connect("enet://nowhere", kJoinTimeout).error().kind, TransportError::Kind::Other);
}

}  // namespace
}  // namespace kx::client::network_transport::enet
