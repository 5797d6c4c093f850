// The lockstep's hot paths beside their floors in the same program: one
// agreed tick (prepare_tick and acknowledge_tick, then the next tick's
// frames queued) with every seat a player's (6, the most a session has,
// among 8 peers) and the window full, beside inserting and erasing the same
// 16 keys in a std::map (within 10 times); encoding the largest recovery
// snapshot of one-command frames beside a memcpy of its bytes (within 8
// times); and rebuilding the batch of every tick of a 360,000-tick snapshot,
// which bounds a joiner's replay.
#include <cstring>
#include <map>
#include <vector>

#include <benchmark/benchmark.h>

#include "kx/net/coordinator.hpp"
#include "kx/net/recovery.hpp"

namespace kx::net {
namespace {

constexpr std::uint8_t kBenchDelay = 4;

SessionConfig six_seat_session() {
    SessionConfig c;
    c.session.fill(3);
    c.revision = 2;
    c.host = 1;
    c.peers = {1, 2, 3, 4, 5, 6, 7, 8};
    for (PeerId p = 1; p <= 6; ++p) c.seats.push_back(Controller::of_peer(p));
    c.assets = {{1, 32, {}}};
    c.input_delay = kBenchDelay;
    return c;
}

CommandPacket bench_packet(std::uint8_t v) {
    const std::uint8_t bytes[3] = {v, 1, 2};
    return *CommandPacket::of(bytes);
}

PeerFrame bench_frame(const Coordinator& c, PeerId peer, std::uint64_t tick) {
    return *c.frame_at(peer, tick, FrameClaim{tick, static_cast<std::uint8_t>(peer), 0},
                       {bench_packet(static_cast<std::uint8_t>(tick))});
}

// A running host whose queue holds a command frame of every seated peer for
// each tick from T to T + 31.
Coordinator full_window_host() {
    const SessionConfig config = six_seat_session();
    Coordinator host = *Coordinator::create(config, 1);
    for (PeerId peer : config.peers) {
        (void)host.accept_ready(peer, Message::Ready{config.session, config.revision, host.fingerprint(), peer});
    }
    (void)host.accept_start(1, *host.start_barrier());
    const auto fill = [&](std::uint64_t tick) {
        for (PeerId peer : host.seated()) (void)host.queue_frame(peer, bench_frame(host, peer, tick));
    };
    for (std::uint64_t t = 0; t < kFrameWindow; ++t) fill(t + kBenchDelay);
    for (std::uint64_t t = 0; t < kBenchDelay; ++t) {
        (void)host.acknowledge_tick(1, *host.prepare_tick());
        fill(host.next_tick() + kFrameWindow - 1);
    }
    return host;
}

void BM_CoordinatorAgreeTick(benchmark::State& state) {
    Coordinator host = full_window_host();
    std::vector<PeerFrame> next;
    for (auto _ : state) {
        auto batch = host.prepare_tick();
        if (!batch || !host.acknowledge_tick(1, *batch)) {
            state.SkipWithError("the tick was refused");
            return;
        }
        const std::uint64_t tick = host.next_tick() + kFrameWindow - 1;
        for (PeerId peer : host.seated()) (void)host.queue_frame(peer, bench_frame(host, peer, tick));
    }
    state.counters["queued"] = static_cast<double>(host.queued().size());
}
BENCHMARK(BM_CoordinatorAgreeTick);

void BM_MapInsertEraseSixteenKeys(benchmark::State& state) {
    const Coordinator host = full_window_host();
    std::map<FrameKey, PeerFrame> queue = host.queued();
    std::vector<std::pair<FrameKey, PeerFrame>> keys;
    for (std::uint64_t tick = 1000; keys.size() < 16; ++tick) {
        for (PeerId peer = 1; peer <= 8 && keys.size() < 16; ++peer) {
            keys.emplace_back(FrameKey{tick, peer}, host.queued().begin()->second);
        }
    }
    for (auto _ : state) {
        for (const auto& [key, frame] : keys) queue.emplace(key, frame);
        for (const auto& [key, frame] : keys) queue.erase(key);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MapInsertEraseSixteenKeys);

// The most one-command frames a snapshot holds: each stores in 66 bytes,
// so 63,547 of them fill the 4 MiB encoding (65,536 would need 4,325,376).
constexpr std::size_t kLargestRecording = (kMaxSnapshotBytes - 151) / 66;

RecoverySnapshot largest_snapshot(std::uint64_t tick, std::size_t frames) {
    const SessionConfig config = six_seat_session();
    const Coordinator spectator = *Coordinator::observe(config, 9);
    RecoverySnapshot s;
    s.session = config.session;
    s.revision = config.revision;
    s.fingerprint = *config.fingerprint();
    s.tick = tick;
    // Spread over the ticks, in (tick, peer) order.
    const std::uint64_t span = tick - kBenchDelay;
    for (std::size_t i = 0; i < frames; ++i) {
        const std::uint64_t at = kBenchDelay + (i / 6) * (span * 6 / frames);
        const PeerId peer = static_cast<PeerId>(1 + i % 6);
        const std::uint8_t packet[1] = {static_cast<std::uint8_t>(i)};
        s.recorded.push_back(*spectator.frame_at(peer, at, FrameClaim{at, static_cast<std::uint8_t>(peer), 0},
                                                 {*CommandPacket::of(packet)}));
    }
    for (std::uint64_t t = tick; t < tick + kBenchDelay; ++t) {
        for (PeerId peer = 1; peer <= 6; ++peer) s.pending.push_back(*spectator.frame_at(peer, t, {}, {}));
    }
    for (std::uint64_t t = 249; t < tick; t += 250) s.checkpoints.push_back({t, {}});
    return s;
}

void BM_SnapshotEncode(benchmark::State& state) {
    RecoverySnapshot s = largest_snapshot(360000, kLargestRecording);
    s.checkpoints.clear();
    s.pending.clear();
    std::size_t size = 0;
    for (auto _ : state) {
        auto bytes = s.encode();
        if (!bytes) {
            state.SkipWithError("the snapshot did not encode");
            return;
        }
        size = bytes->size();
        benchmark::DoNotOptimize(bytes->data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}
BENCHMARK(BM_SnapshotEncode)->Unit(benchmark::kMicrosecond);

void BM_SnapshotMemcpy(benchmark::State& state) {
    RecoverySnapshot s = largest_snapshot(360000, kLargestRecording);
    s.checkpoints.clear();
    s.pending.clear();
    const std::vector<std::uint8_t> bytes = *s.encode();
    for (auto _ : state) {
        std::vector<std::uint8_t> to(bytes.size());
        std::memcpy(to.data(), bytes.data(), bytes.size());
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_SnapshotMemcpy)->Unit(benchmark::kMicrosecond);

void BM_SnapshotBatchEveryTick(benchmark::State& state) {
    const RecoverySnapshot s = largest_snapshot(360000, kLargestRecording);
    const SessionConfig config = six_seat_session();
    if (!s.validate(config)) {
        state.SkipWithError("the snapshot is not valid");
        return;
    }
    for (auto _ : state) {
        for (std::uint64_t t = 0; t < s.tick; ++t) {
            auto batch = s.batch(config, t);
            benchmark::DoNotOptimize(batch);
        }
    }
}
BENCHMARK(BM_SnapshotBatchEveryTick)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kx::net
