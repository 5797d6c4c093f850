// The multiplayer state's defaults, saving the servers, and the session
// transports of hosted and joined games on 127.0.0.1.
#include "kx/client/desktop/multiplayer.hpp"

#include <fstream>
#include <iterator>
#include <thread>

#include <gtest/gtest.h>

#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/network_transport/enet_transport.hpp"
#include "kx/testkit/net/test_lobby_service.hpp"
#include "kx/testkit/net/test_relay.hpp"
#include "kx/testkit/temp_dir.hpp"

#include "shell_fakes.hpp"

namespace kx::client::desktop {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using network_lan::SocketAddress;
using network_transport::PeerEvent;
using testing::Rig;

// Pins the starting values of the multiplayer state, then drives the shell calls and session
// transports that work on it. The server tests put a pair of texts in edited_servers, call
// save_servers and compare the status, the servers in force, the game listing and the stored file.
// The transport tests open a host on loopback, either plain or registered at a test relay, and
// poll host and joiners until the admissions settle or a deadline passes. The lobby test takes its
// results straight from the pending operation's channel, so it runs no frame of the shell.
TEST(MultiplayerState, Defaults) {
    const MultiplayerState state;
    EXPECT_EQ(state.settings, MultiplayerSettings{});
    EXPECT_EQ(state.online_view, 0);
    EXPECT_EQ(state.direct_address, "enet://127.0.0.1:27215");
    EXPECT_EQ(state.port_text, "27215");
    EXPECT_EQ(state.servers, Servers::defaults());
    // The ports are the ones a server text without a port is given when it is saved, so
    // "lobby.example" becomes "lobby.example:9980".
    EXPECT_TRUE(state.servers.lobby.ends_with(":9980"));
    EXPECT_TRUE(state.servers.relay.ends_with(":8890"));
    // The optionals are joined with ||, so one that is set fails the whole line, and the failure
    // does not tell which.
    EXPECT_FALSE(state.edited_servers || state.servers_location || state.settings_location);
    EXPECT_EQ(state.status, "");
    EXPECT_FALSE(state.game_password || state.private_game || state.join_code || state.address_to_share);
    EXPECT_TRUE(state.found_games.empty());
    EXPECT_FALSE(state.selected_found_game);
    EXPECT_EQ(state.join_code_entry, "");
    EXPECT_FALSE(state.pending || state.advert_updates || state.join_code_channel || state.listing_advert);
    EXPECT_EQ(state.search_outcome.kind, SearchOutcome::Kind::NotSearched);
    EXPECT_EQ(state.team_count, 6);
    EXPECT_TRUE(state.lobby_chat_draft.empty() && state.room_name_text.empty() && state.room_password_entry.empty());
    EXPECT_TRUE(state.waiting_players.empty());
    EXPECT_FALSE(state.last_sent_peers || state.connecting_since || state.retry || state.replay_folder ||
                 state.last_shared_replay);
    EXPECT_EQ(state.replay_path_text, "");
    EXPECT_EQ(state.list_sort_column, 0);

    const LanState& lan = state.lan;
    EXPECT_FALSE(lan.selected_game);
    EXPECT_EQ(lan.interface_text, "0.0.0.0");
    EXPECT_EQ(lan.search_text, "255.255.255.255");
    // The target port must stay equal to the port in presence_bind: two copies with default
    // settings hear each other because one broadcasts to the port the other listens on.
    EXPECT_EQ(lan.presence_targets, std::vector{SocketAddress::v4(255, 255, 255, 255, 27219)});
    EXPECT_TRUE(lan.presence_log.empty());
    EXPECT_FALSE(lan.browser || lan.browser_error || lan.presence || lan.presence_error || lan.beacon);
    EXPECT_EQ(lan.beacon_bind, SocketAddress::v4(0, 0, 0, 0, 27216));
    EXPECT_EQ(lan.presence_bind, SocketAddress::v4(0, 0, 0, 0, 27219));
    // Zero stands until a game is hosted on the local network, when the port from port_text takes
    // its place.
    EXPECT_EQ(lan.advertised_port, 0);
}

TEST(MultiplayerState, PresenceLogKeepsTheLastSixtyFourLines) {
    LanState lan;
    lan.log_presence({network_lan::PresenceChange::Joined{"Anna"}});
    lan.log_presence({network_lan::PresenceChange::Left{"Anna"}});
    EXPECT_EQ(lan.presence_log, (std::vector<std::string>{"[Anna] has joined", "[Anna] has left"}));
    // The two lines above and these 70 make 72, so 8 must go from the front: both of Anna's and
    // those of 0 to 5. That leaves [6] first and [69] last.
    for (int i = 0; i < 70; ++i) lan.log_presence({network_lan::PresenceChange::Joined{std::to_string(i)}});
    ASSERT_EQ(lan.presence_log.size(), 64U);
    EXPECT_EQ(lan.presence_log.front(), "[6] has joined");
    EXPECT_EQ(lan.presence_log.back(), "[69] has joined");
}

// Reads the bytes as they are, with no newline translation, so the text can be compared exactly
// with an encoded record. A missing file gives an empty string, not an error.
std::string servers_file_text(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A shell in a temporary home with one found game listed and selected, so a test can see whether a
// save cleared the listing. Members are destroyed in reverse order, so the shell goes before the
// rig and the folder it was built on; keep the shell declared last.
struct MultiplayerHome {
    testkit::TempDir dir;
    Rig rig;
    std::unique_ptr<DesktopShell> shell;
    fs::path storage() const { return dir.path() / "home/.local/share/tarvold"; }
    MultiplayerHome() {
        dir.mkdir("home/.local/share/tarvold");
        shell = DesktopShell::new_with_normal_match(
            std::nullopt, rig.environment(storage(), dir.path() / "home", dir.path() / "work"));
        network_discovery::LobbyListing old;
        old.id = "old1";
        old.name = "Old game";
        shell->multiplayer.found_games = {old};
        // The selection is an index into found_games, so it holds only as long as the list does.
        shell->multiplayer.selected_found_game = 0;
    }
};

// The first home has a place to store the servers, the second has lost it. A fresh home for each
// restores the listed game and keeps the first one's file out of the second's check.
TEST(SaveServers, AppliesWritesAndClearsListingsOnlyWhenChanged) {
    {
        MultiplayerHome h;
        MultiplayerState& state = h.shell->multiplayer;
        const Servers before = state.servers;
        h.shell->save_servers();  // nothing edited: the servers in force, unchanged
        EXPECT_EQ(state.status, "Multiplayer servers saved.");
        EXPECT_EQ(state.servers, before);
        // A save without edits still fills the edited pair from the servers in force and writes
        // the file. The listing stays, because the servers compare equal before and after.
        EXPECT_EQ(state.edited_servers, (std::pair{before.lobby, before.relay}));
        EXPECT_EQ(state.found_games.size(), 1U);
        EXPECT_EQ(state.selected_found_game, 0U);
        EXPECT_EQ(servers_file_text(h.storage() / "multiplayer-servers-v1.conf"), encode_servers_record(before));

        // Spaces are trimmed and the port is read as a number, so "+9000" is stored as "9000". An
        // empty relay is accepted and stays empty; no default host or port is put in.
        state.edited_servers = std::pair{std::string("  lobby.example:+9000 "), std::string()};
        h.shell->save_servers();
        EXPECT_EQ(state.status, "Multiplayer servers saved.");
        EXPECT_EQ(state.servers, (Servers{"lobby.example:9000", ""}));
        EXPECT_EQ(state.edited_servers, (std::pair{std::string("lobby.example:9000"), std::string()}));
        EXPECT_EQ(servers_file_text(h.storage() / "multiplayer-servers-v1.conf"),
                  "kx-multiplayer-servers\nversion=1\nlobby=lobby.example:9000\nrelay=\n");
        // A changed server drops the listing and the selection together. An index of 0 left behind
        // would point past the end of the empty list.
        EXPECT_TRUE(state.found_games.empty());
        EXPECT_FALSE(state.selected_found_game);
    }
    {
        MultiplayerHome h;
        MultiplayerState& state = h.shell->multiplayer;
        // With no location there is nowhere to write, so the new servers hold for this session
        // alone and the status says so.
        state.servers_location.reset();
        state.edited_servers = std::pair{std::string("lobby.example"), std::string("relay.example")};
        h.shell->save_servers();
        EXPECT_EQ(state.status, "Multiplayer servers set for this session.");
        EXPECT_EQ(state.servers, (Servers{"lobby.example:9980", "relay.example:8890"}));
        EXPECT_FALSE(fs::exists(h.storage() / "multiplayer-servers-v1.conf"));
        EXPECT_TRUE(state.found_games.empty());
    }
}

TEST(SaveServers, RefusedTextsAndFailedWrites) {
    MultiplayerHome h;
    MultiplayerState& state = h.shell->multiplayer;
    const Servers before = state.servers;
    // The space inside the name makes it invalid. A refusal changes neither the servers nor the
    // listing, and the typed text stays in edited_servers for the user to correct.
    state.edited_servers = std::pair{std::string("bad host"), std::string()};
    h.shell->save_servers();
    EXPECT_EQ(state.status, "Lobby service: \"bad host\" is not a host name or host:port.");
    EXPECT_EQ(state.servers, before);
    EXPECT_EQ(state.edited_servers, (std::pair{std::string("bad host"), std::string()}));
    EXPECT_EQ(state.found_games.size(), 1U);

    // The storage folder is replaced by a file: the write fails, the new
    // servers hold for this run.
    fs::remove_all(h.storage());
    // The temporary stream closes at the end of this statement, so a plain file already stands
    // where the folder was when the save runs.
    std::ofstream(h.storage()) << "x";
    state.edited_servers = std::pair{std::string("lobby.example"), std::string()};
    h.shell->save_servers();
    EXPECT_TRUE(state.status.starts_with("Multiplayer servers not saved: ")) << state.status;
    // The rest of the message depends on the system's error, so the test asks only that some
    // reason follows the prefix.
    EXPECT_GT(state.status.size(), std::string("Multiplayer servers not saved: ").size());
    EXPECT_EQ(state.servers, (Servers{"lobby.example:9980", ""}));
}

TEST(SessionTransports, FixedLimits) {
    const auto limits = session_limits();
    EXPECT_EQ(limits.hello_timeout, 5s);
    EXPECT_EQ(limits.peer_timeout_minimum, 5s);
    EXPECT_EQ(limits.peer_timeout_maximum, 10s);
    EXPECT_EQ(limits.answer_timeout, 10s);
    // Seven remote peers and the host make the eight places of a game.
    EXPECT_EQ(limits.remote_peers, 7U);
    EXPECT_EQ(limits.message_rate, 200);
    // Each burst is twice its rate: 400 messages against 200, and 524288 bytes against 262144.
    EXPECT_EQ(limits.message_burst, 400);
    EXPECT_EQ(limits.byte_rate, 262144);
    EXPECT_EQ(limits.byte_burst, 524288);
}

TEST(SessionTransports, HostedGameAdmitsSevenJoinersAndRefusesTheEighth) {
    // Port 0 lets the system choose a free port, so the test cannot collide with a running game.
    // Without a registration there is no join address, and the joiners' address is built below
    // from the port actually bound.
    auto hosted = host_transport(0, std::nullopt);
    ASSERT_TRUE(hosted.has_value()) << hosted.error().to_string();
    EXPECT_FALSE(hosted->join_address.has_value());
    // The bound port is read through the ENet type, hence the cast; a transport of another type
    // would throw std::bad_cast here.
    auto& host = dynamic_cast<network_transport::enet::EnetTransport&>(*hosted->transport);
    const std::string address = "enet://127.0.0.1:" + std::to_string(host.local_address().port);
    std::vector<std::unique_ptr<network_transport::SessionTransport>> joiners;
    // Connecting succeeds for all eight, since a full host shows only later, through polling. The
    // checks below count on admission in the order of connecting, with index 7 as the one left
    // over.
    for (int i = 0; i < 8; ++i) {
        auto joiner = connect_transport(address);
        ASSERT_TRUE(joiner.has_value()) << joiner.error().to_string();
        joiners.push_back(std::move(*joiner));
    }
    std::vector<PeerEvent> host_events;
    std::vector<std::vector<PeerEvent>> joiner_events(8);
    // A joiner counts as admitted once it has a peer number of its own.
    const auto admitted = [&] {
        int count = 0;
        for (const auto& joiner : joiners) count += joiner->local_peer().has_value() ? 1 : 0;
        return count;
    };
    // Looks for a Disconnected event at the last joiner. The lack of a peer number would not do,
    // as that also holds while a connection is still under way.
    const auto refused = [&] {
        for (const auto& event : joiner_events[7]) {
            if (std::holds_alternative<PeerEvent::Disconnected>(event.value)) return true;
        }
        return false;
    };
    const auto until = std::chrono::steady_clock::now() + 5s;
    // Waits for both results, seven admitted and one refused, because either can come first. The
    // deadline keeps a failure from hanging the test.
    while ((admitted() < 7 || !refused()) && std::chrono::steady_clock::now() < until) {
        ASSERT_TRUE(hosted->transport->poll(host_events).has_value());
        // Poll results of the joiners are ignored, so an error at the refused one does not end the
        // loop; an error at the host does.
        for (std::size_t i = 0; i < joiners.size(); ++i) (void)joiners[i]->poll(joiner_events[i]);
        std::this_thread::sleep_for(2ms);
    }
    EXPECT_EQ(admitted(), 7);
    for (int i = 0; i < 7; ++i) EXPECT_TRUE(joiners[static_cast<std::size_t>(i)]->local_peer().has_value()) << i;
    EXPECT_FALSE(joiners[7]->local_peer().has_value());
    EXPECT_TRUE(refused());
}

TEST(SessionTransports, RegisteredGameGivesTheRelayJoinAddress) {
    auto relay = testkit::net::TestRelay::start();
    ASSERT_TRUE(relay.has_value());
    network_transport::NorayServer server{"127.0.0.1", (*relay)->port(), (*relay)->registrar_port(), 1000ms};
    auto registration = network_transport::noray::NorayRegistration::register_at(server);
    ASSERT_TRUE(registration.has_value()) << registration.error().to_string();
    // Copied now, because the registration is moved into the host on the next line and the
    // expected address still needs the id.
    const std::string open_id = registration->open_id;
    auto hosted = host_transport(0, std::move(*registration));
    ASSERT_TRUE(hosted.has_value());
    EXPECT_EQ(hosted->join_address, "noray://127.0.0.1:" + std::to_string((*relay)->port()) + "/" + open_id);
    EXPECT_EQ(hosted->transport->local_peer(), network_transport::PeerId{1});
    EXPECT_EQ((*relay)->faults(), std::vector<std::string>{});

    // A text with neither scheme is refused by the call itself, with no transport to poll.
    auto refused = connect_transport("somewhere");
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().to_string(),
              "\"somewhere\" is not a join address; use enet://IP:PORT or noray://SERVER/ID");
}

TEST(LobbyServiceActions, TheShellSearchesAndJoinsAtTheLobbyServiceInForce) {
    auto lobby = testkit::net::TestLobbyService::start();
    ASSERT_TRUE(lobby) << lobby.error();
    MultiplayerHome h;
    MultiplayerState& state = h.shell->multiplayer;
    // Set directly instead of through save_servers, so no file is written.
    state.servers.lobby = (*lobby)->address();

    // A code of spaces counts as none: the user is asked for it and no operation is started.
    state.join_code_entry = "  ";
    h.shell->join_with_code();
    EXPECT_EQ(state.status, "Type the join code the host gave you.");
    EXPECT_FALSE(state.pending);

    // A host's advert at the same service, then the shell's search and quick join.
    auto host = multiplayer::spawn_advert(state.servers.lobby, "enet://127.0.0.1:27215", false);
    multiplayer::AdvertUpdate update;
    update.advert.name = "Anna's game";
    update.advert.players = 1;
    update.advert.capacity = 8;
    update.open = true;
    host.updates.send(update);
    std::optional<std::string> code;
    // The code's arrival shows that the service has taken up the advert. Without this wait the
    // search could run first and find nothing.
    host.join_code.wait_for(code, 10s);
    ASSERT_TRUE(code);

    h.shell->find_games();
    EXPECT_EQ(state.status, "");
    std::optional<multiplayer::SearchResult> found;
    std::get<multiplayer::PendingOperation::Search>(state.pending->value).result.wait_for(found, 10s);
    // Three things are checked in order: a result arrived, it is no error, and it holds one game.
    // The next line relies on all three.
    ASSERT_TRUE(found && *found && (*found)->size() == 1U);
    EXPECT_EQ((**found)[0].name, "Anna's game");

    h.shell->quick_join();
    EXPECT_EQ(state.status, "Looking for an open game…");
    std::optional<multiplayer::JoinResult> address;
    // The quick join has replaced the search in pending; std::get would throw if the search were
    // still there.
    std::get<multiplayer::PendingOperation::Join>(state.pending->value).result.wait_for(address, 10s);
    EXPECT_EQ(address, multiplayer::JoinResult("enet://127.0.0.1:27215"));

    // The spaces around the code must be trimmed before it is sent.
    state.join_code_entry = " " + *code + " ";
    h.shell->join_with_code();
    EXPECT_EQ(state.status, "Contacting the game…");
    // Both joins answer with the same address, so the old one is cleared; otherwise it would pass
    // the last check even if no answer came.
    address.reset();
    std::get<multiplayer::PendingOperation::Join>(state.pending->value).result.wait_for(address, 10s);
    EXPECT_EQ(address, multiplayer::JoinResult("enet://127.0.0.1:27215"));
    EXPECT_EQ((*lobby)->faults(), std::vector<std::string>{});
}

}  // namespace
}  // namespace kx::client::desktop
