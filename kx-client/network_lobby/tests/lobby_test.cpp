// The team limit, the lobby's send path over a real ENet host, the cleaning
// of what members type, and the listed-game check.
#include "kx/client/network_lobby/lobby.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kx/client/network_transport/enet_transport.hpp"

namespace kx::client::network_lobby {
namespace {

using net::Slot;
using Form = net::Slot::Form;

Slot held(net::PeerId peer) { return {Form::Held, peer}; }
Slot fixed() { return {Form::Fixed, 0}; }
Slot open_slot() { return {}; }

TEST(LobbyTeams, HoldsEveryMemberToTheTeamLimit) {
    using R = Reservation;
    const R none{};
    const R for2{R::kEntered, 2};
    struct Case {
        std::vector<Slot> slots;
        std::vector<R> reservations;
        std::uint8_t limit;
        std::vector<Slot> after;
    };
    const std::vector<Case> cases = {
        // Slots 2 and 4 (numbered from 1) of one member, limit 1: slot 4 opens.
        {{open_slot(), held(2), fixed(), held(2)}, {}, 1, {open_slot(), held(2), fixed(), open_slot()}},
        // With slot 2 reserved for the member, slot 4 still opens: the reservation counts.
        {{open_slot(), held(2), fixed(), held(2)}, {none, for2}, 1, {open_slot(), held(2), fixed(), open_slot()}},
        // A reservation of an open slot counts too.
        {{open_slot(), held(2), held(3)}, {for2}, 1, {open_slot(), open_slot(), held(3)}},
        {{open_slot(), held(2), held(3)}, {for2}, 2, {open_slot(), held(2), held(3)}},
        // Reserved slots never open, even past the limit.
        {{held(2), held(2)}, {for2, for2}, 1, {held(2), held(2)}},
        // Each member counts alone.
        {{held(2), held(3), held(2), held(3), held(2)}, {}, 2, {held(2), held(3), held(2), held(3), open_slot()}},
    };
    for (const Case& c : cases) {
        std::vector<Slot> slots = c.slots;
        member_team_counts(slots, c.reservations, c.limit);
        EXPECT_EQ(slots, c.after) << ::testing::PrintToString(c.after.size()) << " limit " << int(c.limit);
    }
}

TEST(LobbySend, EncodingAndTransportErrorsBecomeLobbyErrors) {
    using network_transport::LobbyError;
    using network_transport::Recipient;
    auto host = network_transport::enet::EnetTransport::host(network_transport::SocketAddress::loopback(0), {});
    ASSERT_TRUE(host) << host.error().to_string();
    // A chat line without its sender does not encode.
    const auto bad = send(*host, Recipient::all(), net::LobbyMessage{net::LobbyMessage::Chat{0, "hi"}});
    ASSERT_FALSE(bad);
    ASSERT_TRUE(std::holds_alternative<LobbyError::Protocol>(bad.error().value));
    EXPECT_TRUE(bad.error().to_string().starts_with("network protocol error: ")) << bad.error().to_string();
    // A peer the host does not know.
    const auto lost = send(*host, Recipient::to(5), net::LobbyMessage{net::LobbyMessage::Leave{}});
    ASSERT_FALSE(lost);
    EXPECT_EQ(lost.error(), LobbyError::from(network_transport::TransportError::peer_not_connected(5)));
}

TEST(LobbyCleaning, ChatLinesKeepTheirWhiteSpaceAndNamesAreTrimmed) {
    std::string two_byte_70;
    std::string two_byte_32;
    for (int i = 0; i < 70; ++i) two_byte_70 += "\u00E9";
    for (int i = 0; i < 32; ++i) two_byte_32 += "\u00E9";
    std::string chat_cut = std::string(239, 'a') + "\u00E9";  // 241 bytes: the last character goes
    struct Case {
        std::string in;
        std::optional<std::string> chat;
        std::optional<std::string> name;
    };
    const std::vector<Case> cases = {
        {std::string(300, 'x'), std::string(240, 'x'), std::string(64, 'x')},
        {"\a hi ", " hi ", "hi"},
        {"   ", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
        {"\x01\x1F\x7F", std::nullopt, std::nullopt},
        {"a\u0085b\u009Fc", "abc", "abc"},  // the C1 controls go
        {"  Red  Team  ", "  Red  Team  ", "Red  Team"},
        {"\u00A0Bob\u2003", "\u00A0Bob\u2003", "Bob"},
        {"\u3000\u2003", std::nullopt, std::nullopt},
        {two_byte_70, two_byte_70, two_byte_32},
        {chat_cut, std::string(239, 'a'), std::string(64, 'a')},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(clean_chat(c.in), c.chat) << c.in;
        EXPECT_EQ(clean_name(c.in), c.name) << c.in;
    }
}

TEST(LobbyMembers, SplitsPlayersFromSpectators) {
    EXPECT_EQ(split_members(std::vector<net::PeerId>{1, 2, 3, 4}, std::vector<Slot>{fixed(), held(3), open_slot()}),
              (MemberSplit{{1, 3}, {2, 4}}));
    // The host plays without a slot; a member listed twice is split twice.
    EXPECT_EQ(split_members(std::vector<net::PeerId>{2, 1, 2}, std::vector<Slot>{}), (MemberSplit{{1}, {2, 2}}));
    EXPECT_EQ(split_members({}, std::vector<Slot>{held(2)}), MemberSplit{});
}

TEST(LobbyRooms, ChecksAListedGameAtItsBounds) {
    const net::RoomGame good{3, "Game", "enet://127.0.0.1:27215", 2, 8, false, true};
    EXPECT_EQ(rooms::checked(good), good);
    const auto with = [&](auto change) {
        net::RoomGame g = good;
        change(g);
        return rooms::checked(g).has_value();
    };
    EXPECT_TRUE(with([](net::RoomGame& g) { g.address = "enet://"; }));                           // 7 bytes
    EXPECT_TRUE(with([](net::RoomGame& g) { g.address = "noray://" + std::string(192, 'a'); }));  // 200 bytes
    EXPECT_FALSE(with([](net::RoomGame& g) { g.address = "noray://" + std::string(193, 'a'); }));
    EXPECT_FALSE(with([](net::RoomGame& g) { g.address = "enet:/"; }));
    EXPECT_FALSE(with([](net::RoomGame& g) { g.address = "http://127.0.0.1"; }));
    EXPECT_FALSE(with([](net::RoomGame& g) { g.name = " \t "; }));
    EXPECT_FALSE(with([](net::RoomGame& g) { g.capacity = 9; }));
    EXPECT_TRUE(with([](net::RoomGame& g) { g.players = 8; }));
    EXPECT_FALSE(with([](net::RoomGame& g) {
        g.capacity = 3;
        g.players = 4;
    }));
}

}  // namespace
}  // namespace kx::client::network_lobby
