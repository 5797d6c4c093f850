// LAN discovery: the answer's checks and name rules, and a browser finding
// a beacon on loopback, with its listing, change and expiry rules.
#include "kx/client/network_lan/lan.hpp"

#include <set>
#include <string>

#include <gtest/gtest.h>

#include "lan_rig.hpp"

namespace kx::client::network_lan {
namespace {

using namespace std::chrono_literals;
using rig::address_of;
using rig::RawSocket;
using rig::settle;

// One repeated byte makes tokens that differ exactly when their seeds do.
Token token_of(std::uint8_t seed) {
    Token token{};
    token.fill(seed);
    return token;
}

// The name is 11 bytes long, and the length checks on encoded answers below rely on that.
LanAdvert sample_advert() {
    LanAdvert advert;
    advert.name = "Friday game";
    advert.port = 5555;
    advert.open = true;
    advert.players = 3;
    return advert;
}

TEST(LanAnswer, EncodesTheTableAndChecksEveryField) {
    const auto bytes = encode_answer(11, 0x0102030405060708u, token_of(0xAB), sample_advert());
    ASSERT_EQ(bytes.size(), 42U + 11U);
    // After the magic come version 1, a 1 that marks an answer (a search has 0 there), protocol 11
    // in two bytes and the search token, both with the low byte first. The game token fills 16 to
    // 31 and is checked through decoding below.
    const std::vector<std::uint8_t> head = {'K', 'X', 'L', 'N', 1, 1, 11, 0, 8, 7, 6, 5, 4, 3, 2, 1};
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 16), head);
    EXPECT_EQ(bytes[32], 0xB3);  // 5555 = 0x15B3
    EXPECT_EQ(bytes[33], 0x15);
    EXPECT_EQ(bytes[34], 27);
    EXPECT_EQ(bytes[38], 3);
    EXPECT_EQ(bytes[39], 8);
    EXPECT_EQ(bytes[40], 1);
    // Offset 40 holds the flags and 41 the name's length, 11 for "Friday game"; the name itself
    // starts at 42.
    EXPECT_EQ(bytes[41], 11);
    const auto decoded = decode_answer(bytes);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->advert, sample_advert());
    EXPECT_EQ(decoded->search_token, 0x0102030405060708u);
    EXPECT_EQ(decoded->game_token, token_of(0xAB));

    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
    };
    // Changes one byte of a good answer, so that each refusal comes from that field alone.
    auto with = [&](std::size_t at, std::uint8_t value) {
        auto copy = bytes;
        copy[at] = value;
        return copy;
    };
    // 42 fixed bytes and 49 of name make 91, and the length byte is set to 49 to agree. Only the
    // name's excess over 48 bytes is left to refuse.
    auto long_name = encode_answer(11, 1, token_of(1), sample_advert());
    long_name.resize(91, 'x');
    long_name[41] = 49;
    // 0xFF occurs nowhere in valid UTF-8, and replacing the last byte leaves the lengths in
    // agreement.
    auto bad_text = bytes;
    bad_text.back() = 0xFF;
    const Case refused[] = {
        {"name length disagrees", with(41, 10)},
        {"flags 4", with(40, 4)},
        {"port 0",
         [&] {
             // Both bytes must be cleared: with only the low one at 0 the port would still be
             // 0x1500.
             auto copy = with(32, 0);
             copy[33] = 0;
             return copy;
         }()},
        {"91 bytes", long_name},
        {"magic", with(0, 'Y')},
        {"version", with(4, 2)},
        {"a search", with(5, 0)},
        {"name not UTF-8", bad_text},
        {"shorter than the fixed part", std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 41)},
    };
    for (const auto& test : refused) EXPECT_FALSE(decode_answer(test.bytes).has_value()) << test.what;
}

// Each name goes through encode_answer and back, so what is compared is the text a searcher would
// get, not the advert's own.
TEST(LanAnswer, NamesAreCleanedAndCutAtWholeCharacters) {
    // The limit is 48 bytes, but no character is split: "a" and 23 two-byte letters make 47, and a
    // 24th would need 49, so the cut falls at 47. Control characters vanish with nothing put in
    // their place, the two-byte U+0085 among them. A name made only of them becomes empty, and its
    // answer still decodes.
    const std::pair<std::string, std::string> cases[] = {
        {std::string(60, 'n'), std::string(48, 'n')},
        {"a" +
             [] {
                 std::string s;
                 for (int i = 0; i < 30; ++i) s += "\xC3\xA9";
                 return s;
             }(),
         "a" +
             [] {
                 std::string s;
                 for (int i = 0; i < 23; ++i) s += "\xC3\xA9";
                 return s;
             }()},
        {"Tab\tand\x7F del\xC2\x85 next", "Taband del next"},
        {"\x01\x02\x1F", ""},
    };
    for (const auto& [name, sent] : cases) {
        LanAdvert advert = sample_advert();
        advert.name = name;
        const auto decoded = decode_answer(encode_answer(11, 1, token_of(1), advert));
        ASSERT_TRUE(decoded.has_value()) << name;
        EXPECT_EQ(decoded->advert.name, sent);
    }
}

