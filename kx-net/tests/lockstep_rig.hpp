// Several machines of one session in one process, each with its own
// coordinator and ledger and a stand-in for the match: a digest chained over
// every executed tick's frames, which any difference in the agreed inputs
// changes. Every message between machines travels as its encoded "KXNS"
// bytes through the receiver's inbox, in order. Players draw their inputs
// from a seeded generator: mostly one frame per tick, sometimes commands,
// sometimes a second command frame at once, which the host moves forward.
#pragma once

#include <algorithm>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "kx/base/bytes.hpp"
#include "kx/base/overloaded.hpp"
#include "kx/base/sha256.hpp"
#include "kx/net/capture.hpp"
#include "kx/net/codec.hpp"
#include "kx/net/coordinator.hpp"
#include "kx/net/ledger.hpp"
#include "kx/net/recovery.hpp"

#include "lockstep_fixture.hpp"

namespace kx::net::lockstep_testing {

// How far ahead of T + D a player sends its frames at most.
inline constexpr std::uint64_t kRigLead = 6;

struct RigMachine {
    RigMachine(PeerId id_, bool spectator_, Coordinator coordinator_, HashLedger ledger_)
        : id(id_), spectator(spectator_), coordinator(std::move(coordinator_)), ledger(std::move(ledger_)) {}

    PeerId id = 0;
    bool spectator = false;
    Coordinator coordinator;
    HashLedger ledger;
    Digest state{};  // the stand-in match's canonical digest
    // The checkpoint digest after every executed tick, by tick.
    std::map<std::uint64_t, Digest> checkpoints_by_tick;
    // What the bridge keeps for captures and recovery.
    CaptureRing ring;
    std::vector<PeerFrame> recorded;
    std::vector<Checkpoint> checkpoints;
    std::deque<std::pair<PeerId, std::vector<std::uint8_t>>> inbox;
    std::uint64_t next_send = 0;
    RecoveryAssembler assembler;
    std::optional<RecoverySnapshot> received_snapshot;
    // A machine whose match goes wrong from this tick on.
    std::optional<std::uint64_t> spoil_after;
    // Out of play at the last round: its queued frames were discarded.
    bool was_out = false;
};

class LockstepRig {
public:
    LockstepRig(SessionConfig config, std::uint32_t seed, bool with_spectator) : config_(config), random_(seed) {
        for (PeerId peer : config.peers) {
            machines_.push_back(
                RigMachine{peer, false, *Coordinator::create(config, peer), *HashLedger::starting_at(config, peer, 0)});
        }
        if (with_spectator) {
            machines_.push_back(RigMachine{kSpectator, true, *Coordinator::observe(config, kSpectator),
                                           *HashLedger::observing(config, kSpectator, 0)});
        }
        for (RigMachine& m : machines_) {
            m.state = config.initial_state;
            m.next_send = config.input_delay;
        }
    }

    const SessionConfig& config() const { return config_; }
    RigMachine& host() { return machines_.front(); }
    RigMachine& machine(PeerId id) { return *std::ranges::find(machines_, id, &RigMachine::id); }
    std::vector<RigMachine>& machines() { return machines_; }
    // The batches the host agreed, as it prepared them, by tick.
    const std::vector<TickBatch>& host_batches() const { return host_batches_; }
    std::size_t quiet_refusals() const { return quiet_refusals_; }
    // Command frames the host placed later than their own tick.
    std::size_t moved_inputs() const { return moved_inputs_; }
    // The first divergence each machine's ledger found, by finder.
    std::map<PeerId, std::map<PeerId, Divergence>> found() const {
        std::map<PeerId, std::map<PeerId, Divergence>> out;
        for (const RigMachine& m : machines_) {
            if (!m.ledger.divergences().empty()) out[m.id] = m.ledger.divergences();
        }
        return out;
    }

    void send(PeerId from, PeerId to, const Message& message) {
        auto bytes = message.encode();
        ASSERT_TRUE(bytes.has_value()) << bytes.error().to_string();
        machine(to).inbox.emplace_back(from, std::move(*bytes));
    }
    void broadcast(PeerId from, const Message& message) {
        for (RigMachine& m : machines_) {
            if (m.id != from) send(from, m.id, message);
        }
    }

