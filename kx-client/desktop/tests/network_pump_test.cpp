// The network pump and the lobby pages' requests between real shells on
// 127.0.0.1: the local-network view's sockets and their cadence, the join
// code, the workers' results, the connecting clock, the lobby's events, a
// match's end, and the host's and the guest's steps of a lobby request with
// the room settings' Apply.
#include <chrono>
#include <functional>
#include <thread>

#include <gtest/gtest.h>

#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/network_transport/enet_transport.hpp"
#include "kx/client/network_transport/udp_socket.hpp"
#include "kx/testkit/temp_dir.hpp"

#include "shell_fakes.hpp"

namespace kx::client::desktop {
namespace {

using namespace std::chrono_literals;
using network_lobby::LobbyEvent;
using network_transport::SocketAddress;
using network_transport::enet::EnetTransport;
using Form = net::Slot::Form;

// The recording services with the frontend cues the shell asked for.
class PumpCueServices : public testing::RecordingServices {
public:
    using RecordingServices::RecordingServices;
    // Cues are kept in the order they arrive, with repeats, so a test can compare the whole vector
    // and notice one cue too many as well as one missing.
    void request_frontend_cue(DesktopShell&, std::uint8_t cue) override { cues.push_back(cue); }
    std::vector<std::uint8_t> cues;
};

// Binding port 0 lets the system pick a free port. The socket closes on return, so the number is
// known but no longer held, and a bind soon after normally gets it. A failed bind records a test
// failure and yields 0.
std::uint16_t free_udp_port() {
    auto socket = network_transport::UdpSocket::bind(SocketAddress::loopback(0));
    EXPECT_TRUE(socket);
    return socket ? socket->local_address()->port : 0;
}

// The member order matters. `cues` is built from `rig.calls`, so the rig must come before it, and
// the shell comes last so that it is destroyed before the rig and the folder it was given.
struct PumpShell {
    testkit::TempDir dir;
    testing::Rig rig;
    std::shared_ptr<PumpCueServices> cues = std::make_shared<PumpCueServices>(rig.calls);
    std::unique_ptr<DesktopShell> shell;