// A set drops repeats, so 100 entries after 100 insertions mean that no two tokens were equal.
TEST(LanTokens, DifferBetweenCalls) {
    std::set<std::uint64_t> short_tokens;
    std::set<Token> long_tokens;
    for (int i = 0; i < 100; ++i) {
        short_tokens.insert(random_token64());
        long_tokens.insert(random_token());
    }
    EXPECT_EQ(short_tokens.size(), 100U);
    EXPECT_EQ(long_tokens.size(), 100U);
}

// The clock is a plain value that tests move by hand, so expiry can be tried without waiting. Both
// sockets bind port 0 and let the system choose, which is why the beacon's address has to be asked
// for.
struct BrowsingRig {
    LanBrowser browser = *LanBrowser::bind(SocketAddress::loopback(0), kLanProtocol);
    LanBeacon beacon = *LanBeacon::bind(SocketAddress::loopback(0));
    LanClock::time_point now = LanClock::now();

    // One search answered by the beacon; whether the list changed.
    bool search(const LanAdvert& advert) {
        const SocketAddress targets[] = {address_of(beacon)};
        // The order matters: the search must reach the beacon before its poll, and the answer must
        // reach the browser before the browser's. Each settle gives loopback the time for one of
        // these deliveries.
        EXPECT_TRUE(browser.refresh(targets, now).has_value());
        settle();
        EXPECT_EQ(beacon.poll(kLanProtocol, advert), 1U);
        settle();
        return browser.poll(now);
    }
};

TEST(LanBrowser, ListsEachGameOnceAndReportsOnlyRealChanges) {
    BrowsingRig rig;
    EXPECT_FALSE(rig.browser.last_search().has_value());
    ASSERT_TRUE(rig.search(sample_advert()));
    ASSERT_EQ(rig.browser.games().size(), 1U);
    // A reference into the browser's own list, read only until the next search, which may change
    // that list; later checks index it afresh.
    const LanListing& game = rig.browser.games()[0];
    EXPECT_EQ(game.name, "Friday game");
    // The source IP with the advertised port, not the beacon's own port.
    EXPECT_EQ(game.address, SocketAddress::loopback(5555));
    EXPECT_NE(address_of(rig.beacon).port, 5555);
    EXPECT_EQ(game.game_token, rig.beacon.game_token());
    EXPECT_EQ(game.protocol, kLanProtocol);
    EXPECT_EQ(rig.browser.last_search(), rig.now);

    rig.now += 1s;
    EXPECT_FALSE(rig.search(sample_advert()));  // only the time moved
    EXPECT_EQ(rig.browser.games()[0].last_seen, rig.now);
    // One player more is a real change, unlike a later last_seen, so the poll reports it.
    LanAdvert busier = sample_advert();
    busier.players = 4;
    EXPECT_TRUE(rig.search(busier));
    LanAdvert unnamed = sample_advert();
    unnamed.name = "   ";
    EXPECT_TRUE(rig.search(unnamed));
    ASSERT_EQ(rig.browser.games().size(), 1U);
    EXPECT_EQ(rig.browser.games()[0].name, "Davove 2 game");
}

// The beacon's answer is already on its way when the second refresh replaces the search token. It
// then carries the old token, and poll drops it and reports no change.
TEST(LanBrowser, DropsAnswersToAnOldSearch) {
    BrowsingRig rig;
    const SocketAddress targets[] = {address_of(rig.beacon)};
    ASSERT_TRUE(rig.browser.refresh(targets, rig.now).has_value());
    settle();
    ASSERT_EQ(rig.beacon.poll(kLanProtocol, sample_advert()), 1U);
    ASSERT_TRUE(rig.browser.refresh({}, rig.now).has_value());  // a new token, nobody asked
    settle();
    EXPECT_FALSE(rig.browser.poll(rig.now));
    EXPECT_TRUE(rig.browser.games().empty());
}

TEST(LanBrowser, ExpiresAfterSixSecondsOfSilence) {
    BrowsingRig rig;
    ASSERT_TRUE(rig.search(sample_advert()));
    // Poll takes the time as an argument, so these calls step through the silence at once. The
    // game stays at 5.9 seconds and goes at 6, and its going is reported as a change.
    const auto seen = rig.now;
    EXPECT_FALSE(rig.browser.poll(seen + 5900ms));
    EXPECT_EQ(rig.browser.games().size(), 1U);
    EXPECT_FALSE(rig.browser.poll(seen - 10s));  // a clock before the last answer never expires it
    EXPECT_TRUE(rig.browser.poll(seen + 6s));
    EXPECT_TRUE(rig.browser.games().empty());
}

