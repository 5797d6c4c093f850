// A periodic snapshot of the sample match (the state projection with the
// runtime's header cache) beside a memcpy of what it reads and writes: the
// projection's bytes and the actor table. It should stay within three times
// the copy, and below half a millisecond, so that a snapshot every 50 ticks
// costs under 1 % of the match. And the projection with its snapshot digest
// (what a replay check computes each snapshot) beside SHA-256 of as many
// bytes as the digest hashes.
#include "kx/client/hotseat_match/replay/match_state.hpp"
#include "kx/client/hotseat_match/replay/movement_block.hpp"

#include <cstring>
#include <vector>

#include <benchmark/benchmark.h>

#include "kx/base/sha256.hpp"
#include "kx/client/hotseat_match/replay/replay_cache.hpp"
#include "kx/replay/snapshot.hpp"

#include "sample_match.hpp"

namespace kx::client::hotseat_match::replay {
namespace {

const testing::SampleMatch& sample() {
    static const testing::SampleMatch m;
    return m;
}

std::size_t snapshot_bytes() {
    static const std::size_t bytes = project_match_state(sample().match())->bytes().size();
    return bytes;
}

// The runtime's cache of the sample match, its size hint set as after a first snapshot.
ReplayCache sample_cache(const ReplayMatch& match) {
    auto cache = ReplayCache::create(match).value();
    cache.size_hint = snapshot_bytes();
    return cache;
}

void BM_ProjectMatchStateWithCache(benchmark::State& state) {
    if (!sample().ready()) {
        state.SkipWithError(sample().error.c_str());
        return;
    }
    const ReplayMatch match = sample().match();
    auto cache = sample_cache(match);
    for (auto _ : state) benchmark::DoNotOptimize(project_match_state(match, &cache));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * snapshot_bytes()));
}
BENCHMARK(BM_ProjectMatchStateWithCache)->Unit(benchmark::kMicrosecond);

void BM_MemcpyOfTheSnapshotAndActorTable(benchmark::State& state) {
    if (!sample().ready()) {
        state.SkipWithError(sample().error.c_str());
        return;
    }
    const std::size_t bytes = snapshot_bytes() + sizeof(sim::ActorTable);
    const std::vector<std::uint8_t> from(bytes, 0x5A);
    for (auto _ : state) {
        std::vector<std::uint8_t> to(bytes);
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * snapshot_bytes()));
}
BENCHMARK(BM_MemcpyOfTheSnapshotAndActorTable)->Unit(benchmark::kMicrosecond);

// The movement block alone, unnamed.
void BM_MovementBlock(benchmark::State& state) {
    const sim::ActorTable& actors = *sample().core->actors;
    for (auto _ : state) {
        kx::replay::ProjectionWriter w(false, 40'000);
        benchmark::DoNotOptimize(encode_movement_block(w, actors));
    }
}
BENCHMARK(BM_MovementBlock)->Unit(benchmark::kMicrosecond);

// The same projection with its field map, as a replay check runs it.
void BM_ProjectMatchStateNamed(benchmark::State& state) {
    const ReplayMatch match = sample().match();
    for (auto _ : state) benchmark::DoNotOptimize(project_match_state(match));
}
BENCHMARK(BM_ProjectMatchStateNamed)->Unit(benchmark::kMillisecond);

// The label, the header fields, the tick and the length lead the bytes.
constexpr std::size_t kDigestLead = 128;

void BM_ProjectAndDigestMatchState(benchmark::State& state) {
    if (!sample().ready()) {
        state.SkipWithError(sample().error.c_str());
        return;
    }
    const ReplayMatch match = sample().match();
    auto cache = sample_cache(match);
    const kx::replay::ReplayLimits limits = kx::replay::ReplayLimits::caps();
    for (auto _ : state) {
        auto projected = project_match_state(match, &cache);
        if (!projected) state.SkipWithError(projected.error().c_str());
        auto digest = kx::replay::snapshot_digest(cache.header(), {0, projected->take_bytes()}, limits);
        if (!digest) state.SkipWithError("the digest failed");
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * (snapshot_bytes() + kDigestLead)));
}
BENCHMARK(BM_ProjectAndDigestMatchState)->Unit(benchmark::kMicrosecond);

void BM_Sha256OfTheDigestedBytes(benchmark::State& state) {
    if (!sample().ready()) {
        state.SkipWithError(sample().error.c_str());
        return;
    }
    const std::vector<std::uint8_t> bytes(snapshot_bytes() + kDigestLead, 0x5A);
    for (auto _ : state) benchmark::DoNotOptimize(base::Sha256::digest(bytes));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_Sha256OfTheDigestedBytes)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kx::client::hotseat_match::replay
