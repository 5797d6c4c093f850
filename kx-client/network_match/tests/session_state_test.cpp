// The network session state over the sample folder's prepared match (a
// person's team and a computer's): its build on a real ENet host, the status
// line of every session event, the end-reason and kept-replay cells, the
// local player's turn, and the farewell of a host and of a joiner that
// reaches the other machine over ENet on 127.0.0.1 before the disconnect.
#include "kx/client/network_match/session_state.hpp"

#include <chrono>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "kx/client/hotseat_match/preparation/hotseat_runtime.hpp"
#include "kx/client/hotseat_match/runtime/log_recorder.hpp"
#include "kx/client/hotseat_match/runtime/normal_hotseat_runtime.hpp"
#include "kx/client/hotseat_match/runtime/runtime_services.hpp"
#include "kx/client/network_transport/enet_transport.hpp"

#include "session_fixture.hpp"
#include "transport_waits.hpp"

namespace kx::client::network_match {
namespace {

using network_session::testing::prepare_sample;
using network_session::testing::sample_choices;
using network_transport::PeerEvent;
using network_transport::Recipient;
using network_transport::SharedTransport;
using network_transport::SocketAddress;
using network_transport::UdpSocket;
using network_transport::enet::EnetTransport;
using Event = SessionEvent;

// Port 0 lets the system pick a free port, so tests running side by side do not collide. The
// function returns a value, which rules out ASSERT, so a failure is recorded with EXPECT and null
// is returned.
std::unique_ptr<EnetTransport> loopback_host() {
    auto host = EnetTransport::host(SocketAddress::loopback(0), {});
    EXPECT_TRUE(host) << host.error().to_string();
    return host ? std::make_unique<EnetTransport>(std::move(*host)) : nullptr;
}

// Each call prepares a match of its own, because join and build are each handed one. Matches made
// from separate calls can be compared since they come from the same sample folder.
PreparedNetworkMatch sample() {
    auto prepared = prepare_sample();
    if (!prepared) ADD_FAILURE() << prepared.error().to_string();
    return std::move(*prepared);
}

// The host's match for `peers`, every peer ready and the lockstep open.
NetworkMatch running_match(std::vector<net::PeerId> peers, net::PeerId local = net::kHostPeer) {
    auto config = sample().offer(sample_choices(peers));
    EXPECT_TRUE(config) << config.error().to_string();
    // The host's view is joined first, since its coordinator collects the other peers' readiness
    // in the loop below.
    auto host = PreparedNetworkMatch::join(sample(), *config, net::kHostPeer);
    EXPECT_TRUE(host) << host.error().to_string();
    // The list includes the host itself, whose readiness is accepted in the same way. Each peer
    // joins a fresh sample under the shared config just to produce its ready message, and that
    // match is then discarded.
    for (net::PeerId p : peers) {
        auto other = PreparedNetworkMatch::join(sample(), *config, p);
        auto ready = other->ready();
        EXPECT_TRUE(ready && host->coordinator().accept_ready(p, *ready));
    }
    // The barrier comes after the loop because it can open only once every peer has been accepted
    // as ready. The host then accepts its own start message, as it would one that came from
    // outside.
    auto start = host->coordinator().start_barrier();
    EXPECT_TRUE(start && host->coordinator().accept_start(net::kHostPeer, *start));
    if (local == net::kHostPeer) return std::move(*host);
    // For another local peer a fresh join is returned. Only the host's match went through the
    // ready and start steps, so this one has the right config and seat but has not been started.
    auto joined = PreparedNetworkMatch::join(sample(), *config, local);
    return std::move(*joined);
}

// The lobby is declared before the runtime, so it is destroyed after it. The runtime holds a lease
// on that transport and still uses it for its farewell when it goes away.
struct HostRig {
    SharedTransport lobby{loopback_host()};
    std::optional<NetworkHotseatRuntime> rt;