    // The start barrier, every statement as a message.
    void start() {
        for (RigMachine& m : machines_) {
            if (m.spectator) continue;
            auto ready = m.coordinator.ready_message(config_.rules, config_.assets, config_.initial_state);
            ASSERT_TRUE(ready);
            ASSERT_TRUE(m.coordinator.accept_ready(m.id, *ready));
            if (m.id != config_.host) send(m.id, config_.host, Message{*ready});
        }
        deliver(host());
        auto begin = host().coordinator.start_barrier();
        ASSERT_TRUE(begin) << begin.error().to_string();
        ASSERT_TRUE(host().coordinator.accept_start(config_.host, *begin));
        for (RigMachine& m : machines_) {
            if (!m.spectator && m.id != config_.host) send(config_.host, m.id, Message{*begin});
        }
        deliver_all();
    }

    // The host issues a control: it applies it, then every machine does.
    void control(ControlKind kind) {
        Coordinator& c = host().coordinator;
        const Message::Control message{config_.session, config_.revision, c.control_sequence() + 1, c.next_tick(),
                                       kind};
        ASSERT_TRUE(c.accept_control(config_.host, message))
            << c.accept_control(config_.host, message).error().to_string();
        broadcast(config_.host, Message{message});
        deliver_all();
    }

    // One round: inputs are made and sent, the host takes them and agrees a
    // tick when it can, every other machine applies what it received.
    // Gives whether a tick was agreed.
    bool step() {
        for (RigMachine& m : machines_) {
            if (!m.spectator) make_inputs(m);
        }
        make_forfeit_frames();
        deliver(host());
        bool agreed = false;
        auto batch = host().coordinator.prepare_tick();
        if (batch) {
            host_batches_.push_back(*batch);
            execute(host(), *batch);
            broadcast(config_.host, Message{*batch});
            agreed = true;
        } else {
            quiet(batch.error());
        }
        for (RigMachine& m : machines_) {
            if (m.id != config_.host) deliver(m);
        }
        deliver(host());  // reports sent back in this round
        return agreed;
    }

    // Rounds until the host reached `tick` (bounded, so that a stall fails).
    void run_to(std::uint64_t tick) {
        for (int round = 0; host().coordinator.next_tick() < tick; ++round) {
            ASSERT_LT(round, 100000) << "the session stalled at " << host().coordinator.next_tick();
            step();
        }
    }

    // The session digest the bridge computes now: the checkpoint digest, then
    // the canonical digest.
    static Digest session_digest(const RigMachine& m) {
        base::Sha256 hasher;
        hasher.update(*m.coordinator.checkpoint_digest());
        hasher.update(m.state);
        return hasher.finish();
    }

    // The host's snapshot of its history, as the bridge builds it.
    RecoverySnapshot snapshot() {
        RigMachine& h = host();
        RecoverySnapshot s;
        s.session = config_.session;
        s.revision = config_.revision;
        s.fingerprint = h.coordinator.fingerprint();
        s.tick = h.coordinator.next_tick();
        s.control_sequence = h.coordinator.control_sequence();
        s.paused = h.coordinator.paused();
        s.interrupted.assign(h.coordinator.interrupted().begin(), h.coordinator.interrupted().end());
        s.recorded = h.recorded;
        s.pending = h.coordinator.agreed_pending();
        s.checkpoints = h.checkpoints;
        s.canonical_digest = h.state;
        s.session_digest = session_digest(h);
        return s;
    }

    // Rebuilds machine `id` from a snapshot as a recovering machine does:
    // a fresh coordinator and match, every agreed tick replayed with its
    // checkpoints checked, then the host's control state adopted.
    void rebuild(PeerId id, const RecoverySnapshot& snapshot) {
        RigMachine& m = machine(id);
        std::optional<RigMachine> fresh;
        rebuilt(id, m.spectator, snapshot, fresh);
        ASSERT_TRUE(fresh.has_value());
        m = std::move(*fresh);
    }

    // The same, into a machine of its own.
    void rebuilt(PeerId id, bool spectator, const RecoverySnapshot& snapshot, std::optional<RigMachine>& out) {
        auto coordinator = Coordinator::for_recovery(config_, id);
        ASSERT_TRUE(coordinator);
        RigMachine fresh{id, spectator, std::move(*coordinator),
                         spectator ? *HashLedger::observing(config_, id, 0) : *HashLedger::starting_at(config_, id, 0)};
        fresh.state = config_.initial_state;
        for (std::uint64_t t = 0; t < snapshot.tick; ++t) {
            auto batch = snapshot.batch(fresh.coordinator, t);
            ASSERT_TRUE(batch) << batch.error().to_string();
            ASSERT_TRUE(fresh.coordinator.validate_tick(config_.host, *batch))
                << t << ": " << fresh.coordinator.validate_tick(config_.host, *batch).error().to_string();
            fresh.state = next_state(fresh.state, *batch);
            ASSERT_TRUE(fresh.coordinator.acknowledge_tick(config_.host, *batch));
            const auto checkpoint = std::ranges::find(snapshot.checkpoints, t, &Checkpoint::tick);
            if (checkpoint != snapshot.checkpoints.end()) {
                ASSERT_EQ(checkpoint->digest, fresh.state) << t;
            }
        }
        ASSERT_TRUE(fresh.coordinator.finish_recovery(snapshot));
        ASSERT_EQ(fresh.state, snapshot.canonical_digest);
        ASSERT_EQ(session_digest(fresh), snapshot.session_digest);
        fresh.ledger = spectator ? *HashLedger::observing(config_, id, snapshot.tick)
                                 : *HashLedger::starting_at(config_, id, snapshot.tick);
        fresh.next_send = snapshot.tick + config_.input_delay;
        out = std::move(fresh);
    }

