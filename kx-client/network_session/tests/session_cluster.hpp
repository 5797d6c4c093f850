// Machines of one network session in one process, each a real runtime of the
// sample match behind its own bridge. Every message between them travels as
// its encoded "KXNS" bytes through the receiver's inbox. The host makes the
// only human team's commands, agrees ticks one at a time, and after each
// tick every machine that reached it is compared with the host; at the first
// difference both states are projected with their field names, so a failure
// names the tick, the byte and the field.
#pragma once

#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "kx/base/overloaded.hpp"
#include "kx/client/hotseat_match/runtime/hotseat_action.hpp"
#include "kx/client/hotseat_match/runtime/normal_hotseat_runtime.hpp"
#include "kx/client/hotseat_match/runtime/replay_execution.hpp"
#include "kx/replay/projection_writer.hpp"

#include "session_fixture.hpp"

namespace kx::client::network_session::testing {

using replay::Action;
using replay::ActionKind;

struct Machine {
    net::PeerId id = 0;
    bool spectator = false;
    std::optional<NetworkMatch> match;
    std::deque<std::pair<net::PeerId, std::vector<std::uint8_t>>> inbox;
    std::uint64_t next_send = 0;
    std::vector<net::Divergence> found;  // divergences its ledger reported
};

// The field that holds the first byte in which two runtimes' canonical
// states differ, for a failure message.
inline std::string first_difference(const NormalHotseatRuntime& left, const NormalHotseatRuntime& right) {
    auto a = left.encode_snapshot(nullptr);
    auto b = right.encode_snapshot(nullptr);
    if (!a || !b) return "a state does not project";
    const std::size_t n = std::min(a->bytes.size(), b->bytes.size());
    std::size_t at = 0;
    while (at < n && a->bytes[at] == b->bytes[at]) ++at;
    if (at == n && a->bytes.size() == b->bytes.size()) return "equal projections";
    const auto field = replay::field_at(a->fields, at);
    return fmt::format("byte {} in {}", at, field ? a->fields[*field].name : std::string("no field"));
}

class Cluster {
public:
    // The host's human commands at tick `t`, given whether its team has the turn.
    using Commands = std::function<std::vector<Action>(std::uint64_t t, bool turn)>;

    explicit Cluster(net::SessionConfig config) : config_(std::move(config)) {}

    const net::SessionConfig& config() const { return config_; }
    std::vector<Machine>& machines() { return machines_; }
    Machine& host() { return machines_.front(); }
    Machine& machine(net::PeerId id) {
        for (Machine& m : machines_)
            if (m.id == id) return m;
        ADD_FAILURE() << "no machine " << id;
        return machines_.front();
    }
    void set_commands(Commands commands) { commands_ = std::move(commands); }
    // Called after each tick the host accepted, with the report it sends.
    using HostTick = std::function<void(const NetworkMatch& host, const AcceptedTick& tick)>;
    void on_host_tick(HostTick watch) { host_tick_ = std::move(watch); }
    // Called with every report the host sends.
    using HostReport = std::function<void(const net::HashReport& report)>;
    void on_host_report(HostReport watch) { host_report_ = std::move(watch); }
    // Every machine files its report ticks late: their reports go out at the
    // start of every `ticks`-th step, as the start of a frame of that many
    // ticks sends them.
    void defer_reports(std::size_t ticks) {
        frame_ticks_ = ticks;
        for (Machine& m : machines_)
            if (m.match) m.match->defer_reports(true);
    }
    // Every machine sends the reports its deferred report ticks left.
    void send_due_reports() {
        for (Machine& m : machines_) send_due_reports(m);
        for (Machine& m : machines_) deliver(m);
    }

    // A player machine prepared and joined; the host first.
    void join(net::PeerId id) {
        auto prepared = prepare_sample();
        ASSERT_TRUE(prepared) << prepared.error().to_string();
        auto match = PreparedNetworkMatch::join(std::move(*prepared), config_, id);
        ASSERT_TRUE(match) << match.error().to_string();
        machines_.push_back(Machine{id, false, std::move(*match), {}, config_.input_delay, {}});
    }

