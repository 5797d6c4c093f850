// The sample match between three machines over ENet transports on
// 127.0.0.1, once directly and once through a link that drops, duplicates,
// delays and reorders datagrams. A joiner's only peer is the host, so the
// joiners' digest reports reach the host alone. Each plays the match's first
// turns, the joiner's commands among them, with equal digests at every tick;
// the whole match to its outcome is the loopback test's, in one process.
#include <chrono>
#include <map>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "kx/client/network_transport/enet_transport.hpp"
#include "kx/testkit/progress_wait.hpp"
#include "kx/testkit/net/lossy_link.hpp"

#include "session_cluster.hpp"
#include "transport_waits.hpp"

namespace kx::client::network_session {
namespace {

using namespace testing;
using network_transport::PeerEvent;
using network_transport::Recipient;
using network_transport::SocketAddress;
using network_transport::UdpSocket;
using network_transport::enet::EnetTransport;
using network_transport::enet::TransportLimits;

TransportLimits match_limits() {
    TransportLimits limits;
    // A loaded test machine may starve one of the three machines for
    // seconds: the connections must outlast that.
    limits.peer_timeout_minimum = std::chrono::milliseconds(10000);
    limits.peer_timeout_maximum = std::chrono::milliseconds(30000);
    // The test plays faster than 50 ticks a second.
    limits.message_rate = 4000;
    limits.message_burst = 8000;
    return limits;
}

struct Wire {
    std::map<net::PeerId, std::unique_ptr<EnetTransport>> transports;
    std::map<net::PeerId, std::uint64_t> sent;
    std::map<net::PeerId, std::uint64_t> received;
    Cluster* cluster = nullptr;
    std::vector<PeerEvent> events;

