// Reading a full named terrain library (64 records, or as many of the
// fixture's complete records as 32 MiB holds) beside the SHA-256
// of the same bytes. Decoding hashes the file and then checks every record
// again (its own SHA-256 and fields), so the target is within 2.5×.
#include <algorithm>

#include <benchmark/benchmark.h>

#include "kx/base/sha256.hpp"
#include "kx/client/terrain_editor/codec.hpp"
#include "kx/client/terrain_editor/library.hpp"

#include "../tests/terrain_fixtures.hpp"

namespace kx::client::terrain_editor {
namespace {

const std::vector<std::uint8_t>& full_library_file() {
    static const std::vector<std::uint8_t> bytes = [] {
        auto record = std::make_shared<const std::vector<std::uint8_t>>(*TerrainSave::encode(testing::landscape_document()));
        std::vector<LibraryEntry> entries;
        // 64 records, or as many of the fixture's as the 32 MiB file holds.
        const std::size_t fit = (kTerrainLibraryMaxBytes - 46) / (record->size() + 16);
        for (std::size_t i = 0; i < std::min<std::size_t>(64, fit); ++i)
            entries.push_back({"Terrain " + std::to_string(i), record});
        return *Library::encode(entries);
    }();
    return bytes;
}

void BM_DecodeLibrary64(benchmark::State& state) {
    const auto& bytes = full_library_file();
    if (auto first = Library::decode(bytes); !first) {
        state.SkipWithError(first.error().c_str());
        return;
    }
    for (auto _ : state) {
        auto library = Library::decode(bytes);
        benchmark::DoNotOptimize(library.has_value());
    }
    state.counters["entries"] = static_cast<double>(Library::decode(bytes)->entries.size());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_DecodeLibrary64)->Unit(benchmark::kMillisecond);

void BM_Sha256Library64(benchmark::State& state) {
    const auto& bytes = full_library_file();
    for (auto _ : state) benchmark::DoNotOptimize(kx::base::Sha256::digest(bytes));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_Sha256Library64)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kx::client::terrain_editor
