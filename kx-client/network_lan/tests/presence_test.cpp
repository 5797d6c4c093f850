// LAN presence: the name rules, and two machines' sockets on loopback
// announcing and listening.
#include "kx/client/network_lan/presence.hpp"

#include <string>

#include <gtest/gtest.h>

#include "lan_rig.hpp"

namespace kx::client::network_lan {
namespace {

using namespace std::chrono_literals;
using rig::address_of;
using rig::RawSocket;
using rig::settle;

// Builds the datagram by hand and checks nothing, so tests can send names that encode_presence
// would refuse. The length byte lands at 4 + 1 + 16 = 21.
std::vector<std::uint8_t> raw_presence(std::uint8_t seed, std::string_view name) {
    std::vector<std::uint8_t> bytes = {'K', 'X', 'L', 'P', 1};
    bytes.insert(bytes.end(), 16, seed);
    bytes.push_back(static_cast<std::uint8_t>(name.size()));
    bytes.insert(bytes.end(), name.begin(), name.end());
    return bytes;
}

TEST(LanPresenceName, TrimsAndRefusesInvalidNames) {
    // The all-zero token equals seed 0 in raw_presence, so the whole datagram can be compared.
    const Token token{};
    const auto trimmed = encode_presence(token, "  Anna  ");
    ASSERT_TRUE(trimmed.has_value());
    EXPECT_EQ(*trimmed, raw_presence(0, "Anna"));
    EXPECT_TRUE(encode_presence(token, std::string(48, 'a')).has_value());
    // White space alone, one byte over the limit, a one-byte control character, U+0090 as valid
    // two-byte UTF-8, and nothing at all.
    for (const std::string& name : {std::string("   "), std::string(49, 'a'), std::string("An\x01na"),
                                    std::string("An\xC2\x90na"), std::string()}) {
        EXPECT_FALSE(encode_presence(token, name).has_value()) << name;
    }
    EXPECT_FALSE(decode_presence(raw_presence(1, std::string(49, 'b'))).has_value());
    EXPECT_FALSE(decode_presence(raw_presence(1, "")).has_value());
    // The length byte claims 4 where only three bytes of name follow.
    auto wrong_length = raw_presence(1, "Bob");
    wrong_length[21] = 4;
    EXPECT_FALSE(decode_presence(wrong_length).has_value());
    // Trimming is the sender's part; decoding leaves the spaces in place.
    const auto decoded = decode_presence(raw_presence(1, " Bob "));
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->name, " Bob ");
}

TEST(LanPresence, ListsOthersNotItselfAndReportsInOrder) {
    auto anna = LanPresence::bind(SocketAddress::loopback(0));
    auto bert = LanPresence::bind(SocketAddress::loopback(0));
    ASSERT_TRUE(anna.has_value() && bert.has_value());
    auto now = LanClock::now();
    // Anna's own address is among the targets, so her announcement comes back to her and poll must
    // pass over it.
    const SocketAddress both[] = {address_of(*anna), address_of(*bert)};
    ASSERT_TRUE(anna->announce("  Anna ", both, now).has_value());
    EXPECT_EQ(anna->last_announcement(), now);
    settle();
    EXPECT_TRUE(anna->poll(now).empty());  // its own announcement came back
    EXPECT_EQ(bert->poll(now), (std::vector<PresenceChange>{{PresenceChange::Joined{"Anna"}}}));

    // A rename keeps the entry and says nothing.
    now += 2s;
    // Bert's next poll moves Annie's last_seen to this later now, and the silence tested below
    // counts from there.
    ASSERT_TRUE(anna->announce("Annie", both, now).has_value());
    settle();
    EXPECT_TRUE(bert->poll(now).empty());
    ASSERT_EQ(bert->players().size(), 1U);
    EXPECT_EQ(bert->players()[0].name, "Annie");
    // An invalid name announces nothing, and is no failure.
    ASSERT_TRUE(anna->announce("   ", both, now + 1s).has_value());
    settle();
    EXPECT_TRUE(bert->poll(now).empty());

    // Arrivals as received, then departures; 5.9 seconds of silence is not yet gone.
    RawSocket others;
    others.send(address_of(*bert), raw_presence(7, " Carl "));
    settle();
    // At 5.9 seconds Annie is still listed, and Carl's entry starts at this moment.
    EXPECT_EQ(bert->poll(now + 5900ms), (std::vector<PresenceChange>{{PresenceChange::Joined{" Carl "}}}));
    others.send(address_of(*bert), raw_presence(8, "Dora"));
    settle();
    // Annie has now been silent for 6 seconds and leaves; Carl was heard 0.1 seconds ago and
    // stays. Dora comes first, because poll receives before it expires.
    EXPECT_EQ(bert->poll(now + 6s),
              (std::vector<PresenceChange>{{PresenceChange::Joined{"Dora"}}, {PresenceChange::Left{"Annie"}}}));
}

TEST(LanPresence, HoldsAtMostSixtyFourPlayers) {
    auto presence = LanPresence::bind(SocketAddress::loopback(0));
    ASSERT_TRUE(presence.has_value());
    RawSocket others;
    // 65 different tokens, all within the 128 datagrams one poll will take, so only the player
    // limit can hold the count down. The last player gets no Joined change either, hence 64 in
    // both checks.
    for (int i = 0; i < 65; ++i) {
        others.send(address_of(*presence), raw_presence(static_cast<std::uint8_t>(i + 1), "P" + std::to_string(i)));
    }
    settle();
    const auto now = LanClock::now();
    EXPECT_EQ(presence->poll(now).size(), 64U);
    EXPECT_EQ(presence->players().size(), 64U);
}

}  // namespace
}  // namespace kx::client::network_lan
