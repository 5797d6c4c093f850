// The kept family's restore work with five full-size 1920 × 696 chooser
// pictures, beside a copy of their RGBA bytes: the work should stay within 4
// times the copy.
#include "kx/client/terrain_work/family/family_restore.hpp"

#include <atomic>
#include <cstring>

#include <benchmark/benchmark.h>

#include "kx/client/terrain_work/terrain_storage.hpp"
#include "kx/client/terrain_work/terrain_work.hpp"

namespace {

using namespace kx::client;

constexpr std::uint16_t kWide = 1920, kHigh = 696;

// The static local is built on the first call, which the benchmark makes before its loop, so
// drawing and encoding the pictures is not timed.
const std::vector<std::uint8_t>& full_family_file() {
    static const std::vector<std::uint8_t> bytes = [] {
        terrain_editor::TerrainFamily family;
        for (std::size_t i = 0; i < 5; ++i) {
            family.cards[i].settings = desktop::TerrainPanel::default_terrain_draft();
            // One bit a pixel: 1920 / 8 = 240 bytes a row, times 696 rows gives 167,040 bytes.
            std::vector<std::uint8_t> bits(std::size_t{kWide / 8} * kHigh);
            // The cast keeps the low byte (b = 7, i = 0: 259 becomes 3), and `i` shifts the
            // pattern so that the five pictures differ.
            for (std::size_t b = 0; b < bits.size(); ++b) bits[b] = static_cast<std::uint8_t>(b * 37 + i);
            family.pictures[i] = terrain_editor::FamilyImage{kWide, kHigh, std::move(bits)};
        }
        return terrain_editor::terrain_family_encode(family).value();
    }();
    return bytes;
}

void BM_FamilyRestoreFivePictures(benchmark::State& state) {
    const auto& bytes = full_family_file();
    // Stays false, so no iteration is cut short by cancellation.
    std::atomic<bool> cancelled{false};
    for (auto _ : state) {
        // A new slot for each iteration, so no result carries over from the one before.
        desktop::TerrainPreparation slot;
        if (!desktop::prepare_terrain_family(bytes, cancelled, slot)) state.SkipWithError("restore refused");
        auto value = slot.take();
        benchmark::DoNotOptimize(value);
    }
}
BENCHMARK(BM_FamilyRestoreFivePictures)->Unit(benchmark::kMillisecond);

// The anchor: the five pictures' RGBA bytes copied.
void BM_CopyFiveChooserPictures(benchmark::State& state) {
    // 1920 * 696 * 4 = 5,345,280 bytes a picture, 26,726,400 for all five.
    const std::size_t size = std::size_t{kWide} * kHigh * 4;
    std::vector<std::uint8_t> from(size * 5, 7), to(size * 5);
    for (auto _ : state) {
        for (std::size_t i = 0; i < 5; ++i) std::memcpy(to.data() + i * size, from.data() + i * size, size);
        benchmark::DoNotOptimize(to.data());
        // Makes the compiler treat the copied bytes as read, so the copies cannot be dropped.
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_CopyFiveChooserPictures)->Unit(benchmark::kMillisecond);

}  // namespace
