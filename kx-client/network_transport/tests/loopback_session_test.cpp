// Whole lockstep sessions over the transport: a host and two players, each
// with its own ENet transport and shared lease, pass the start barrier and
// agree 1,000 ticks through a lossy link that drops, duplicates, delays and
// reorders datagrams, and every machine reaches the same checkpoint digest
// at every tick. Then the same with one player in a process of its own (this
// test program started again as that player), killed at tick 500: the host
// loses it to a time-out within ENet's maximum.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <type_traits>
#include <variant>
#include <vector>

#include <gtest/gtest.h>
#include <signal.h>

#include "kx/client/network_transport/enet_transport.hpp"
#include "kx/client/network_transport/shared_transport.hpp"
#include "kx/net/codec.hpp"
#include "kx/net/coordinator.hpp"
#include "kx/testkit/net/lossy_link.hpp"
#include "kx/testkit/program.hpp"
#include "kx/testkit/temp_dir.hpp"

#include "transport_rig.hpp"

namespace kx::client::network_transport {
namespace loopback {

using namespace rig;
using Clock = std::chrono::steady_clock;

// Goes into the session config and also sets where a machine begins: join puts next_frame_ at 2,
// so nobody here sends a frame for ticks 0 and 1.
constexpr std::uint8_t kDelay = 2;
// How far past the next agreed tick a machine sends its frames: within the
// host's window of 32 ticks.
constexpr std::uint64_t kLead = 24;
// One frame per machine every 5 ms: 200 a second, the rate at which the
// joiners' message budgets refill, which leaves their burst of 400 for a
// machine that stalls on a loaded test machine.
constexpr auto kFramePace = std::chrono::milliseconds(5);
// Environment variable that turns a start of this program into a player; its value is the host's
// port as text.
constexpr const char* kChildPort = "KX_LOOPBACK_PLAYER_PORT";

net::SessionConfig session_config(std::vector<PeerId> peers) {
    // The players come in order of admission with the host appended last. Sorting makes the seats
    // independent of that: {2, 3} and {3, 2} give the same config.
    std::sort(peers.begin(), peers.end());
    net::SessionConfig config;
    config.peers = peers;
    for (const PeerId peer : peers) config.seats.push_back(net::Controller::of_peer(peer));
    config.assets = {{1, 32, {}}};
    config.session.fill(0x53);
    config.revision = 1;
    config.host = net::kHostPeer;
    config.seed = 153;
    config.input_delay = kDelay;
    config.rules.rules_digest.fill(0x21);
    config.initial_state.fill(0x37);
    return config;
}

// One machine of the session over its own transport: it answers the
// lockstep's messages, sends a frame for every tick (every 50th with a
// command), agrees ticks (the host assembles them), and keeps the
// checkpoint digest of every tick it agreed.
class Machine {
public:
    // The tick count is a number, not a last index: 1000 means ticks 0 to 999. Sessions without a
    // planned end pass 1u << 30.
    Machine(EnetTransport transport, std::uint64_t ticks)
        : lobby_(std::make_unique<EnetTransport>(std::move(transport))), session_(lobby_.session()), ticks_(ticks) {}

    // The host offers the session to the peers it admitted.
    void offer(std::vector<PeerId> players) {
        players.push_back(net::kHostPeer);
        auto config = session_config(players);
        // Needs local() to hold a peer already. Joining here gives the host its coordinator before
        // a later step reads a player's Ready, which handle passes on without testing for one.
        join(config);
        send(Recipient::all(), net::Message{config});
    }

    // Reads before it sends and agrees, so frames that came in this step can complete a tick in
    // the same step. Errors are recorded by fail, not returned; run_until looks for them after the
    // step.
    void step() {
        std::vector<PeerEvent> events;
        if (auto polled = session_.poll(events); !polled) fail(polled.error().to_string());
        for (PeerEvent& event : events) handle(event);
        send_frames();
        if (coordinator_ && coordinator_->is_host()) agree_ticks();
    }