    // The stand-in match: a digest chained over each tick's frames.
    static Digest next_state(const Digest& state, const TickBatch& batch) {
        base::Sha256 hasher;
        hasher.update(state);
        std::vector<std::uint8_t> bytes;
        base::put_u64le(bytes, batch.tick);
        for (const PeerFrame& frame : batch.frames) EXPECT_TRUE(encode_stored_frame(frame, bytes));
        hasher.update(bytes);
        return hasher.finish();
    }

private:
    std::uint32_t draw(std::uint32_t below) { return static_cast<std::uint32_t>(random_() % below); }

    // Paused, out of the window, waiting and disconnected only mean "not
    // yet"; anything else is a fault of the code under test.
    void quiet(const Error& error) {
        using enum Error::Kind;
        const bool expected =
            error.kind == Paused || error.kind == OutOfWindow || error.kind == WaitingFor || error.kind == Disconnected;
        EXPECT_TRUE(expected) << error.to_string();
        ++quiet_refusals_;
    }

    PeerFrame random_frame(const RigMachine& m, std::uint64_t tick, bool commands) {
        std::optional<FrameClaim> claim;
        std::vector<CommandPacket> packets;
        if (commands) {
            claim = FrameClaim{tick / 100, static_cast<std::uint8_t>(m.id), static_cast<std::uint8_t>(draw(8))};
            const std::uint32_t count = 1 + draw(3);
            for (std::uint32_t i = 0; i < count; ++i) {
                packets.push_back(
                    command_packet(static_cast<std::uint8_t>(draw(256)), static_cast<std::uint8_t>(1 + draw(17))));
            }
        }
        auto frame = m.coordinator.frame_at(m.id, tick, claim, std::move(packets));
        EXPECT_TRUE(frame) << frame.error().to_string();
        return *frame;
    }

    void make_inputs(RigMachine& m) {
        const Coordinator& c = m.coordinator;
        if (c.phase() != Coordinator::Phase::Running || c.forfeited().contains(m.id)) return;
        if (c.interrupted().contains(m.id)) return;
        // Back in play, a player sends again from T + D: the host dropped
        // what it had sent beyond.
        if (m.was_out) m.next_send = c.next_tick() + c.delay();
        m.was_out = false;
        // A player sends nothing for ticks already out of its reach.
        m.next_send = std::max(m.next_send, c.next_tick() + c.delay());
        const std::uint32_t burst = draw(3);
        for (std::uint32_t i = 0; i < burst && m.next_send <= c.next_tick() + c.delay() + kRigLead; ++i) {
            const PeerFrame frame = random_frame(m, m.next_send++, draw(10) < 3);
            offer(m, frame);
        }
        // Now and then a second command frame straight after another.
        if (draw(20) == 0 && m.next_send > c.next_tick() + c.delay()) {
            offer(m, random_frame(m, m.next_send - 1, true));
        }
    }

    void offer(RigMachine& m, const PeerFrame& frame) {
        if (m.id != config_.host) {
            send(m.id, config_.host, Message{frame});
            return;
        }
        Coordinator& c = m.coordinator;
        if (frame.commands.empty()) {
            if (auto queued = c.queue_frame(m.id, frame); !queued) quiet(queued.error());
        } else if (auto placed = c.place_input(m.id, frame); !placed) {
            quiet(placed.error());
        }
    }

