// Reading and validating a full version-5 controls file, beside the floor of
// any reader of it: splitting the same bytes into lines with memchr.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "kx/client/controls_input/controls_file.hpp"
#include "kx/client/controls_input/game_bindings.hpp"

namespace {

using namespace kx::client::desktop;

// The text is built once, on the first call, which both benchmarks make before their timed loops,
// so writing it is never timed and both read the same bytes.
const std::string& modern_file() {
    static const std::string text = game_controls_text(modern_game_controls());
    return text;
}

void BM_ControlsFileRead(benchmark::State& state) {
    const std::string& text = modern_file();
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    for (auto _ : state) {
        auto set = parse_game_controls(bytes);
        benchmark::DoNotOptimize(set);
    }
    // Total bytes over all iterations, so the rate compares directly with the line splitter's.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ControlsFileRead);

void BM_ControlsFileLinesMemchr(benchmark::State& state) {
    const std::string& text = modern_file();
    for (auto _ : state) {
        std::size_t lines = 0;
        const char* at = text.data();
        const char* end = at + text.size();
        // Each pass resumes one past the newline found. For "a\nb\n" the offsets go 0, 2, 4; at 4
        // the length is 0, memchr returns null and the loop ends with two lines.
        while (const void* found = std::memchr(at, '\n', static_cast<std::size_t>(end - at))) {
            ++lines;
            at = static_cast<const char*>(found) + 1;
        }
        // Without this use of the count, the optimizer could drop the scan.
        benchmark::DoNotOptimize(lines);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ControlsFileLinesMemchr);

}  // namespace