    // The start barrier, every statement as a message.
    void start() {
        for (Machine& m : machines_) {
            auto ready = m.match->ready();
            ASSERT_TRUE(ready) << ready.error().to_string();
            ASSERT_TRUE(m.match->coordinator().accept_ready(m.id, *ready));
            if (m.id != config_.host) send(m.id, config_.host, net::Message{*ready});
        }
        deliver(host());
        auto begin = host().match->coordinator().start_barrier();
        ASSERT_TRUE(begin) << begin.error().to_string();
        ASSERT_TRUE(host().match->coordinator().accept_start(config_.host, *begin));
        for (Machine& m : machines_)
            if (m.id != config_.host) send(config_.host, m.id, net::Message{*begin});
        for (Machine& m : machines_) deliver(m);
    }

    void send(net::PeerId from, net::PeerId to, const net::Message& message) {
        auto bytes = message.encode();
        ASSERT_TRUE(bytes) << bytes.error().to_string();
        if (wire_send_) {
            wire_send_(from, to, std::move(*bytes));
            return;
        }
        machine(to).inbox.emplace_back(from, std::move(*bytes));
    }
    // Messages travel through real transports: `send` hands them over, and
    // `flush` waits until everything sent reached the receivers' inboxes.
    void use_wire(std::function<void(net::PeerId, net::PeerId, std::vector<std::uint8_t>)> send,
                  std::function<void()> flush) {
        wire_send_ = std::move(send);
        wire_flush_ = std::move(flush);
    }
    void broadcast(net::PeerId from, const net::Message& message) {
        for (Machine& m : machines_)
            if (m.id != from) send(from, m.id, message);
    }

    // The host issues a control: it applies it, then every machine does.
    void control(net::ControlKind kind) {
        net::Coordinator& c = host().match->coordinator();
        const net::Message::Control message{config_.session, config_.revision, c.control_sequence() + 1, c.next_tick(),
                                            kind};
        ASSERT_TRUE(c.accept_control(config_.host, message));
        broadcast(config_.host, net::Message{message});
        for (Machine& m : machines_) deliver(m);
    }

    // Every seated player's frames up to T + D (the host queues its own,
    // the others send theirs), one tick agreed and executed everywhere,
    // reports exchanged. Gives whether a tick was agreed.
    bool step() {
        if (frame_ticks_ != 0 && steps_++ % frame_ticks_ == 0) send_due_reports();
        for (Machine& m : machines_)
            if (!make_frames(m)) return false;
        Machine& h = host();
        deliver(h);
        NetworkMatch& match = *h.match;
        const net::Coordinator& c = match.coordinator();
        if (c.phase() != net::Coordinator::Phase::Running) return false;
        auto batch = c.prepare_tick();
        if (!batch) return false;
        auto accepted = match.accept_tick(config_.host, *batch);
        EXPECT_TRUE(accepted) << accepted.error().to_string();
        if (!accepted) return false;
        last_decisions_ = accepted->decisions;
        if (host_tick_) host_tick_(match, *accepted);
        broadcast(config_.host, net::Message{*batch});
        report(h, *accepted);
        for (Machine& m : machines_)
            if (m.id != config_.host) deliver(m);
        deliver(h);
        compare(batch->tick);
        return true;
    }

    bool make_frames(Machine& m) {
        if (m.spectator || !m.match) return true;
        NetworkMatch& match = *m.match;
        const net::Coordinator& c = match.coordinator();
        const auto& seated = c.seated();
        if (c.phase() != net::Coordinator::Phase::Running || c.paused() || m.match->divergence() ||
            c.interrupted().contains(m.id) || c.forfeited().contains(m.id) ||
            std::find(seated.begin(), seated.end(), m.id) == seated.end())
            return true;
        const std::uint64_t t = c.next_tick();
        m.next_send = std::max(m.next_send, t + c.delay());
        for (; m.next_send <= t + c.delay(); ++m.next_send) {
            const auto owner = match.runtime().core().state.turn.active();
            const bool turn = owner && owner->team == 1;
            std::vector<Action> commands = commands_ && turn ? commands_(m.next_send, turn) : std::vector<Action>{};
            auto frame = match.make_frame_at(m.next_send, commands);
            EXPECT_TRUE(frame) << frame.error().to_string();
            if (!frame) return false;
            if (m.id != config_.host) {
                send(m.id, config_.host, net::Message{*frame});
                continue;
            }
            offer_frame(match, m.id, *frame);
        }
        return true;
    }

