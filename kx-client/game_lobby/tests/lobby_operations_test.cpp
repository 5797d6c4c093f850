// A hosted game's room settings, titles, door and advert, over a host on a
// real ENet transport on 127.0.0.1.
#include "kx/client/game_lobby/lobby_operations.hpp"

#include <gtest/gtest.h>

#include "kx/client/network_lobby/lobby_host.hpp"
#include "kx/client/network_transport/enet_transport.hpp"

namespace kx::client::game_lobby {
namespace {

using network_transport::SocketAddress;
using network_transport::enet::EnetTransport;

// Checks the host-side lobby functions against a real LobbyHost that each test builds afresh on a
// loopback transport. The tests write the host's public fields directly (members, slots, settings,
// match_started) and compare what the functions derive from them: the room settings, the titles,
// the door's answer and the advert. The transport is declared before the host built over it, so
// the host is destroyed first. Later steps in a test build on earlier changes to the same host, so
// their order matters.
struct OperationsHost {
    std::unique_ptr<EnetTransport> transport;
    std::unique_ptr<network_lobby::LobbyHost> host;
    OperationsHost() {
        auto t = EnetTransport::host(SocketAddress::loopback(0), {});
        EXPECT_TRUE(t) << t.error().to_string();
        transport = std::make_unique<EnetTransport>(std::move(*t));
        host = std::make_unique<network_lobby::LobbyHost>(*transport, "Host", 3, false);
    }
};

TEST(LobbyOperations, RoomSettingsAndTitles) {
    OperationsHost h;
    ASSERT_TRUE(h.host->set_password("secret"));
    h.host->game_name = "Cup";
    h.host->settings.teams_per_player = 2;
    h.host->settings.victories_required = 3;
    // teams_allowed comes from the argument 4; the other four values are read from the host, the
    // password as set through set_password.
    EXPECT_EQ(current_room_settings(*h.host, 4), (RoomSettings{.password = "secret",
                                                               .game_name = "Cup",
                                                               .teams_allowed = 4,
                                                               .teams_per_player = 2,
                                                               .victories_required = 3}));

    EXPECT_EQ(hosted_lobby_title("Cup", "Ann"), "Cup");
    EXPECT_EQ(hosted_lobby_title(std::nullopt, "  Ann "), "Ann's game");
    LobbySnapshot joined;
    EXPECT_EQ(joined_lobby_title(joined), "Host's game");
    // The title follows the player with id 1, not the first in the list: Bo stands first, yet the
    // trimmed name of Ann is used. With no players, as above, the name falls back to "Host".
    joined.players = {{.name = "Bo", .id = 7}, {.name = " Ann ", .id = 1}};
    EXPECT_EQ(joined_lobby_title(joined), "Ann's game");
}

TEST(LobbyOperations, DoorRefusalsLeaveTheFlag) {
    OperationsHost h;
    EXPECT_EQ(set_lobby_door(nullptr, SessionPhase::Lobby, true), kDoorNotHostText);
    EXPECT_EQ(set_lobby_door(h.host.get(), SessionPhase::None, true), kDoorNotHostText);
    EXPECT_EQ(set_lobby_door(h.host.get(), SessionPhase::Match, true), kDoorNotHostText);
    EXPECT_EQ(set_lobby_door(h.host.get(), SessionPhase::Starting, true), kDoorStartedText);
    // The flag alone refuses the door with the same text as the Starting phase, even while the
    // phase still says Lobby.
    h.host->match_started = true;
    EXPECT_EQ(set_lobby_door(h.host.get(), SessionPhase::Lobby, true), kDoorStartedText);
    EXPECT_FALSE(h.host->settings.door_open);

    h.host->match_started = false;
    EXPECT_EQ(set_lobby_door(h.host.get(), SessionPhase::Lobby, true), std::nullopt);  // alone: nothing to send
    EXPECT_TRUE(h.host->settings.door_open);
    EXPECT_EQ(set_lobby_door(h.host.get(), SessionPhase::Lobby, false), std::nullopt);
    EXPECT_FALSE(h.host->settings.door_open);
}

TEST(LobbyOperations, OneAdvertPerChange) {
    OperationsHost h;
    h.host->members.push_back({.peer = 7, .name = "Ann"});
    h.host->members.push_back({.peer = 8, .name = "Bo"});
    h.host->slots = {{net::Slot::Form::Held, 7}, {net::Slot::Form::Fixed, 0}, {net::Slot::Form::Open, 0}};
    h.host->settings.door_open = true;

    // The host's constructor already added its own member, so two pushes make three members. Only
    // peer 7 holds a slot, which leaves two without a team.
    const GameAdvert a = game_advert(*h.host, " Host ", 3, false);
    EXPECT_EQ(a, (GameAdvert{.title = "Host's game",
                             .host_name = "Host",
                             .members_without_team = 2,  // the host and Bo
                             .teams_allowed = 3,
                             .members = 3,
                             .joinable = true}));
    EXPECT_EQ(a.rules, 27u);
    EXPECT_EQ(a.counts_watchers, 1u);
    EXPECT_EQ(a.protocol, 11u);
    EXPECT_EQ(a.room, 0u);
    EXPECT_EQ(a.capacity, 8u);
    EXPECT_FALSE(a.password_needed);
    // The last argument overrides the open door and makes the game not joinable.
    EXPECT_FALSE(game_advert(*h.host, "Host", 3, true).joinable);
    ASSERT_TRUE(h.host->set_password("secret"));
    EXPECT_TRUE(game_advert(*h.host, "Host", 3, false).password_needed);

    std::optional<GameAdvert> last;
    // A differing advert is returned and also stored in last, so the same advert offered again
    // yields nothing.
    EXPECT_TRUE(changed_advert(last, a));
    EXPECT_FALSE(changed_advert(last, a));
    h.host->settings.door_open = false;
    // This advert differs from the stored one in two fields: the door is now closed, and the
    // password set above makes password_needed true.
    const auto closed = changed_advert(last, game_advert(*h.host, "Host", 3, false));
    ASSERT_TRUE(closed);
    EXPECT_FALSE(closed->joinable);
    EXPECT_EQ(last, closed);
}

}  // namespace
}  // namespace kx::client::game_lobby