    std::optional<PeerId> local() const { return session_.local_peer(); }
    // Ticks count from 0, so the next tick is also the number agreed: 1000 once tick 999 is done.
    // It is 0 before the machine joins.
    std::uint64_t agreed() const { return coordinator_ ? coordinator_->next_tick() : 0; }
    const std::vector<net::Digest>& digests() const { return digests_; }
    const std::vector<PeerEvent>& connections() const { return connections_; }
    // Rebuilt from the connection events in order of arrival. A peer that disconnects later stays
    // in the list.
    std::vector<PeerId> admitted() const {
        std::vector<PeerId> peers;
        for (const PeerEvent& e : connections_) {
            if (const auto* c = std::get_if<PeerEvent::Connected>(&e.value)) peers.push_back(c->peer);
        }
        return peers;
    }
    const std::string& failure() const { return failure_; }

private:
    void fail(std::string what) {
        // The first failure is kept, since later ones may merely follow from it.
        if (failure_.empty()) failure_ = std::move(what);
    }
    void send(Recipient to, const net::Message& message) {
        if (auto sent = send_message(session_, to, message); !sent) fail("send: " + sent.error().to_string());
    }
    template <class T>
    void check(const std::expected<T, net::Error>& result, const char* step) {
        if (!result) fail(std::string(step) + ": " + result.error().to_string());
    }

    // Both sides enter the session here: the host from offer, a player when the config reaches it.
    // The machine accepts its own Ready locally, and a player also sends it to the host, which
    // gathers them for the start barrier.
    void join(const net::SessionConfig& config) {
        auto coordinator = net::Coordinator::create(config, *local());
        if (!coordinator) return fail("create: " + coordinator.error().to_string());
        coordinator_ = std::move(*coordinator);
        const auto ready = coordinator_->ready_message(config.rules, config.assets, config.initial_state);
        if (!ready) return fail("ready: " + ready.error().to_string());
        check(coordinator_->accept_ready(coordinator_->local(), *ready), "own ready");
        if (!coordinator_->is_host()) send(Recipient::to(net::kHostPeer), net::Message{*ready});
        next_frame_ = kDelay;
    }

    void handle(const PeerEvent& event) {
        const auto* message = std::get_if<PeerEvent::Message>(&event.value);
        if (message == nullptr) {
            // Connects and disconnects are kept whole and in order; the tests count them and
            // compare the last one.
            connections_.push_back(event);
            return;
        }
        auto decoded = net::Message::decode(message->bytes);
        if (!decoded) return fail("decode: " + decoded.error().to_string());
        std::visit(
            [&](const auto& value) {
                using T = std::decay_t<decltype(value)>;
                if constexpr (std::is_same_v<T, net::SessionConfig>) {
                    join(value);
                } else if constexpr (std::is_same_v<T, net::Message::Ready>) {
                    // Players send their Ready to the host alone, so this branch is the host's.
                    // start_barrier gives nothing until it can open; then the host accepts the
                    // start itself and sends it to the players.
                    check(coordinator_->accept_ready(message->peer, value), "ready");
                    if (auto start = coordinator_->start_barrier()) {
                        check(coordinator_->accept_start(net::kHostPeer, *start), "own start");
                        send(Recipient::all(), net::Message{*start});
                    }
                } else if constexpr (std::is_same_v<T, net::Message::Start>) {
                    check(coordinator_->accept_start(message->peer, value), "start");
                } else if constexpr (std::is_same_v<T, net::PeerFrame>) {
                    // Frames with commands take another way into the coordinator than empty ones.
                    // send_frames makes the same split for the host's own frames, so the two
                    // places must change together.
                    if (value.commands.empty()) {
                        check(coordinator_->queue_frame(message->peer, value), "queue frame");
                    } else {
                        check(coordinator_->place_input(message->peer, value), "place input");
                    }
                } else if constexpr (std::is_same_v<T, net::TickBatch>) {
                    // The tick is acknowledged in the form restore_work gives back, or as received
                    // when it gives none.
                    const net::TickBatch batch = coordinator_->restore_work(value).value_or(value);
                    check(coordinator_->acknowledge_tick(message->peer, batch), "acknowledge");
                    keep_digest();
                } else {
                    fail("an unexpected message, tag " + std::to_string(decoded->tag()));
                }
            },
            decoded->value);
    }

