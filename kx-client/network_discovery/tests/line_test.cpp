// The lobby service's line grammar both ways, listings read from lines and
// the advert's pairs.
#include "kx/client/network_discovery/line.hpp"

#include <gtest/gtest.h>

#include "kx/client/network_discovery/listing.hpp"

namespace kx::client::network_discovery {
namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Fills in the fields directly, with a fixed id of the same length as the client's own, so
// expected texts can be written out in full.
Line request(std::string name, std::vector<std::string> params, Pairs pairs = {}) {
    return Line{std::move(name), LineKind::Request, "kx0000000001", std::move(params), std::move(pairs)};
}

// The table also pins the mark that stands between name and id: ? for a request, a full stop for
// success, | for a stream and ! for an error. A simple line has neither mark nor id.
TEST(NohubLine, EncodesEscapesQuotesAndOrder) {
    struct Case {
        Line line;
        std::string text;
    };
    const Case cases[] = {
        {request("whereami", {}), "whereami?kx0000000001"},
        // A space quotes the value; quotes and line feeds are escaped.
        {request("lobby/join", {"a \"b\"\nc"}), "lobby/join?kx0000000001 \"a \\\"b\\\"\\nc\""},
        // Backslashes are not escaped, so a backslash and "n" goes out as it stands.
        {request("lobby/join", {"a\\nb"}), "lobby/join?kx0000000001 a\\nb"},
        {request("lobby/create", {"enet://1.2.3.4:5"}, {{"name", "Anna's game"}, {"players", "2"}}),
         "lobby/create?kx0000000001 enet://1.2.3.4:5 name=\"Anna's game\" players=2"},
        {request("x", {"cr\r"}), "x?kx0000000001 cr\\r"},
        {Line{"error", LineKind::Simple, "", {"code"}, {}}, "error code"},
        {Line{"lobby/list", LineKind::Stream, "kx1", {}, {}}, "lobby/list|kx1"},
        {Line{"x", LineKind::Success, "kx1", {}, {}}, "x.kx1"},
        {Line{"x", LineKind::Error, "kx1", {}, {}}, "x!kx1"},
    };
    for (const Case& c : cases) {
        auto text = c.line.encode();
        // Asserted before the text is read, since a failed encode holds no text to compare.
        ASSERT_TRUE(text) << c.text << ": " << text.error().to_string();
        EXPECT_EQ(*text, c.text);
    }
    // Parsing reads a line feed where a backslash and "n" was sent unchanged.
    EXPECT_EQ(Line::parse(*request("lobby/join", {"a\\nb"}).encode())->params, std::vector<std::string>{"a\nb"});
}

TEST(NohubLine, EncodingRefusesWhatTheServiceCouldNotReadBack) {
    struct Case {
        Line line;
        std::string error;
    };
    // Each of these would come back as something else. The first mark ends the name, so
    // lobby.create would be read as a success line named lobby with create?kx0000000001 as its id.
    // A parameter k=v would turn into a pair, and an empty one would vanish.
    const Case cases[] = {
        {request("lobby.create", {}), "invalid lobby request: command name \"lobby.create\""},
        {request("a b", {}), "invalid lobby request: command name \"a b\""},
        {request("a\nb", {}), "invalid lobby request: command name \"a\\nb\""},
        {request("a?", {}), "invalid lobby request: command name \"a?\""},
        {request("a|", {}), "invalid lobby request: command name \"a|\""},
        {request("a!", {}), "invalid lobby request: command name \"a!\""},
        {request("a=", {}), "invalid lobby request: command name \"a=\""},
        {request("x", {""}), "invalid lobby request: parameter \"\""},
        {request("x", {"k=v"}), "invalid lobby request: parameter \"k=v\""},
        {request("x", {}, {{"name", ""}}), "invalid lobby request: pair \"name\"=\"\""},
        {request("x", {}, {{"", "v"}}), "invalid lobby request: pair \"\"=\"v\""},
        {request("x", {}, {{"a b", "v"}}), "invalid lobby request: pair \"a b\"=\"v\""},
        {request("x", {}, {{"a=", "v\""}}), "invalid lobby request: pair \"a=\"=\"v\\\"\""},
    };
    for (const Case& c : cases) {
        auto text = c.line.encode();
        ASSERT_FALSE(text) << c.error;
        EXPECT_EQ(text.error().kind, DiscoveryError::Kind::Invalid);
        // The message escapes quotes and line feeds of the refused value, so it stays on one line.
        EXPECT_EQ(text.error().to_string(), c.error);
    }
}

TEST(NohubLine, EncodingKeepsToTheLineLimit) {
    // The head takes 15 bytes: one for the name, one for the mark, twelve for the id and one for
    // the space. A parameter of 8176 bytes therefore fills the line to 8191.
    const std::string head = "x?kx0000000001 ";
    auto longest = request("x", {std::string(8191 - head.size(), 'p')}).encode();
    ASSERT_TRUE(longest);
    EXPECT_EQ(longest->size(), 8191U);
    auto over = request("x", {std::string(8192 - head.size(), 'p')}).encode();
    ASSERT_FALSE(over);
    // The size reported includes the line feed: 8192 bytes of text plus one.
    EXPECT_EQ(over.error().to_string(), "invalid lobby request: a 8193-byte command exceeds the service limit");
}

// Parsing accepts more than encoding produces, such as doubled spaces, empty quotes and a pair
// without a value.
TEST(NohubLine, ParsesTokensPairsAndMarks) {
    struct Case {
        std::string text;
        Line line;
    };
    // Points that are easy to break: an empty quoted token yields no parameter, =x is a parameter
    // because nothing stands before the sign, and quotes around a whole token still let it split
    // into a pair. Backslash-t is no known escape and stays as two characters. A trailing carriage
    // return is kept, even as part of the id.
    const Case cases[] = {
        {"lobby/list|kx0000000002 a  b", {"lobby/list", LineKind::Stream, "kx0000000002", {"a", "b"}, {}}},
        {"x.kx1 \"\" a", {"x", LineKind::Success, "kx1", {"a"}, {}}},
        {"x!kx1 k= =x", {"x", LineKind::Error, "kx1", {"=x"}, {{"k", ""}}}},
        {"x?kx1 \"a=b c\"", {"x", LineKind::Request, "kx1", {}, {{"a", "b c"}}}},
        {"x.kx1 a\\ b", {"x", LineKind::Success, "kx1", {"a\\ b"}, {}}},
        {"x.kx1 a\\", {"x", LineKind::Success, "kx1", {"a\\"}, {}}},
        {"x.kx1 \"q\\\"\\n\\r\\t\"", {"x", LineKind::Success, "kx1", {"q\"\n\r\\t"}, {}}},
        {"x.kx1 a\r", {"x", LineKind::Success, "kx1", {"a\r"}, {}}},
        {"x.kx1\r", {"x", LineKind::Success, "kx1\r", {}, {}}},
        {"error refused \"the lobby is full\"", {"error", LineKind::Simple, "", {"refused", "the lobby is full"}, {}}},
        {"x.y?z", {"x", LineKind::Success, "y?z", {}, {}}},
        {"", {"", LineKind::Simple, "", {}, {}}},
    };
    for (const Case& c : cases) {
        auto line = Line::parse(c.text);
        ASSERT_TRUE(line) << c.text;
        EXPECT_EQ(*line, c.line) << c.text;
    }
    // A quote left open is the one malformed text here that parsing refuses; the odd forms above
    // are all accepted.
    auto open = Line::parse("x.kx1 \"never closed");
    ASSERT_FALSE(open);
    EXPECT_EQ(open.error().to_string(), "the lobby service sent an unexpected reply: unterminated quote");
}

TEST(NohubLine, RefusalsAndErrorTexts) {
    // The first parameter is the code and the second the text; further ones are ignored. Missing
    // ones fall back to an empty code and a standard text.
    EXPECT_EQ(refusal_from_params({"full", "the lobby is full", "x"}),
              DiscoveryError::refused("full", "the lobby is full"));
    EXPECT_EQ(refusal_from_params({"full"}), DiscoveryError::refused("full", "request refused"));
    EXPECT_EQ(refusal_from_params({}), DiscoveryError::refused("", "request refused"));
    // The code does not appear in the message, only the text does.
    EXPECT_EQ(DiscoveryError::refused("code", "no").to_string(), "the lobby service refused: no");
    EXPECT_EQ(DiscoveryError::unavailable("x").to_string(), "the lobby service is unavailable: x");
    EXPECT_EQ(fmt::format("{}", DiscoveryError::unexpected("overlong reply")),
              "the lobby service sent an unexpected reply: overlong reply");
}

TEST(LobbyListing, ReadsNumbersFlagsAndDefaults) {
    // Bare words after the id set flags, while the rest comes from pairs. A leading plus is
    // accepted in numbers, and of two pairs with the same key the first wins, so the name stays
    // Friday.
    auto full = LobbyListing::from_line(*Line::parse(
        "lobby/list|kx1 L1 hidden locked name=Friday host=Anna rules=+27 protocol=11 players=+2 capacity=8 "
        "watchers=0 protected=1 kind=room name=Second"));
    ASSERT_TRUE(full);
    LobbyListing expected{"L1", "Friday", "Anna", 27, 11, 2, 8, 0, true, true, true, true};
    EXPECT_EQ(*full, expected);

    // An unknown word such as "other" is ignored, and numbers that were not sent stay empty
    // instead of becoming 0.
    auto bare = LobbyListing::from_line(*Line::parse("x|kx1 L2 other"));
    ASSERT_TRUE(bare);
    EXPECT_EQ(*bare,
              (LobbyListing{"L2", "Davove 2 game", std::nullopt, {}, {}, {}, {}, {}, false, false, false, false}));

    // The first set lies just outside each range, such as 256 for players and 65536 for protocol;
    // the second is not made of plain digits. Either way the field stays empty and the listing is
    // still accepted.
    for (const std::string pairs : {"players=256 capacity=-1 watchers= rules=4294967296 protocol=65536",
                                    "players=x capacity=+ watchers=1x rules=++1 protocol=\" 1\""}) {
        auto listing = LobbyListing::from_line(*Line::parse("x|kx1 L3 " + pairs));
        ASSERT_TRUE(listing);
        // These test whether a value is present, not whether it is nonzero, so a bad number read
        // as 0 would fail here too.
        EXPECT_FALSE(listing->players || listing->capacity || listing->watchers || listing->rules || listing->protocol)
            << pairs;
    }
    // The largest values that fit, each one below a value refused above.
    auto limits = LobbyListing::from_line(*Line::parse("x|kx1 L4 players=255 rules=4294967295 protocol=65535"));
    EXPECT_EQ(limits->players, 255);
    EXPECT_EQ(limits->rules, 4294967295U);
    EXPECT_EQ(limits->protocol, 65535);
    // Neither value is recognised, and the comparison of kind is case-sensitive, so Room does not
    // count as room.
    auto flags = LobbyListing::from_line(*Line::parse("x|kx1 L5 protected=yes kind=Room"));
    EXPECT_FALSE(flags->is_protected || flags->room);

    // The id is the first parameter. name=Friday is a pair, so no parameter is left to serve as
    // one.
    auto no_id = LobbyListing::from_line(*Line::parse("x|kx1 name=Friday"));
    ASSERT_FALSE(no_id);
    EXPECT_EQ(no_id.error().to_string(), "the lobby service sent an unexpected reply: lobby without an id");
}

TEST(ListingAdvert, PairsInOrderAndCleaned) {
    ListingAdvert advert;
    // The control characters go, including the two-byte U+0085 near the end, while ordinary spaces
    // stay, even the outer ones.
    advert.name = " Anna\x01's\n game\xC2\x85 ";
    advert.host = "Anna\x7F";
    advert.players = 2;
    advert.capacity = 8;
    advert.watchers = 1;
    advert.is_protected = true;
    // The order is part of what is checked: the optional host and watchers come after the pairs
    // that are always sent.
    EXPECT_EQ(advert_pairs(advert), (Pairs{{"name", " Anna's game "},
                                           {"protocol", "11"},
                                           {"rules", "27"},
                                           {"players", "2"},
                                           {"capacity", "8"},
                                           {"protected", "1"},
                                           {"kind", "game"},
                                           {"host", "Anna"},
                                           {"watchers", "1"}}));

    ListingAdvert blank;
    blank.name = " \t\xE3\x80\x80";  // a tab is dropped, the ideographic space is white space
    // A host of nothing but white space is left out entirely, whereas a blank name is replaced by
    // the default one.
    blank.host = "  ";
    blank.room = true;
    EXPECT_EQ(advert_pairs(blank), (Pairs{{"name", "Davove 2 game"},
                                          {"protocol", "11"},
                                          {"rules", "27"},
                                          {"players", "0"},
                                          {"capacity", "0"},
                                          {"protected", "0"},
                                          {"kind", "room"}}));

    // 48 characters kept, counted after the dropped ones.
    std::string long_name = "\x02";
    // Each é takes two bytes, so the 48 characters kept are 96 bytes. Cutting by bytes would keep
    // only 24 of them.
    for (int i = 0; i < 60; ++i) long_name += "\xC3\xA9";  // é
    // The expected text starts one byte in, past the control character that is dropped and must
    // not use up one of the 48 places.
    EXPECT_EQ(listing_text(long_name), std::string(long_name.begin() + 1, long_name.begin() + 1 + 96));
}

}  // namespace
}  // namespace kx::client::network_discovery
