// Import of a half-size (960 × 348) one-bit BMP into a full 1920 × 696
// drawing with its preview.
#include "kx/client/terrain_generation/terrain_import.hpp"

#include <benchmark/benchmark.h>

#include "kx/testkit/mono_bitmap.hpp"
#include "kx/testkit/temp_dir.hpp"

namespace {

// Times import_terrain_resource on one bitmap in a temporary folder. The bitmap is written and the
// folder opened once, before the loop, so neither counts towards the timings.
void BM_ImportHalfSizeBitmap(benchmark::State& state) {
    // Declared before the opened folder, so it is destroyed after it and the path outlasts its
    // user.
    kx::testkit::TempDir dir;
    kx::testkit::MonoBitmapFields fields;
    fields.width = 960;
    fields.height = 348;
    fields.pixel_fill = 0x3C;
    dir.write("half.bmp", kx::testkit::write_mono_bitmap(fields));
    auto folder = kx::assets::NativeDirectory::open(dir.path(), kx::assets::kSourceWorkerLimits);
    if (!folder) {
        state.SkipWithError("cannot index the folder");
        return;
    }
    const kx::client::terrain_generation::ImportRequest request{"half.bmp", 1,
                                                                kx::client::terrain_generation::ImportKind::Bitmap};
    for (auto _ : state) {
        // The first dereference takes the value out of the expected, the second reaches the
        // directory it points to.
        auto imported = kx::client::terrain_generation::import_terrain_resource(**folder, request, nullptr);
        if (!imported) {
            state.SkipWithError(imported.error().c_str());
            break;
        }
        benchmark::DoNotOptimize(imported);
    }
}
BENCHMARK(BM_ImportHalfSizeBitmap)->Unit(benchmark::kMillisecond);

}  // namespace
