// The session message handler, the host's tick driver and the command
// admission over the sample folder's prepared match (a person's team and a
// computer's), on real ENet transports on 127.0.0.1: each message by phase
// and sender, the host's give-up, the pacing bytes and the lead, the slack
// survey, and the admission's order and texts.
#include "kx/client/network_match/session_handler.hpp"

#include <chrono>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "kx/client/hotseat_match/runtime/normal_hotseat_runtime.hpp"
#include "kx/client/network_transport/enet_transport.hpp"
#include "kx/testkit/temp_dir.hpp"

#include "session_fixture.hpp"

namespace kx::client::network_match {
namespace handler_rig {

using network_session::testing::kJoiner;
using network_session::testing::prepare_sample;
using network_session::testing::sample_choices;
using network_transport::PeerEvent;
using network_transport::SharedTransport;
using network_transport::SocketAddress;
using network_transport::UdpSocket;
using network_transport::enet::EnetTransport;
using Event = SessionEvent;
using A = replay::ActionKind;
using Clock = SessionState::Clock;

PreparedNetworkMatch fresh() {
    auto prepared = prepare_sample();
    if (!prepared) ADD_FAILURE() << prepared.error().to_string();
    return std::move(*prepared);
}

// The sample folder's match with both teams played by people.
PreparedNetworkMatch fresh_duel() {
    static const network_session::testing::SampleStart start = [] {
        network_session::testing::SampleStart out;
        testkit::TempDir temp;
        auto match = end_to_end::prepare_match(end_to_end::kLandscape, temp.path(), true, {}, {false, false}, 1);
        if (!match) {
            out.failure = match.error();
        } else if (const auto* kept = match->kept_start()) {
            out.start = *kept;
        }
        return out;
    }();
    EXPECT_TRUE(start.start) << start.failure;
    auto prepared = PreparedNetworkMatch::prepare(
        network_session::PreparedWorld{start.start, network_session::PreparedWorld::kLocal});
    EXPECT_TRUE(prepared) << prepared.error().to_string();
    return std::move(*prepared);
}

// Seat 1 the host's, seat 2 the joiner's.
net::SessionConfig duel_config(std::vector<net::PeerId> peers) {
    network_session::OfferChoices choices = sample_choices(std::move(peers));
    choices.seats = {net::Controller::of_peer(net::kHostPeer), net::Controller::of_peer(kJoiner)};
    auto config = fresh_duel().offer(choices);
    EXPECT_TRUE(config) << config.error().to_string();
    return *config;
}

net::SessionConfig config_for(std::vector<net::PeerId> peers) {
    auto config = fresh().offer(sample_choices(std::move(peers)));
    EXPECT_TRUE(config) << config.error().to_string();
    return *config;
}

// The match of `local` with every peer of `peers` ready and the lockstep open.
NetworkMatch live_match(const net::SessionConfig& config, net::PeerId local) {
    const bool duel = config.seats[1].form == net::Controller::Form::Peer;
    auto fresh = [&] { return duel ? fresh_duel() : handler_rig::fresh(); };
    auto host = PreparedNetworkMatch::join(fresh(), config, net::kHostPeer);
    EXPECT_TRUE(host) << host.error().to_string();
    for (net::PeerId p : config.peers) {
        auto other = PreparedNetworkMatch::join(fresh(), config, p);
        auto ready = other->ready();
        EXPECT_TRUE(ready && host->coordinator().accept_ready(p, *ready));
    }
    auto start = host->coordinator().start_barrier();
    EXPECT_TRUE(start && host->coordinator().accept_start(net::kHostPeer, *start));
    if (local == net::kHostPeer) return std::move(*host);
    auto joined = PreparedNetworkMatch::join(fresh(), config, local);
    EXPECT_TRUE(joined);
    auto own = joined->ready();
    EXPECT_TRUE(own && joined->coordinator().accept_ready(local, *own));
    auto started = joined->coordinator().accept_start(net::kHostPeer, *start);
    EXPECT_TRUE(started) << started.error().to_string();
    return std::move(*joined);
}

std::unique_ptr<EnetTransport> enet_host() {
    auto host = EnetTransport::host(SocketAddress::loopback(0), {});
    EXPECT_TRUE(host) << host.error().to_string();
    return host ? std::make_unique<EnetTransport>(std::move(*host)) : nullptr;
}

// A host's runtime and a joiner's over one ENet connection on 127.0.0.1.
struct Machines {
    std::optional<SharedTransport> host_lobby;
    std::optional<SharedTransport> joiner_lobby;
    std::optional<NetworkHotseatRuntime> host;
    std::optional<NetworkHotseatRuntime> joiner;