TEST(LanBrowser, HoldsAtMostSixtyFourGames) {
    BrowsingRig rig;
    // Refreshing with no targets sends nothing but gives the browser a search token, which the
    // answers made below must repeat to be accepted.
    ASSERT_TRUE(rig.browser.refresh({}, rig.now).has_value());
    RawSocket beacons;
    // All 65 answers share one source and one advertised port and differ only in the game token,
    // so it is the token that makes them separate games.
    for (int i = 0; i < 65; ++i) {
        beacons.send(address_of(rig.browser), encode_answer(11, rig.browser.search_token(),
                                                            token_of(static_cast<std::uint8_t>(i)), sample_advert()));
    }
    settle();
    EXPECT_TRUE(rig.browser.poll(rig.now));
    ASSERT_EQ(rig.browser.games().size(), 64U);
    // The first to arrive keep their places: index 63 holds token 63, and the game with token 64
    // is left out.
    EXPECT_EQ(rig.browser.games()[63].game_token, token_of(63));
}

TEST(LanBrowser, AnAnswerFromAnIpv6SourceJoinsThatSource) {
    const SocketAddress v6_loopback = SocketAddress::v6_loopback(0);
    // A trial bind, so that a machine without IPv6 skips the test instead of failing it.
    if (!UdpSocket::bind(v6_loopback)) GTEST_SKIP() << "this machine has no IPv6 loopback (::1)";
    auto browser = LanBrowser::bind(v6_loopback, kLanProtocol);
    ASSERT_TRUE(browser.has_value());
    auto beacon = LanBeacon::bind(v6_loopback);
    ASSERT_TRUE(beacon.has_value());
    // The beacon was bound to port 0, so the search has to be aimed at the port the system gave
    // it.
    const SocketAddress targets[] = {SocketAddress::v6_loopback(beacon->local_address()->port)};
    const auto now = LanClock::now();
    ASSERT_TRUE(browser->refresh(targets, now).has_value());
    settle();
    ASSERT_EQ(beacon->poll(kLanProtocol, sample_advert()), 1U);
    settle();
    ASSERT_TRUE(browser->poll(now));
    ASSERT_EQ(browser->games().size(), 1U);
    // The source's own scope and flow information come with it (both none
    // on the loopback interface).
    const SocketAddress& address = browser->games()[0].address;
    // The host part comes from the answer's source and the port from the advert, as with IPv4; the
    // text form puts brackets around the IPv6 address.
    EXPECT_EQ(address, SocketAddress::v6_loopback(5555));
    EXPECT_EQ(address.to_string(), "[::1]:5555");
}

TEST(LanBeacon, AnswersSearchesOfAnyProtocolAndIgnoresOthers) {
    auto beacon = LanBeacon::bind(SocketAddress::loopback(0));
    ASSERT_TRUE(beacon.has_value());
    RawSocket searcher;
    // The searcher's protocol does not matter to the beacon: it answers with its own, and the
    // searcher can compare the two.
    searcher.send(address_of(*beacon), encode_search(12, 77));
    // The magic and version are right, but the 1 at offset 5 marks an answer, so the beacon must
    // not reply to it. The datagram after it is 15 zero bytes and lacks even the magic.
    const std::vector<std::uint8_t> not_a_search = {'K', 'X', 'L', 'N', 1, 1, 11, 0, 1, 2, 3, 4, 5, 6, 7, 8};
    searcher.send(address_of(*beacon), not_a_search);
    searcher.send(address_of(*beacon), std::vector<std::uint8_t>(15, 0));
    settle();
    // Poll returns the number of searches answered: one of the three datagrams.
    EXPECT_EQ(beacon->poll(kLanProtocol, sample_advert()), 1U);
    const auto answer = decode_answer(searcher.receive());
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->search_token, 77U);
    EXPECT_EQ(answer->protocol, kLanProtocol);
}

TEST(LanBrowser, BindFailureNamesTheAddress) {
    // The first browser stays alive to the end of the test, so its port is still taken when the
    // second one asks for it.
    auto first = LanBrowser::bind(SocketAddress::loopback(0), kLanProtocol);
    ASSERT_TRUE(first.has_value());
    const SocketAddress taken = address_of(*first);
    auto second = LanBrowser::bind(taken, kLanProtocol);
    ASSERT_FALSE(second.has_value());
    EXPECT_EQ(second.error(), taken.to_string() + ": Address already in use");
    // LanError puts its own sentence in front of the bind error and leaves that text unchanged.
    EXPECT_EQ(LanError{second.error()}.to_string(),
              "LAN browsing is unavailable: " + taken.to_string() + ": Address already in use");
}

}  // namespace
}  // namespace kx::client::network_lan
