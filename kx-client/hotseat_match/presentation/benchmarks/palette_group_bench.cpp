// The palette groups of a block at the plain frame's bound (4,194,304
// pixels) beside a bare byte-table lookup over the same pixels.
#include <array>
#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include "kx/client/hotseat_match/presentation/palette_group.hpp"

namespace {

constexpr std::size_t kPixels = 4'194'304;
constexpr std::uint16_t kWidth = 2046;  // 2044 compact columns and a tail of 2

struct Block {
    std::vector<std::uint8_t> pixels = std::vector<std::uint8_t>(kPixels);
    std::vector<std::uint8_t> rgba = std::vector<std::uint8_t>(kPixels * 4, 255);
    std::vector<std::uint8_t> mapping = std::vector<std::uint8_t>(255);
    Block() {
        for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(i * 7 % 256);
        for (std::size_t i = 0; i < mapping.size(); ++i) mapping[i] = static_cast<std::uint8_t>(i);
    }
};

const Block& block() {
    static const Block b;
    return b;
}

void build_palette_group_at_bound(benchmark::State& state) {
    const Block& b = block();
    // Whole rows only: the last partial row of the bound is left out.
    const std::size_t n = kPixels - kPixels % kWidth;
    const std::span<const std::uint8_t> pixels(b.pixels.data(), n), rgba(b.rgba.data(), n * 4);
    for (auto _ : state) {
        auto groups = kx::client::hotseat_match::presentation::environment::build_palette_group(
            pixels, kWidth, b.mapping, rgba, kPixels);
        if (!groups) state.SkipWithError("refused");
        benchmark::DoNotOptimize(groups);
    }
}
BENCHMARK(build_palette_group_at_bound)->Unit(benchmark::kMillisecond);

// The anchor: one table lookup per pixel into a buffer of the same size.
void byte_table_lookup(benchmark::State& state) {
    const Block& b = block();
    std::array<std::uint8_t, 256> table{};
    for (std::size_t v = 0; v < 256; ++v) table[v] = static_cast<std::uint8_t>(v % 4);
    std::vector<std::uint8_t> out(kPixels);
    for (auto _ : state) {
        for (std::size_t i = 0; i < kPixels; ++i) out[i] = table[b.pixels[i]];
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(byte_table_lookup)->Unit(benchmark::kMillisecond);

}  // namespace
