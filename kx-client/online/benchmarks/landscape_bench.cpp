// The Landscape panel's per-frame work on a Setup of about 1 MiB (a team
// pool filling the Setup's limit): its encoding and SHA-256 digest, beside
// kx-base's SHA-256 of the same encoded bytes in the same process. Only the
// ratio of the two is meaningful on a shared machine.
#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include "kx/base/sha256.hpp"
#include "kx/client/network_lobby/setup.hpp"
#include "kx/client/online/lobby/landscape_panel.hpp"

namespace {

using namespace kx;

client::network_lobby::NetworkSetup big_setup() {
    client::network_lobby::NetworkSetup s;
    s.landscape.path = "Data/land.dat";
    s.sprite_archive.path = "Data/sprites.dat";
    // Whole team records up to just under the limit, with room for the rest.
    const std::size_t records = (client::network_lobby::kSetupLimit - 4096) / client::network_lobby::kTeamRecordBytes;
    std::vector<std::uint8_t> pool(records * client::network_lobby::kTeamRecordBytes);
    for (std::size_t i = 0; i < pool.size(); ++i) pool[i] = static_cast<std::uint8_t>(i * 131u);
    s.team_pool = std::move(pool);
    return s;
}

void BM_LandscapePanelDigest(benchmark::State& state) {
    const client::network_lobby::NetworkSetup setup = big_setup();
    for (auto _ : state) benchmark::DoNotOptimize(client::online::lobby::landscape_setup_digest(setup));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(setup.encode()->size()));
}
BENCHMARK(BM_LandscapePanelDigest);

void BM_Sha256OfTheSameBytes(benchmark::State& state) {
    const std::vector<std::uint8_t> bytes = *big_setup().encode();
    for (auto _ : state) benchmark::DoNotOptimize(base::Sha256::digest(bytes));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_Sha256OfTheSameBytes);

}  // namespace