    void make_forfeit_frames() {
        Coordinator& c = host().coordinator;
        if (c.phase() != Coordinator::Phase::Running) return;
        for (PeerId peer : c.forfeited()) {
            const std::uint64_t tick = c.next_tick() + c.delay();
            if (c.queued().contains({tick, peer})) continue;
            // Now and then the forfeiting team's turn: one surrender command.
            const bool turn = tick % 50 == 0;
            auto frame = turn ? c.forfeit_frame(peer, FrameClaim{tick / 100, static_cast<std::uint8_t>(peer), 0},
                                                {command_packet(15, 1)})
                              : c.forfeit_frame(peer, {}, {});
            ASSERT_TRUE(frame) << frame.error().to_string();
            ASSERT_TRUE(c.queue_frame(peer, *frame));
        }
    }

    void deliver_all() {
        for (RigMachine& m : machines_) deliver(m);
    }

    void deliver(RigMachine& m) {
        while (!m.inbox.empty()) {
            auto [from, bytes] = std::move(m.inbox.front());
            m.inbox.pop_front();
            auto message = Message::decode(bytes);
            ASSERT_TRUE(message) << message.error().to_string();
            receive(m, from, std::move(message->value));
        }
    }

    void receive(RigMachine& m, PeerId from, Message::Value value) {
        std::visit(base::Overloaded{
                       [&](const Message::Ready& ready) { ASSERT_TRUE(m.coordinator.accept_ready(from, ready)); },
                       [&](const Message::Start& begin) { ASSERT_TRUE(m.coordinator.accept_start(from, begin)); },
                       [&](const PeerFrame& frame) {
                           Coordinator& c = m.coordinator;
                           if (c.forfeited().contains(from)) return;  // dropped before the coordinator
                           if (frame.commands.empty()) {
                               if (auto queued = c.queue_frame(from, frame); !queued) quiet(queued.error());
                               return;
                           }
                           auto placed = c.place_input(from, frame);
                           if (!placed) quiet(placed.error());
                           if (placed && *placed != frame.tick) ++moved_inputs_;
                       },
                       [&](const TickBatch& batch) { apply(m, from, batch); },
                       [&](const Message::Control& control) {
                           ASSERT_TRUE(m.coordinator.accept_control(from, control))
                               << m.coordinator.accept_control(from, control).error().to_string();
                           // Out of play, the host dropped this player's unannounced frames.
                           const auto* lost = std::get_if<control::PeerLost>(&control.kind);
                           const auto* diverged = std::get_if<control::PeerDiverged>(&control.kind);
                           if ((lost && lost->peer == m.id) || (diverged && diverged->peer == m.id)) m.was_out = true;
                       },
                       [&](const HashReport& report) { ASSERT_TRUE(m.ledger.accept_report(from, report)); },
                       [&](const Message::RecoveryChunk& chunk) {
                           auto done = m.assembler.accept(m.coordinator, from, chunk);
                           ASSERT_TRUE(done) << done.error().to_string();
                           if (*done) m.received_snapshot = std::move(**done);
                       },
                       [&](const auto&) { FAIL() << "a message the rig does not send"; },
                   },
                   value);
    }

    void apply(RigMachine& m, PeerId from, TickBatch batch) {
        if (auto restored = m.coordinator.restore_work(batch)) batch = std::move(*restored);
        auto valid = m.coordinator.validate_tick(from, batch);
        ASSERT_TRUE(valid) << m.id << " at " << batch.tick << ": " << valid.error().to_string();
        execute(m, batch);
    }

    // Executes an agreed batch and files it as the bridge does.
    void execute(RigMachine& m, const TickBatch& batch) {
        m.state = next_state(m.state, batch);
        if (m.spoil_after && batch.tick >= *m.spoil_after) m.state[0] ^= 0x80;
        ASSERT_TRUE(m.coordinator.acknowledge_tick(config_.host, batch));
        m.checkpoints_by_tick[batch.tick] = *m.coordinator.checkpoint_digest();
        const Digest session = session_digest(m);
        m.ring.push({batch.frames, batch.tick, session, m.state, {static_cast<std::uint32_t>(batch.tick), 0, 0}});
        for (const PeerFrame& frame : batch.frames) {
            if (!frame.commands.empty()) m.recorded.push_back(frame);
        }
        if ((batch.tick + 1) % kCheckpointInterval == 0) m.checkpoints.push_back({batch.tick, m.state});
        auto report = m.ledger.record(batch.tick, session);
        ASSERT_TRUE(report) << report.error().to_string();
        if (*report) broadcast(m.id, Message{**report});
    }

    SessionConfig config_;
    std::mt19937 random_;
    std::vector<RigMachine> machines_;
    std::vector<TickBatch> host_batches_;
    std::size_t quiet_refusals_ = 0;
    std::size_t moved_inputs_ = 0;
};

}  // namespace kx::net::lockstep_testing