    explicit HostRig(std::vector<net::Member> members = {{1, "Host Name", 0, false}, {2, "Joe", 0, false}}) {
        auto built = NetworkHotseatRuntime::build(lobby.session(), members, sample());
        if (!built) {
            // ASSERT cannot be used in a constructor, so the failure is added by hand and rt stays
            // empty.
            ADD_FAILURE() << built.error().error.to_string();
            return;
        }
        rt.emplace(std::move(*built));
    }
    NetworkHotseatRuntime& operator*() { return *rt; }
    NetworkHotseatRuntime* operator->() { return &*rt; }
};

TEST(NetworkSessionState, BuildsFromTheLeaseTheMembersAndThePreparedMatch) {
    // Peer 3 appears twice, the ids are out of order, and the names hold a double space and a
    // no-break space, to show what build does with each.
    HostRig r({{3, "Carla  B", 0, false}, {1, "Host\u00A0Name", 0, false}, {3, "Other", 0, false}});
    NetworkHotseatRuntime& rt = *r;
    EXPECT_EQ(rt.local_peer, net::kHostPeer);
    // The id list keeps the order and the repeat as given.
    EXPECT_EQ(rt.members, (std::vector<net::PeerId>{3, 1, 3}));
    // The name list is sorted by id, keeps the first name given for a repeated peer, and drops the
    // blanks within names, the no-break space included.
    EXPECT_EQ(rt.member_names, (std::vector<std::pair<net::PeerId, std::string>>{{1, "HostName"}, {3, "CarlaB"}}));
    EXPECT_TRUE(std::holds_alternative<PreparedPhase>(rt.phase));
    EXPECT_EQ(rt.inner(), nullptr);
    EXPECT_TRUE(rt.status.empty());
    EXPECT_TRUE(rt.events.empty() && rt.pending_commands.empty() && rt.captures.empty() && rt.buffered_ticks.empty());
    EXPECT_FALSE(read_cell(rt.cells.end_reason));
    // The built runtime holds the one session lease on the shared transport.
    EXPECT_EQ(r.lobby.session_leases(), 1u);
}

TEST(NetworkSessionState, ABuildWithoutALocalPeerGivesTheLeaseBack) {
    // A joiner whose connection is still under way knows no peer of its own.
    auto socket = UdpSocket::bind(SocketAddress::loopback(0));
    ASSERT_TRUE(socket);
    // This socket is bound but nobody reads or answers on it, so the connection attempt stays
    // pending for the whole test.
    auto silent = UdpSocket::bind(SocketAddress::loopback(0));
    ASSERT_TRUE(silent);
    auto joiner = EnetTransport::connect_on(std::move(*socket), SocketAddress::loopback(silent->local_address()->port),
                                            std::nullopt, {});
    ASSERT_TRUE(joiner) << joiner.error().to_string();
    SharedTransport lobby(std::make_unique<EnetTransport>(std::move(*joiner)));
    {
        // The lease and the prepared match are moved into build. On failure both travel back in
        // the error value, so that the caller can go on using them.
        auto built = NetworkHotseatRuntime::build(lobby.session(), {}, sample());
        ASSERT_FALSE(built);
        EXPECT_EQ(built.error().error, network_transport::TransportError::not_connected());
        EXPECT_EQ(built.error().transport.side(), SharedTransport::Side::Session);
        EXPECT_EQ(lobby.session_leases(), 1u);  // the lease came back, not dropped
        EXPECT_FALSE(built.error().prepared.identity().seats.empty());
    }
    // The scope above has ended and destroyed the error value with the lease inside it, so the
    // count falls to 0.
    EXPECT_EQ(lobby.session_leases(), 0u);
}

TEST(NetworkSessionState, EachEventLeavesItsStatusLine) {
    struct Case {
        Event event;
        std::string status;
    };
    const std::vector<Case> cases = {
        {{Event::PeerLost{3}}, "Player 3 lost their connection; the match waits for them."},
        {{Event::Diverged{4, 1234}}, "Player 4's game diverged at tick 1234; the match waits while it is rebuilt."},
        {{Event::Rebuilding{}}, "Rebuilding the match from the host's history…"},
        {{Event::Rejoined{5}}, "Player 5 rejoined the match."},
        {{Event::Left{2}}, "Player 2 left the match; their teams surrender on their turns."},
        {{Event::HostRefused{net::Refusal::Full}}, "The host refused this connection: the game is full."},
        {{Event::Ended{net::EndReason::HostLeft}}, "The host left the game."},
        {{Event::Ended{net::EndReason::HostLost}}, "The connection to the host was lost."},
        {{Event::Ended{net::EndReason::Disagreement}}, "The game stopped because the players' games no longer agreed."},
        {{Event::Ended{net::EndReason::SessionLimit}}, "The game stopped because it reached a session limit."},
        {{Event::Ended{net::EndReason::ReconnectTimeout}},
         "A player could not reconnect in time, so the host ended the game."},
        // These change nothing.
        {{Event::Started{}}, "before"},
        {{Event::ChatLine{}}, "before"},
        {{Event::Ended{net::EndReason::MatchOver}}, "before"},
        {{Event::Decisions{}}, "before"},
    };
    // One runtime serves all the cases. The end-reason cell is filled by the first Ended event,
    // yet each later Ended still has to write its own status line.
    HostRig r;
    for (const Case& c : cases) {
        // The marker text tells an event that leaves the status alone from one that clears it,
        // which an empty start would hide.
        r->status = "before";
        r->events = {c.event};
        r->apply_events();
        EXPECT_EQ(r->status, c.status);
        // apply_events empties the list also for events that have no status line, so nothing is
        // applied twice.
        EXPECT_TRUE(r->events.empty());
    }
}

TEST(NetworkSessionState, TheLastLocalRefusalOfATickWins) {
    using network_session::CommandDecision;
    using network_session::FrameDecision;
    using K = CommandDecision::Kind;
    HostRig r;
    // The local peer is changed from the host's to 2, so the decisions can hold both local and
    // foreign entries.
    r->local_peer = 2;
    // Of peer 2's entries, 0 and 2 are refusals with a text, and the later one wins. The
    // acceptance between them does not clear anything, the refusal of peer 3 is not shown, and
    // NotOwner after it does not replace the line.
    r->events = {Event{Event::Decisions{{
        FrameDecision{2, 0, {K::Refused, "first"}},
        FrameDecision{2, 1, {K::Accepted, {}}},
        FrameDecision{2, 2, {K::Refused, "Not now."}},
        FrameDecision{3, 0, {K::Refused, "someone else's"}},
        FrameDecision{2, 3, {K::NotOwner, {}}},
    }}}};
    r->apply_events();
    EXPECT_EQ(r->status, "Command not accepted: Not now.");
}

TEST(NetworkSessionState, TheEndReasonCellKeepsItsFirstValue) {
    HostRig r;
    // Two ends in one pass part the two outputs: the cell stays with the first, HostLost, while
    // the status follows the last, Disagreement.
    r->events = {Event{Event::Ended{net::EndReason::HostLost}}, Event{Event::Ended{net::EndReason::Disagreement}}};
    r->apply_events();
    EXPECT_EQ(read_cell(r->cells.end_reason), net::EndReason::HostLost);
    EXPECT_EQ(r->status, "The game stopped because the players' games no longer agreed.");

    // A poisoned cell is used as it stands.
    HostRig p;
    // The exception leaves the block while the guard is held, and the guard's destruction during
    // unwinding marks the cell as poisoned.
    try {
        auto held = p->cells.end_reason->lock();
        throw 1;
    } catch (int) {}
    ASSERT_TRUE(p->cells.end_reason->poisoned());
    p->events = {Event{Event::Ended{net::EndReason::SessionLimit}}};
    p->apply_events();
    // Both the write in apply_events and this read go through the poison, so a thread that failed
    // while holding the lock does not lose the end reason.
    EXPECT_EQ(read_cell(p->cells.end_reason), net::EndReason::SessionLimit);
}

// Stands in for the Setup the recorder would encode: with bytes it returns them, and without any
// it fails with a fixed text that the status line is later checked for.
class FixedSetup final : public network_replay::NetworkSetup {
public:
    explicit FixedSetup(std::optional<std::vector<std::uint8_t>> bytes) : bytes_(std::move(bytes)) {}
    std::expected<std::vector<std::uint8_t>, std::string> encode() const override {
        if (!bytes_) return std::unexpected(std::string("The Setup is unavailable."));
        return *bytes_;
    }

private:
    std::optional<std::vector<std::uint8_t>> bytes_;
};

// A runtime of the sample match that keeps its replay log.
std::unique_ptr<NormalHotseatRuntime> recorded_runtime() {
    const auto& start = network_session::testing::sample_start().start;
    EXPECT_TRUE(start);
    auto match = std::make_unique<hotseat_match::preparation::EngineMatchRuntime>(start);
    hotseat_match::runtime::RuntimeServices services;
    // The recorder is created from the match while the test still owns it, so this has to come
    // before the match is moved into the runtime below.
    auto recorder = hotseat_match::runtime::LogRecorder::create(*match);
    EXPECT_TRUE(recorder) << recorder.error();
    services.recorder = std::move(*recorder);
    auto built = NormalHotseatRuntime::new_reusing(std::move(match), start->resources, std::move(services));
    EXPECT_TRUE(built) << built.error();
    return std::move(*built);
}

TEST(NetworkSessionState, AMatchOverKeepsTheSharedReplayUnderTheSessionId) {
    const std::vector<std::uint8_t> setup_bytes{'K', 'X', 'S', 'U'};
    {
        // Without a recorder the kept replay stays as it was, but the end
        // reason is written.
        HostRig r;
        r->phase = LivePhase{running_match({1, 2})};
        r->status = "before";
        // end_session switches the phase and queues the Ended event. The cells are written only
        // when apply_events takes that event.
        r->end_session(net::EndReason::MatchOver);
        ASSERT_TRUE(std::holds_alternative<EndedPhase>(r->phase));
        EXPECT_EQ(std::get<EndedPhase>(r->phase).reason, net::EndReason::MatchOver);
        // The runtime moves from the live phase into the ended one, so inner() still finds it.
        EXPECT_NE(r->inner(), nullptr);  // the runtime goes on presenting
        EXPECT_EQ(r->events, (std::vector<Event>{Event{Event::Ended{net::EndReason::MatchOver}}}));
        r->apply_events();
        EXPECT_EQ(read_cell(r->cells.end_reason), net::EndReason::MatchOver);
        // With no recorder on the runtime there is no Setup to store, so nothing is kept, and this
        // is not reported as a failure either: the status stays at its marker.
        EXPECT_FALSE(read_cell(r->cells.kept_replay));
        EXPECT_EQ(r->status, "before");
    }
    {
        // The prepared network match keeps its replay log, so a live match
        // that ends is kept under its session.
        HostRig r;
        *r->cells.kept_replay->lock_through_poison() = KeptReplay{"earlier", {}};
        r->phase = LivePhase{running_match({1, 2})};
        // Attached before end_session, since the capture takes place when the Ended event is
        // applied. Now the earlier replay is replaced.
        r->recorder = std::make_shared<FixedSetup>(setup_bytes);
        r->end_session(net::EndReason::MatchOver);
        r->apply_events();
        EXPECT_TRUE(r->status.empty()) << r->status;
        // The key is the session id written as hex, two digits for each of its 16 bytes.
        EXPECT_EQ(read_cell(r->cells.kept_replay)->session, "5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a");
        EXPECT_EQ(read_cell(r->cells.kept_replay)->replay.setup, setup_bytes);
        EXPECT_EQ(read_cell(r->cells.end_reason), net::EndReason::MatchOver);

        // A capture that fails leaves its text and the earlier replay.
        *r->cells.kept_replay->lock_through_poison() = KeptReplay{"earlier", {}};
        // The ended phase is set by hand and the event queued to match, so apply_events captures
        // again without a second live match.
        r->phase = EndedPhase{recorded_runtime(), net::EndReason::MatchOver, 0, {}};
        // A Setup that cannot be encoded makes the capture fail as a whole: its text goes into the
        // status line, and the replay kept before is not overwritten with a partial one.
        r->recorder = std::make_shared<FixedSetup>(std::nullopt);
        r->events = {Event{Event::Ended{net::EndReason::MatchOver}}};
        r->apply_events();
        EXPECT_EQ(r->status, "The shared replay could not be kept: The Setup is unavailable.");
        EXPECT_EQ(read_cell(r->cells.kept_replay)->session, "earlier");
    }
    {
        HostRig r;
        net::SessionId session{};
        // Byte i is i * 17, so 1 gives 0x11 and 15 gives 255 or 0xff. All bytes differ, which
        // would show a wrong order, and the first one shows that leading zeros are written.
        for (std::size_t i = 0; i < session.size(); ++i) session[i] = static_cast<std::uint8_t>(i * 17);
        r->phase = EndedPhase{recorded_runtime(), net::EndReason::MatchOver, 0, session};
        r->recorder = std::make_shared<FixedSetup>(setup_bytes);
        r->status = "before";
        r->events = {Event{Event::Ended{net::EndReason::MatchOver}}};
        r->apply_events();
        const auto kept = read_cell(r->cells.kept_replay);
        ASSERT_TRUE(kept) << r->status;
        EXPECT_EQ(kept->session, "00112233445566778899aabbccddeeff");
        EXPECT_EQ(kept->replay.setup, setup_bytes);
        // A successful capture says nothing in the status line.
        EXPECT_EQ(r->status, "before");
    }
}

TEST(NetworkSessionState, TheLocalPeersRejoinRebindsItsAudioAndReactivates) {
    HostRig r;
    r->phase = LivePhase{running_match({1, 2})};
    // 77 is an arbitrary number that can be recognised again in the binding after the rejoin.
    r->activated(77);
    NormalHotseatRuntime& inner = *r->inner();
    const auto before = inner.cue_binding();
    // The host's id equals local_peer here, so the event is about this machine itself. The status
    // then speaks of your game and does not name a player number.
    r->events = {Event{Event::Rejoined{net::kHostPeer}}};
    r->apply_events();
    EXPECT_EQ(r->status, "Your game rejoined the match.");
    ASSERT_NE(inner.cue_binding(), nullptr);
    // The binding is a different one from before the event, which shows that the audio was bound
    // anew and the old binding not just left in place.
    EXPECT_NE(inner.cue_binding(), before);
    // activated is not called a second time by the test, so the runtime has to remember the 77 and
    // pass it to the new binding itself.
    EXPECT_EQ(inner.cue_binding()->session(), 77u);
}

TEST(NetworkSessionState, OnTurnOnlyForTheLocalPlayersLiveHumanSeat) {
    HostRig r;
    // There is no inner runtime in this phase, so on_turn has to answer false without reading a
    // turn.
    EXPECT_FALSE(r->on_turn());                   // Prepared
    r->phase = LivePhase{running_match({1, 2})};  // seat 1 is peer 1's, seat 2 the computer's
    // The reference reaches into the running match, so each set_active below takes effect for the
    // next on_turn at once.
    auto& turn = r->inner()->core().state.turn;
    turn.set_active(sim::TurnOwner{1, 1});
    EXPECT_TRUE(r->on_turn());
    // Only the local peer changes while seat 1 stays active, so the answer depends on who owns the
    // seat and not just on a person playing it.
    r->local_peer = 2;
    EXPECT_FALSE(r->on_turn());
    r->local_peer = 1;
    turn.set_active(sim::TurnOwner{2, 1});
    EXPECT_FALSE(r->on_turn());  // the computer's seat
    // The sample has two seats. An owner of 3 must give false instead of a lookup past the end.
    turn.set_active(sim::TurnOwner{3, 1});
    EXPECT_FALSE(r->on_turn());  // past the seats
    turn.set_active(std::nullopt);
    EXPECT_FALSE(r->on_turn());
    // The owner for which on_turn was true is set again, so the change of phase below is the only
    // reason left for false.
    turn.set_active(sim::TurnOwner{1, 1});
    // The match is moved out first because assigning the new phase destroys the live phase that
    // held it.
    NetworkMatch live = std::move(std::get<LivePhase>(r->phase).match);
    r->phase = ReadyPhase{std::move(live)};
    EXPECT_FALSE(r->on_turn());
}

// A host transport and an admitted joiner on 127.0.0.1.
struct Pair {
    std::unique_ptr<EnetTransport> host = loopback_host();
    std::unique_ptr<EnetTransport> joiner;
    EnetTransport* host_raw = host.get();
    EnetTransport* joiner_raw = nullptr;

