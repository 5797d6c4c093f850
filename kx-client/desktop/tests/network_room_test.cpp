// Rooms of the lobby service between real shells on 127.0.0.1: creating one
// and its field checks, its listing at a strict test lobby service, entering
// it through the listing, chat and private lines, the password retry, the
// hosted game it carries, the relay registration and its ends.
#include <chrono>
#include <functional>
#include <thread>

#include <gtest/gtest.h>

#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/desktop/online_calls.hpp"
#include "kx/client/menu_kit/menu_state.hpp"
#include "kx/client/network_transport/enet_transport.hpp"
#include "kx/client/network_transport/udp_socket.hpp"
#include "kx/client/online/browser.hpp"
#include "kx/client/online/room_dialog.hpp"
#include "kx/testkit/net/test_lobby_service.hpp"
#include "kx/testkit/net/test_relay.hpp"
#include "kx/testkit/temp_dir.hpp"

#include "menu_rig.hpp"
#include "shell_fakes.hpp"

namespace kx::client::desktop {
namespace {

using namespace std::chrono_literals;
using network_transport::SocketAddress;
using testkit::net::TestLobby;
using testkit::net::TestLobbyService;

// A UDP port on 127.0.0.1 that was free a moment ago.
std::uint16_t free_port() {
    // The socket closes when the function returns, so the caller can bind the number itself. If
    // the bind fails, a test failure is recorded and 0 comes back.
    auto socket = network_transport::UdpSocket::bind(SocketAddress::loopback(0));
    EXPECT_TRUE(socket);
    return socket ? socket->local_address()->port : 0;
}

// One program's shell with its own storage folder, its servers on 127.0.0.1.
struct NetShell {
    testkit::TempDir dir;
    testing::Rig rig;
    std::unique_ptr<DesktopShell> shell;