    void keep_digest() {
        auto digest = coordinator_->checkpoint_digest();
        if (!digest) return fail("digest: " + digest.error().to_string());
        // Runs right after each acknowledged tick, so digests_[t] belongs to tick t and the test
        // can compare machines by index.
        digests_.push_back(*digest);
    }

    void send_frames() {
        if (!coordinator_ || coordinator_->phase() != net::Coordinator::Phase::Running) return;
        // At next tick 100 the last frame allowed is min(126, 1001) = 126 for a run of 1000 ticks;
        // near the end, at next tick 980, it is min(1006, 1001) = 1001.
        const std::uint64_t last = std::min(coordinator_->next_tick() + kDelay + kLead, ticks_ + kDelay - 1);
        if (next_frame_ > last || Clock::now() < next_frame_at_) return;
        // Counted from now and not from the missed moment: a machine that was held up sends one
        // frame and waits 5 ms again, without a burst to catch up.
        next_frame_at_ = Clock::now() + kFramePace;
        const PeerId local = coordinator_->local();
        std::optional<net::FrameClaim> claim;
        std::vector<net::CommandPacket> commands;
        if (next_frame_ % 50 == 0) {
            const auto seat = std::find(coordinator_->config().seats.begin(), coordinator_->config().seats.end(),
                                        net::Controller::of_peer(local));
            // Claims are numbered from 1: frame 50 carries claim 1 and frame 1000 claim 20. The
            // seat is counted from 1 as well, so the first seat in the config gives 1.
            claim = net::FrameClaim{next_frame_ / 50,
                                    static_cast<std::uint8_t>(seat - coordinator_->config().seats.begin() + 1), 0};
            // The tick is cut to its low byte, so frame 300 writes 44. With the peer in the last
            // byte, the commands of different machines for one tick differ.
            const std::vector<std::uint8_t> packet{0x10, static_cast<std::uint8_t>(next_frame_),
                                                   static_cast<std::uint8_t>(local)};
            commands.push_back(*net::CommandPacket::of(packet));
        }
        auto frame = coordinator_->frame_at(local, next_frame_, claim, commands);
        if (!frame) return fail("frame: " + frame.error().to_string());
        ++next_frame_;
        // A player's frame reaches the coordinator of the host through handle; the host has no one
        // to send its own to and enters it directly below.
        if (!coordinator_->is_host()) return send(Recipient::to(net::kHostPeer), net::Message{*frame});
        if (frame->commands.empty()) {
            check(coordinator_->queue_frame(local, *frame), "own frame");
        } else {
            check(coordinator_->place_input(local, *frame), "own input");
        }
    }

    void agree_ticks() {
        // Agrees as many ticks as the frames at hand allow, since one late frame can release
        // several that waited behind it.
        while (coordinator_->next_tick() < ticks_) {
            auto batch = coordinator_->prepare_tick();
            if (!batch) {
                const auto kind = batch.error().kind;
                // Neither is a failure: the host gets here as soon as it has a coordinator, before
                // the barrier opens, and later whenever a machine's frame for the tick is still on
                // its way.
                if (kind != net::Error::Kind::WaitingFor && kind != net::Error::Kind::NotRunning) {
                    fail("prepare: " + batch.error().to_string());
                }
                return;
            }
            check(coordinator_->acknowledge_tick(net::kHostPeer, *batch), "own tick");
            keep_digest();
            send(Recipient::all(), net::Message{*batch});
        }
    }