    Pair() {
        auto socket = UdpSocket::bind(SocketAddress::loopback(0));
        EXPECT_TRUE(socket);
        // The host was bound to port 0, so the port it really got has to be asked for.
        auto j = EnetTransport::connect_on(std::move(*socket), SocketAddress::loopback(host->local_address().port),
                                           std::nullopt, {});
        EXPECT_TRUE(j) << j.error().to_string();
        joiner = std::make_unique<EnetTransport>(std::move(*j));
        joiner_raw = joiner.get();
        // An ENet handshake moves on only while both ends are serviced, so both transports are
        // handed over together with the one that is to be admitted.
        EXPECT_TRUE(network_session::testing::admitted({host.get(), joiner.get()}, *joiner,
                                                       network_session::testing::kJoiner));
    }
};

// What `receiver` hears until its peer disconnects, while `sender` keeps
// servicing its side. ENet ends the connection at the latest by its peer
// time-out, so only a hang reaches the cap.
std::vector<PeerEvent> until_disconnect(network_transport::SessionTransport& receiver,
                                        network_transport::SessionTransport& sender) {
    std::vector<PeerEvent> heard;
    const auto cap = network_session::testing::network_wait_cap();
    std::vector<PeerEvent> events;
    while (std::chrono::steady_clock::now() < cap) {
        events.clear();
        (void)sender.poll(events);
        // Emptied between the two polls, so that an event of the sending side is not counted as
        // heard by the receiver.
        events.clear();
        (void)receiver.poll(events);
        for (PeerEvent& e : events) {
            // Stored before the check, so that the disconnect is the last entry of the result.
            // Both callers count back from the end and rely on that.
            heard.push_back(e);
            if (std::holds_alternative<PeerEvent::Disconnected>(e.value)) return heard;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Reaching the cap marks the test as failed but still returns what was heard, so the checks in
    // the caller run on that.
    ADD_FAILURE() << "no disconnect arrived by the cap";
    return heard;
}

TEST(NetworkSessionFarewell, TheHostsEndControlArrivesBeforeItsDisconnect) {
    Pair pair;
    ASSERT_NE(pair.joiner_raw, nullptr);
    SharedTransport host_lobby(std::move(pair.host));
    auto built = NetworkHotseatRuntime::build(host_lobby.session(), {}, sample());
    ASSERT_TRUE(built);
    built->phase = LivePhase{running_match({1, 2})};
    // Read before leave(), because the End control itself takes the next number.
    const std::uint64_t sequence = built->match()->coordinator().control_sequence();
    // leave() also applies its own events: the cell and the status are checked right after it,
    // without a call of apply_events.
    built->leave();
    EXPECT_TRUE(std::holds_alternative<EndedPhase>(built->phase));
    EXPECT_EQ(read_cell(built->cells.end_reason), net::EndReason::HostLeft);
    EXPECT_EQ(built->status, "The host left the game.");

    // The End control, then the end-of-presentation notice, then the disconnect.
    const std::vector<PeerEvent> heard = until_disconnect(*pair.joiner, host_lobby);
    // Earlier events may come first, so only the tail is checked. With 5 heard, the loop below
    // reads entries 2 and 3, and entry 4 is the disconnect.
    ASSERT_GE(heard.size(), 3u);
    std::vector<net::Message> messages;
    for (std::size_t i = heard.size() - 3; i + 1 < heard.size(); ++i) {
        const auto* message = std::get_if<PeerEvent::Message>(&heard[i].value);
        ASSERT_NE(message, nullptr);
        auto decoded = net::Message::decode(message->bytes);
        ASSERT_TRUE(decoded) << decoded.error().to_string();
        messages.push_back(std::move(*decoded));
    }
    const auto* control = std::get_if<net::Message::Control>(&messages[0].value);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->kind, net::ControlKind{net::control::End{net::EndReason::HostLeft}});
    EXPECT_EQ(control->sequence, sequence + 1);
    // The match was started but no tick was run, so the control and the notice after it both stand
    // at tick 0.
    EXPECT_EQ(control->tick, 0u);
    const auto* done = std::get_if<net::Message::PresentationDone>(&messages[1].value);
    ASSERT_NE(done, nullptr);
    EXPECT_EQ(done->peer, net::kHostPeer);
    EXPECT_EQ(done->ticks, 0u);
}

TEST(NetworkSessionFarewell, AJoinersLeaveArrivesBeforeItsDisconnect) {
    Pair pair;
    ASSERT_NE(pair.joiner_raw, nullptr);
    SharedTransport joiner_lobby(std::move(pair.joiner));
    {
        auto built = NetworkHotseatRuntime::build(joiner_lobby.session(), {}, sample());
        ASSERT_TRUE(built);
        // The member list is empty, so the id comes from the transport, which learned it when it
        // was admitted.
        EXPECT_EQ(built->local_peer, network_session::testing::kJoiner);
        // The phase must be live when the runtime is destroyed, so that there is a running session
        // to take leave from.
        built->phase = LivePhase{running_match({1, 2}, network_session::testing::kJoiner)};
    }  // dropping the runtime says farewell
    const std::vector<PeerEvent> heard = until_disconnect(*pair.host, joiner_lobby);
    ASSERT_GE(heard.size(), 2u);
    // The entry just before the final disconnect.
    const auto* message = std::get_if<PeerEvent::Message>(&heard[heard.size() - 2].value);
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->peer, network_session::testing::kJoiner);
    // A joiner takes leave with a lobby message, so it is decoded as another type than the host's
    // End control in the test above.
    auto decoded = net::LobbyMessage::decode(message->bytes);
    ASSERT_TRUE(decoded) << decoded.error().to_string();
    EXPECT_TRUE(std::holds_alternative<net::LobbyMessage::Leave>(decoded->value));
}

}  // namespace
}  // namespace kx::client::network_match
