// Parsing the longest line the lobby service may send, 8,191 bytes before
// its line feed, beside its anchor in the same program: memchr finding the
// line feed in the same bytes, the least any reader of the line must do.
// The line is a listing whose last value, quoted and with spaces, fills
// the limit; a second line of the same length made of 400 short pairs
// shows the cost of many tokens.
#include <cstring>
#include <string>

#include <benchmark/benchmark.h>

#include "kx/client/network_discovery/line.hpp"

namespace {

using kx::client::network_discovery::Line;

constexpr std::size_t kLongest = 8191;
const std::string kHead =
    "lobby/list|kx0000000002 lobby1_Q-z locked name=\"Friday \\\"night\\\" game\" host=Anna rules=27 protocol=11 "
    "players=2 capacity=8 protected=0 kind=game";

std::string long_value_line() {
    std::string line = kHead + " note=\"";
    while (line.size() < kLongest - 1) line += "a long note ";
    line.resize(kLongest - 1);
    return line + "\"";
}

std::string many_pairs_line() {
    std::string line = kHead;
    for (int i = 0; line.size() < kLongest; ++i) line += " k" + std::to_string(i) + "=v" + std::to_string(i);
    line.resize(kLongest);
    return line;
}

void parse_line(benchmark::State& state, const std::string& line) {
    if (line.size() != kLongest || !Line::parse(line)) state.SkipWithError("not a longest line that parses");
    for (auto _ : state) {
        auto parsed = Line::parse(line);
        benchmark::DoNotOptimize(parsed);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * line.size()));
}

void BM_NohubLineParse(benchmark::State& state) { parse_line(state, long_value_line()); }
BENCHMARK(BM_NohubLineParse);

void BM_NohubLineParseManyPairs(benchmark::State& state) { parse_line(state, many_pairs_line()); }
BENCHMARK(BM_NohubLineParseManyPairs);

void BM_NohubLineMemchrAnchor(benchmark::State& state) {
    const std::string bytes = long_value_line() + "\n";
    for (auto _ : state) {
        benchmark::DoNotOptimize(bytes.data());
        const void* end = std::memchr(bytes.data(), '\n', bytes.size());
        benchmark::DoNotOptimize(end);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_NohubLineMemchrAnchor);

}  // namespace