    // The storage folder is made and the cue services are put into the rig before
    // `rig.environment` is called, since the shell gets both through that environment. The network
    // fields are set after construction but before the first pump, which is what opens the
    // sockets.
    explicit PumpShell(std::string name) {
        dir.mkdir("home/.local/share/tarvold");
        rig.services = cues;
        shell = DesktopShell::new_with_normal_match(
            std::nullopt,
            rig.environment(dir.path() / "home/.local/share/tarvold", dir.path() / "home", dir.path() / "work"));
        mp().settings.name = std::move(name);
        mp().servers.relay.clear();
        // Text left over from the start is dropped, so a status seen later comes from the test's
        // own steps.
        mp().status.clear();
        // Nothing leaves 127.0.0.1.
        mp().lan.interface_text = "127.0.0.1";
        mp().lan.search_text = "127.0.0.1:9";
        // With no targets the announcements reach nobody. A test that wants two shells to meet
        // names the receivers itself.
        mp().lan.presence_targets.clear();
        // The presence port is a real number chosen up front because other shells copy
        // `presence_bind` into their targets. With port 0 the address would be known only after
        // binding.
        mp().lan.presence_bind = SocketAddress::loopback(free_udp_port());
        mp().lan.beacon_bind = SocketAddress::loopback(0);
    }
    MultiplayerState& mp() { return shell->multiplayer; }
    void pump() { shell->pump_network_events(); }
    // Neither accessor checks anything. The session must exist and hold a lobby of the matching
    // side, so a test whose session may have ended has to look at `mp().session` first.
    network_lobby::LobbyHost& host() { return *session_lobby(*mp().session).host(); }
    network_lobby::LobbyGuest& guest() { return *session_lobby(*mp().session).guest(); }
};

// `done` is asked before the first pump, so a condition that already holds costs nothing. The five
// seconds are real time and not the rig's clock, so advancing a shell's clock does not shorten the
// wait. When the time is up the result is false without asking `done` once more. The predicate may
// dereference only what already exists when the loop starts, or must test for it first.
bool pump_until(std::initializer_list<PumpShell*> shells, const std::function<bool()>& done) {
    const auto until = std::chrono::steady_clock::now() + 5s;
    while (!done()) {
        for (PumpShell* s : shells) s->pump();
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// One test walks through opening, cadence, arrival, silence, closing and reopening. Each stage
// builds on the sockets and the log of the one before, so the stages cannot be reordered.
TEST(NetworkPump, LocalNetworkViewBindsSearchesAndCloses) {
    PumpShell ann("Ann"), bob("Bob");
    // The targets can be crossed before either socket exists because `presence_bind` already holds
    // a usable port.
    ann.mp().lan.presence_targets = {bob.mp().lan.presence_bind};
    bob.mp().lan.presence_targets = {ann.mp().lan.presence_bind};
    ann.mp().online_view = 2;
    bob.mp().online_view = 2;

    // Elsewhere than the local-network view nothing is bound.
    PumpShell cy("Cy");
    cy.pump();
    EXPECT_FALSE(cy.mp().lan.browser || cy.mp().lan.presence);

    // Bob is not pumped yet, so he has no presence socket and Ann's log stays empty through the
    // cadence checks.
    ann.pump();
    ASSERT_TRUE(ann.mp().lan.browser) << ann.mp().lan.browser_error.value_or("");
    ASSERT_TRUE(ann.mp().lan.presence) << ann.mp().lan.presence_error.value_or("");
    const auto first_search = ann.mp().lan.browser->last_search();
    ASSERT_TRUE(first_search);
    // The searches and announcements keep a two-second cadence on the shell's clock.
    ann.rig.clock.advance(1999ms);
    ann.pump();
    EXPECT_EQ(ann.mp().lan.browser->last_search(), first_search);
    ann.rig.clock.advance(1ms);
    ann.pump();
    EXPECT_NE(ann.mp().lan.browser->last_search(), first_search);

    // Bob arrives: Ann logs him and hears the joined cue once.
    ASSERT_TRUE(pump_until({&ann, &bob}, [&] { return !ann.mp().lan.presence_log.empty(); }));
    EXPECT_EQ(ann.mp().lan.presence_log, std::vector<std::string>{"[Bob] has joined"});
    // Cue 12 goes with an arrival and cue 13 with a departure, as the two expected vectors in this
    // test show.
    EXPECT_EQ(ann.cues->cues, std::vector<std::uint8_t>{12});

    // Bob falls silent while Cy arrives: two lines in one frame, and the left
    // cue once, the last report being a departure.
    cy.mp().lan.presence_targets = {ann.mp().lan.presence_bind};
    cy.mp().online_view = 2;
    cy.pump();
    ASSERT_TRUE(cy.mp().lan.presence);
    // Cy's announcement needs real time to reach Ann's socket. Ann must not be pumped meanwhile,
    // or she would log Cy in an earlier frame than Bob's departure.
    std::this_thread::sleep_for(50ms);
    // Bob has not been pumped since he was heard, so moving Ann's clock past the silence limit
    // makes his last announcement too old. Cy's is still unread in the socket and counts as heard
    // at the new time.
    ann.rig.clock.advance(network_lan::kLanSilence + 1s);
    ann.pump();
    // Within one pump the waiting announcements are reported before the silent players, so Cy's
    // line stands ahead of Bob's departure.
    EXPECT_EQ(ann.mp().lan.presence_log,
              (std::vector<std::string>{"[Bob] has joined", "[Cy] has joined", "[Bob] has left"}));
    // Two lines were added but one cue was played. No second 12 for Cy appears between the two.
    EXPECT_EQ(ann.cues->cues, (std::vector<std::uint8_t>{12, 13}));

    // Leaving the view closes both sockets and empties the log.
    ann.mp().online_view = 0;
    ann.pump();
    EXPECT_FALSE(ann.mp().lan.browser || ann.mp().lan.presence);
    EXPECT_TRUE(ann.mp().lan.presence_log.empty());
    // Coming back binds the same presence port again, so the earlier close must have given it up.
    ann.mp().online_view = 2;
    ann.pump();
    EXPECT_TRUE(ann.mp().lan.browser && ann.mp().lan.presence);
}

TEST(NetworkPump, LocalNetworkErrorsNameTheText) {
    PumpShell ann("Ann");
    ann.mp().online_view = 2;
    // The leading space is deliberate. The message quotes the text as it was typed, so the space
    // must show up between the quotation marks.
    ann.mp().lan.interface_text = " bogus";
    ann.pump();
    EXPECT_FALSE(ann.mp().lan.browser);
    EXPECT_EQ(ann.mp().lan.browser_error, "\" bogus\" is not a local interface address.");

    // An unparsable search address keeps the browser and stops the searches.
    ann.mp().lan.interface_text = "127.0.0.1";
    // Correcting the interface while breaking the search text separates the two causes. The next
    // pump binds the browser although the earlier error was still standing, and the error now
    // names the other field.
    ann.mp().lan.search_text = "nowhere";
    ann.pump();
    ASSERT_TRUE(ann.mp().lan.browser);
    EXPECT_EQ(ann.mp().lan.browser_error, "\"nowhere\" is not an address to search.");
    EXPECT_FALSE(ann.mp().lan.browser->last_search());
    // An address without a port searches on 27216.
    ann.mp().lan.search_text = "127.0.0.1";
    ann.pump();
    // The clock has not moved, yet the search goes out at once, because no earlier search exists
    // for the two-second cadence to count from.
    EXPECT_TRUE(ann.mp().lan.browser->last_search());
    EXPECT_FALSE(ann.mp().lan.browser_error);

    // A presence socket that cannot bind is not retried while its error stands.
    PumpShell bob("Bob");
    bob.mp().online_view = 2;
    // Ann's live presence socket holds this address, so Bob's bind is bound to fail.
    bob.mp().lan.presence_bind = ann.mp().lan.presence->local_address().value();
    bob.pump();
    ASSERT_TRUE(bob.mp().lan.presence_error);
    // Only the fixed beginning is compared, as the reason after the colon comes from the failed
    // bind.
    EXPECT_TRUE(bob.mp().lan.presence_error->starts_with("Players on the local network are not listed: "));
}

TEST(NetworkPump, JoinCodeIsShownOnce) {
    PumpShell ann("Ann");
    auto [tx, rx] = base::one_shot<std::string>();
    // The shell gets the receiving end and the test keeps the sender, playing the worker that
    // fetches the code.
    ann.mp().join_code_channel = std::move(rx);
    ann.pump();
    // Nothing has been sent yet. A pump must tell a waiting channel from an ended one and leave it
    // in place.
    EXPECT_EQ(ann.mp().status, "");
    tx.send("kx1234567890");
    ann.pump();
    EXPECT_EQ(ann.mp().status, "Your join code is kx1234567890. Friends enter it under Join with a code.");
    EXPECT_EQ(ann.mp().join_code, "kx1234567890");
    // Dropping the channel on delivery is what keeps the message from being written again. The
    // code itself stays in `join_code`.
    EXPECT_FALSE(ann.mp().join_code_channel);
}

// The blocks share one shell on purpose. Each puts a fresh channel into `pending` and sends its
// result before pumping, so one pump is enough, and later blocks check what earlier ones left
// behind.
TEST(NetworkPump, PendingResultsReachTheirPlaces) {
    PumpShell ann("Ann");
    {
        auto [tx, rx] = base::one_shot<multiplayer::SearchResult>();
        ann.mp().pending = multiplayer::PendingOperation{multiplayer::PendingOperation::Search{std::move(rx)}};
        ann.mp().status = "Looking…";
        // Two default listings are enough, since only their number is checked.
        tx.send(std::vector<network_discovery::LobbyListing>(2));
        ann.pump();
        EXPECT_FALSE(ann.mp().pending);
        EXPECT_EQ(ann.mp().found_games.size(), 2u);
        // A successful search clears the progress text set above instead of leaving it or writing
        // a count.
        EXPECT_EQ(ann.mp().status, "");
        EXPECT_EQ(ann.mp().search_outcome.kind, SearchOutcome::Kind::Listed);
    }
    {
        auto [tx, rx] = base::one_shot<multiplayer::SearchResult>();
        ann.mp().pending = multiplayer::PendingOperation{multiplayer::PendingOperation::Search{std::move(rx)}};
        // The second member of `SearchFailure` is left at its default here, which gives the
        // outcome `Failed`. The next block passes true and gets `Offline`.
        tx.send(std::unexpected(multiplayer::SearchFailure{"The lobby service is not answering."}));
        ann.pump();
        EXPECT_EQ(ann.mp().status, "The lobby service is not answering.");
        EXPECT_EQ(ann.mp().search_outcome, (SearchOutcome{SearchOutcome::Kind::Failed, ann.mp().status}));
        // A failed search keeps the previous results, so the two listings are still those of the
        // first block.
        EXPECT_EQ(ann.mp().found_games.size(), 2u);
    }
    {
        // A search that found no connection at all leaves the shell offline.
        auto [tx, rx] = base::one_shot<multiplayer::SearchResult>();
        ann.mp().pending = multiplayer::PendingOperation{multiplayer::PendingOperation::Search{std::move(rx)}};
        const std::string text = "the lobby service is unavailable: lobby.example:9980: Name or service not known";
        tx.send(std::unexpected(multiplayer::SearchFailure{text, true}));
        ann.pump();
        EXPECT_EQ(ann.mp().status, text);
        EXPECT_EQ(ann.mp().search_outcome, (SearchOutcome{SearchOutcome::Kind::Offline, text}));
    }
    {
        // A worker that ends unheard clears the operation.
        auto [tx, rx] = base::one_shot<multiplayer::JoinResult>();
        ann.mp().pending =
            multiplayer::PendingOperation{multiplayer::PendingOperation::Join{std::move(rx), true, "Tea room"}};
        { auto gone = std::move(tx); }
        // The sender was destroyed without sending. The receiver can tell this from a result still
        // to come, and the pump drops the operation so that the shell is not left waiting for a
        // worker that has ended.
        ann.pump();
        EXPECT_FALSE(ann.mp().pending);
    }
    {
        // A room's join while a room exists keeps that room.
        const auto port = free_udp_port();
        // A room binds the typed port plus `kRoomPortOffset`, so the offset is taken off first.
        // With a free port of 40002 and an offset of 2, the text is 40000 and the room lands on
        // 40002.
        ann.mp().port_text = std::to_string(port - kRoomPortOffset);
        ann.mp().servers.lobby = "127.0.0.1:9";
        ASSERT_EQ(ann.shell->create_room(), std::nullopt);
        auto [tx, rx] = base::one_shot<multiplayer::JoinResult>();
        ann.mp().pending =
            multiplayer::PendingOperation{multiplayer::PendingOperation::Join{std::move(rx), true, "Tea room"}};
        tx.send(std::string("enet://127.0.0.1:9"));
        ann.pump();
        EXPECT_EQ(ann.mp().status, "Leave this room before entering another.");
        // Both parts matter: the room still has its host side, and its name is Ann's own and not
        // the "Tea room" of the refused join.
        ASSERT_TRUE(ann.mp().room && ann.mp().room->host);
        EXPECT_EQ(ann.mp().room->name, "Ann's room");
    }
}

// A host lobby and a guest lobby in two shells, over leases on 127.0.0.1.
struct NetworkLobby : ::testing::Test {
    // Each shell has its own clock, so one side's time can be advanced without touching the
    // other's.
    PumpShell ann{"Ann"}, bob{"Bob"};

    void SetUp() override {
        auto hosted = EnetTransport::host(SocketAddress::loopback(0), {});
        ASSERT_TRUE(hosted);
        // The port has to be read now, because `hosted` is moved into the lease in the next
        // statement.
        const auto port = hosted->local_address().port;
        ann.mp().transport_lease =
            std::make_unique<network_transport::SharedTransport>(std::make_unique<EnetTransport>(std::move(*hosted)));
        // The lobby is constructed from `*transport_lease`, so the lease must already be set.
        // Bob's side follows the same order.
        ann.mp().session =
            GameLobby{std::make_unique<network_lobby::LobbyHost>(*ann.mp().transport_lease, "Ann", 0, true)};
        // A limit of two with three slots lets a player reach the limit while one slot is still
        // free.
        ann.host().settings.teams_per_player = 2;
        ann.host().slots = {net::Slot{}, net::Slot{}, net::Slot{}};
        auto joined = network_transport::enet::connect(fmt::format("enet://127.0.0.1:{}", port), 5s);
        ASSERT_TRUE(joined);
        bob.mp().transport_lease =
            std::make_unique<network_transport::SharedTransport>(std::make_unique<EnetTransport>(std::move(*joined)));
        bob.mp().session = GameLobby{std::make_unique<network_lobby::LobbyGuest>(*bob.mp().transport_lease, "Bob", 0)};
    }
    // Admission takes messages in both directions, so both shells are pumped and both ends are
    // checked: Bob has a state, and Ann counts two members, herself included.
    bool joined() {
        return pump_until({&ann, &bob}, [&] { return bob.guest().last_state && ann.host().members.size() == 2; });
    }
    // Call this only after `joined()` has succeeded. Until Bob has been admitted the optional may
    // be empty.
    net::PeerId bob_peer() { return *bob.guest().local_peer(); }
};

TEST_F(NetworkLobby, ConnectingClockRunsUntilTheFirstState) {
    bob.mp().connecting_since = bob.shell->now();
    bob.mp().status = multiplayer::connecting_text(0);
    bob.rig.clock.advance(65s);
    // Ann is not pumped, so she cannot admit Bob and the waiting text must still be running. 65
    // seconds are written as hours, minutes and seconds: 0:01:05.
    bob.pump();
    EXPECT_EQ(bob.mp().status, "Connecting to the host… 0:01:05");
    ASSERT_TRUE(joined());
    bob.pump();
    EXPECT_FALSE(bob.mp().connecting_since);
    const std::string status = bob.mp().status;
    // Another five seconds would have changed the text if the clock were still counting.
    bob.rig.clock.advance(5s);
    bob.pump();
    EXPECT_EQ(bob.mp().status, status);
}

TEST_F(NetworkLobby, HostStepsRunInOrderAndTheLastErrorCounts) {
    ASSERT_TRUE(joined());
    network_lobby::LobbyHost& host = ann.host();
    host.slots = {net::Slot{}, net::Slot{}, net::Slot{}};  // Bob was seated on joining
    struct Case {
        game_lobby::LobbyRequest request;
        std::string_view status;
    };
    // The entry at index 0 reserves slot 0 for Bob. Slots 1 and 2 have no reservation.
    host.reservations = {network_lobby::Reservation{network_lobby::Reservation::kEntered, bob_peer()}};
    // Peer 77 is nobody and the host cannot dismiss itself, so both get the same answer. Slot 9
    // lies beyond the three slots, and slot 2 exists but is empty, so there is nothing for the
    // host to give up.
    const Case cases[] = {
        {{.dismiss = net::kHostPeer}, "Choose a joined player first."},
        {{.dismiss = 77}, "Choose a joined player first."},
        {{.take_slot = 0}, "That team belongs to the player who entered it."},
        {{.take_slot = 9}, "That team is not available."},
        {{.give_up_slot = 2}, "You do not control that team."},
        // Both fail: the later step's text stays.
        {{.take_slot = 9, .give_up_slot = 2}, "You do not control that team."},
    };
    for (const Case& c : cases) {
        // Neighbouring cases expect the same text, so without clearing it a request that wrote
        // nothing could pass on the previous case's status.
        ann.mp().status.clear();
        ann.shell->handle_lobby_request(c.request);
        EXPECT_EQ(ann.mp().status, c.status);
    }
    // At its limit of two, the host moves from its first unreserved slot.
    host.reservations.clear();
    // Slots 0 and 1 bring the host to its limit. The request for slot 2 then empties slot 0
    // instead of being refused, leaving slots 1 and 2 held.
    ann.shell->handle_lobby_request({.take_slot = 0});
    ann.shell->handle_lobby_request({.take_slot = 1});
    ann.shell->handle_lobby_request({.take_slot = 2});
    EXPECT_EQ(host.slots[0], net::Slot{});
    EXPECT_EQ(host.slots[1], (net::Slot{Form::Held, net::kHostPeer}));
    EXPECT_EQ(host.slots[2], (net::Slot{Form::Held, net::kHostPeer}));
    ann.shell->handle_lobby_request({.give_up_slot = 1});
    EXPECT_EQ(host.slots[1], net::Slot{});
    ASSERT_TRUE(pump_until({&ann, &bob}, [&] { return bob.guest().last_state->slots == host.slots; }));

    // Confirming is announced without a new revision.
    const auto revision = host.revision;
    ann.shell->handle_lobby_request({.ready = true});
    EXPECT_TRUE(host.members.front().confirmed);
    EXPECT_EQ(host.revision, revision);
    // Bob hears of the confirmation although the revision stayed the same, so the revision alone
    // does not tell whether a state was sent. The host is the first member.
    ASSERT_TRUE(pump_until({&ann, &bob}, [&] { return bob.guest().last_state->members.front().confirmed; }));

    // Dismissing a member refuses and removes it.
    ann.shell->handle_lobby_request({.dismiss = bob_peer()});
    EXPECT_EQ(host.members.size(), 1u);
    // Depending on how far Bob's pump got, he has either recorded the refusal or already dropped
    // the session. The session is tested first because `guest()` dereferences it.
    ASSERT_TRUE(pump_until({&ann, &bob}, [&] { return !bob.mp().session || bob.guest().refusal; }));
}

// Bob passes three stages: no state, a state without the Setup, and a step that needs no Setup.
// The refusals are written at once on his side, without pumping.
TEST_F(NetworkLobby, GuestStepsWaitForTheStateAndTheSetup) {
    bob.shell->handle_lobby_request({.take_slot = 0});
    EXPECT_EQ(bob.mp().status, "Still joining the game.");
    ASSERT_TRUE(joined());
    bob.shell->handle_lobby_request({.ready = true});
    EXPECT_EQ(bob.mp().status, "Still receiving the host's Setup.");
    bob.mp().status.clear();
    // Withdrawing a confirmation needs no Setup. The status was cleared just before, so a repeated
    // refusal would be seen.
    bob.shell->handle_lobby_request({.ready = false});
    EXPECT_EQ(bob.mp().status, "");
    bob.shell->handle_lobby_request({.take_slot = 1});
    // Bob's request travels to the host, so the result is read from Ann's slots and not from his
    // own copy.
    ASSERT_TRUE(pump_until({&ann, &bob}, [&] { return ann.host().slots[1].peer == bob_peer(); }));
}

TEST_F(NetworkLobby, ChatGoesOutEvenWhenAnotherStepFails) {
    ASSERT_TRUE(joined());
    // Bob's slot beyond the table does not even encode; his line still goes.
    bob.mp().lobby_chat_draft = "good luck";
    bob.shell->handle_lobby_request({.take_slot = 9, .send_chat = true});
    EXPECT_TRUE(bob.mp().status.starts_with("network protocol error: ")) << bob.mp().status;
    // The draft stays because one step of the request failed, even though the line itself was
    // sent.
    EXPECT_EQ(bob.mp().lobby_chat_draft, "good luck");
    // The received line is searched for the text and not compared whole, since it may carry more
    // than what was typed.
    ASSERT_TRUE(pump_until({&ann, &bob}, [&] {
        const auto& lines = ann.host().chat.lines();
        return !lines.empty() && lines.back().text.find("good luck") != std::string::npos;
    }));
    // The same draft goes out again, this time without a failing step, and is cleared.
    bob.shell->handle_lobby_request({.send_chat = true});
    EXPECT_EQ(bob.mp().lobby_chat_draft, "");

    ann.mp().lobby_chat_draft = "thanks";
    // The host's step is refused by its own lobby with a plain text, where the guest's failed
    // while being encoded. The rule for the draft is the same.
    ann.shell->handle_lobby_request({.take_slot = 9, .send_chat = true});
    EXPECT_EQ(ann.mp().status, "That team is not available.");
    EXPECT_EQ(ann.mp().lobby_chat_draft, "thanks");
    ASSERT_TRUE(pump_until({&ann, &bob}, [&] {
        const auto& lines = bob.guest().chat.lines();
        return !lines.empty() && lines.back().text.find("thanks") != std::string::npos;
    }));

    // A private line without a receiver cancels the whole request.
    ann.mp().between_rounds = BetweenRoundsRecord{};
    ann.mp().between_rounds->private_tab = true;
    // The host itself and peer 42, who is not a member, do not count as receivers, so a list with
    // two entries can still address nobody.
    ann.mp().between_rounds->private_recipients = {net::kHostPeer, 42};
    // The slots are emptied so that slot 0 staying empty proves the `take_slot` step did not run.
    // In the requests above a failing step did not stop the others.
    ann.host().slots = {net::Slot{}, net::Slot{}, net::Slot{}};
    ann.shell->handle_lobby_request({.take_slot = 0, .send_chat = true});
    EXPECT_EQ(ann.mp().status, "Choose who receives the private message in the player list.");
    EXPECT_EQ(ann.host().slots[0], net::Slot{});
    ann.mp().between_rounds->private_recipients = {bob_peer()};
    // The draft is still "thanks" from the request that failed, so there is a line to send.
    ann.shell->handle_lobby_request({.send_chat = true});
    // The same text already reached Bob as a public line, so the kind is what tells the private
    // one apart.
    ASSERT_TRUE(pump_until({&ann, &bob}, [&] {
        const auto& lines = bob.guest().chat.lines();
        return !lines.empty() && lines.back().kind == net::ChatKind::Whisper;
    }));
    EXPECT_EQ(ann.mp().lobby_chat_draft, "");

    // A joiner without the lobby's members cannot address anybody.
    PumpShell cy("Cy");
    // Cy's shell has no session at all, so its request fails before any recipients could be looked
    // at.
    cy.mp().between_rounds = BetweenRoundsRecord{};
    cy.mp().between_rounds->private_tab = true;
    cy.shell->handle_lobby_request({.send_chat = true});
    EXPECT_EQ(cy.mp().status, "Open the lobby to chat.");
    ann.shell->handle_lobby_request({.leave = true});
    EXPECT_EQ(ann.mp().status, "You left the game.");
}

TEST_F(NetworkLobby, LobbyEventsWriteTheStatusLine) {
    ASSERT_TRUE(joined());
    // Events are put straight into the guest's queue, which the pump drains. The wording can thus
    // be tested without making the host cause each event.
    bob.guest().events.push_back(LobbyEvent{LobbyEvent::SetupReceived{}});
    bob.pump();
    EXPECT_EQ(bob.mp().status, "Received the host's Setup.");
    bob.guest().events.push_back(LobbyEvent{LobbyEvent::PasswordRequired{}});
    bob.pump();
    EXPECT_EQ(bob.mp().status, "This game needs a password.");
    // This event carries its own text, which becomes the status unchanged.
    bob.guest().events.push_back(LobbyEvent{LobbyEvent::Closed{"The host closed the game."}});
    bob.pump();
    EXPECT_EQ(bob.mp().status, "The host closed the game.");
}

TEST_F(NetworkLobby, RefusedNameKeepsTheRetryPair) {
    ASSERT_TRUE(joined());
    // This address is the second half of the retry pair. The first half is the name that was
    // refused, Bob's own.
    bob.mp().direct_address = "enet://127.0.0.1:27215";
    bob.guest().events.push_back(LobbyEvent{LobbyEvent::Refused{net::Refusal::NameTaken}});
    bob.pump();
    EXPECT_EQ(bob.mp().status, "Choose a different player name before retrying.");
    EXPECT_EQ(bob.mp().retry, (std::pair{std::string("Bob"), std::optional<std::string>("enet://127.0.0.1:27215")}));
}

TEST_F(NetworkLobby, RunningMatchEndsOnEveryReasonButTheMatchsEnd) {
    ASSERT_TRUE(joined());
    // The lobby is moved out before `session` is replaced, since the running match takes it over.
    auto lobby = std::move(std::get<GameLobby>(*bob.mp().session));
    RunningMatch running{std::move(lobby), nullptr, network_match::make_cell<std::optional<net::EndReason>>(),
                         network_match::make_cell<std::vector<net::PeerId>>(),
                         network_match::make_cell<std::optional<network_match::KeptReplay>>()};
    // This handle shares the cell with the match, so the test can still set the end reason after
    // `running` has been moved into the session.
    auto reason = running.end_reason;
    bob.mp().session = std::move(running);
    *reason->lock_through_poison() = net::EndReason::MatchOver;
    bob.pump();
    // `MatchOver` writes nothing and leaves the match in the session. That is why the next reason,
    // put into the same cell, can still be reported.
    EXPECT_EQ(bob.mp().status, "");
    *reason->lock_through_poison() = net::EndReason::HostLost;
    bob.pump();
    EXPECT_EQ(bob.mp().status, "The connection to the host was lost.");
}

TEST_F(NetworkLobby, ApplyRoomSettingsChecksAndPushes) {
    EXPECT_EQ(bob.shell->apply_room_settings(), "Only the host can apply settings.");
    ASSERT_TRUE(joined());
    network_lobby::LobbyHost& host = ann.host();
    // Storing the shell's current offer makes it count as unchanged, so the Applies below do not
    // rebuild the Setup. The last part of the test changes it on purpose.
    ann.mp().terrain_offer = ann.shell->terrain_offer();

    // Unchanged offer and no draft: only the entered teams and the listing.
    EXPECT_EQ(ann.shell->apply_room_settings(), std::nullopt);
    EXPECT_EQ(ann.mp().status, "Settings applied. Every player confirms them again.");

    // Made from the host's current values on each call, so a draft differs from them only in the
    // fields a case sets afterwards.
    const auto draft = [&] { return game_lobby::current_room_settings(host, ann.mp().team_count); };
    struct Case {
        std::uint8_t teams, victories;
        bool series;
        std::string_view error;
    };
    // Both limits are tried from just outside: 0 and 6 for 1 to 5, 0 and 10 for 1 to 9. In the
    // last case 3 is within range and is refused because a series is running.
    const Case refused[] = {
        {0, 2, false, "Teams per player must be 1 to 5."},
        {6, 2, false, "Teams per player must be 1 to 5."},
        {2, 0, false, "Victories required must be 1 to 9."},
        {2, 10, false, "Victories required must be 1 to 9."},
        {2, 3, true, "Victories required stays fixed until a team wins the series."},
    };
    for (const Case& c : refused) {
        ann.mp().room_settings_draft = draft();
        ann.mp().room_settings_draft->teams_per_player = c.teams;
        ann.mp().room_settings_draft->victories_required = c.victories;
        host.series_in_progress = c.series;
        EXPECT_EQ(ann.shell->apply_room_settings(), std::string(c.error));
        EXPECT_TRUE(ann.mp().room_settings_draft);  // kept for another try
    }
    // The current value is no change, even within a series.
    ann.mp().room_settings_draft = draft();
    // `series_in_progress` is still true from the last case, so this passes because the value is
    // the same and not because the series is over.
    EXPECT_EQ(ann.shell->apply_room_settings(), std::nullopt);
    host.series_in_progress = false;

    // Lowering teams per player trims offers and frees slots past the limit.
    host.settings.teams_per_player = 3;
    const std::vector<std::uint8_t> record(412, 1);
    // Bob offers three records and holds two slots under a limit of three. Lowering the limit to
    // one must cut the offer to one record and free slot 1. The records' content is not looked at.
    host.offered_teams = {{bob_peer(), {record, record, record}}};
    host.slots = {net::Slot{Form::Held, bob_peer()}, net::Slot{Form::Held, bob_peer()}, net::Slot{}};
    (void)host.take_events();
    ann.mp().room_settings_draft = draft();
    ann.mp().room_settings_draft->teams_per_player = 1;
    ann.mp().room_settings_draft->victories_required = 4;
    ann.mp().room_settings_draft->game_name = "Friday";
    ann.mp().room_settings_draft->teams_allowed = 4;
    const auto revision = host.revision;
    EXPECT_EQ(ann.shell->apply_room_settings(), std::nullopt);
    EXPECT_EQ(host.offered_teams.front().second.size(), 1u);
    EXPECT_EQ(host.slots[1], net::Slot{});
    EXPECT_EQ(host.settings.victories_required, 4);
    EXPECT_EQ(host.game_name, "Friday");
    // The number of teams allowed is kept by the shell, while the other three values go to the
    // host lobby.
    EXPECT_EQ(ann.mp().team_count, 4);
    EXPECT_GT(host.revision, revision);
    // A successful Apply drops the draft. The refused ones above kept it.
    EXPECT_FALSE(ann.mp().room_settings_draft);
    // The queue was emptied just before the draft was made, so the event found here was caused by
    // this Apply.
    const auto events = host.take_events();
    EXPECT_NE(std::ranges::find(events, LobbyEvent{LobbyEvent::OfferedTeamsChanged{bob_peer()}}), events.end());

    // A changed terrain offer rebuilds the Setup first; its error stops the Apply.
    ann.mp().terrain_offer->seed = 5;
    ann.mp().room_settings_draft = draft();
    // The rebuild is run once directly to learn its error text. In this rig it fails, and the
    // assertion makes sure of that before `error()` is read. The Apply must then return the same
    // text and keep the draft.
    const auto rebuilt = ann.shell->prepare_host_setup();
    ASSERT_FALSE(rebuilt);
    EXPECT_EQ(ann.shell->apply_room_settings(), rebuilt.error());
    EXPECT_TRUE(ann.mp().room_settings_draft);
}

}  // namespace
}  // namespace kx::client::desktop
