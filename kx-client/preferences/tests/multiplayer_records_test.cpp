/*
 * Checks how server addresses, player names and the two multiplayer records are brought into one
 * stored form, and which sentence each refusal gives. Addresses and names typed by a user are
 * tidied first: spaces trimmed, a port added, characters dropped. The record decoders repair
 * nothing and refuse text that differs from what the encoders write. Most cases pair an input with
 * its exact result, so a change of wording or of the order of checks shows up here.
 */
#include "kx/client/preferences/multiplayer_records.hpp"

#include <gtest/gtest.h>

namespace kx::client::desktop {
namespace {

// Only a view: the text must outlive it. A temporary string passed within a single call expression
// lives long enough.
std::span<const std::uint8_t> multiplayer_bytes(std::string_view s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// An accepted address always comes back with a port, unless it was blank, which stays empty.
// Refusals quote the input in the message.
TEST(ServerEndpoint, NormalisesOrRefusesWithTheQuotedText) {
    struct Case {
        std::string_view text;
        std::string_view want;  // empty with ok=false: the refusal
        bool ok;
    };
    // Ports run from 1 to 65535, with 0 and 65536 just outside. A plus sign is read and dropped,
    // so "host:+27" becomes "host:27", but a sign without digits is refused.
    const Case cases[] = {
        {"  relay.example  ", "relay.example:9980", true},
        {"host:+27", "host:27", true},
        {"host:65535", "host:65535", true},
        {"   ", "", true},
        {"host:0", "", false},
        {"host:", "", false},
        {"host:65536", "", false},
        {":80", "", false},
        {"a:1:2", "", false},
        {"my host", "", false},
        {"host:+", "", false},
        {"host:-1", "", false},
    };
    for (const Case& c : cases) {
        auto r = parse_server_endpoint(c.text, 9980);
        if (c.ok) {
            ASSERT_TRUE(r) << c.text;
            EXPECT_EQ(*r, c.want);
        } else {
            ASSERT_FALSE(r) << c.text;
            std::string_view trimmed = c.text;
            EXPECT_EQ(r.error(), "\"" + std::string(trimmed) + "\" is not a host name or host:port.");
        }
    }
    EXPECT_FALSE(parse_server_endpoint(std::string(97, 'a'), 1));
    // The port it adds must keep the stored form within the bound, or the
    // servers record could not be read back.
    EXPECT_TRUE(parse_server_endpoint(std::string(91, 'a'), 9980));
    // With ":9980" taking five characters, 91 letters make 96 and fit, while 92 make 97 and do
    // not.
    EXPECT_FALSE(parse_server_endpoint(std::string(92, 'a'), 9980));
}

// The lobby is required and the relay may stay empty. Each has its own default port, 9980 and
// 8890, and each error begins with the name of the field at fault.
TEST(ServerAddresses, BlankLobbyAsksForAHostAndTheRelayGetsItsPort) {
    auto blank = check_server_addresses("  ", "relay");
    ASSERT_FALSE(blank);
    EXPECT_EQ(blank.error(), "Lobby service: enter a host name, such as lobby.tarvold.net.");
    auto ok = check_server_addresses("lobby", "relay");
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->lobby, "lobby:9980");
    EXPECT_EQ(ok->relay, "relay:8890");
    EXPECT_EQ(check_server_addresses("lobby", "").value().relay, "");
    EXPECT_EQ(check_server_addresses("lobby", "x y").error(), "Relay: \"x y\" is not a host name or host:port.");
    EXPECT_EQ(check_server_addresses("a b", "").error(), "Lobby service: \"a b\" is not a host name or host:port.");
}

// The limit counts characters, not bytes: the sixteen letters kept below take 32 bytes in UTF-8.
// Control characters vanish, whereas a space becomes a dot.
TEST(PlayerName, StorableFormDropsControlsTurnsSpacesAndKeepsSixteenCharacters) {
    EXPECT_EQ(storable_player_name("Ann Lee"), "Ann.Lee");
    // The literal is split because c is a hexadecimal digit and would otherwise be read as part of
    // the \x7f escape.
    EXPECT_EQ(storable_player_name("a\tb\x7f"
                                   "c"),
              "abc");
    EXPECT_EQ(storable_player_name("ääääääääääääääääää"),
              "ää"
              "ää"
              "ää"
              "ää"
              "ää"
              "ää"
              "ää"
              "ää");
    // The encoder refuses a name that is not in storable form instead of changing it, so callers
    // must run storable_player_name first.
    EXPECT_EQ(encode_multiplayer_settings("Ann Lee", 0, 0).error(), "The multiplayer player name is not canonical.");
    EXPECT_EQ(encode_multiplayer_settings("Ann", 2, 0).value(),
              "kx-multiplayer\nversion=1\nname=Ann\nconnection=2\nnation=0\n");
}

TEST(MultiplayerSettingsRecord, AcceptsOnlyTheCanonicalForm) {
    auto good = decode_multiplayer_settings(multiplayer_bytes("kx-multiplayer\nversion=1\nname=Ann\nconnection=2\nnation=60\n"));
    ASSERT_TRUE(good) << good.error().text;
    EXPECT_EQ(good->nation, 60);  // the loader, not the decoder, takes it as none
    // Connection 3 is just past the valid range, and 10 shows that the whole value is read, not
    // its first digit. Nation 256 no longer fits a byte. "+1" is a readable number but not how the
    // encoder writes it, hence the layout sentence. Swapped fields are reported as a missing name
    // because the order is fixed.
    const std::pair<std::string_view, std::string_view> refused[] = {
        {"kx-multiplayer\nversion=1\nname=Ann\nconnection=3\nnation=0\n",
         "Multiplayer settings hold an invalid connection."},
        {"kx-multiplayer\nversion=1\nname=Ann\nconnection=10\nnation=0\n",
         "Multiplayer settings hold an invalid connection."},
        {"kx-multiplayer\nversion=1\nname=Ann\nconnection=\nnation=0\n",
         "Multiplayer settings hold an invalid connection."},
        {"kx-multiplayer\nversion=1\nname=Ann\nconnection=0\nnation=256\n",
         "Multiplayer settings hold an invalid Nation."},
        {"kx-multiplayer\nversion=1\nname=A n\nconnection=0\nnation=0\n",
         "The multiplayer player name is not canonical."},
        {"kx-multiplayer\nversion=1\nname=Ann\nconnection=0\nnation=0\n\n",
         "Multiplayer settings have a noncanonical record layout."},
        {"kx-multiplayer\nversion=1\nconnection=0\nname=Ann\nnation=0\n", "Multiplayer settings lack name."},
        {"kx-multiplayer\nversion=2\nname=Ann\nconnection=0\nnation=0\n",
         "Multiplayer settings have an invalid version or record layout."},
        {"kx-multiplayer\nversion=1\nname=Ann\nconnection=0\nnation=+1\n",
         "Multiplayer settings have a noncanonical record layout."},
    };
    for (auto [text, why] : refused) {
        auto r = decode_multiplayer_settings(multiplayer_bytes(text));
        ASSERT_FALSE(r) << text;
        EXPECT_EQ(r.error().text, why) << text;
    }
    // One byte over the limit. The text has no valid signature either, so the size must be checked
    // first.
    EXPECT_EQ(decode_multiplayer_settings(multiplayer_bytes(std::string(193, 'a'))).error().text,
              "Multiplayer settings exceed 192 bytes.");
}

TEST(MultiplayerServersRecord, LayoutChecksAndCanonicalForm) {
    auto ok = decode_servers_record(multiplayer_bytes("kx-multiplayer-servers\nversion=1\nlobby=a.b:9980\nrelay=\n"));
    ASSERT_TRUE(ok) << ok.error().text;
    EXPECT_EQ(ok->lobby, "a.b:9980");
    EXPECT_EQ(encode_servers_record(*ok), "kx-multiplayer-servers\nversion=1\nlobby=a.b:9980\nrelay=\n");
    EXPECT_EQ(
        decode_servers_record(multiplayer_bytes("kx-multiplayer-servers\nversion=1\nlobby=a\nrelay=b\nextra=1\n")).error().text,
        "Multiplayer servers have an invalid record layout.");
    // Both addresses are acceptable as typed input, but the stored form carries a port, so the
    // record counts as noncanonical.
    EXPECT_EQ(decode_servers_record(multiplayer_bytes("kx-multiplayer-servers\nversion=1\nlobby=a\nrelay=b\n")).error().text,
              "Multiplayer servers have a noncanonical record layout.");
    // The blank lobby rule from check_server_addresses applies to saved records as well, with the
    // same sentence.
    EXPECT_EQ(decode_servers_record(multiplayer_bytes("kx-multiplayer-servers\nversion=1\nlobby=\nrelay=b:1\n")).error().text,
              "Lobby service: enter a host name, such as lobby.tarvold.net.");
}

}  // namespace
}  // namespace kx::client::desktop