    static void offer_frame(NetworkMatch& host, net::PeerId from, const net::PeerFrame& frame) {
        if (frame.commands.empty()) {
            auto queued = host.queue_frame(from, frame);
            EXPECT_TRUE(queued) << queued.error().to_string();
        } else {
            auto placed = host.place_input(from, frame);
            EXPECT_TRUE(placed) << placed.error().to_string();
        }
    }

    // Ticks until the match is over, the host reached `tick` or a tick fails.
    void run_to(std::uint64_t tick) {
        while (host().match->coordinator().next_tick() < tick)
            if (!step() || ::testing::Test::HasFailure()) return;
    }

    void deliver(Machine& m) {
        if (wire_flush_) wire_flush_();
        while (!m.inbox.empty()) {
            auto [from, bytes] = std::move(m.inbox.front());
            m.inbox.pop_front();
            auto message = net::Message::decode(bytes);
            ASSERT_TRUE(message) << message.error().to_string();
            receive(m, from, message->value);
        }
    }

    // Every machine at the host's tick agrees with it, or the test names
    // where the first one parted.
    void compare(std::uint64_t tick) {
        const NetworkMatch& h = *host().match;
        for (Machine& m : machines_) {
            if (m.id == config_.host || !m.match || m.match->divergence() || !compare_all_) continue;
            if (m.match->coordinator().next_tick() != tick + 1 || !m.match->last_canonical()) continue;
            if (*m.match->last_canonical() != *h.last_canonical()) {
                ADD_FAILURE() << "machine " << m.id << " parted from the host at tick " << tick << ": "
                              << first_difference(h.runtime(), m.match->runtime());
                compare_all_ = false;
            }
        }
    }
    // A test that makes a machine diverge stops the comparison.
    void expect_divergence() { compare_all_ = false; }
    void resume_comparison() { compare_all_ = true; }
    const std::vector<FrameDecision>& last_decisions() const { return last_decisions_; }

private:
    void send_report(Machine& m, const net::HashReport& report) {
        if (m.id == config_.host && host_report_) host_report_(report);
        broadcast(m.id, net::Message{report});
    }
    void send_due_reports(Machine& m) {
        if (!m.match || !m.match->report_due()) return;
        auto due = m.match->take_reports();
        ASSERT_TRUE(due) << due.error().to_string();
        for (const net::HashReport& r : *due) send_report(m, r);
    }
    // A tick's report; the earlier reports a tick filed at once go first.
    void report(Machine& m, const AcceptedTick& accepted) {
        if (accepted.report || accepted.ended) send_due_reports(m);
        if (accepted.report) send_report(m, *accepted.report);
    }

    void receive(Machine& m, net::PeerId from, const net::Message::Value& value) {
        std::visit(base::Overloaded{
                       [&](const net::Message::Ready& ready) {
                           ASSERT_TRUE(m.match->coordinator().accept_ready(from, ready));
                       },
                       [&](const net::Message::Start& start) {
                           ASSERT_TRUE(m.match->coordinator().accept_start(from, start));
                       },
                       [&](const net::Message::Control& control) {
                           ASSERT_TRUE(m.match->coordinator().accept_control(from, control));
                       },
                       [&](const net::TickBatch& batch) {
                           auto accepted = m.match->accept_tick(from, batch);
                           if (!accepted) {
                               // A latched divergence refuses every later tick.
                               EXPECT_TRUE(m.match->divergence()) << accepted.error().to_string();
                               return;
                           }
                           report(m, *accepted);
                       },
                       [&](const net::PeerFrame& frame) { offer_frame(*m.match, from, frame); },
                       [&](const net::HashReport& report) {
                           auto divergence = m.match->accept_hash(from, report);
                           ASSERT_TRUE(divergence) << divergence.error().to_string();
                           if (*divergence) m.found.push_back(**divergence);
                       },
                       [&](const auto&) {},
                   },
                   value);
    }

    net::SessionConfig config_;
    std::vector<Machine> machines_;
    Commands commands_;
    std::vector<FrameDecision> last_decisions_;
    HostTick host_tick_;
    HostReport host_report_;
    std::size_t frame_ticks_ = 0;
    std::size_t steps_ = 0;
    bool compare_all_ = true;
    std::function<void(net::PeerId, net::PeerId, std::vector<std::uint8_t>)> wire_send_;
    std::function<void()> wire_flush_;
};

}  // namespace kx::client::network_session::testing
