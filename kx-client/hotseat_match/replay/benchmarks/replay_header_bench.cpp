// The replay header of the sample match beside SHA-256 over as many bytes as
// the header hashes: the difference is the projection's own work, which
// should stay within 1.5 times the hashing.
#include <vector>

#include <benchmark/benchmark.h>

#include "kx/client/hotseat_match/replay/replay_cache.hpp"

#include "sample_match.hpp"

namespace kx::client::hotseat_match::replay {
namespace {

std::uint64_t g_hashed = 0;
base::Sha256Digest measuring_digest(std::span<const std::uint8_t> bytes) {
    g_hashed += bytes.size();
    return base::Sha256::digest(bytes);
}

const testing::SampleMatch& sample_match() {
    static const testing::SampleMatch m;
    return m;
}

std::uint64_t hashed_bytes() {
    g_hashed = 0;
    (void)replay_header(sample_match().match(), &measuring_digest);
    return g_hashed;
}

void BM_ReplayHeader(benchmark::State& state) {
    if (!sample_match().ready()) {
        state.SkipWithError(sample_match().error.c_str());
        return;
    }
    const ReplayMatch match = sample_match().match();
    for (auto _ : state) benchmark::DoNotOptimize(replay_header(match));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * hashed_bytes()));
}
BENCHMARK(BM_ReplayHeader)->Unit(benchmark::kMicrosecond);

void BM_Sha256OfTheSameBytes(benchmark::State& state) {
    if (!sample_match().ready()) {
        state.SkipWithError(sample_match().error.c_str());
        return;
    }
    const std::vector<std::uint8_t> bytes(hashed_bytes(), 0x5A);
    for (auto _ : state) benchmark::DoNotOptimize(base::Sha256::digest(bytes));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_Sha256OfTheSameBytes)->Unit(benchmark::kMicrosecond);

// The header's two streams apart, unnamed as the header writes them.
void BM_ConfigurationStream(benchmark::State& state) {
    const ReplayMatch match = sample_match().match();
    for (auto _ : state) benchmark::DoNotOptimize(configuration_stream(match, false));
}
BENCHMARK(BM_ConfigurationStream)->Unit(benchmark::kMicrosecond);

void BM_ResourcesStream(benchmark::State& state) {
    const ReplayMatch match = sample_match().match();
    for (auto _ : state) benchmark::DoNotOptimize(resources_stream(match, &kx::replay::sha256_digest, false));
}
BENCHMARK(BM_ResourcesStream)->Unit(benchmark::kMicrosecond);

// What a periodic snapshot pays for the header once the cache holds it.
void BM_CachedReplayHeader(benchmark::State& state) {
    if (!sample_match().ready()) {
        state.SkipWithError(sample_match().error.c_str());
        return;
    }
    const ReplayMatch match = sample_match().match();
    auto cache = ReplayCache::create(match);
    for (auto _ : state) benchmark::DoNotOptimize(cache->cached_replay_header(match));
}
BENCHMARK(BM_CachedReplayHeader)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kx::client::hotseat_match::replay
