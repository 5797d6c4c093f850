// The modern lobby view over a host on a real ENet transport on 127.0.0.1
// and over a joiner's received lobby.
#include "kx/client/game_lobby/lobby_view.hpp"

#include <gtest/gtest.h>

#include "kx/client/game_lobby/lobby_names.hpp"
#include "kx/client/network_lobby/lobby_host.hpp"
#include "kx/client/network_lobby/setup.hpp"
#include "kx/client/network_transport/enet_transport.hpp"

namespace kx::client::game_lobby {
namespace {

using network_transport::SocketAddress;
using network_transport::enet::EnetTransport;

// Checks build_lobby_view, which joins a lobby snapshot with separate inputs into the values the
// lobby shows. One test takes the host's side, with a real LobbyHost; the other takes a joiner's,
// with an announced state and a HostSetupViewCache. Each test keeps one inputs object and changes
// a few fields between builds, so later expectations rest on earlier assignments. The inputs point
// to the host, the invite code and the cache, which must therefore outlive the builds.
struct ViewHost {
    std::unique_ptr<EnetTransport> transport;
    std::unique_ptr<network_lobby::LobbyHost> host;
    ViewHost() {
        auto t = EnetTransport::host(SocketAddress::loopback(0), {});
        EXPECT_TRUE(t) << t.error().to_string();
        transport = std::make_unique<EnetTransport>(std::move(*t));
        host = std::make_unique<network_lobby::LobbyHost>(*transport, "Host", 3, true);
    }
};

TEST(LobbyView, HostSeesItsOwnGame) {
    ViewHost h;
    // Five slots against three team names, so the last two rows have to make up a name from their
    // one-based position: index 3 gives "Team 4".
    h.host->slots = {{net::Slot::Form::Open, 0},
                     {net::Slot::Form::Fixed, 0},
                     {net::Slot::Form::Open, 0},
                     {net::Slot::Form::Open, 0},
                     {net::Slot::Form::Open, 0}};
    auto snapshot = *lobby_snapshot({.phase = SessionPhase::Lobby, .host = h.host.get()});
    snapshot.team_names = {"Reds", "Blues", "Greens"};
    // Two different states: no code at all, and a code that is present but empty. The view must
    // keep them apart.
    const std::optional<std::string> no_code, empty_code = std::string();
    LobbyViewInputs in{.player_name = " Ann ", .host = h.host.get(), .teams_allowed = 4, .invite_code = &no_code};
    in.changes_pending = true;
    // A host's view ignores this status; its ready_blocker comes from the snapshot's
    // start_blocker.
    in.host_setup_status = "not for the host";
    LobbyView v = build_lobby_view(snapshot, in);
    EXPECT_EQ(v.title, "Ann's game");
    ASSERT_EQ(v.team_rows.size(), 5u);
    EXPECT_EQ(v.team_rows[2].name, "Greens");
    EXPECT_EQ(v.team_rows[3].name, "Team 4");
    EXPECT_EQ(v.team_rows[4].name, "Team 5");
    EXPECT_EQ(v.team_rows[1].slot, (LobbySeat{1, 0}));
    EXPECT_EQ(v.ready_blocker, snapshot.start_blocker);
    // A blocker does not by itself take away the host's right to be ready: both are set here.
    EXPECT_TRUE(v.may_ready);
    EXPECT_EQ(v.door, 1);
    // -1 means no connection is being timed.
    EXPECT_EQ(v.connecting_nanoseconds, -1);
    EXPECT_TRUE(v.changes_pending);
    EXPECT_FALSE(v.invite_code);
    // No pool names were given, yet the pointer can be read and leads to an empty list.
    EXPECT_TRUE(v.pool_team_names->empty());
    EXPECT_EQ(v.settings.teams_allowed, 4);
    EXPECT_FALSE(v.settings_draft);

    h.host->game_name = "Cup";
    in.invite_code = &empty_code;
    // A draft replaces the settings shown, but the title keeps following the host's applied game
    // name, "Cup".
    in.draft = RoomSettings{.game_name = "Draft", .teams_allowed = 2};
    v = build_lobby_view(snapshot, in);
    EXPECT_EQ(v.title, "Cup");
    EXPECT_EQ(v.invite_code, std::string());
    EXPECT_TRUE(v.settings_draft);
    EXPECT_EQ(v.settings.game_name, "Draft");
}

TEST(LobbyView, JoinerConnectsThenReadsTheAnnouncement) {
    net::LobbyMessage::State state;
    state.members = {{.peer = 1, .name = " Bo ", .nation = 3, .confirmed = false}};
    const auto snapshot = *lobby_snapshot({.phase = SessionPhase::Lobby, .announced = &state, .local_peer = 7});
    // A fixed moment, so the elapsed time depends on the values below and not on the real clock.
    const auto start = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
    HostSetupViewCache cache;
    // 412 zero bytes make one team record with an empty name, hence a list of one empty string and
    // not an empty list.
    const auto pool_names =
        std::make_shared<const std::vector<std::string>>(pool_team_names(std::vector<std::uint8_t>(412, 0)));
    const std::optional<std::string> code = std::string("abc");
    LobbyViewInputs in{.player_name = "Ann", .invite_code = &code, .pool_team_names = pool_names};
    in.announced = &cache;
    in.spectator_notice = "You are watching. Choose an open team to play it.";
    in.connecting_since = start;
    // 2500 ms after the start splits into 2 whole seconds and 500,000,000 ns.
    in.now = start + std::chrono::milliseconds(2500);
    // Set to show that a joiner's view drops it, as it drops the invite code.
    in.changes_pending = true;

    LobbyView v = build_lobby_view(snapshot, in);
    EXPECT_EQ(v.title, "Bo's game");
    EXPECT_EQ(v.door, kDoorUnknown);
    EXPECT_EQ(v.connecting_seconds, 2u);
    EXPECT_EQ(v.connecting_nanoseconds, 500'000'000);
    EXPECT_EQ(v.ready_blocker, in.spectator_notice);
    EXPECT_FALSE(v.may_ready);
    EXPECT_FALSE(v.changes_pending);
    EXPECT_FALSE(v.invite_code);
    EXPECT_EQ(*v.pool_team_names, std::vector<std::string>{""});

    // Once the cache has settings, the door is known and the connecting time ends, although
    // connecting_since is still set.
    cache.settings = AnnouncedRoomSettings{.door_open = false, .teams_per_player = 2, .victories_required = 3};
    // The spectator notice is still set as well; the setup status takes precedence as the ready
    // blocker.
    in.host_setup_status = "Checking the host's Setup against your game data\xe2\x80\xa6";
    v = build_lobby_view(snapshot, in);
    EXPECT_EQ(v.door, 0);
    EXPECT_EQ(v.announced_victories_required, 3);
    EXPECT_EQ(v.connecting_nanoseconds, -1);
    EXPECT_EQ(v.ready_blocker, in.host_setup_status);

    // With both texts gone and the setup usable, nothing blocks the joiner any more.
    in.host_setup_status.reset();
    in.spectator_notice.reset();
    in.setup_usable = true;
    v = build_lobby_view(snapshot, in);
    EXPECT_FALSE(v.ready_blocker);
    EXPECT_TRUE(v.may_ready);
}

}  // namespace
}  // namespace kx::client::game_lobby