    void pump() {
        for (auto& [id, transport] : transports) {
            events.clear();
            auto polled = transport->poll(events);
            ASSERT_TRUE(polled) << polled.error().to_string();
            for (PeerEvent& e : events)
                if (auto* m = std::get_if<PeerEvent::Message>(&e.value)) {
                    ++received[id];
                    if (cluster) cluster->machine(id).inbox.emplace_back(m->peer, std::move(m->bytes));
                }
        }
    }
    std::vector<network_transport::SessionTransport*> all() const {
        std::vector<network_transport::SessionTransport*> out;
        for (const auto& [id, transport] : transports) out.push_back(transport.get());
        return out;
    }
    void send(net::PeerId from, net::PeerId to, std::vector<std::uint8_t> bytes) {
        if (from != net::kHostPeer && to != net::kHostPeer) return;  // joiners reach only the host
        auto sent_ok = transports.at(from)->send(Recipient::to(to), false, bytes);
        ASSERT_TRUE(sent_ok) << sent_ok.error().to_string();
        ++sent[to];
    }
    // Waits while messages still arrive: a starved machine delays them, a
    // lost connection stops them.
    void flush() {
        testkit::ProgressWait wait(std::chrono::seconds(30), kNetworkWaitCap);
        for (;;) {
            pump();
            bool done = true;
            std::uint64_t arrived = 0;
            for (const auto& [id, count] : sent) done = done && received[id] >= count;
            for (const auto& [id, count] : received) arrived += count;
            if (done) return;
            ASSERT_TRUE(wait.moving(arrived)) << "messages did not arrive: " << wait.why();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }
};

// Both teams play twice: the joiner's person and the computer.
inline constexpr std::uint64_t kTurns = 4;

void play_over_enet(std::optional<testkit::net::LossSchedule> loss) {
    Wire wire;
    auto host = EnetTransport::host(SocketAddress::loopback(0), match_limits());
    ASSERT_TRUE(host) << host.error().to_string();
    std::uint16_t port = host->local_address().port;
    std::unique_ptr<testkit::net::LossyLink> link;
    if (loss) {
        auto opened = testkit::net::LossyLink::open("127.0.0.1", port, *loss);
        ASSERT_TRUE(opened) << opened.error();
        link = std::move(*opened);
        port = link->front_port();
    }
    wire.transports[net::kHostPeer] = std::make_unique<EnetTransport>(std::move(*host));
    // Joiners are numbered in the order the host admits them.
    for (net::PeerId id : {kJoiner, net::PeerId{3}}) {
        auto socket = UdpSocket::bind(SocketAddress::loopback(0));
        ASSERT_TRUE(socket);
        auto joiner =
            EnetTransport::connect_on(std::move(*socket), SocketAddress::loopback(port), std::nullopt, match_limits());
        ASSERT_TRUE(joiner) << joiner.error().to_string();
        auto transport = std::make_unique<EnetTransport>(std::move(*joiner));
        const EnetTransport& joiner_side = *transport;
        wire.transports[id] = std::move(transport);
        ASSERT_TRUE(admitted(wire.all(), joiner_side, id));
    }

    auto prepared = prepare_sample();
    ASSERT_TRUE(prepared) << prepared.error().to_string();
    auto choices = sample_choices({net::kHostPeer, kJoiner, 3});
    choices.seats[0] = net::Controller::of_peer(kJoiner);
    auto config = prepared->offer(choices);
    ASSERT_TRUE(config) << config.error().to_string();
    Cluster cluster(*config);
    wire.cluster = &cluster;
    cluster.use_wire([&](net::PeerId from, net::PeerId to,
                         std::vector<std::uint8_t> bytes) { wire.send(from, to, std::move(bytes)); },
                     [&] { wire.flush(); });
    for (net::PeerId peer : config->peers) cluster.join(peer);
    cluster.start();
    cluster.set_commands([](std::uint64_t t, bool) -> std::vector<Action> {
        if (t % 60 == 0) return {Action::of(ActionKind::ControlPress, 1)};
        if (t % 60 == 15) return {Action::of(ActionKind::ControlRelease, 1)};
        if (t % 300 == 200) return {Action::of(ActionKind::SkipTurn)};
        return {};
    });
    std::size_t joiner_commands = 0;
    cluster.host().match->set_tick_observer([&](const NetworkMatch&, const AcceptedTick& tick) {
        for (const FrameDecision& d : tick.decisions)
            joiner_commands += d.sender == kJoiner && d.decision.kind == CommandDecision::Kind::Accepted;
    });
    const NetworkMatch& h = *cluster.host().match;
    while (h.runtime().core().state.turn.revision <= kTurns && !::testing::Test::HasFailure())
        ASSERT_TRUE(cluster.step()) << "the session stopped at tick " << h.coordinator().next_tick();
    ASSERT_FALSE(::testing::Test::HasFailure());
    // Every machine executed every agreed tick and saw no divergence, and
    // the host compared both joiners' reports up to the last block.
    EXPECT_GT(joiner_commands, 0u);
    for (Machine& m : cluster.machines()) {
        EXPECT_EQ(m.match->coordinator().next_tick(), h.coordinator().next_tick()) << m.id;
        EXPECT_EQ(m.match->canonical_digest(), h.canonical_digest()) << m.id;
        EXPECT_EQ(m.match->session_digest(), h.session_digest()) << m.id;
        EXPECT_TRUE(m.found.empty()) << m.id;
    }
    const std::uint64_t last = h.coordinator().next_tick() - 1;
    for (const net::PeerId peer : {kJoiner, net::PeerId{3}}) {
        const auto agreed = h.ledger().agreed_through_of(peer);
        ASSERT_TRUE(agreed) << peer;
        EXPECT_GT(*agreed + net::kReportInterval, last) << peer;
    }
    // The shorter run still met every kind of damage the link does.
    if (link) {
        const testkit::net::LinkCounts counts = link->counts();
        EXPECT_GT(counts.dropped, 0u);
        EXPECT_GT(counts.duplicated, 0u);
        EXPECT_GT(counts.reordered, 0u);
    }
}

TEST(NetworkEnetMatch, ThreeMachinesPlayTheFirstTurnsOverEnet) { play_over_enet(std::nullopt); }

TEST(NetworkEnetMatch, ThreeMachinesPlayTheFirstTurnsThroughALossyLink) {
    testkit::net::LossSchedule schedule;
    schedule.seed = 154;
    // Every lost datagram waits for ENet's retransmission, and every tick
    // for the delayed ones.
    schedule.drop = 0.02;
    schedule.duplicate = 0.05;
    schedule.delay_maximum = std::chrono::milliseconds(2);
    schedule.reorder = 0.1;
    schedule.reorder_hold = std::chrono::milliseconds(3);
    play_over_enet(schedule);
}

}  // namespace
}  // namespace kx::client::network_session