    Machines() {
        std::unique_ptr<EnetTransport> enet = enet_host();
        const std::uint16_t port = enet->local_address().port;
        host_lobby.emplace(std::move(enet));
        auto socket = UdpSocket::bind(SocketAddress::loopback(0));
        EXPECT_TRUE(socket);
        auto j = EnetTransport::connect_on(std::move(*socket), SocketAddress::loopback(port), std::nullopt, {});
        EXPECT_TRUE(j) << j.error().to_string();
        joiner_lobby.emplace(std::make_unique<EnetTransport>(std::move(*j)));
        const auto until = Clock::now() + std::chrono::seconds(20);
        std::vector<PeerEvent> events;
        while (joiner_lobby->local_peer() != kJoiner && Clock::now() < until) {
            events.clear();
            (void)host_lobby->poll(events);
            events.clear();
            (void)joiner_lobby->poll(events);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_EQ(joiner_lobby->local_peer(), kJoiner);
        const std::vector<net::Member> members = {{1, "Host", 0, false}, {kJoiner, "Joe", 0, false}};
        auto h = NetworkHotseatRuntime::build(host_lobby->session(), members, fresh());
        auto g = NetworkHotseatRuntime::build(joiner_lobby->session(), members, fresh());
        EXPECT_TRUE(h && g);
        host.emplace(std::move(*h));
        joiner.emplace(std::move(*g));
    }

    // Both machines handle what arrives until `done` holds.
    template <class Done>
    bool pump(Done done) {
        const auto until = Clock::now() + std::chrono::seconds(20);
        while (Clock::now() < until) {
            if (auto r = handle_session(*host); !r) ADD_FAILURE() << "host: " << r.error().to_string();
            if (auto r = handle_session(*joiner); !r) ADD_FAILURE() << "joiner: " << r.error().to_string();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
};

PeerEvent message_from(net::PeerId peer, const net::Message& message) {
    auto bytes = message.encode();
    EXPECT_TRUE(bytes) << bytes.error().to_string();
    return PeerEvent{PeerEvent::Message{peer, false, *bytes}};
}

std::string refusal(const std::expected<void, std::string>& admitted) {
    return admitted ? std::string() : admitted.error();
}

bool has_event(const NetworkHotseatRuntime& rt, auto predicate) {
    return std::ranges::any_of(rt.events, [&](const Event& e) { return predicate(e.value); });
}

template <class T>
bool has(const NetworkHotseatRuntime& rt) {
    return has_event(rt, [](const auto& v) { return std::holds_alternative<T>(v); });
}

// The host as the lobby's start leaves it: its match joined, its own Ready
// accepted, the configuration stored.
void host_started(NetworkHotseatRuntime& host, const net::SessionConfig& config) {
    auto joined = PreparedNetworkMatch::join(fresh(), config, net::kHostPeer);
    ASSERT_TRUE(joined) << joined.error().to_string();
    auto ready = joined->ready();
    ASSERT_TRUE(ready && joined->coordinator().accept_ready(net::kHostPeer, *ready));
    host.offer = config;
    host.prepared_used = true;
    host.ready_peers = {net::kHostPeer};
    host.phase = ReadyPhase{std::move(*joined)};
}

TEST(NetworkSessionHandler, ConfigReadyAndStartTakeBothMachinesLive) {
    Machines m;
    const net::SessionConfig config = config_for({1, kJoiner});
    host_started(*m.host, config);
    ASSERT_TRUE(network_transport::send_message(*m.host_lobby, network_transport::Recipient::to(kJoiner),
                                                net::Message{config}));
    ASSERT_TRUE(m.pump([&] {
        return std::holds_alternative<LivePhase>(m.host->phase) && std::holds_alternative<LivePhase>(m.joiner->phase);
    }));
    EXPECT_EQ(m.host->ready_peers, (std::vector<net::PeerId>{1, kJoiner}));
    EXPECT_TRUE(has<Event::Started>(*m.host) && has<Event::Started>(*m.joiner));
    EXPECT_FALSE(m.joiner->observer);
    EXPECT_EQ(m.joiner->match()->coordinator().phase(), net::Coordinator::Phase::Running);
    EXPECT_EQ(m.host->match()->coordinator().phase(), net::Coordinator::Phase::Running);

    // A second Config while live begins a rebuild, once.
    ASSERT_TRUE(handle_event(*m.joiner, message_from(net::kHostPeer, net::Message{config})));
    ASSERT_TRUE(handle_event(*m.joiner, message_from(net::kHostPeer, net::Message{config})));
    EXPECT_TRUE(m.joiner->assembler.has_value());
    EXPECT_EQ(std::ranges::count_if(m.joiner->events,
                                    [](const Event& e) { return std::holds_alternative<Event::Rebuilding>(e.value); }),
              1);
}

TEST(NetworkSessionHandler, DroppedMessagesChangeNothing) {
    Machines m;
    NetworkHotseatRuntime& joiner = *m.joiner;
    net::SessionConfig config = config_for({1, kJoiner});
    config.victories_required = 3;
    joiner.victories_required = 2;
    auto refused = handle_event(joiner, message_from(net::kHostPeer, net::Message{config}));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().to_string(), kVictoriesMismatchText);
    EXPECT_TRUE(std::holds_alternative<PreparedPhase>(joiner.phase));
    EXPECT_FALSE(joiner.prepared_used);

    // From a peer that is not the host, undecodable, or a Start before Ready.
    config.victories_required = 2;
    const std::vector<PeerEvent> dropped = {
        message_from(3, net::Message{config}),
        PeerEvent{PeerEvent::Message{net::kHostPeer, false, {0xFF, 0x01, 0x02}}},
        message_from(net::kHostPeer, net::Message{net::Message::Start{config.session, config.revision, {}}}),
        message_from(net::kHostPeer, net::Message{net::Message::Pace{config.session, config.revision, 0}}),
    };
    for (const PeerEvent& e : dropped) ASSERT_TRUE(handle_event(joiner, e));
    EXPECT_TRUE(std::holds_alternative<PreparedPhase>(joiner.phase));
    EXPECT_TRUE(joiner.events.empty() && joiner.buffered_ticks.empty() && !joiner.offer && !joiner.assembler);
    EXPECT_EQ(joiner.lead_adjustment, 0);
}

TEST(NetworkSessionHandler, OnlyAnObserverKeepsTicksDuringARebuild) {
    Machines m;
    NetworkHotseatRuntime& joiner = *m.joiner;
    const net::SessionConfig config = config_for({1, kJoiner});
    joiner.phase = LivePhase{live_match(config, kJoiner)};
    joiner.offer = config;
    joiner.assembler.emplace();
    net::TickBatch batch;
    batch.tick = 5;
    batch.session = config.session;
    batch.revision = config.revision;
    batch.delay = config.input_delay;
    ASSERT_TRUE(handle_event(joiner, message_from(net::kHostPeer, net::Message{batch})));
    EXPECT_TRUE(joiner.buffered_ticks.empty());  // a player drops it
    joiner.observer = true;
    ASSERT_TRUE(handle_event(joiner, message_from(net::kHostPeer, net::Message{batch})));
    ASSERT_TRUE(handle_event(joiner, message_from(3, net::Message{batch})));  // not from the host
    ASSERT_EQ(joiner.buffered_ticks.size(), 1u);
    EXPECT_EQ(joiner.buffered_ticks.front().tick, 5u);
}

TEST(NetworkSessionHandler, ADisconnectedPlayerIsWaitedForUntil120Seconds) {
    Machines m;
    NetworkHotseatRuntime& host = *m.host;
    const net::SessionConfig config = config_for({1, kJoiner});
    host.phase = LivePhase{live_match(config, net::kHostPeer)};
    host.offer = config;
    Clock::time_point now = Clock::now();
    host.clock = [&] { return now; };
    const Clock::time_point lost = now;

    ASSERT_TRUE(handle_event(
        host, PeerEvent{PeerEvent::Disconnected{kJoiner, network_transport::DisconnectReason::timed_out()}}));
    EXPECT_TRUE(has<Event::PeerLost>(host));
    EXPECT_EQ(host.absent, (std::vector<net::PeerId>{kJoiner}));
    ASSERT_EQ(host.disconnected.size(), 1u);
    EXPECT_TRUE(host.match()->coordinator().interrupted().contains(kJoiner));

    now = lost + std::chrono::seconds(119);
    ASSERT_TRUE(handle_session(host));
    EXPECT_FALSE(has<Event::Left>(host));
    EXPECT_FALSE(host.match()->coordinator().forfeited().contains(kJoiner));

    now = lost + std::chrono::seconds(120);
    ASSERT_TRUE(handle_session(host));
    EXPECT_TRUE(has<Event::Left>(host));
    EXPECT_TRUE(host.match()->coordinator().forfeited().contains(kJoiner));
    EXPECT_TRUE(host.disconnected.empty());

    // A forfeited peer's loss is no news, and giving up again does nothing.
    host.events.clear();
    ASSERT_TRUE(give_up_peer(host, kJoiner));
    EXPECT_TRUE(host.events.empty());
}

TEST(NetworkSessionHandler, PaceMovesTheJoinersLeadWithinItsClamp) {
    struct Case {
        std::int32_t before;
        std::uint8_t byte;
        std::int32_t after;
    };
    const std::vector<Case> cases = {
        {0, 255, 2}, {0, 128, 2}, {0, 0, 1}, {0, 1, 0}, {0, 2, -1}, {0, 127, -1}, {32, 255, 32}, {-32, 5, -32},
    };
    for (const Case& c : cases) EXPECT_EQ(adjust_lead(c.before, c.byte), c.after) << int(c.byte);

    Machines m;
    NetworkHotseatRuntime& joiner = *m.joiner;
    const net::SessionConfig config = config_for({1, kJoiner});
    joiner.phase = LivePhase{live_match(config, kJoiner)};
    const net::Message pace{net::Message::Pace{config.session, config.revision, 255}};
    ASSERT_TRUE(handle_event(joiner, message_from(net::kHostPeer, pace)));
    EXPECT_EQ(joiner.lead_adjustment, 0);  // no offer stored yet
    joiner.offer = config;
    ASSERT_TRUE(handle_event(joiner, message_from(net::kHostPeer, pace)));
    EXPECT_EQ(joiner.lead_adjustment, 2);
    ASSERT_TRUE(
        handle_event(joiner, message_from(net::kHostPeer, net::Message{net::Message::Pace{config.session, 9, 255}})));
    EXPECT_EQ(joiner.lead_adjustment, 2);  // another revision
}

TEST(NetworkTickDriver, AFlushedEntrySendsItsSlackClampedAndNothingWhenMarkedOrOnTarget) {
    struct Case {
        Slack entry;
        std::optional<std::uint8_t> byte;
    };
    const std::vector<Case> cases = {
        {{2, 0, false}, 0},     {{2, 1, false}, std::nullopt}, {{2, 2, false}, 2},           {{2, 127, false}, 127},
        {{2, 128, false}, 127}, {{2, 200, false}, 127},        {{2, 0, true}, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(pace_byte(c.entry), c.byte) << c.entry.ticks << " " << c.entry.waited_for;
}

TEST(NetworkTickDriver, AdmissionRefusesInItsOrderAndHoldsEightCommands) {
    Machines m;
    NetworkHotseatRuntime& host = *m.host;
    host.phase = LivePhase{live_match(config_for({1, kJoiner}), net::kHostPeer)};
    auto& turn = host.inner()->core().state.turn;
    struct Case {
        replay::Action action;
        std::string_view text;
    };
    const std::vector<Case> refused = {
        {replay::Action::of(A::Pause, 1), kNoPauseText},
        {replay::Action::of(A::ControlPress, 11), kNoPauseText},
        {replay::Action::of(A::ControlRelease, 11), kNoPauseText},
        {replay::Action::of(A::Draw), kNoForcedDrawText},
        {replay::Action::of(A::SuddenDeath), kNoSuddenDeathText},
        {replay::Action::of(A::EnvironmentBase), kNotPlayerCommandText},
    };
    for (const bool on_turn : {false, true}) {
        turn.set_active(on_turn ? std::optional(sim::TurnOwner{1, 1}) : std::optional(sim::TurnOwner{2, 1}));
        ASSERT_EQ(host.on_turn(), on_turn);
        for (const Case& c : refused) {
            auto admitted = admit_command(host, c.action);
            ASSERT_FALSE(admitted);
            EXPECT_EQ(admitted.error(), c.text);
        }
    }
    turn.set_active(sim::TurnOwner{2, 1});
    EXPECT_EQ(refusal(admit_command(host, replay::Action::of(A::Fire))), kWaitForTurnText);
    EXPECT_TRUE(host.pending_commands.empty());

    turn.set_active(sim::TurnOwner{1, 1});
    for (std::uint32_t i = 0; i < kMaxPendingCommands; ++i) {
        ASSERT_TRUE(admit_command(host, replay::Action::of(A::ControlPress, i)));
    }
    EXPECT_EQ(refusal(admit_command(host, replay::Action::of(A::CancelControls))), kTooManyCommandsText);
    ASSERT_EQ(host.pending_commands.size(), kMaxPendingCommands);
    EXPECT_EQ(host.pending_commands.back(), replay::Action::of(A::ControlPress, 7));
}

TEST(NetworkTickDriver, AppliesEveryReadyTickAndWaitsForTheMissingFrame) {
    Machines m;
    NetworkHotseatRuntime& host = *m.host;
    const net::SessionConfig config = duel_config({1, kJoiner});
    host.phase = LivePhase{live_match(config, net::kHostPeer)};
    NetworkMatch joiner_match = live_match(config, kJoiner);
    NetworkMatch& match = *host.match();
    const std::uint64_t d = config.input_delay;
    auto queue = [](NetworkMatch& into, const NetworkMatch& from, net::PeerId peer, std::uint64_t tick) {
        auto frame = from.make_frame_at(tick, {});
        ASSERT_TRUE(frame) << frame.error().to_string();
        ASSERT_TRUE(into.queue_frame(peer, *frame)) << tick;
    };
    auto first = drive_ticks(host);
    ASSERT_TRUE(first) << first.error().to_string();
    ASSERT_TRUE(first->waiting_for);

    // The host's own frames through tick 20, the joiner's through tick 24.
    for (std::uint64_t t = d; t <= 20; ++t) queue(match, match, net::kHostPeer, t);
    for (std::uint64_t t = d; t <= 24; ++t) queue(match, joiner_match, kJoiner, t);
    auto driven = drive_ticks(host);
    ASSERT_TRUE(driven) << driven.error().to_string();
    EXPECT_EQ(driven->waiting_for, net::kHostPeer);
    EXPECT_EQ(match.coordinator().next_tick(), 21 - d);
    EXPECT_EQ(std::ranges::count_if(host.events,
                                    [](const Event& e) { return std::holds_alternative<Event::Decisions>(e.value); }),
              static_cast<std::ptrdiff_t>(21 - d));
    // The flush at tick 16 emptied the list; since then the joiner ran 4
    // ticks ahead at the least.
    EXPECT_EQ(host.slack, (std::vector<Slack>{{kJoiner, 4, false}}));
    EXPECT_FALSE(host.waiting_for);
}

}  // namespace handler_rig
}  // namespace kx::client::network_match
