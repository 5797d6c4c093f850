// Parsing the longest line the lobby service may send (8,191 bytes before
// its line feed: a listing with many pairs, some quoted and escaped) beside
// its anchor in the same program: memchr finding the line feed in the same
// bytes, the least any reader of the line must do.
#include <cstring>
#include <string>

#include <benchmark/benchmark.h>

#include "kx/client/network_discovery/line.hpp"

namespace {

using kx::client::network_discovery::Line;

std::string longest_line() {
    std::string line = "lobby/list|kx0000000002 lobby1_Q-z locked name=\"Friday \\\"night\\\" game\" host=Anna";
    for (int i = 0; line.size() < 8191; ++i) {
        line += i % 4 == 0 ? " note" + std::to_string(i) + "=\"a quoted value with spaces\""
                           : " key" + std::to_string(i) + "=value" + std::to_string(i);
    }
    line.resize(8191);
    if (line.back() == '\\' || line.back() == ' ') line.back() = 'x';
    // Close a quote the cut may have left open.
    std::size_t quotes = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '\\') {
            ++i;
        } else if (line[i] == '"') {
            ++quotes;
        }
    }
    if (quotes % 2 == 1) line.back() = '"';
    return line;
}

void BM_NohubLineParse(benchmark::State& state) {
    const std::string line = longest_line();
    if (!Line::parse(line)) state.SkipWithError("the line does not parse");
    for (auto _ : state) {
        auto parsed = Line::parse(line);
        benchmark::DoNotOptimize(parsed);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * line.size()));
}
BENCHMARK(BM_NohubLineParse);

void BM_NohubLineMemchrAnchor(benchmark::State& state) {
    std::string bytes = longest_line() + "\n";
    for (auto _ : state) {
        benchmark::DoNotOptimize(bytes.data());
        const void* end = std::memchr(bytes.data(), '\n', bytes.size());
        benchmark::DoNotOptimize(end);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_NohubLineMemchrAnchor);

}  // namespace
