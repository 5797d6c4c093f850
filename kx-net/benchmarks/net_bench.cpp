// The networking core's hot paths beside their floors in the same program:
// a full Tick (8 frames of 8 commands of 17 bytes) encoded and decoded
// beside a memcpy of its bytes (within 25 times); the fingerprint of a
// 6-seat, 32-asset configuration beside SHA-256 of its encoding (within 1.5
// times); and masking a 240-byte chat line under 1,024 filter entries.
#include <cstring>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "kx/base/sha256.hpp"
#include "kx/net/chat.hpp"
#include "kx/net/codec.hpp"
#include "kx/net/config.hpp"

namespace kx::net {
namespace {

Message full_tick() {
    TickBatch batch;
    batch.session.fill(7);
    batch.revision = 3;
    batch.tick = 1000;
    batch.delay = 4;
    for (PeerId peer = 1; peer <= 8; ++peer) {
        PeerFrame f;
        f.session = batch.session;
        f.revision = batch.revision;
        f.peer = peer;
        f.base = 1000;
        f.tick = 1004;
        f.end = 1005;
        f.claim = FrameClaim{99, 1, 0};
        const std::vector<std::uint8_t> packet(17, static_cast<std::uint8_t>(peer));
        f.commands.assign(8, *CommandPacket::of(packet));
        batch.announced.push_back(std::move(f));
    }
    return Message{std::move(batch)};
}

void BM_TickEncodeDecode(benchmark::State& state) {
    const Message tick = full_tick();
    for (auto _ : state) {
        auto bytes = tick.encode();
        benchmark::DoNotOptimize(Message::decode(*bytes));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * tick.encode()->size()));
}
BENCHMARK(BM_TickEncodeDecode);

void BM_TickMemcpy(benchmark::State& state) {
    const std::vector<std::uint8_t> bytes = *full_tick().encode();
    for (auto _ : state) {
        std::vector<std::uint8_t> to(bytes.size());
        std::memcpy(to.data(), bytes.data(), bytes.size());
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_TickMemcpy);

SessionConfig wide_config() {
    SessionConfig c;
    c.session.fill(1);
    c.revision = 1;
    c.host = 1;
    c.peers = {1, 2, 3, 4, 5, 6};
    for (PeerId p = 1; p <= 6; ++p) c.seats.push_back(Controller::of_peer(p));
    for (std::uint16_t k = 0; k < 32; ++k) c.assets.push_back({k, 1000u + k, {}});
    return c;
}

void BM_ConfigFingerprint(benchmark::State& state) {
    const SessionConfig c = wide_config();
    for (auto _ : state) benchmark::DoNotOptimize(c.fingerprint());
}
BENCHMARK(BM_ConfigFingerprint);

void BM_Sha256OfTheConfigEncoding(benchmark::State& state) {
    std::vector<std::uint8_t> encoding;
    wide_config().encode(encoding);
    for (auto _ : state) benchmark::DoNotOptimize(base::Sha256::digest(encoding));
}
BENCHMARK(BM_Sha256OfTheConfigEncoding);

void BM_FilterApply(benchmark::State& state) {
    // 1,024 entries of both modes, none of which match the line, so that
    // every entry scans all of it.
    std::vector<std::uint8_t> file;
    for (int i = 0; i < 1024; ++i) {
        const std::string line = "zq" + std::to_string(i) + (i % 2 ? " p x\n" : " f no\n");
        for (char ch : line) {
            const auto b = static_cast<std::uint8_t>(ch);
            file.push_back(b > 32 ? static_cast<std::uint8_t>(b + 17) : b);
        }
    }
    const LanguageFilter filter = *LanguageFilter::parse(file);
    std::string line;
    while (line.size() < 240) line += "zap the hill with a banana ";
    line.resize(240);
    for (auto _ : state) benchmark::DoNotOptimize(filter.apply(line));
}
BENCHMARK(BM_FilterApply)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kx::net
