// Decoding a 64 MiB replay log beside a memcpy of its bytes: the decoder
// checks every record before it reserves anything and then copies each
// snapshot once, which should stay within twice the copy.
#include "kx/replay/replay_log.hpp"

#include <cstring>
#include <vector>

#include <benchmark/benchmark.h>

namespace kx::replay {
namespace {

constexpr ReplayLimits kCaps = ReplayLimits::caps();

// 64 MiB: 100,000 commands and 62 snapshots of 1 MiB.
const std::vector<std::uint8_t>& log_file() {
    static const std::vector<std::uint8_t> file = [] {
        ReplayLog log;
        log.commands.reserve(100'000);
        for (std::uint64_t i = 0; i < 100'000; ++i)
            log.commands.push_back({i / 4, i + 1, 1, i % 3 == 0 ? std::optional<std::uint64_t>(i) : std::nullopt,
                                    Action::of(i % 2 ? ActionKind::SelectWeapon : ActionKind::ControlPress, i % 14)});
        for (std::uint64_t t = 0; t < 62; ++t) log.snapshots.push_back({t * 50, std::vector<std::uint8_t>(1 << 20, 7)});
        return log.encode(kCaps).value();
    }();
    return file;
}

void BM_DecodeReplayLog(benchmark::State& state) {
    const std::vector<std::uint8_t>& file = log_file();
    for (auto _ : state) benchmark::DoNotOptimize(ReplayLog::decode(file, ReplayHeader{}, kCaps));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.size()));
}
BENCHMARK(BM_DecodeReplayLog)->Unit(benchmark::kMillisecond);

void BM_MemcpyOfTheLog(benchmark::State& state) {
    const std::vector<std::uint8_t>& file = log_file();
    for (auto _ : state) {
        std::vector<std::uint8_t> to(file.size());
        std::memcpy(to.data(), file.data(), file.size());
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.size()));
}
BENCHMARK(BM_MemcpyOfTheLog)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kx::replay