    // Must stay declared before session_, which the constructor makes from it: members are
    // initialised in the order of declaration.
    SharedTransport lobby_;
    SharedTransport session_;
    std::uint64_t ticks_;
    std::optional<net::Coordinator> coordinator_;
    std::uint64_t next_frame_ = 0;
    // Starts at the clock's epoch, so the first frame is not held back.
    Clock::time_point next_frame_at_{};
    std::vector<net::Digest> digests_;
    std::vector<PeerEvent> connections_;
    std::string failure_;
};

// Steps every machine until `done` or the limit; says whether it was done.
bool run_until(std::vector<Machine*> machines, const std::function<bool()>& done, std::chrono::seconds limit) {
    const auto until = Clock::now() + limit;
    // Tested before any step, so a condition that already holds costs none. The machines take
    // turns on this one thread and need no locks.
    while (!done()) {
        for (Machine* m : machines) {
            m->step();
            // Stops at the first failure instead of waiting out the limit; the caller reads
            // failure() to tell the two apart.
            if (!m->failure().empty()) return false;
        }
        if (Clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    return true;
}

TransportLimits session_limits() {
    TransportLimits limits;
    // The kill test holds the host to the maximum set here, so a change moves its bound too.
    limits.peer_timeout_minimum = std::chrono::milliseconds(1000);
    limits.peer_timeout_maximum = std::chrono::milliseconds(3000);
    return limits;
}

// This program started again as a player: it joins the host on the port and
// plays until the host is gone.
[[noreturn]] void play_as_child(const char* port) {
    // At one frame every 5 ms, 1u << 30 ticks would take about 62 days, so the player never comes
    // to the end of its run.
    Machine player(open_joiner(static_cast<std::uint16_t>(std::atoi(port)), std::nullopt, session_limits()), 1u << 30);
    // Ends the process even if it never hears that the host is gone.
    const auto until = Clock::now() + std::chrono::minutes(2);
    while (Clock::now() < until && player.failure().empty()) {
        player.step();
        if (!player.connections().empty() &&
            std::holds_alternative<PeerEvent::Disconnected>(player.connections().back().value)) {
            // This runs before main, so the process ends at once, without destructors or exit
            // handlers.
            std::_Exit(0);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    std::fprintf(stderr, "player: %s\n", player.failure().c_str());
    std::_Exit(3);
}

// Runs before the tests when this program was started as a player.
[[maybe_unused]] const bool kStartedAsPlayer = [] {
    // An ordinary start has no such variable and goes on to the tests. With it, play_as_child does
    // not return, so main and the tests are never reached in that process.
    if (const char* port = std::getenv(kChildPort)) play_as_child(port);
    return false;
}();

TEST(LoopbackSession, ThreeMachinesAgreeOnEveryTickThroughALossyLink) {
    constexpr std::uint64_t kTicks = 1000;
    EnetTransport host_transport = open_host(session_limits());
    testkit::net::LossSchedule schedule;
    schedule.seed = 153;
    schedule.drop = 0.05;
    schedule.duplicate = 0.05;
    // This delay and the 15 ms hold below are far under the 1000 ms minimum of the peer time-out.
    schedule.delay_maximum = std::chrono::milliseconds(8);
    schedule.reorder = 0.1;
    schedule.reorder_hold = std::chrono::milliseconds(15);
    auto link = testkit::net::LossyLink::open("127.0.0.1", host_transport.local_address().port, schedule);
    ASSERT_TRUE(link.has_value()) << link.error();
    // Both players join at this port and so cross the link. The host's own port was read above,
    // before its transport is moved into the machine.
    const std::uint16_t front = (*link)->front_port();
    Machine host(std::move(host_transport), kTicks);
    Machine first(open_joiner(front, std::nullopt, session_limits()), kTicks);
    Machine second(open_joiner(front, std::nullopt, session_limits()), kTicks);
    const std::vector<Machine*> machines{&host, &first, &second};
    // The offer needs both players admitted, and joining needs each player's own id, which a
    // player may learn later than the host admits it.
    ASSERT_TRUE(run_until(
        machines, [&] { return host.admitted().size() == 2 && first.local() && second.local(); },
        std::chrono::seconds(10)));
    host.offer(host.admitted());
    // A thousand frames at 5 ms take about 5 seconds, so the limit leaves room for losses and a
    // loaded machine.
    const bool agreed = run_until(
        machines, [&] { return host.agreed() == kTicks && first.agreed() == kTicks && second.agreed() == kTicks; },
        std::chrono::seconds(60));
    // Comes before the ASSERT below, which would end the test without showing what went wrong.
    for (const Machine* m : machines) EXPECT_EQ(m->failure(), "");
    ASSERT_TRUE(agreed) << "agreed " << host.agreed() << ", " << first.agreed() << " and " << second.agreed();
    for (const Machine* m : machines) ASSERT_EQ(m->digests().size(), kTicks);
    for (std::uint64_t tick = 0; tick < kTicks; ++tick) {
        ASSERT_EQ(first.digests()[tick], host.digests()[tick]) << "tick " << tick;
        ASSERT_EQ(second.digests()[tick], host.digests()[tick]) << "tick " << tick;
    }
    // The link was as bad as it says, and no one was lost to it.
    const auto counts = (*link)->counts();
    // Without these, equal digests could come from a link that disturbed nothing.
    EXPECT_GT(counts.dropped, 0u);
    EXPECT_GT(counts.duplicated, 0u);
    EXPECT_GT(counts.reordered, 0u);
    // Two connects and nothing else; a lost player would have added a third event.
    EXPECT_EQ(host.connections().size(), 2u);
}

TEST(LoopbackSession, APlayerKilledAtTick500IsLostToATimeOut) {
    EnetTransport host_transport = open_host(session_limits());
    const std::uint16_t port = host_transport.local_address().port;
    Machine host(std::move(host_transport), 1u << 30);
    // Declared before the child, so the folder with its log is removed after the child object is
    // gone.
    testkit::TempDir folder;
    std::vector<std::string> environment{std::string(kChildPort) + "=" + std::to_string(port)};
    // The sanitizer settings are handed on so that a player built with sanitizers runs under the
    // same options as this test.
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "PATH"}) {
        if (auto value = testkit::inherited(name)) environment.push_back(*value);
    }
    // Linux's path to the running program's own file, so the player is the same build as the host.
    testkit::Program child({"/proc/self/exe"}, environment, folder.path() / "player.log");
    ASSERT_EQ(child.failure(), "");
    // The second player is opened after this wait, so the one peer admitted by now must be the
    // child.
    ASSERT_TRUE(run_until(
        {&host}, [&] { return host.admitted().size() == 1; }, std::chrono::seconds(30)))
        << child.log_text();
    const PeerId child_peer = host.admitted().front();
    Machine player(open_joiner(port, std::nullopt, session_limits()), 1u << 30);
    ASSERT_TRUE(run_until(
        {&host, &player}, [&] { return player.local().has_value(); }, std::chrono::seconds(10)));
    host.offer(host.admitted());
    ASSERT_TRUE(run_until(
        {&host, &player}, [&] { return host.agreed() >= 500; }, std::chrono::seconds(60)))
        << host.failure() << player.failure() << child.log_text();

    // SIGKILL cannot be caught, so the player says no goodbye and the host can learn of it from
    // silence alone.
    ASSERT_EQ(::kill(child.pid(), SIGKILL), 0);
    const auto killed = Clock::now();
    // The third event follows two connects. Meanwhile agreement stops once the dead player's
    // frames, at most 26 ticks ahead, are used up; agree_ticks takes that as waiting, so the host
    // keeps polling until the time-out.
    ASSERT_TRUE(run_until(
        {&host, &player}, [&] { return host.connections().size() == 3; }, std::chrono::seconds(30)));
    const auto lost = Clock::now() - killed;
    EXPECT_EQ(host.connections().back(), disconnected(child_peer, DisconnectReason::timed_out()));
    // ENet counts its time-out from the first unanswered packet after the
    // kill: the host still had the player's frames for the ticks ahead and
    // went on sending it those ticks.
    EXPECT_LE(lost, session_limits().peer_timeout_maximum)
        << std::chrono::duration_cast<std::chrono::milliseconds>(lost).count() << " ms";
    // 137, the shell's way of giving an end by signal 9: the player was killed and did not leave
    // by itself.
    EXPECT_EQ(child.stop(std::chrono::seconds(5)), 128 + SIGKILL);
    EXPECT_EQ(player.failure(), "");
}

}  // namespace loopback
}  // namespace kx::client::network_transport
