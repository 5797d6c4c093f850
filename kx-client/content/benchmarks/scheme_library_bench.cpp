// A full scheme library, 128 weapon copies (its largest content), encoded and
// decoded beside memcpy of the same bytes: both passes check every copy and
// take one SHA-256 over the file, so they should stay within 50 times the
// copy and under 5 ms.
#include "kx/client/content/scheme_library.hpp"

#include <cstring>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "kx/testkit/wepfile.hpp"

namespace {

using namespace kx::client::content;

const SchemeLibrary& full_scheme_library() {
    static const SchemeLibrary library = [] {
        SchemeLibrary l;
        for (int n = 0; n < 128; ++n) {
            kx::testkit::WepFile scheme;
            scheme.rows[0][0] = n;
            l.copies.push_back(
                SchemeCopy::make(fmt::format("Copy{}", n), SchemeKind::Weapons, kx::testkit::wepfile(scheme)).value());
        }
        return l;
    }();
    return library;
}

const std::vector<std::uint8_t>& full_file() {
    static const std::vector<std::uint8_t> bytes = SchemeLibrary::encode(full_scheme_library()).value();
    return bytes;
}

void BM_EncodeFullSchemeLibrary(benchmark::State& state) {
    const SchemeLibrary& library = full_scheme_library();
    for (auto _ : state) {
        auto bytes = SchemeLibrary::encode(library);
        benchmark::DoNotOptimize(bytes->data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * full_file().size()));
}
BENCHMARK(BM_EncodeFullSchemeLibrary)->Unit(benchmark::kMicrosecond);

void BM_DecodeFullSchemeLibrary(benchmark::State& state) {
    const auto& bytes = full_file();
    for (auto _ : state) {
        auto library = SchemeLibrary::decode(bytes);
        benchmark::DoNotOptimize(library->copies.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_DecodeFullSchemeLibrary)->Unit(benchmark::kMicrosecond);

// The anchor: the same bytes copied into a fresh buffer.
void BM_MemcpyFullSchemeLibrary(benchmark::State& state) {
    const auto& bytes = full_file();
    for (auto _ : state) {
        std::vector<std::uint8_t> copy(bytes.size());
        std::memcpy(copy.data(), bytes.data(), bytes.size());
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_MemcpyFullSchemeLibrary)->Unit(benchmark::kMicrosecond);

}  // namespace