    // The clearing of the status comes last, so that a text seen later comes from the test's own
    // steps. With the relay cleared a room is hosted directly; the relay test sets a server
    // itself.
    NetShell(std::string name, const std::string& lobby) {
        dir.mkdir("home/.local/share/tarvold");
        shell = DesktopShell::new_with_normal_match(
            std::nullopt,
            rig.environment(dir.path() / "home/.local/share/tarvold", dir.path() / "home", dir.path() / "work"));
        MultiplayerState& mp = shell->multiplayer;
        mp.settings.name = std::move(name);
        mp.servers.lobby = lobby;
        mp.servers.relay.clear();
        mp.status.clear();
    }
    MultiplayerState& mp() { return shell->multiplayer; }
    // Valid only while the shell has a room. Predicates that may run earlier test `mp().room`
    // first.
    Room& room() { return *shell->multiplayer.room; }
};

// Pumps every shell until `done` holds, at most five seconds.
bool pump_until(std::initializer_list<NetShell*> shells, const std::function<bool()>& done) {
    // The limit is in real time, whatever the rig's clock says. `done` is asked before the first
    // pump, and once the time is up the result is false without asking again.
    const auto until = std::chrono::steady_clock::now() + 5s;
    while (!done()) {
        for (NetShell* s : shells) s->shell->pump_network_events();
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}
// Used where something must not happen. `pump_until` can wait for a change but cannot show that
// none comes, so this pumps forty rounds, at least 40 ms, to let an unwanted message appear.
void settle(std::initializer_list<NetShell*> shells) {
    for (int i = 0; i < 40; ++i) {
        for (NetShell* s : shells) s->shell->pump_network_events();
        std::this_thread::sleep_for(1ms);
    }
}

// An entry whose address is still empty is passed over, so a room counts as listed only once there
// is an address to enter it by.
std::optional<TestLobby> listed_room(const TestLobbyService& service) {
    for (const TestLobby& lobby : service.lobbies())
        if (!lobby.address.empty()) return lobby;
    return std::nullopt;
}
// A missing key gives the same empty string as an empty value, and the first of several equal keys
// wins.
std::string pair_value(const TestLobby& lobby, std::string_view key) {
    for (const auto& [k, v] : lobby.data)
        if (k == key) return v;
    return {};
}

// The service is declared first, so it is destroyed after the shells that talk to it.
struct NetworkRooms : ::testing::Test {
    std::unique_ptr<TestLobbyService> service;
    std::unique_ptr<NetShell> ann, bob;
    std::uint16_t room_port = 0;

    void SetUp() override {
        auto started = TestLobbyService::start();
        ASSERT_TRUE(started) << started.error();
        service = std::move(*started);
        ann = std::make_unique<NetShell>("Ann", service->address());
        bob = std::make_unique<NetShell>("Bob", service->address());
        room_port = free_port();  // typed by `create_room`
    }
    // The tests of this fixture also end by checking that the service recorded no faults, so a
    // test can fail here although its own expectations held. The faults are printed with the
    // failure.
    void TearDown() override { EXPECT_TRUE(service->faults().empty()) << ::testing::PrintToString(service->faults()); }

    // Ann creates her room, its port typed between `before` and `after`. The
    // port was free a moment ago, but a test running beside this one may
    // have taken it since: then the room is tried on another.
    std::optional<std::string> create_room(std::string_view before = "", std::string_view after = "") {
        // Another port is tried only when the address was taken. Any other error, or success, is
        // returned from the first attempt, and the fifth attempt returns whatever it got.
        for (int attempt = 1;; ++attempt) {
            // The room binds two above the typed port, so a `room_port` of 40002 is typed as
            // 40000. With " +" before and two spaces after, the field reads " +40000  ".
            ann->mp().port_text = fmt::format("{}{}{}", before, room_port - kRoomPortOffset, after);
            auto created = ann->shell->create_room();
            if (!created || created->find("Address already in use") == std::string::npos || attempt == 5)
                return created;
            // Stored in the member and not in a local, because tests build the room's address from
            // `room_port` afterwards and must get the port that was really used.
            room_port = free_port();
        }
    }

    // Ann hosts; Bob finds the room's listing, enters through it and is admitted.
    void enter_through_listing() {
        // A fatal assertion leaves only this function, so callers wrap the call in
        // `ASSERT_NO_FATAL_FAILURE` to stop their own test as well.
        ASSERT_EQ(create_room(), std::nullopt);
        std::optional<TestLobby> listed;
        // Ann alone is pumped until the service holds her listing. Bob searches after that, or his
        // search could come back without it.
        ASSERT_TRUE(pump_until({ann.get()}, [&] { return (listed = listed_room(*service)).has_value(); }));
        bob->shell->find_games();
        ASSERT_TRUE(pump_until({ann.get(), bob.get()}, [&] { return !bob->mp().found_games.empty(); }))
            << bob->mp().status;
        ASSERT_EQ(bob->mp().found_games[0].id, listed->id);
        // Tells a room's listing from that of a game, which the same search can return.
        ASSERT_TRUE(bob->mp().found_games[0].room);
        bob->shell->join_listing(listed->id, true);
        // The order of the tests matters: `room()` may be dereferenced only once the room exists.
        // Both ends are awaited, Bob with his state and his peer number and Ann with two members,
        // so that callers can use either side at once.
        ASSERT_TRUE(pump_until({ann.get(), bob.get()}, [&] {
            return bob->mp().room && bob->room().guest->last_state && bob->room().guest->local_peer() &&
                   ann->room().host->members.size() == 2;
        }));
    }
};

TEST_F(NetworkRooms, FieldChecksChangeNothing) {
    struct Case {
        std::string port;
        std::optional<std::string> password;
        std::string_view error;
    };
    // A room needs its port plus two to stay within 65535: 65533 would still fit, while 65534
    // leads to 65536. A lone plus sign is no number. A password of spaces counts as none typed,
    // which differs from `nullopt`, where no password was asked for.
    const Case cases[] = {
        {"-1", std::nullopt, "Enter a port number between 1 and 65535."},
        {"0", std::nullopt, "Enter a port number between 1 and 65535."},
        {"65536", std::nullopt, "Enter a port number between 1 and 65535."},
        {"", std::nullopt, "Enter a port number between 1 and 65535."},
        {"+", std::nullopt, "Enter a port number between 1 and 65535."},
        {"65534", std::nullopt, "Choose a lower port to host a room."},
        {"65535", std::nullopt, "Choose a lower port to host a room."},
        {"27215", "   ", "Type a password for your room, or clear Password."},
    };
    for (const Case& c : cases) {
        ann->mp().port_text = c.port;
        ann->mp().game_password = c.password;
        // The error is returned to the caller and not written to the status line, which stays
        // empty. No room is left behind.
        EXPECT_EQ(ann->shell->create_room(), std::string(c.error)) << c.port;
        EXPECT_FALSE(ann->mp().room);
        EXPECT_EQ(ann->mp().status, "");
    }
}

TEST_F(NetworkRooms, HostsOnThePortPlusTwoNamedAfterThePlayer) {
    // A name of spaces counts as no name, so the room is named after the player.
    ann->mp().room_name_text = "   ";
    // The spaces around the number and a leading plus sign are accepted, though a plus sign alone
    // is refused in the test above.
    ASSERT_EQ(create_room(" +", "  "), std::nullopt);
    EXPECT_EQ(ann->mp().status, "You created the room Ann's room.");
    EXPECT_EQ(ann->room().name, "Ann's room");
    // Called directly and not through the helper, since with a room already there the answer does
    // not depend on the port.
    EXPECT_EQ(ann->shell->create_room(), "Leave this room before creating another.");

    // The room answers on the port plus two.
    auto joiner = network_transport::enet::connect(fmt::format("enet://127.0.0.1:{}", room_port), 2s);
    ASSERT_TRUE(joiner);
    // A bare guest lobby on its own transport, without a shell, shows that the room speaks the
    // ordinary lobby protocol on that port.
    network_lobby::LobbyGuest guest(*joiner, "Cy", 0);
    // No shell pumps this joiner, so the predicate does it: it polls the transport and hands the
    // events to the guest. A failed poll returns false and is tried again until the time is up.
    ASSERT_TRUE(pump_until({ann.get()}, [&] {
        std::vector<network_transport::PeerEvent> events;
        if (!joiner->poll(events)) return false;
        for (const auto& e : events) (void)guest.handle_transport_event(e);
        return guest.last_state.has_value();
    }));
    EXPECT_EQ(guest.last_state->members.front().name, "Ann");
}

TEST_F(NetworkRooms, ListingFollowsMembersNotChat) {
    // The surrounding spaces are typed on purpose. The listing and Bob's room both show the
    // trimmed name.
    ann->mp().room_name_text = " Tea room ";
    ASSERT_NO_FATAL_FAILURE(enter_through_listing());
    EXPECT_EQ(bob->mp().status, "Entering the room…");
    EXPECT_EQ(bob->room().name, "Tea room");  // the listing's name, which the room's lobby never sends
    const TestLobby listed = *listed_room(*service);
    EXPECT_EQ(pair_value(listed, "name"), "Tea room");
    EXPECT_EQ(pair_value(listed, "kind"), "room");
    EXPECT_EQ(pair_value(listed, "host"), "Ann");
    ASSERT_TRUE(
        pump_until({ann.get(), bob.get()}, [&] { return pair_value(*listed_room(*service), "players") == "2"; }));
    // The count is taken only after the listing shows two players. Taken earlier, the update for
    // Bob's arrival would be mistaken for one caused by the chat.
    const std::size_t updates = std::ranges::count(service->commands(), std::string("lobby/set-data"));

    // A chat line reaches the host and does not republish the listing.
    ASSERT_EQ(bob->shell->send_chat_line("hello there"), std::nullopt);
    ASSERT_TRUE(pump_until({ann.get(), bob.get()}, [&] {
        const auto& lines = ann->room().host->chat.lines();
        return !lines.empty() && lines.back().text.find("hello there") != std::string::npos;
    }));
    // The answer is sent back so that chat in both directions is covered before the updates are
    // counted again.
    ASSERT_EQ(ann->shell->send_chat_line("welcome"), std::nullopt);
    ASSERT_TRUE(pump_until({ann.get(), bob.get()}, [&] {
        const auto& lines = bob->room().guest->chat.lines();
        return !lines.empty() && lines.back().text.find("welcome") != std::string::npos;
    }));
    // A republished listing would need a few more pumps to reach the service, so they are given
    // before the count is compared.
    settle({ann.get(), bob.get()});
    EXPECT_EQ(std::ranges::count(service->commands(), std::string("lobby/set-data")), updates);
    EXPECT_EQ(ann->room().last_published->advert.players, 2);

    // A member leaving republishes it.
    bob->shell->leave_room();
    EXPECT_EQ(bob->mp().status, "You left the room.");
    // Ann alone is pumped. Bob's leaving must reach her without further help from his shell.
    ASSERT_TRUE(pump_until({ann.get()}, [&] { return pair_value(*listed_room(*service), "players") == "1"; }));
}

TEST_F(NetworkRooms, PrivateLinesGoToEachHighlightedPlayer) {
    ASSERT_NO_FATAL_FAILURE(enter_through_listing());
    const net::PeerId bob_peer = *bob->room().guest->local_peer();
    Room& host = ann->room();
    host.private_messages = true;
    // The host has highlighted only itself, and a player is no receiver of his own private line,
    // so the message is refused.
    host.highlighted = {net::kHostPeer};
    EXPECT_EQ(ann->shell->send_chat_line("psst"), "Choose who receives the private message in the player list.");
    // The host is still highlighted next to Bob. Its own entry is passed over and no longer stops
    // the line.
    host.highlighted = {net::kHostPeer, bob_peer};
    ASSERT_EQ(ann->shell->send_chat_line("psst"), std::nullopt);
    // Waiting for the kind and not just for a new line keeps a public line from passing as the
    // private one.
    ASSERT_TRUE(pump_until({ann.get(), bob.get()}, [&] {
        const auto& lines = bob->room().guest->chat.lines();
        return !lines.empty() && lines.back().kind == net::ChatKind::Whisper;
    }));
    EXPECT_NE(bob->room().guest->chat.lines().back().text.find("psst"), std::string::npos);

    // A guest's private line to the host, and its own empty line refused.
    Room& guest = bob->room();
    guest.private_messages = true;
    guest.highlighted = {net::kHostPeer};
    ASSERT_EQ(bob->shell->send_chat_line("back"), std::nullopt);
    ASSERT_TRUE(pump_until({ann.get(), bob.get()}, [&] {
        const auto& lines = ann->room().host->chat.lines();
        return !lines.empty() && lines.back().kind == net::ChatKind::Whisper;
    }));
    // Private mode is switched off so that the refusal concerns the blank text and not the
    // receivers.
    guest.private_messages = false;
    EXPECT_EQ(bob->shell->send_chat_line("   "), "Type a message first.");
    // A new shell that never entered a room gets the answer for having none.
    EXPECT_EQ(NetShell("Cy", service->address()).shell->send_chat_line("hi"), "Enter a room to chat.");
}

TEST_F(NetworkRooms, PasswordRetryAdmitsTheGuest) {
    ann->mp().game_password = "secret";
    ASSERT_EQ(create_room(), std::nullopt);
    // The room is entered by its address, without a search, so this test does not depend on the
    // listing.
    bob->shell->enter_room(fmt::format("enet://127.0.0.1:{}", room_port), "Ann's room");
    ASSERT_TRUE(pump_until({ann.get(), bob.get()}, [&] {
        return bob->mp().status == "This room needs a password. Type it below and click Join.";
    }));
    // The entry has to be filled in before the retry, which takes the password from there. The
    // address and the room's name are not given again.
    bob->mp().room_password_entry = "secret";
    bob->shell->retry_password();
    ASSERT_TRUE(pump_until({ann.get(), bob.get()}, [&] { return ann->room().host->members.size() == 2; }));
    EXPECT_TRUE(bob->room().guest->last_state);
    // A second room while one exists.
    bob->shell->enter_room(fmt::format("enet://127.0.0.1:{}", room_port), "Ann's room");
    EXPECT_EQ(bob->mp().status, "Leave this room before entering another.");
}

TEST_F(NetworkRooms, GuestLearnsTheHostClosedTheRoom) {
    ASSERT_NO_FATAL_FAILURE(enter_through_listing());
    ann->shell->leave_room();
    // Ann is no longer pumped, so `leave_room` itself must have sent what tells Bob that the room
    // is gone.
    ASSERT_TRUE(pump_until({bob.get()}, [&] { return !bob->mp().room; }));
    // The host's farewell or its disconnection, whichever the guest hears first.
    EXPECT_TRUE(bob->mp().status == "The room closed: The host closed the game.." ||
                bob->mp().status == "The room closed: the other player left.")
        << bob->mp().status;
}

// A host that answers an entering guest with a lobby frame it cannot
// read: the room fails with the error's text and is gone.
TEST_F(NetworkRooms, AnUnreadableFrameFailsTheRoom) {
    // A bare transport plays the host, since a real lobby would not send such a frame.
    auto hosted = network_transport::enet::EnetTransport::host(SocketAddress::loopback(0), {});
    ASSERT_TRUE(hosted);
    const std::uint16_t port = hosted->local_address().port;
    bob->shell->enter_room(fmt::format("enet://127.0.0.1:{}", port), "Odd room");
    // The room exists as soon as entering starts, before anything has come back. Its disappearance
    // below is therefore a real change.
    ASSERT_TRUE(bob->mp().room);
    // The lobby magic and version, then a message tag that does not exist.
    const std::vector<std::uint8_t> broken = {'K',  'X', 'L', 'B', static_cast<std::uint8_t>(net::kProtocolVersion),
                                              0x00, 0xff};
    // Kept outside the predicate because the connection is reported in one round and the room ends
    // in a later one.
    bool sent = false;
    ASSERT_TRUE(pump_until({bob.get()}, [&] {
        std::vector<network_transport::PeerEvent> events;
        if (!hosted->poll(events)) return false;
        for (const auto& e : events)
            if (const auto* c = std::get_if<network_transport::PeerEvent::Connected>(&e.value))
                sent = hosted->send(network_transport::Recipient::to(c->peer), false, broken).has_value();
        // Requiring `sent` keeps a room that ended for another reason, before the frame went out,
        // from passing.
        return sent && !bob->mp().room;
    })) << bob->mp().status;
    EXPECT_TRUE(bob->mp().status.starts_with("The room failed: network protocol error: ")) << bob->mp().status;
}

// A hosted public game, as far as the room reads it: the session's host
// lobby with its listing advert and address to share.
void host_public_game(NetShell& s, std::unique_ptr<network_transport::enet::EnetTransport>& transport) {
    auto hosted = network_transport::enet::EnetTransport::host(SocketAddress::loopback(0), {});
    ASSERT_TRUE(hosted);
    // The transport is moved to the heap before the lobby is built over it, so the lobby gets the
    // object that stays in place.
    transport = std::make_unique<network_transport::enet::EnetTransport>(std::move(*hosted));
    MultiplayerState& mp = s.shell->multiplayer;
    mp.session = GameLobby{std::make_unique<network_lobby::LobbyHost>(*transport, mp.settings.name, 0, false)};
    // The title is Bob's in either shell. Tests that host Ann's game overwrite it before the next
    // pump, so the wrong title is not sent.
    mp.listing_advert = game_lobby::GameAdvert{.title = "Bob's game", .members = 1, .joinable = true};
    mp.address_to_share = "enet://127.0.0.1:27215";
}

TEST_F(NetworkRooms, CarriesTheHostedGameAsHostAndAsGuest) {
    ASSERT_NO_FATAL_FAILURE(enter_through_listing());
    std::unique_ptr<network_transport::enet::EnetTransport> ann_game, bob_game;

    // The room's host lists its own game under peer 1.
    ASSERT_NO_FATAL_FAILURE(host_public_game(*ann, ann_game));
    ann->mp().listing_advert->title = "Ann's game";
    // The advert is not announced by any call in the test. The pump notices it in the shell's
    // state and carries it into the room.
    ASSERT_TRUE(pump_until({ann.get(), bob.get()}, [&] { return bob->room().guest->room_games.size() == 1; }));
    EXPECT_EQ(bob->room().guest->room_games[0].owner, net::kHostPeer);
    EXPECT_EQ(bob->room().guest->room_games[0].name, "Ann's game");

    // A guest lists its game once it has the room's state, under its own peer.
    ASSERT_NO_FATAL_FAILURE(host_public_game(*bob, bob_game));
    ASSERT_TRUE(pump_until({ann.get(), bob.get()}, [&] { return ann->room().host->room_games.size() == 2; }));
    // Ann's own game was listed first, so Bob's is the second entry. Its owner is the peer number
    // the room gave him.
    EXPECT_EQ(ann->room().host->room_games[1].owner, *bob->room().guest->local_peer());
    EXPECT_EQ(ann->room().host->room_games[1].address, "enet://127.0.0.1:27215");

    // A private game is withdrawn.
    bob->mp().private_game = true;
    ASSERT_TRUE(pump_until({ann.get(), bob.get()}, [&] { return ann->room().host->room_games.size() == 1; }));
    // Withdrawing the game also clears what Bob's side remembers as last sent.
    EXPECT_FALSE(bob->room().last_carried);
}

TEST_F(NetworkRooms, GuestWaitsForTheFirstStateBeforeListing) {
    std::unique_ptr<network_transport::enet::EnetTransport> game;
    // Bob's game exists before he enters the room, so it is ready to be listed from the first
    // moment and only the missing state holds it back.
    ASSERT_NO_FATAL_FAILURE(host_public_game(*bob, game));
    ann->mp().game_password = "secret";
    ASSERT_EQ(create_room(), std::nullopt);
    bob->shell->enter_room(fmt::format("enet://127.0.0.1:{}", room_port), "Ann's room");
    // Refused a state until the password is given: nothing sent, nothing remembered.
    ASSERT_TRUE(pump_until({ann.get(), bob.get()}, [&] { return bob->room().guest->challenge.has_value(); }));
    settle({ann.get(), bob.get()});
    // Remembering a game that was not sent would make it look already listed, and it would then
    // not go out once the state arrives.
    EXPECT_FALSE(bob->room().last_carried);
    EXPECT_TRUE(ann->room().host->room_games.empty());
    bob->mp().room_password_entry = "secret";
    bob->shell->retry_password();
    // Nothing about the game has changed since. The first state alone is enough to send it.
    ASSERT_TRUE(pump_until({ann.get(), bob.get()}, [&] { return ann->room().host->room_games.size() == 1; }));
    EXPECT_TRUE(bob->room().last_carried);
}

// The room as the Online screen's browser and dialogs read it.
std::optional<online::RoomView> online_room_view(NetShell& s) { return online::room_view(online_shell(*s.shell)); }
// Returns a copy, so the result does not depend on the temporary view it was read from. Without a
// room the vector is empty, just as for a room without games.
std::vector<online::RoomGame> online_room_games(NetShell& s) {
    auto room = online_shell(*s.shell).room();
    return room ? room->games : std::vector<online::RoomGame>{};
}

TEST_F(NetworkRooms, OnlineScreenReadsTheRoomItsMembersChatAndGames) {
    // Before Ann has a room there is no view at all, which the screen can tell from a room with no
    // members.
    EXPECT_FALSE(online_room_view(*ann));
    ann->mp().room_name_text = "Tea room";
    ASSERT_NO_FATAL_FAILURE(enter_through_listing());
    const net::PeerId bob_peer = *bob->room().guest->local_peer();
    std::optional<online::RoomView> hosted = online_room_view(*ann);
    ASSERT_TRUE(hosted);
    EXPECT_EQ(hosted->name, "Tea room");
    // The host comes first with number 1, and Bob has the peer number his own side knows.
    EXPECT_EQ(hosted->members, (std::vector<online::RoomMember>{{"Ann", 1}, {"Bob", bob_peer}}));
    EXPECT_EQ(hosted->local_member, std::optional<std::uint32_t>(1));
    EXPECT_FALSE(hosted->password_wait);

    ASSERT_EQ(bob->shell->send_chat_line("first"), std::nullopt);
    // The first line is awaited before the second is sent, so their order is certain. The number
    // is compared with "at least" because the room may add lines of its own.
    ASSERT_TRUE(pump_until({ann.get(), bob.get()}, [&] { return online_room_view(*ann)->chat_lines.size() >= 1; }));
    ASSERT_EQ(bob->shell->send_chat_line("second"), std::nullopt);
    ASSERT_TRUE(pump_until({ann.get(), bob.get()}, [&] { return online_room_view(*ann)->chat_lines.size() >= 2; }));
    const std::vector<std::string> lines = online_room_view(*ann)->chat_lines;
    // Counted from the end for the same reason: the earlier lines need not be Bob's.
    EXPECT_NE(lines[lines.size() - 2].find("first"), std::string::npos);
    EXPECT_NE(lines.back().find("second"), std::string::npos);

    std::unique_ptr<network_transport::enet::EnetTransport> game;
    ASSERT_NO_FATAL_FAILURE(host_public_game(*ann, game));
    ann->mp().listing_advert->title = "Ann's game";
    ASSERT_TRUE(pump_until({ann.get(), bob.get()}, [&] { return online_room_games(*bob).size() == 1; }));
    const online::RoomGame listed = online_room_games(*bob)[0];
    EXPECT_EQ(listed.name, "Ann's game");
    EXPECT_EQ(listed.join_address, "enet://127.0.0.1:27215");
    EXPECT_EQ(listed.host_member, 1u);
    // This and the number of players come from the advert made by `host_public_game`, which is
    // joinable and has one member.
    EXPECT_TRUE(listed.open);
    EXPECT_FALSE(listed.password);
    EXPECT_EQ(listed.players, 1);
    EXPECT_EQ(listed.capacity, 8);

    const std::optional<online::RoomView> entered = online_room_view(*bob);
    ASSERT_TRUE(entered);
    EXPECT_EQ(entered->name, "Tea room");
    // Both sides must show the same members in the same order. What differs is `local_member`: 1
    // for Ann and Bob's peer number for him.
    EXPECT_EQ(entered->members, hosted->members);
    EXPECT_EQ(entered->local_member, std::optional<std::uint32_t>(bob_peer));
    EXPECT_FALSE(entered->password_wait);
}

// Bob's room dialog over his real shell: a line to Ann alone, then one to
// everyone, each reaching her over the room's transport.
TEST_F(NetworkRooms, RoomDialogSendsPrivatelyOrToEveryone) {
    ASSERT_NO_FATAL_FAILURE(enter_through_listing());
    menu::testing::MenuRig rig;
    menu::OnlineScreenState& st = bob->shell->menu.online;
    st.overlay = menu::OnlineOverlay::Room;
    // Runs the dialog for one frame with the given events. The view is made anew inside the frame,
    // so it reads the shell as it stands then.
    const auto frame = [&](std::vector<ui::Event> events) {
        return rig.run(
            [&](menu::MenuFrame& f) {
                online::OnlineShell view = online_shell(*bob->shell);
                online::room_dialog(view, f, ui::testing::kScreen);
            },
            std::move(events));
    };
    const auto send = [&](std::string line) {
        st.room_chat_line = std::move(line);
        // The first frame, without events, lays out the dialog with the typed line and fills the
        // focus list. The button's rectangle is known only after that, so the click goes into a
        // second frame.
        frame({});
        const auto at =
            std::ranges::find(rig.focus.list, ui::Id::make("online-room-chat-send"), &menu::MenuFocusEntry::id);
        ASSERT_NE(at, rig.focus.list.end());
        frame(menu::testing::click_at(at->rect.center()));
        // The line is emptied once it was accepted. If it was refused it stays, and the status
        // printed here says why.
        EXPECT_TRUE(st.room_chat_line.empty()) << bob->mp().status;
    };
    // Returns a copy of the text, or an empty string before the first line, so it can be called
    // from a predicate at any time.
    const auto last_line = [&] {
        const auto& lines = ann->room().host->chat.lines();
        return lines.empty() ? std::string() : lines.back().text;
    };

    // One step leads from everyone to Ann, the only other member.
    step_room_recipient(*online_room_view(*bob), 1, st.room_private, st.room_recipient);
    EXPECT_EQ(online::room_recipient_text(*online_room_view(*bob), st.room_private, st.room_recipient),
              "Private · Ann");
    ASSERT_NO_FATAL_FAILURE(send("psst"));
    // Sending copies the dialog's choice into the room's own fields, the same ones the chat tests
    // above set by hand.
    EXPECT_TRUE(bob->room().private_messages);
    EXPECT_EQ(bob->room().highlighted, std::vector<net::PeerId>{net::kHostPeer});
    ASSERT_TRUE(pump_until({ann.get(), bob.get()}, [&] {
        const auto& lines = ann->room().host->chat.lines();
        return !lines.empty() && lines.back().kind == net::ChatKind::Whisper;
    }));
    EXPECT_NE(last_line().find("psst"), std::string::npos);

    // With Ann as the only possible receiver, the next step leads back to everyone.
    step_room_recipient(*online_room_view(*bob), 1, st.room_private, st.room_recipient);
    ASSERT_NO_FATAL_FAILURE(send("hello all"));
    EXPECT_FALSE(bob->room().private_messages);
    ASSERT_TRUE(pump_until({ann.get(), bob.get()}, [&] { return last_line().find("hello all") != std::string::npos; }));
    EXPECT_NE(ann->room().host->chat.lines().back().kind, net::ChatKind::Whisper);
}

TEST_F(NetworkRooms, OnlineScreenSeesTheRoomWaitForItsPassword) {
    ann->mp().game_password = "secret";
    ASSERT_EQ(create_room(), std::nullopt);
    // The host's room has a password, but the host itself is not asked for it.
    EXPECT_FALSE(online_room_view(*ann)->password_wait);
    bob->shell->enter_room(fmt::format("enet://127.0.0.1:{}", room_port), "Ann's room");
    ASSERT_TRUE(pump_until({ann.get(), bob.get()}, [&] { return bob->room().guest->challenge.has_value(); }));
    std::optional<online::RoomView> waiting = online_room_view(*bob);
    ASSERT_TRUE(waiting);
    EXPECT_TRUE(waiting->password_wait);
    // Bob has no state yet, so there are no members to show. The view exists all the same, so that
    // the screen can ask for the password.
    EXPECT_TRUE(waiting->members.empty());
    bob->mp().room_password_entry = "secret";
    bob->shell->retry_password();
    // Read without pumping, so the flag must fall when the password is sent and not when the host
    // answers.
    EXPECT_FALSE(online_room_view(*bob)->password_wait);  // sent, waiting for the answer
    ASSERT_TRUE(pump_until({ann.get(), bob.get()}, [&] { return online_room_view(*bob)->members.size() == 2; }));
    EXPECT_FALSE(online_room_view(*bob)->password_wait);
    EXPECT_FALSE(online_room_view(*ann)->password_wait);
}

TEST_F(NetworkRooms, RelayRegistrationHostsTheRoomOrSaysWhy) {
    // Nothing answers on port 1.
    ann->mp().servers.relay = "127.0.0.1:1";
    // A missing error means here only that the registration has begun. No room exists until a
    // later pump brings the relay's answer.
    ASSERT_EQ(create_room(), std::nullopt);
    EXPECT_EQ(ann->mp().status, "Contacting the relay server…");
    // `room_relay` is set while the registration runs. Its end, and not the text, is awaited, so
    // that the text can be checked on its own.
    ASSERT_TRUE(pump_until({ann.get()}, [&] { return !ann->mp().room_relay; }));
    EXPECT_FALSE(ann->mp().room);
    // The reason between the brackets is left open, and the fixed parts before and after it are
    // compared.
    EXPECT_TRUE(ann->mp().status.starts_with("The relay server 127.0.0.1:1 is not answering (")) << ann->mp().status;
    EXPECT_TRUE(ann->mp().status.ends_with("). Try again later, or choose another relay under Servers."));

    testkit::net::RelayScript script;
    script.registrar_port = 8809;
    auto relay = testkit::net::TestRelay::start(script);
    ASSERT_TRUE(relay) << relay.error();
    ann->mp().servers.relay = fmt::format("127.0.0.1:{}", (*relay)->port());
    // The failed attempt left no room behind, so a second one is not refused. Changing the server
    // is all that is needed.
    ASSERT_EQ(create_room(), std::nullopt);
    // The room appears only when the relay has answered, so it is awaited here, where rooms
    // without a relay exist as soon as `create_room` returns.
    ASSERT_TRUE(pump_until({ann.get()}, [&] { return ann->mp().room.has_value(); })) << ann->mp().status;
    EXPECT_EQ(ann->mp().status, "You created the room Ann's room.");
    std::optional<TestLobby> listed;
    ASSERT_TRUE(pump_until({ann.get()}, [&] { return (listed = listed_room(*service)).has_value(); }));
    EXPECT_TRUE(listed->address.starts_with("noray://")) << listed->address;
    EXPECT_TRUE((*relay)->faults().empty());
}

}  // namespace
}  // namespace kx::client::desktop
