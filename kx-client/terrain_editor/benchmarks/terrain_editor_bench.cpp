// The brush and the saved terrain record beside the bare work they cannot
// avoid: a radius-80 stroke across the whole drawing beside a memset of the
// drawing's 167,040 bytes (target: within 20×), and decoding a complete
// record beside the SHA-256 of its bytes, which decoding computes anyway
// (target: within 2×).
#include <cstring>

#include <benchmark/benchmark.h>

#include "kx/base/sha256.hpp"
#include "kx/client/terrain_editor/codec.hpp"
#include "kx/client/terrain_editor/terrain_editor.hpp"

#include "../tests/terrain_fixtures.hpp"

namespace kx::client::terrain_editor {
namespace {

void BM_StrokeFullWidthRadius80(benchmark::State& state) {
    TerrainEditor editor;
    editor.select(testing::landscape_document());
    bool erase = false;
    for (auto _ : state) {
        auto painted = editor.stroke({0, 348}, {1919, 348}, 80, erase);
        benchmark::DoNotOptimize(painted.has_value());
        erase = !erase;  // every stroke changes the drawing
    }
}
BENCHMARK(BM_StrokeFullWidthRadius80)->Unit(benchmark::kMicrosecond);

void BM_MemsetDrawing(benchmark::State& state) {
    std::vector<std::uint8_t> drawing(kDrawingBytes);
    std::uint8_t fill = 0;
    for (auto _ : state) {
        std::memset(drawing.data(), ++fill, drawing.size());
        benchmark::DoNotOptimize(drawing.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MemsetDrawing)->Unit(benchmark::kMicrosecond);

const std::vector<std::uint8_t>& complete_record() {
    static const std::vector<std::uint8_t> bytes = [] {
        TerrainDocument document = *testing::landscape_document().with_code_provenance(
            *TerrainCodeProvenance::parse_canonical("000000003232"));
        document.preference = GenerationPreference::Open;
        return *TerrainSave::encode(document);
    }();
    return bytes;
}

void BM_DecodeSavedTerrain(benchmark::State& state) {
    const auto& bytes = complete_record();
    for (auto _ : state) {
        auto document = TerrainSave::decode(bytes);
        benchmark::DoNotOptimize(document.has_value());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_DecodeSavedTerrain)->Unit(benchmark::kMillisecond);

void BM_Sha256SavedTerrain(benchmark::State& state) {
    const auto& bytes = complete_record();
    for (auto _ : state) benchmark::DoNotOptimize(kx::base::Sha256::digest(bytes));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_Sha256SavedTerrain)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kx::client::terrain_editor
