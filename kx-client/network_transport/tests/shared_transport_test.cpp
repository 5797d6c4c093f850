// The shared lease: how a poll sorts traffic between the lobby and the
// match with and without session leases, a failed poll, handles dropped in
// either order; the sends through a lease; and the texts of the transport's
// and the lobby's errors. The transport under the lease is a scripted one
// here (its events are the fixture); the last test runs the lease over two
// real ENet transports.
#include "kx/client/network_transport/shared_transport.hpp"

#include <deque>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "kx/client/network_transport/lobby_error.hpp"
#include "kx/net/lobby.hpp"

#include "transport_rig.hpp"

namespace kx::client::network_transport {
namespace {

using namespace rig;

// A transport whose polls report what the test scripted, and that keeps
// what was sent through it.
struct Script {
    // Each inner vector is the batch one transport poll reports, taken from the front, so an
    // event's place in this queue decides which poll delivers it.
    std::deque<std::vector<PeerEvent>> polls;
    // Holds for a single poll: the failing poll clears it again and leaves `polls` untouched, so
    // the batch due next is still there for the retry.
    bool fail_next_poll = false;
    bool dropped = false;
    std::vector<std::pair<Recipient, std::vector<std::uint8_t>>> sent;
    std::vector<std::optional<PeerId>> disconnects;
    // Unlike `fail_next_poll` this stays set: once a test fills it, every later send through the
    // transport fails until the test resets it.
    std::optional<TransportError> send_failure;
};

// The test and the transport share one Script, so a test can add batches after the transport has
// moved into a lease, and can still read `dropped` once the transport is gone.
class ScriptedTransport final : public SessionTransport {
public:
    explicit ScriptedTransport(std::shared_ptr<Script> script) : script_(std::move(script)) {}
    ~ScriptedTransport() override { script_->dropped = true; }
    std::optional<PeerId> local_peer() const override { return 1; }
    std::optional<std::chrono::milliseconds> round_trip_time(PeerId) const override { return std::nullopt; }
    std::expected<void, TransportError> send(Recipient recipient, bool, std::span<const std::uint8_t> bytes) override {
        // Recorded before the failure is reported, so `sent` counts attempts: a refused send shows
        // up there too.
        script_->sent.emplace_back(recipient, std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
        if (script_->send_failure) return std::unexpected(*script_->send_failure);
        return {};
    }
    std::expected<void, TransportError> poll(std::vector<PeerEvent>& events) override {
        if (script_->fail_next_poll) {
            script_->fail_next_poll = false;
            return std::unexpected(TransportError::other("network receive failed: Boom"));
        }
        // With nothing scripted the poll succeeds and reports nothing, so a handle that polls then
        // can only get events already queued for it.
        if (!script_->polls.empty()) {
            for (auto& e : script_->polls.front()) events.push_back(std::move(e));
            script_->polls.pop_front();
        }
        return {};
    }
    void disconnect(std::optional<PeerId> peer) override { script_->disconnects.push_back(peer); }

private:
    std::shared_ptr<Script> script_;
};

// Both overloads dereference the result unchecked, so the message must be one that encodes; a test
// of an invalid message has to take another way.
std::vector<std::uint8_t> encoded(const net::LobbyMessage& message) { return *message.encode(); }
std::vector<std::uint8_t> encoded(const net::Message& message) { return *message.encode(); }

net::ChatRequest say(std::string text) {
    net::ChatRequest request;
    request.text = std::move(text);
    return request;
}

// A session frame of the given tag, cut to its first seven bytes: the sort
// reads no further.
std::vector<std::uint8_t> session_head(std::uint8_t tag) { return {'K', 'X', 'N', 'S', 11, 0, tag}; }

// `script` must stay declared before `lobby`: members are initialised in declaration order, and
// the lobby's transport copies the pointer.
struct Lease {
    std::shared_ptr<Script> script = std::make_shared<Script>();
    SharedTransport lobby{std::make_unique<ScriptedTransport>(script)};
    // Starts from an empty vector, so the result is what this one poll handed over. The check is
    // an EXPECT because ASSERT cannot be used in a function that returns a value.
    std::vector<PeerEvent> poll(SharedTransport& handle) {
        std::vector<PeerEvent> events;
        EXPECT_TRUE(handle.poll(events).has_value());
        return events;
    }
};

TEST(SharedTransport, WithoutAMatchTheLobbyGetsItsTrafficAndChatAndTheRestWaits) {
    Lease lease;
    const auto leave = encoded(net::LobbyMessage{net::LobbyMessage::Leave{}});
    const std::vector<std::uint8_t> three{'K', 'X', 'L'};
    const std::vector<std::uint8_t> six{'K', 'X', 'N', 'S', 11, 0};
    // Without a match, tags 9 and 10 go to the lobby, while tag 3 waits for a match. The
    // three-byte and six-byte messages end before the tag; they wait as well and are not dropped.
    const std::vector<PeerEvent> arriving{
        connected(2),
        message(2, leave),
        message(2, session_head(9)),
        message(2, session_head(10)),
        message(2, session_head(3)),
        message(2, three),
        message(2, six),
        disconnected(2, DisconnectReason::timed_out()),
    };
    lease.script->polls.push_back(arriving);
    // The lobby's events keep their order with the waiting ones, 4 to 6, left out. The extra
    // parentheses keep the macro from splitting its arguments at the commas inside the braces.
    EXPECT_EQ(lease.poll(lease.lobby), (std::vector{arriving[0], arriving[1], arriving[2], arriving[3], arriving[7]}));

    // The match's first poll gets what waited for it before anything newer.
    lease.script->polls.push_back({message(3, session_head(4))});
    SharedTransport match = lease.lobby.session();
    EXPECT_EQ(match.side(), SharedTransport::Side::Session);
    EXPECT_EQ(lease.lobby.session_leases(), 1u);
    // Only what was held back comes first: the connection, the leave and the disconnection that
    // the lobby has already received are not repeated to a match that starts later.
    EXPECT_EQ(lease.poll(match), (std::vector{arriving[4], arriving[5], arriving[6], message(3, session_head(4))}));
}

TEST(SharedTransport, WithAMatchBothSeeConnectionsAndLeaveAndEachItsOwnTraffic) {
    Lease lease;
    SharedTransport match = lease.lobby.session();
    const auto leave = encoded(net::LobbyMessage{net::LobbyMessage::Leave{}});
    const auto chat = encoded(net::LobbyMessage{net::LobbyMessage::Chat{2, "hi"}});
    const std::vector<std::uint8_t> broken_lobby{'K', 'X', 'L', 'B', 11, 0, 99};
    const std::vector<PeerEvent> arriving{
        connected(2, true),       message(2, chat),  message(2, session_head(9)),
        message(2, broken_lobby), message(2, leave), disconnected(2, DisconnectReason::left()),
    };
    // One batch serves both handles. The match's poll takes it from the transport, and the lobby's
    // poll after it finds the script empty, so its events must come from what the first poll
    // queued.
    lease.script->polls.push_back(arriving);
    // Tag 9, which went to the lobby while there was no match, now goes to the match alone. Events
    // 0, 4 and 5 reach both handles; the chat and `broken_lobby` reach only the lobby.
    EXPECT_EQ(lease.poll(match), (std::vector{arriving[0], arriving[2], arriving[4], arriving[5]}));
    EXPECT_EQ(lease.poll(lease.lobby), (std::vector{arriving[0], arriving[1], arriving[3], arriving[4], arriving[5]}));
}

TEST(SharedTransport, AFailedPollKeepsBothQueues) {
    Lease lease;
    lease.script->polls.push_back({message(2, session_head(3)), connected(3)});
    // This poll leaves the tag 3 message waiting, so there is something to lose when the next one
    // fails.
    EXPECT_EQ(lease.poll(lease.lobby), std::vector{connected(3)});
    lease.script->fail_next_poll = true;
    SharedTransport match = lease.lobby.session();
    std::vector<PeerEvent> events;
    const auto failed = match.poll(events);
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error().to_string(), "network receive failed: Boom");
    // A failed poll hands out nothing, not even the message already waiting; the next successful
    // poll delivers it.
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(lease.poll(match), std::vector{message(2, session_head(3))});
}

TEST(SharedTransport, HandlesDropInEitherOrderAndTheLastDropsTheTransport) {
    for (const bool lobby_first : {true, false}) {
        SCOPED_TRACE(lobby_first ? "lobby first" : "match first");
        auto lease = std::make_unique<Lease>();
        // A reference of the test's own, since resetting the lease destroys the one in it and
        // `dropped` is read after that.
        auto script = lease->script;
        auto match = std::make_unique<SharedTransport>(lease->lobby.session());
        if (lobby_first) {
            // The lobby's handle goes first; the match must still send and poll through the same
            // transport.
            lease.reset();
            script->polls.push_back({message(2, session_head(5))});
            std::vector<PeerEvent> events;
            ASSERT_TRUE(match->send(Recipient::to(2), false, bytes_of("still here")).has_value());
            ASSERT_TRUE(match->poll(events).has_value());
            EXPECT_EQ(events, std::vector{message(2, session_head(5))});
            EXPECT_FALSE(script->dropped);
            match.reset();
        } else {
            match.reset();
            EXPECT_EQ(lease->lobby.session_leases(), 0u);
            // Without a lease, match traffic waits again for the next match.
            script->polls.push_back({message(2, session_head(5)), connected(4)});
            EXPECT_EQ(lease->poll(lease->lobby), std::vector{connected(4)});
            EXPECT_FALSE(script->dropped);
            lease.reset();
        }
        EXPECT_TRUE(script->dropped);
    }
}

TEST(SharedTransport, SendsSessionAndLobbyTrafficThroughTheLease) {
    Lease lease;
    const net::SessionId session{7};
    // Without a paced session nothing is sent, and that is no error.
    send_pace(lease.lobby, std::nullopt, 2, 1);
    EXPECT_TRUE(lease.script->sent.empty());
    send_pace(lease.lobby, PacedSession{session, 4}, 2, 255);
    ASSERT_EQ(lease.script->sent.size(), 1u);
    EXPECT_EQ(lease.script->sent[0].first, Recipient::to(2));
    EXPECT_EQ(lease.script->sent[0].second, encoded(net::Message{net::Message::Pace{session, 4, 255}}));

    // The host's own line goes to its chat; the others to their machines,
    // whatever becomes of the sends.
    lease.script->sent.clear();
    // Left set for the rest of the test, so the sends below all meet this failure.
    lease.script->send_failure = TransportError::peer_not_connected(3);
    std::vector<net::ChatDelivery> own;
    const std::vector<PeerId> peers{3, 2};
    // Player 2 speaks: the line goes once to the callback and once to player 3, with no copy sent
    // to player 2. The call succeeds although the send to 3 was refused.
    ASSERT_TRUE(route_match_chat(lease.lobby, peers, 2, say("gg"), [&](const net::ChatDelivery& d) {
                    own.push_back(d);
                }).has_value());
    const net::ChatDelivery line{net::ChatKind::Say, 2, std::nullopt, "gg"};
    EXPECT_EQ(own, std::vector{line});
    ASSERT_EQ(lease.script->sent.size(), 1u);
    EXPECT_EQ(lease.script->sent[0].first, Recipient::to(3));
    EXPECT_EQ(lease.script->sent[0].second, encoded(net::Message{line}));
    // Player 9 is not among `peers`, so the line is refused.
    const auto stranger = route_match_chat(lease.lobby, peers, 9, say("boo"), {});
    EXPECT_EQ(stranger.error(), net::Error::of(net::Error::Kind::UnauthenticatedPeer));

    const auto refused = send_message(lease.lobby, Recipient::all(), net::Message{line});
    EXPECT_EQ(refused.error().to_string(), "player 3 is not connected");
    // The transport would still answer that player 3 is not connected; the Bounds text shows that
    // the message itself was refused first.
    net::ChatDelivery invalid = line;
    invalid.text.clear();
    EXPECT_EQ(send_message(lease.lobby, Recipient::all(), net::Message{invalid}).error().to_string(),
              "invalid or unavailable session operation: Bounds");

    lease.script->sent.clear();
    // The leave is refused by the transport too, yet the disconnect, which names no peer, still
    // follows.
    leave_lobby(lease.lobby);
    ASSERT_EQ(lease.script->sent.size(), 1u);
    EXPECT_EQ(lease.script->sent[0].first, Recipient::all());
    EXPECT_EQ(lease.script->sent[0].second, encoded(net::LobbyMessage{net::LobbyMessage::Leave{}}));
    EXPECT_EQ(lease.script->disconnects, std::vector<std::optional<PeerId>>{std::nullopt});
}

TEST(SharedTransport, ALeavingJoinersLeaveReachesTheHostsLobbyAndMatch) {
    auto host_transport = std::make_unique<EnetTransport>(open_host());
    // The host binds port 0, so the port the system chose has to be read before the transport
    // moves into the lease.
    const std::uint16_t port = host_transport->local_address().port;
    SharedTransport host_lobby(std::move(host_transport));
    SharedTransport host_match = host_lobby.session();
    auto joiner = std::make_unique<SharedTransport>(std::make_unique<EnetTransport>(open_joiner(port)));
    Polled lobby{&host_lobby}, match{&host_match}, guest{joiner.get()};
    // Whatever the host's handles report here stays in their `events`, so the connection counts
    // towards the three awaited below.
    ASSERT_TRUE(pump_until({&lobby, &match, &guest}, [&] { return !guest.events.empty(); }));
    // As the shell leaves a game: the leave, then the handles go, while the
    // host's machine goes on serving.
    bool heard = false;
    // Either handle's poll can be the one that hears the disconnect, so both
    // are waited for.
    std::thread host_machine([&] {
        // `guest` is left out because its pointer dangles once the joiner is reset. `heard` is
        // read only after the join, so the two threads do not race on it.
        heard = pump_until({&lobby, &match}, [&] { return match.events.size() == 3 && lobby.events.size() == 3; });
    });
    leave_lobby(*joiner);
    joiner.reset();
    host_machine.join();
    ASSERT_TRUE(heard);
    const auto leave = encoded(net::LobbyMessage{net::LobbyMessage::Leave{}});
    const std::vector expected{connected(2), message(2, leave), disconnected(2, DisconnectReason::left())};
    EXPECT_EQ(match.events, expected);
    EXPECT_EQ(lobby.events, expected);
}

TEST(TransportErrors, DisplayTexts) {
    // The size is one byte past the limit: 16385 against 16384.
    const std::vector<std::pair<TransportError, std::string>> cases{
        {TransportError::message_too_large(16385), "a network message of 16385 bytes exceeds the 16384-byte limit"},
        {TransportError::peer_not_connected(4), "player 4 is not connected"},
        {TransportError::not_connected(), "not connected to a game"},
        {TransportError::connection_closed(), "the connection has been closed"},
        {TransportError::service_unavailable("Noray", "timed out"), "the Noray service is unavailable: timed out"},
        {TransportError::other("cannot reach 1.2.3.4:5: x"), "cannot reach 1.2.3.4:5: x"},
    };
    for (const auto& [error, text] : cases) EXPECT_EQ(fmt::format("{}", error), text);
    EXPECT_EQ(TransportError::peer_not_connected(4).debug_form(), "PeerNotConnected(PeerId(4))");

    EXPECT_EQ(LobbyError::from(net::Error::of(net::Error::Kind::HostOnly)).to_string(),
              "network protocol error: only the authenticated hosting player controls this session: HostOnly");
    EXPECT_EQ(LobbyError::message("").to_string(), "");
    EXPECT_EQ(LobbyError::from(TransportError::not_connected()).to_string(), "not connected to a game");
    const std::expected<int, TransportError> failed = std::unexpected(TransportError::connection_closed());
    // An error becomes its display text, while a value passes through unchanged, as the 5 below
    // does.
    EXPECT_EQ(transport_error_text(failed).error(), "the connection has been closed");
    EXPECT_EQ(transport_error_text(std::expected<int, TransportError>(5)).value(), 5);
}

}  // namespace
}  // namespace kx::client::network_transport
