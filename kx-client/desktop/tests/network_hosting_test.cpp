// Hosting, joining, starting and leaving a network game from the desktop
// shell, over real ENet transports on 127.0.0.1 and the sample data folder;
// the hosted game's listing at a lobby service there, and the terrain
// offer.
#include <chrono>
#include <functional>
#include <map>
#include <thread>

#include <gtest/gtest.h>

#include "kx/client/network_match/session_handler.hpp"
#include "kx/client/network_transport/udp_socket.hpp"
#include "kx/client/setup/starter_setup.hpp"
#include "kx/client/team_library/team_library.hpp"
#include "kx/client/terrain_editor/terrain_document.hpp"
#include "kx/testkit/net/test_lobby_service.hpp"

#include "network_game_rig.hpp"

namespace kx::client::desktop {
namespace {

using namespace std::chrono_literals;
using network_rig::Player;
using network_rig::pump_until;
using network_rig::ready_lobby;

// Drives whole shells through a network game on loopback: reading the port, hosting, listing,
// joining, starting and leaving. Each Player holds a shell, and its mp() state shows what a call
// left behind, such as a session, a transport lease, a relay registration or an advert. The
// hosting and starting calls return nullopt on success and the text of the refusal otherwise.
// Network progress is driven by frames, lobby pumps or session handler calls, so the tests repeat
// these until a condition holds or time runs out. A start needs its order: the door opens, guests
// join, everyone gets ready, the host starts, and a guest follows once it has heard the offer.
TEST(HostParameters, PortTextsAreReadAsTheyAreTyped) {
    // An empty value means refused. One plus sign and outer spaces are allowed, so "+27215" and "
    // 80 " pass while "++1" does not. 65535 is the last port and 65536 is refused, as is
    // 99999999999, which is too large for 32 bits and must not wrap round to a valid port.
    const std::pair<std::string_view, std::optional<std::uint16_t>> cases[] = {
        {"27215", 27215}, {"+27215", 27215},   {" 80 ", 80}, {"65535", 65535}, {"1", 1},  {"0", {}},
        {"-1", {}},       {"65536", {}},       {"", {}},     {"+", {}},        {"-", {}}, {"++1", {}},
        {"12a", {}},      {"99999999999", {}}, {" ", {}},
    };
    for (const auto& [text, port] : cases) EXPECT_EQ(parse_host_port(text), port) << '"' << text << '"';
}

TEST(Hosting, RefusesABadPortOrABlankPasswordBeforeAnythingStarts) {
    Player ann("Ann");
    ann.mp().port_text = "65536";
    EXPECT_EQ(ann.shell->host_game(false, std::nullopt), "Enter a port number between 1 and 65535.");
    // The port is put right first, so the next call gets past it and reaches the password check.
    ann.mp().port_text = "27215";
    // Spaces alone are refused and not taken as "no password", which would leave the game open to
    // everyone without the host noticing.
    ann.mp().game_password = "   ";
    EXPECT_EQ(ann.shell->host_game(false, std::nullopt), "Type a password for your game, or clear Password.");
    EXPECT_FALSE(ann.mp().session);
    EXPECT_FALSE(ann.mp().transport_lease);
    EXPECT_FALSE(ann.mp().relay_registration);
}

TEST(Hosting, PreparesADefaultSetupFromTheStarterTeamsAndDefaultSchemes) {
    // The second argument leaves this player without a game data folder, so preparing fails before
    // any scheme is read.
    Player without("Ann", false);
    EXPECT_EQ(without.shell->prepare_host_setup().error(), "Choose the game data folder before hosting.");

    Player ann("Ann");
    auto host = ann.shell->prepare_host_setup();
    ASSERT_TRUE(host) << host.error();
    EXPECT_EQ(host->setup.team_pool, team_library::TeamLibrary::starter_teams().pool_bytes());
    // The two slots take entries 0 and 1 of the starter pool, so the default match has two
    // different teams.
    EXPECT_EQ(host->setup.team_slots[0], 0u);
    EXPECT_EQ(host->setup.team_slots[1], 1u);
    auto rules = default_option_rules(false);
    ASSERT_TRUE(rules);
    EXPECT_EQ(host->setup.option_scheme, *rules);
    // The default weapon scheme is this file's bytes, unchanged, so the test reads it from the
    // same sample folder.
    auto weapons = network_rig::sample_folder()->read("Weapons/Revivo.wep");
    ASSERT_TRUE(weapons);
    EXPECT_EQ(host->setup.weapon_scheme, weapons->bytes);
    // Two people's teams: no slot is fixed for a computer.
    EXPECT_EQ(host->fixed_slots, (std::vector<bool>{false, false}));
    // The local setup now holds them, and a second call keeps it.
    EXPECT_EQ(ann.shell->shell.team_pool, host->setup.team_pool);
    auto again = ann.shell->prepare_host_setup();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->setup.team_pool, host->setup.team_pool);
}

TEST(Hosting, TheRelayRegistersOnlyAnInternetGameWithARelaySet) {
    // An Internet game with a relay: the worker reports its failure text.
    Player ann("Ann");
    ann.mp().online_view = 0;
    // Port 1 on loopback is used as an address where no relay answers, so the registration fails
    // without any outside network.
    ann.mp().servers.relay = "127.0.0.1:1";
    EXPECT_EQ(ann.shell->host_game(false, std::string("Ann's room")), std::nullopt);
    // Success here means only that the registration has begun. There is no session yet; the game's
    // details wait in relay_registration until the worker reports.
    EXPECT_EQ(ann.mp().status, "Contacting the relay server…");
    ASSERT_TRUE(ann.mp().relay_registration);
    EXPECT_FALSE(ann.mp().session);
    ASSERT_TRUE(ann.mp().relay_registration->game);
    EXPECT_TRUE(ann.mp().relay_registration->game->internet);
    EXPECT_EQ(ann.mp().relay_registration->game->game_name, "Ann's room");
    std::optional<RelayOutcome> outcome;
    // At most 2000 waits of 10 ms, about 20 seconds.
    for (int i = 0; i < 2000 && !outcome; ++i) {
        // Any state but Empty ends the wait, a closed channel included. In that case outcome is
        // still unset and the assertion after the loop reports it.
        if (ann.mp().relay_registration->result.try_receive(outcome) != base::ReceiveState::Empty) break;
        std::this_thread::sleep_for(10ms);
    }
    ASSERT_TRUE(outcome);
    // The outer optional says that the worker reported, the inner value whether it succeeded; here
    // it must have reported a failure.
    ASSERT_FALSE(*outcome);
    // The text in the brackets comes from the failed connection and can vary, so only the parts
    // around it are compared.
    EXPECT_TRUE(outcome->error().starts_with("The relay server 127.0.0.1:1 is not answering ("));
    EXPECT_TRUE(outcome->error().ends_with("). Try again later, or choose another relay under Servers."));

    // The local network never registers, relay or not.
    Player bob("Bob");
    // Bob has the same relay address as Ann but keeps the rig's online_view, so the relay setting
    // alone must not start a registration.
    bob.mp().servers.relay = "127.0.0.1:1";
    EXPECT_EQ(bob.shell->host_game(false, std::nullopt), std::nullopt);
    EXPECT_FALSE(bob.mp().relay_registration);
    ASSERT_TRUE(bob.host());
    EXPECT_TRUE(bob.mp().lan.beacon);
    EXPECT_EQ(bob.mp().lan.advertised_port, std::stoi(bob.mp().port_text));
    // A local game is announced by the beacon and an Internet game by advert updates. Cy below
    // shows the opposite pair.
    EXPECT_FALSE(bob.mp().advert_updates);

    // An Internet game without a relay is hosted directly.
    Player cy("Cy");
    cy.mp().online_view = 0;
    EXPECT_EQ(cy.shell->host_game(false, std::nullopt), std::nullopt);
    ASSERT_TRUE(cy.host());
    const std::string port = cy.mp().port_text;
    const std::string local = local_address_text();
    EXPECT_EQ(cy.mp().status, "Hosting on port " + port +
                                  " with the door closed. Click Open Door to let others join with enet://" + local +
                                  ":" + port);
    // The address in the status and the one kept for sharing must be the same, port included.
    EXPECT_EQ(cy.mp().address_to_share, "enet://" + local + ":" + port);
    EXPECT_TRUE(cy.mp().advert_updates);
    EXPECT_FALSE(cy.mp().lan.beacon);
}

TEST(Hosting, TheHostLobbyHoldsTheSetupClosedWithTheNameAndPassword) {
    Player ann("Ann");
    // A nation other than the usual one shows that the host's member entry is taken from the
    // settings.
    ann.mp().settings.nation = 7;
    ann.mp().game_password = " secret ";
    EXPECT_EQ(ann.shell->host_game(false, std::string("  Ann's game ")), std::nullopt);
    network_lobby::LobbyHost* host = ann.host();
    ASSERT_TRUE(host);
    // The host is the first member and has peer number 1.
    EXPECT_EQ(host->members, (std::vector<net::Member>{{1, "Ann", 7, false}}));
    EXPECT_FALSE(host->settings.door_open);
    EXPECT_EQ(host->settings.teams_per_player, 1);
    EXPECT_EQ(host->settings.victories_required, 2);
    EXPECT_TRUE(host->settings.password_needed);
    // The default title is no game name.
    EXPECT_EQ(host->game_name, std::nullopt);
    // Checked before it is read below; the lobby's stored setup and the shell's host_setup must
    // describe the same game.
    ASSERT_TRUE(host->stored_setup);
    EXPECT_EQ(host->stored_setup->setup, ann.mp().host_setup);
    EXPECT_TRUE(ann.mp().terrain_offer);
    ASSERT_TRUE(ann.mp().listing_advert);
    // The listing has the title trimmed of its spaces. It keeps "Ann's game" even though the lobby
    // stores no name for it, because that text is what Ann's game is called by default.
    EXPECT_EQ(ann.mp().listing_advert->title, "Ann's game");
    EXPECT_TRUE(ann.mp().listing_advert->password_needed);
    // Joinable follows the door, which a game that is not private starts with closed.
    EXPECT_FALSE(ann.mp().listing_advert->joinable);
    EXPECT_TRUE(ann.mp().status.starts_with("Hosting on port "));
}

TEST(Hosting, APrivateGameOpensItsDoorAtOnce) {
    Player ann("Ann");
    ann.mp().online_view = 0;
    EXPECT_EQ(ann.shell->host_game(true, std::nullopt), std::nullopt);
    ASSERT_TRUE(ann.host());
    // No set_door call was made: the private flag alone opens the door, and the listing is
    // joinable from the start.
    EXPECT_TRUE(ann.host()->settings.door_open);
    EXPECT_TRUE(ann.mp().private_game);
    EXPECT_EQ(ann.mp().status, "Private game created. Its join code appears here in a moment.");
    ASSERT_TRUE(ann.mp().listing_advert);
    EXPECT_TRUE(ann.mp().listing_advert->joinable);
}

TEST(Hosting, ABeaconThatCannotBindIsNotedAndTheGameIsHostedAllTheSame) {
    // This socket holds its port until the test ends, so the beacon given the same address below
    // cannot bind. Letting it go earlier would make the failure disappear.
    auto taken = network_transport::UdpSocket::bind(network_transport::SocketAddress::loopback(0));
    ASSERT_TRUE(taken);
    Player ann("Ann");
    ann.mp().lan.beacon_bind = *taken->local_address();
    EXPECT_EQ(ann.shell->host_game(false, std::nullopt), std::nullopt);
    EXPECT_TRUE(ann.host());
    EXPECT_FALSE(ann.mp().lan.beacon);
    const std::string& status = ann.mp().status;
    EXPECT_TRUE(status.starts_with("Hosting on port ")) << status;
    // The note follows directly after the port of the share address, so the host still sees the
    // address to pass on together with the reason for the missing listing.
    EXPECT_NE(status.find(":" + ann.mp().port_text + " Not listed on the local network: "), std::string::npos)
        << status;
}

// Frames of the shell, up to ten seconds, until `done` holds.
bool frames_until(Player& p, const std::function<bool()>& done) {
    // The condition is tested before each frame, so one that already holds runs no frame. It is
    // called once more for the result and must bear being asked repeatedly.
    for (int i = 0; i < 1000 && !done(); ++i) {
        p.frame();
        std::this_thread::sleep_for(10ms);
    }
    return done();
}

TEST(Hosting, TheListingCarriesTheAdvertsFixedValuesOncePerChange) {
    auto service = testkit::net::TestLobbyService::start();
    ASSERT_TRUE(service) << service.error();
    testkit::net::TestLobbyService& lobby = **service;
    Player ann("Ann");
    ann.mp().online_view = 0;
    ann.mp().servers.lobby = lobby.address();
    ASSERT_EQ(ann.shell->host_game(false, std::nullopt), std::nullopt);
    ASSERT_TRUE(ann.mp().advert_updates);

    // Listed once the door opens.
    ASSERT_EQ(ann.shell->set_door(true), std::nullopt);
    // The join code comes back from the service, so once it is here the lobby's entry exists and
    // can be read.
    ASSERT_TRUE(frames_until(ann, [&] { return ann.mp().join_code.has_value(); }));
    ASSERT_EQ(lobby.lobbies().size(), 1u);
    // Reads the service's entry anew at each call, so later checks see later values. The map makes
    // the comparison independent of the order of the fields. It needs at least one lobby, which
    // the size check above ensures.
    const auto listed = [&] {
        // Kept in a local so that begin and end belong to one container; two separate calls could
        // give iterators into different copies.
        const auto data = lobby.lobbies()[0].data;
        return std::map<std::string, std::string>(data.begin(), data.end());
    };
    EXPECT_EQ(listed(), (std::map<std::string, std::string>{{"name", "Ann's game"},
                                                            {"rules", "27"},
                                                            {"protocol", "11"},
                                                            {"players", "1"},
                                                            {"capacity", "8"},
                                                            {"watchers", "0"},  // the host holds a team
                                                            {"protected", "0"},
                                                            {"kind", "game"},
                                                            {"host", "Ann"}}));

    // Unchanged frames, and another call, send nothing more.
    const std::size_t sent = lobby.lines().size();
    for (int i = 0; i < 3; ++i) ann.frame();
    ann.shell->listing_advert();
    // Lines that must not come cannot be waited for, so the test allows a short time in which a
    // stray one would show.
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(lobby.lines().size(), sent);

    // Closing the door is one change: one update, and the listing is locked.
    ASSERT_EQ(ann.shell->set_door(false), std::nullopt);
    // One update and one lock make two new lines.
    ASSERT_TRUE(lobby.wait_for_lines(sent + 2, 10'000));
    // More frames after the change, to catch an update that is sent again at every frame; the
    // exact count below would then be too high.
    for (int i = 0; i < 3; ++i) ann.frame();
    std::this_thread::sleep_for(200ms);
    const std::vector<std::string> commands = lobby.commands();
    ASSERT_EQ(commands.size(), sent + 2);
    EXPECT_EQ(commands[sent], "lobby/set-data");
    EXPECT_EQ(commands[sent + 1], "lobby/lock");
    EXPECT_TRUE(lobby.lobbies()[0].locked);
    // Locking leaves the entry and its data in place.
    EXPECT_EQ(listed().at("rules"), "27");
    EXPECT_EQ(lobby.faults(), std::vector<std::string>{});
}

TEST(Hosting, TheTerrainOfferHoldsTheEditorsDocumentWhenSetupPlaysItsFile) {
    Player ann("Ann");
    DesktopShell& shell = *ann.shell;
    terrain_editor::TerrainDocument document;
    document.landscape = terrain_editor::share_copy(std::vector<std::uint8_t>{1, 2, 3});
    document.drawing = terrain_editor::share_copy(std::vector<std::uint8_t>(terrain_editor::kDrawingBytes));
    // The identity is worked out from the document as it is now, and every case that opens the
    // document uses this same content.
    const game_lobby::DocumentIdentity identity = document.identity();
    struct Case {
        std::string_view landscape;
        bool open;
        std::optional<game_lobby::DocumentIdentity> document;
    };
    // The offer carries a document only if one is open and the scene names the editor's file. The
    // other cases each break one of the two conditions.
    const Case cases[] = {
        {"UserTerrain/Selected.lnd", true, identity},
        {"UserTerrain//Selected.lnd", true, identity},  // the same path, component by component
        {"UserTerrain/Other.lnd", true, std::nullopt},
        {"Data/land.dat", true, std::nullopt},  // a landscape of the game data
        {"UserTerrain/Selected.lnd", false, std::nullopt},
    };
    for (const Case& c : cases) {
        shell.file_names.scene_terrain = std::string(c.landscape);
        // Cleared first, so that the last case does not find the document left by an earlier one.
        shell.terrain.editor.current.reset();
        if (c.open) shell.terrain.editor.current = document;
        EXPECT_EQ(shell.terrain_offer().document, c.document) << c.landscape << (c.open ? "" : ", no document");
    }
    // Editing the open terrain changes the offer.
    shell.file_names.scene_terrain = "UserTerrain/Selected.lnd";
    shell.terrain.editor.current = document;
    const game_lobby::TerrainOffer before = shell.terrain_offer();
    // A single byte differs, 3 against 4, while path and length stay the same, so the offer must
    // depend on the content.
    shell.terrain.editor.current->landscape = terrain_editor::share_copy(std::vector<std::uint8_t>{1, 2, 4});
    EXPECT_NE(shell.terrain_offer(), before);
}

TEST(SessionIdentity, TwoIdentitiesDifferInTheCounterAlone) {
    // A fixed time and a fixed second value leave the counter as the only difference between the
    // identities compared.
    const auto at = std::chrono::system_clock::time_point{} + 1s;
    EXPECT_NE(session_identity_of(at, 42, 0), session_identity_of(at, 42, 1));
    EXPECT_EQ(session_identity_of(at, 42, 5), session_identity_of(at, 42, 5));
    // A clock before 1970 counts as its start.
    EXPECT_EQ(session_identity_of(std::chrono::system_clock::time_point{} - 1s, 42, 0),
              session_identity_of(std::chrono::system_clock::time_point{}, 42, 0));
    // Two calls in a row can fall on the same clock reading, where the time alone could not tell
    // them apart.
    EXPECT_NE(new_session_identity(), new_session_identity());
}

TEST(NetworkStart, IsRefusedOutsideAReadyLobby) {
    Player none("Ann", false);
    // The missing data folder is reported before the missing session, although this player has
    // neither.
    EXPECT_EQ(none.shell->start_network_match(), "Choose the game data folder first.");
    Player ann("Ann");
    EXPECT_EQ(ann.shell->start_network_match(), "Not connected to a game.");

    // A guest before the host's offer stays in the lobby.
    Player bob("Bob");
    ASSERT_EQ(ann.shell->host_game(false, std::nullopt), std::nullopt);
    // The door must be open before Bob connects, as hosting leaves it closed.
    ASSERT_EQ(ann.shell->set_door(true), std::nullopt);
    // The spaces stand for a carelessly pasted address; the call must trim them.
    ASSERT_EQ(bob.shell->connect_to_game(" " + ann.address() + " "), std::nullopt);
    EXPECT_TRUE(bob.mp().status.starts_with("Connecting to the host…")) << bob.mp().status;
    EXPECT_TRUE(bob.mp().connecting_since);
    // The guest is admitted and has the setup by now, so the refusal that follows can only be
    // about the missing start offer.
    ASSERT_TRUE(pump_until({&ann, &bob}, [&] { return bob.guest()->received_setup.has_value(); }));
    EXPECT_EQ(bob.shell->start_network_match(), "The host has not started the match.");
    EXPECT_TRUE(bob.guest());

    // The host's blocker, and then its changed settings.
    EXPECT_EQ(ann.shell->start_network_match(), "Waiting for Ann to be ready.");
    // A refused start must leave no trace: with an offer set, guests would start a match that the
    // host is not in.
    EXPECT_FALSE(ann.host()->start_offer);
    EXPECT_FALSE(ann.host()->match_started);
    // Ann is still not ready, yet the answer changes to the one about settings, so unapplied
    // changes are looked at before readiness. Otherwise the match could start with values the
    // guests never saw.
    ann.shell->shell.seed_text = "12345";
    EXPECT_TRUE(ann.shell->has_unapplied_changes());
    EXPECT_EQ(ann.shell->start_network_match(), "Apply or cancel the changed settings before Go!.");
    // The check concerns the host's own edits; a guest has none to apply.
    EXPECT_FALSE(bob.shell->has_unapplied_changes());
}

TEST(NetworkStart, AFailedPreparationLeavesTheLobbyAsItWas) {
    Player ann("Ann"), bob("Bob");
    ASSERT_TRUE(ready_lobby(ann, bob));
    network_lobby::LobbyHost& host = *ann.host();
    // The revision and the number of events are noted so that a failed start can be shown to have
    // told the guests nothing.
    const std::uint32_t revision = host.revision;
    const std::size_t events = host.events.size();
    // XOR with 0xFF flips all eight bits, so the byte is sure to differ, whatever it was. Doing
    // the same again later restores it.
    host.stored_setup->setup.landscape.digest[0] ^= 0xFF;  // no longer the local file
    const std::optional<std::string> failed = ann.shell->start_network_match();
    ASSERT_TRUE(failed);
    // The refusal must be the preparation's own text, so the same preparation is run here to get
    // it.
    EXPECT_EQ(*failed, host.stored_setup->setup.prepare_start(*network_rig::sample_folder()).error());
    ASSERT_TRUE(ann.host());
    // The lobby must be the very same object and not a rebuilt copy; the reference taken above is
    // used to the end of the test.
    EXPECT_EQ(ann.host(), &host);
    EXPECT_FALSE(host.start_offer);
    EXPECT_FALSE(host.match_started);
    EXPECT_EQ(host.events.size(), events);
    EXPECT_EQ(host.revision, revision);
    EXPECT_NE(ann.mp().status, std::string(kStartingText));
    // The guest is still a member: nobody was told farewell.
    ann.pump_lobby();
    EXPECT_EQ(host.members.size(), 2u);

    // A configuration that cannot be offered fails after the session state
    // was built: the lobby stays, and so do its members.
    host.stored_setup->setup.landscape.digest[0] ^= 0xFF;
    // The second flip has restored the digest, so preparation succeeds now and the extra slot is
    // the one remaining obstacle. It is found when the slots are compared with the prepared setup.
    host.slots.push_back(net::Slot{net::Slot::Form::Held, 1});
    EXPECT_EQ(ann.shell->start_network_match(), "The lobby's team slots differ from the prepared Setup.");
    // The session still holds a lobby, so the half-built start did not replace it.
    EXPECT_TRUE(std::holds_alternative<GameLobby>(*ann.mp().session));
    EXPECT_FALSE(host.start_offer);
    EXPECT_FALSE(host.match_started);
    EXPECT_EQ(host.events.size(), events);
    // Both sides are pumped for about 100 ms, long enough on loopback for a farewell to arrive and
    // shrink the member list.
    for (int i = 0; i < 50; ++i) {
        ann.pump_lobby();
        bob.pump_lobby();
        std::this_thread::sleep_for(2ms);
    }
    EXPECT_EQ(host.members.size(), 2u);
    EXPECT_TRUE(bob.guest());
}

// The road through the running program: two shells on loopback, one hosts on
// the local network, the other joins, both start the same match and leave.
TEST(NetworkStart, TwoShellsStartTheSameMatchAndLeavingRestoresBoth) {
    Player ann("Ann"), bob("Bob"), cy("Cy");
    ASSERT_TRUE(ready_lobby(ann, bob, &cy));
    // The pages are noted before the start, because leaving must return to them.
    const shell::ShellPage ann_page = ann.shell->shell.page;
    const shell::ShellPage bob_page = bob.shell->shell.page;

    ASSERT_EQ(ann.shell->start_network_match(), std::nullopt);
    EXPECT_EQ(ann.mp().status, "Starting the match…");
    ASSERT_TRUE(ann.starting());
    EXPECT_TRUE(ann.host()->match_started);
    // The match waits for its players, not for the watcher.
    const net::PeerId bob_peer = *bob.guest()->local_peer();
    // Cy is connected but not listed. If he were, the match would wait for someone who plays no
    // team.
    EXPECT_EQ(ann.starting()->members, (std::vector<net::PeerId>{1, bob_peer}));
    EXPECT_TRUE(ann.host()->series_in_progress);
    EXPECT_TRUE(ann.mp().network_series.active);
    // Two victories, the number a hosted lobby requires by default.
    EXPECT_EQ(ann.mp().network_series.goal, 2);

    // The guest hears the offer, as the event pump would, and starts too.
    ASSERT_TRUE(pump_until({&bob}, [&] { return bob.guest()->start_offer.has_value(); }));
    // Bob's start is accepted now that the offer has reached his lobby; before it he would be told
    // that the host has not started.
    ASSERT_EQ(bob.shell->start_network_match(), std::nullopt);
    ASSERT_TRUE(bob.starting());
    EXPECT_TRUE(bob.starting()->admit_newcomers);

    // The session handlers carry the configuration and the Ready.
    const auto until = std::chrono::steady_clock::now() + 20s;
    // Both ends must be done: Bob holds the configuration, and Ann has counted two ready peers,
    // herself and Bob.
    while (!(bob.starting()->offer && ann.starting()->ready_peers.size() == 2) &&
           std::chrono::steady_clock::now() < until) {
        // The two handlers take turns in one thread, so each gets the chance to answer what the
        // other has just sent.
        ASSERT_TRUE(network_match::handle_session(*ann.starting()));
        ASSERT_TRUE(network_match::handle_session(*bob.starting()));
        std::this_thread::sleep_for(1ms);
    }
    // The loop may also end at its deadline, so the offers are checked before they are read.
    ASSERT_TRUE(ann.starting()->offer);
    ASSERT_TRUE(bob.starting()->offer);
    auto host_print = ann.starting()->offer->fingerprint();
    auto guest_print = bob.starting()->offer->fingerprint();
    // A fingerprint can fail to be made; both must exist before they are compared. Equal ones show
    // that both shells would play the same configuration.
    ASSERT_TRUE(host_print && guest_print);
    EXPECT_EQ(*host_print, *guest_print);
    // The identity in the match's offer must be the one the lobby announced.
    EXPECT_EQ(ann.starting()->offer->session, ann.host()->start_offer->session);

    // The watcher hears the offer too but is no member of the match.
    ASSERT_TRUE(pump_until({&cy}, [&] { return cy.guest()->start_offer.has_value(); }));
    ASSERT_EQ(cy.shell->start_network_match(), std::nullopt);
    // The watcher gets the same list as the host, without his own number, so all three agree on
    // whom the match waits for.
    EXPECT_EQ(cy.starting()->members, (std::vector<net::PeerId>{1, bob_peer}));

    // The host leaves first and nothing is pumped in between, so each shell must clear its own
    // state without word from the others.
    ann.shell->leave_network_session();
    bob.shell->leave_network_session();
    cy.shell->leave_network_session();
    for (Player* p : {&ann, &bob, &cy}) {
        // Everything hosting or joining may have set must be gone, or the next game would begin
        // with leftovers of this one.
        EXPECT_FALSE(p->mp().session);
        EXPECT_FALSE(p->mp().transport_lease);
        EXPECT_FALSE(p->mp().host_setup);
        EXPECT_FALSE(p->mp().listing_advert);
        EXPECT_FALSE(p->mp().lan.beacon);
    }
    EXPECT_EQ(ann.shell->shell.page, ann_page);
    EXPECT_EQ(bob.shell->shell.page, bob_page);
}

TEST(NetworkLeave, LeavingARunningMatchPutsTheSetupScreensBack) {
    Player ann("Ann");
    ASSERT_EQ(ann.shell->host_game(false, std::nullopt), std::nullopt);
    // A full copy of the setup screens, used both as the state the match keeps for later and as
    // the expected result.
    const shell::Shell before = ann.shell->shell;
    // The match is put together by hand, so no second player is needed. The lobby is moved out,
    // and the session must not be used until a new value is emplaced below.
    GameLobby lobby = std::move(std::get<GameLobby>(*ann.mp().session));
    // The match owns its own copy of the shell state. Leaving restores from that copy, so the
    // changes made below cannot reach it.
    RunningMatch running{std::move(lobby), std::make_unique<shell::Shell>(before),
                         network_match::make_cell<std::optional<net::EndReason>>(),
                         network_match::make_cell<std::vector<net::PeerId>>(),
                         network_match::make_cell<std::optional<network_match::KeptReplay>>()};
    ann.mp().session.emplace(std::move(running));
    // The match changed the shell state; leaving puts it back.
    ann.shell->shell.seed_text = "777";
    // Two fields are changed to show that the restore covers more than the seed.
    ann.shell->shell.notes = "in the match";
    ann.shell->leave_network_session();
    EXPECT_FALSE(ann.mp().session);
    EXPECT_EQ(ann.shell->shell.seed_text, before.seed_text);
    EXPECT_EQ(ann.shell->shell.notes, before.notes);
    // Page and state were not touched here, and the restore must bring them back as they were too.
    EXPECT_EQ(ann.shell->shell.page, before.page);
    EXPECT_EQ(ann.shell->shell.state, before.state);
}

}  // namespace
}  // namespace kx::client::desktop
