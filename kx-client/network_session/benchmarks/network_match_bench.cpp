// What an agreed tick costs beside the bare engine tick it wraps, split into
// its parts (the tick, the canonical snapshot, its SHA-256), the twelve
// ticks a frame may run, and what a recovery of a 30,000-tick history costs
// beside re-simulating the same commands locally.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <thread>

#include <benchmark/benchmark.h>

#include "kx/base/sha256.hpp"
#include "kx/client/hotseat_match/replay/replay_cache.hpp"
#include "kx/client/hotseat_match/runtime/normal_hotseat_runtime.hpp"
#include "kx/client/hotseat_match/runtime/replay_execution.hpp"
#include "kx/client/network_session/state_hasher.hpp"
#include "kx/testkit/paired_timing.hpp"

#include "session_fixture.hpp"

namespace kx::client::network_session {
namespace {

using namespace testing;

// The sample match with a longer round before sudden death: the tests'
// match ends near tick 14,500, this one lasts past the 30,000 ticks of the
// history.
inline constexpr end_to_end::MatchTiming kLongMatch{6, end_to_end::kTurnSeconds};

const std::shared_ptr<const hotseat_match::preparation::PreparedHotseatStart>& long_start() {
    static const auto start = [] {
        testkit::TempDir temp;
        auto match =
            end_to_end::prepare_match(end_to_end::kLandscape, temp.path(), true, {}, {false, true}, 1, kLongMatch);
        if (!match) std::fprintf(stderr, "long match: %s\n", match.error().c_str());
        const auto* kept = match ? match->kept_start() : nullptr;
        return kept != nullptr ? *kept : nullptr;
    }();
    return start;
}

std::expected<PreparedNetworkMatch, NetworkMatchError> prepare_long() {
    if (!long_start()) return std::unexpected(NetworkMatchError::text("the long match did not prepare"));
    return PreparedNetworkMatch::prepare(PreparedWorld{long_start(), PreparedWorld::kLocal});
}

// A host alone with the computer team, started.
NetworkMatch started_host(bool long_match = false) {
    auto match = join_host(long_match ? prepare_long() : prepare_sample());
    auto ready = match->ready();
    (void)match->coordinator().accept_ready(net::kHostPeer, *ready);
    (void)match->coordinator().accept_start(net::kHostPeer, *match->coordinator().start_barrier());
    return std::move(*match);
}

// One agreed tick of the host: its frame, the batch, the bridge.
bool agree_one(NetworkMatch& m) {
    const auto& c = m.coordinator();
    if (c.phase() != net::Coordinator::Phase::Running) return false;
    auto frame = m.make_frame_at(c.next_tick() + c.delay(), {});
    if (!frame || !m.queue_frame(net::kHostPeer, *frame)) return false;
    auto batch = c.prepare_tick();
    if (!batch) return false;
    auto accepted = m.accept_tick(net::kHostPeer, *batch);
    return accepted && !accepted->ended;
}

void BM_AcceptTick(benchmark::State& state) {
    std::optional<NetworkMatch> m = started_host();
    for (auto _ : state) {
        if (!agree_one(*m)) {
            state.PauseTiming();
            m = started_host();
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_AcceptTick)->Unit(benchmark::kMicrosecond);

// The most a frame runs: twelve agreed ticks, digests included.
void BM_TwelveAgreedTicks(benchmark::State& state) {
    std::optional<NetworkMatch> m = started_host();
    for (auto _ : state)
        for (int i = 0; i < 12; ++i)
            if (!agree_one(*m)) {
                state.PauseTiming();
                m = started_host();
                state.ResumeTiming();
            }
}
BENCHMARK(BM_TwelveAgreedTicks)->Unit(benchmark::kMillisecond);

// A frame as the program runs it: twelve banked ticks on the frame thread,
// then the rest of the frame (drawing, waiting for the display), during
// which the digest workers catch up. The pair below times the ticks of
// such frames, network and local, in one executable: their ratio is the
// price of the lockstep on the frame thread.
constexpr auto kRestOfFrame = std::chrono::milliseconds(8);
// Both rows run the same frames: the sample match's first 14,400 ticks.
// A tick's cost changes over a match (the rising water changes the
// landscape near its end), so rows left to pick their own counts would
// average different stretches of it.
constexpr benchmark::IterationCount kFramesOfTheMatch = 1200;

void rest_of_frame(benchmark::State& state) {
    state.PauseTiming();
    std::this_thread::sleep_for(kRestOfFrame);
    state.ResumeTiming();
}

// The host as a live session runs it: its reports wait for the next frame.
NetworkMatch live_host() {
    NetworkMatch host = started_host();
    host.defer_reports(true);
    return host;
}

// As a live session does, the frame starts by sending what the last
// frame's report ticks left (their digests hashed during its rest).
void BM_FrameOfTwelveNetworkTicks(benchmark::State& state) {
    std::optional<NetworkMatch> m = live_host();
    std::size_t reports = 0;
    std::size_t landscapes = 0;  // ticks that changed the landscape
    for (auto _ : state) {
        if (auto due = m->take_reports()) reports += due->size();
        for (int i = 0; i < 12; ++i) {
            const std::uint64_t revision = m->runtime().core().landscape_revision;
            if (!agree_one(*m)) {
                state.PauseTiming();
                m = live_host();
                state.ResumeTiming();
            } else if (m->runtime().core().landscape_revision != revision) {
                ++landscapes;
            }
        }
        m->release_digests();
        rest_of_frame(state);
    }
    state.counters["reports"] = benchmark::Counter(static_cast<double>(reports), benchmark::Counter::kAvgIterations);
    state.counters["landscapes"] =
        benchmark::Counter(static_cast<double>(landscapes), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_FrameOfTwelveNetworkTicks)->Unit(benchmark::kMicrosecond)->UseRealTime()->Iterations(kFramesOfTheMatch);

void BM_FrameOfTwelveLocalTicks(benchmark::State& state);

// The tick's digest as the bridge takes it: the snapshot hashed as it is
// written, beside the two parts below (the snapshot's bytes, their SHA-256).
void BM_CanonicalDigest(benchmark::State& state) {
    NetworkMatch m = started_host();
    for (int i = 0; i < 500; ++i) (void)agree_one(m);
    for (auto _ : state) benchmark::DoNotOptimize(m.canonical_digest());
}
BENCHMARK(BM_CanonicalDigest)->Unit(benchmark::kMicrosecond);

// The same match's runtime without the bridge, and the parts of the digest.
struct Bare {
    std::optional<NetworkMatch> host = started_host();
    std::unique_ptr<hotseat_match::replay::ReplayCache> cache = std::make_unique<hotseat_match::replay::ReplayCache>(
        *hotseat_match::replay::ReplayCache::create(hotseat_match::replay::replay_match(host->runtime().match())));
};

void BM_BareStepTick(benchmark::State& state) {
    Bare bare;
    for (auto _ : state) {
        auto stepped = bare.host->runtime().step_tick(false);
        if (!stepped || bare.host->runtime().core().state.turn.outcome) {
            state.PauseTiming();
            bare = Bare{};
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_BareStepTick)->Unit(benchmark::kMicrosecond);

// The same match's ticks without the session: the local match a frame runs.
void BM_FrameOfTwelveLocalTicks(benchmark::State& state) {
    Bare bare;
    for (auto _ : state) {
        for (int i = 0; i < 12; ++i) {
            auto stepped = bare.host->runtime().step_tick(false);
            if (!stepped || bare.host->runtime().core().state.turn.outcome) {
                state.PauseTiming();
                bare = Bare{};
                state.ResumeTiming();
            }
        }
        rest_of_frame(state);
    }
}
BENCHMARK(BM_FrameOfTwelveLocalTicks)->Unit(benchmark::kMicrosecond)->UseRealTime()->Iterations(kFramesOfTheMatch);

// The two frames above in turns in one loop, each followed by its rest
// (the network frame's digests are hashed in its own), the order
// alternating: both see the same machine, so their ratio holds under load.
// The counters are the mean microseconds of each frame's ticks and their
// ratio, of the wall time and of the frame thread's processor time.
void BM_FrameOfTwelveNetworkTicksAgainstLocal(benchmark::State& state) {
    std::optional<NetworkMatch> m = live_host();
    Bare bare;
    testkit::ThreadTime network, local;
    const auto network_frame = [&] {
        (void)m->take_reports();
        for (int i = 0; i < 12; ++i)
            if (!agree_one(*m)) m = live_host();
        m->release_digests();
    };
    const auto local_frame = [&] {
        for (int i = 0; i < 12; ++i) {
            auto stepped = bare.host->runtime().step_tick(false);
            if (!stepped || bare.host->runtime().core().state.turn.outcome) bare = Bare{};
        }
    };
    bool network_first = true;
    for (auto _ : state) {
        for (int side = 0; side < 2; ++side) {
            if ((side == 0) == network_first)
                network.add(network_frame);
            else
                local.add(local_frame);
            rest_of_frame(state);
        }
        network_first = !network_first;
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["network_us"] = network.wall / n * 1e6;
    state.counters["local_us"] = local.wall / n * 1e6;
    state.counters["ratio"] = network.wall / local.wall;
    state.counters["cpu_ratio"] = network.cpu / local.cpu;
}
BENCHMARK(BM_FrameOfTwelveNetworkTicksAgainstLocal)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime()
    ->Iterations(kFramesOfTheMatch);

void BM_EncodeSnapshot(benchmark::State& state) {
    Bare bare;
    for (int i = 0; i < 500; ++i) (void)bare.host->runtime().step_tick(false);
    for (auto _ : state) benchmark::DoNotOptimize(bare.host->runtime().encode_snapshot(bare.cache.get()));
}
BENCHMARK(BM_EncodeSnapshot)->Unit(benchmark::kMicrosecond);

// What the bridge does for a tick's digest on the frame thread: the
// runtime's admission words, the copy of what the tick changed into a
// reused copy, and the terrain and the controls shared while they stand.
void BM_TickStateCopy(benchmark::State& state) {
    Bare bare;
    for (int i = 0; i < 500; ++i) (void)bare.host->runtime().step_tick(false);
    TerrainCopies terrain;
    ControlsCopies controls;
    std::unique_ptr<hotseat_match::engine::MatchCore> reused;
    for (auto _ : state) {
        auto copy = copy_state(bare.host->runtime(), *bare.cache, terrain, std::move(reused), &controls);
        benchmark::DoNotOptimize(copy);
        if (copy) reused = std::move(copy->core);
    }
}
BENCHMARK(BM_TickStateCopy)->Unit(benchmark::kMicrosecond);

void BM_SnapshotSha256(benchmark::State& state) {
    Bare bare;
    for (int i = 0; i < 500; ++i) (void)bare.host->runtime().step_tick(false);
    const auto bytes = bare.host->runtime().encode_snapshot(bare.cache.get())->bytes;
    for (auto _ : state) benchmark::DoNotOptimize(base::Sha256::digest(bytes));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_SnapshotSha256)->Unit(benchmark::kMicrosecond);

// A whole match's history (up to 30,000 ticks) with the person's commands.
struct History {
    net::SessionConfig config;
    net::RecoverySnapshot snapshot;
    std::uint64_t ticks = 0;
};

// The host's match agreed up to `limit` ticks or its end; gives the ticks.
std::uint64_t play_history(NetworkMatch& match, std::uint64_t limit) {
    for (std::uint64_t t = 0; t < limit; ++t) {
        const auto& c = match.coordinator();
        if (c.phase() != net::Coordinator::Phase::Running) break;
        std::vector<replay::Action> commands;
        const auto owner = match.runtime().core().state.turn.active();
        const std::uint64_t at = c.next_tick() + c.delay();
        if (owner && owner->team == 1 && at % 60 == 0)
            commands.push_back(replay::Action::of(replay::ActionKind::ControlPress, 1));
        if (owner && owner->team == 1 && at % 60 == 15)
            commands.push_back(replay::Action::of(replay::ActionKind::ControlRelease, 1));
        auto frame = match.make_frame_at(at, commands);
        if (!frame) break;
        if (commands.empty())
            (void)match.queue_frame(net::kHostPeer, *frame);
        else
            (void)match.place_input(net::kHostPeer, *frame);
        auto batch = c.prepare_tick();
        if (!batch || !match.accept_tick(net::kHostPeer, *batch)) break;
    }
    return match.coordinator().next_tick();
}

const History& history() {
    static const History h = [] {
        History out;
        // The first run finds where the match ends; the history stops a
        // tick before, so that the session still runs.
        NetworkMatch first = started_host(true);
        const std::uint64_t length = play_history(first, 30'001);
        if (length <= 30'000) std::fprintf(stderr, "the long match ends at tick %llu\n", (unsigned long long)length);
        NetworkMatch match = started_host(true);
        out.config = match.coordinator().config();
        out.ticks = play_history(match, std::min<std::uint64_t>(length - 1, 30'000));
        auto snapshot = match.recovery_snapshot();
        if (!snapshot) std::fprintf(stderr, "snapshot: %s\n", snapshot.error().to_string().c_str());
        out.snapshot = snapshot ? *snapshot : net::RecoverySnapshot{};
        return out;
    }();
    return h;
}

void BM_Recover(benchmark::State& state) {
    const History& h = history();
    for (auto _ : state) {
        state.PauseTiming();
        auto prepared = prepare_long();
        state.ResumeTiming();
        auto rebuilt = PreparedNetworkMatch::recover(std::move(*prepared), h.config, kSpectator, h.snapshot);
        if (!rebuilt) {
            state.SkipWithError(rebuilt.error().to_string().c_str());
            break;
        }
    }
    state.counters["ticks"] = static_cast<double>(h.ticks);
    state.counters["ticks_per_second"] =
        benchmark::Counter(static_cast<double>(h.ticks), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_Recover)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same commands re-simulated by the local replay's admission and tick,
// with the replay's snapshot check every 50 ticks.
void BM_LocalResimulation(benchmark::State& state) {
    const History& h = history();
    for (auto _ : state) {
        state.PauseTiming();
        auto prepared = prepare_long();
        auto match = PreparedNetworkMatch::observe(std::move(*prepared), h.config, kSpectator);
        NormalHotseatRuntime& rt = match->runtime();
        auto cache = *hotseat_match::replay::ReplayCache::create(hotseat_match::replay::replay_match(rt.match()));
        state.ResumeTiming();
        std::size_t next = 0;
        for (std::uint64_t t = 0; t < h.ticks; ++t) {
            for (; next < h.snapshot.recorded.size() && h.snapshot.recorded[next].tick == t; ++next)
                for (const net::CommandPacket& packet : h.snapshot.recorded[next].commands) {
                    std::size_t position = 0;
                    auto action = replay::decode_action_packet(packet.view(), position);
                    const auto last = rt.last_input_ordinal();
                    const std::optional<std::uint64_t> ordinal =
                        player_input_kind(action->kind) ? std::optional(last ? *last + 1 : 1) : std::nullopt;
                    (void)hotseat_match::runtime::admit_replay_input(
                        rt, {rt.committed_tick(), rt.next_receipt(), rt.input_owner(), ordinal, *action});
                }
            (void)rt.step_tick(false);
            if ((t + 1) % 50 == 0) benchmark::DoNotOptimize(base::Sha256::digest(rt.encode_snapshot(&cache)->bytes));
        }
    }
    state.counters["ticks_per_second"] =
        benchmark::Counter(static_cast<double>(h.ticks), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_LocalResimulation)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace kx::client::network_session
