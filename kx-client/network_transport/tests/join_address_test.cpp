// Join addresses: each form and each rejection, the relay port rules, and
// the direct connection they open.
#include "kx/client/network_transport/join_address.hpp"

#include <string>

#include <gtest/gtest.h>

#include "transport_rig.hpp"

namespace kx::client::network_transport::enet {
namespace {

JoinAddress relay(std::string host, std::uint16_t port, std::string id, bool relayed) {
    JoinAddress::Noray noray;
    noray.server.host = std::move(host);
    noray.server.port = port;
    noray.id = std::move(id);
    noray.relay = relayed;
    return {noray};
}

JoinAddress direct(std::string_view text) { return {JoinAddress::Enet{*SocketAddress::parse(text)}}; }

TEST(JoinAddress, ReadsEachForm) {
    const std::vector<std::pair<std::string, JoinAddress>> cases{
        {"enet://127.0.0.1:7777", {JoinAddress::Enet{SocketAddress::v4(127, 0, 0, 1, 7777)}}},
        {"enet://[::1]:9", direct("[::1]:9")},
        {"noray://relay.example/AbC", relay("relay.example", 8890, "AbC", false)},
        {"noray://relay.example:9000/AbC?relay", relay("relay.example", 9000, "AbC", true)},
        {"noray://relay.example:+42/x", relay("relay.example", 42, "x", false)},
        {"noray://relay.example:0/x", relay("relay.example", 0, "x", false)},
        {"noray://a/b/c", relay("a/b", 8890, "c", false)},
        {"noray://fe80::1/id", relay("fe80::1", 8890, "id", false)},
        // As the relay host writes an IPv6 relay: the whole server part is the host.
        {"noray://[fe80::1]:8890/id", relay("[fe80::1]:8890", 8890, "id", false)},
        {"noray://[fe80::1]:7/id", relay("[fe80::1]:7", 8890, "id", false)},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        const auto parsed = JoinAddress::parse(text);
        ASSERT_TRUE(parsed.has_value()) << parsed.error().to_string();
        EXPECT_EQ(*parsed, expected);
    }
    EXPECT_EQ(direct("[::1]:9").value.index(), 0u);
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
             "http://127.0.0.1:7777",
         }) {
        SCOPED_TRACE(text);
        const auto parsed = JoinAddress::parse(text);
        ASSERT_FALSE(parsed.has_value());
        EXPECT_EQ(
            parsed.error(),
            TransportError::other("\"" + text + "\" is not a join address; use enet://IP:PORT or noray://SERVER/ID"));
    }
}

TEST(JoinAddress, ConnectsDirectlyToAHostAndNotOverIpv6) {
    using namespace rig;
    EnetTransport host_transport = open_host();
    auto joiner_transport =
        connect("enet://127.0.0.1:" + std::to_string(host_transport.local_address().port), kJoinTimeout);
    ASSERT_TRUE(joiner_transport.has_value()) << joiner_transport.error().to_string();
    Polled host{&host_transport}, joiner{&*joiner_transport};
    ASSERT_TRUE(pump_until({&host, &joiner}, [&] { return !joiner.events.empty(); }));
    EXPECT_EQ(joiner.events, std::vector{connected(2)});

    const auto v6 = connect("enet://[::1]:7777", kJoinTimeout);
    ASSERT_FALSE(v6.has_value());
    EXPECT_EQ(v6.error().to_string(), "cannot open a UDP socket: Address family not supported by protocol");
    EXPECT_EQ(connect("enet://nowhere", kJoinTimeout).error().kind, TransportError::Kind::Other);
}

}  // namespace
}  // namespace kx::client::network_transport::enet
