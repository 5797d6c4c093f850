// The menu art's heavy steps on the sample data folder: the graphics
// archive's sheets, the frontend cut-outs, and an image decode beside a plain
// copy of its output.
#include <cstring>
#include <filesystem>

#include <benchmark/benchmark.h>

#include "kx/assets/native.hpp"
#include "kx/client/menu_art/frontend.hpp"
#include "kx/client/menu_art/sprites.hpp"
#include "kx/testkit/image.hpp"
#include "kx/testkit/sample_data.hpp"
#include "kx/testkit/temp_dir.hpp"

namespace kx::client::menu_art {
namespace {

// The folder is declared before the index, so it is destroyed after it and the files are still
// there for as long as the index lives.
struct Sample {
    kx::testkit::TempDir dir;
    std::shared_ptr<const kx::assets::NativeDirectory> index;
    Sample() {
        (void)kx::testkit::write_sample_data(dir.path());
        index = *kx::assets::NativeDirectory::open(dir.path(), kx::assets::kSourceWorkerLimits);
    }
};
// Built on the first call and then shared, so the sample folder is written once for the whole run.
Sample& sample() {
    static Sample s;
    return s;
}

void BM_GfxArtLoad(benchmark::State& state) {
    // Each round loads the sheets anew; DoNotOptimize keeps the compiler from dropping a result
    // nobody reads.
    for (auto _ : state) benchmark::DoNotOptimize(GfxArt::load(*sample().index));
}
BENCHMARK(BM_GfxArtLoad)->Unit(benchmark::kMillisecond);

void BM_FrontendDerive(benchmark::State& state) {
    // Read before the loop, so the time covers the derivation and not the file access.
    const auto exe = read_original_file(*sample().index, "frontend.exe");
    for (auto _ : state) benchmark::DoNotOptimize(frontend::derive(*exe));
}
BENCHMARK(BM_FrontendDerive)->Unit(benchmark::kMillisecond);

// The palette holds 255 colours of three bytes, its values wrapping after 255, and the pixels run
// through all 256 byte values, so the decoder meets the full range of indices.
std::vector<std::uint8_t> wide_image() {
    std::vector<std::uint8_t> palette(255 * 3);
    for (std::size_t i = 0; i < palette.size(); ++i) palette[i] = static_cast<std::uint8_t>(i);
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(kx::testkit::image_row_bytes(1920, true)) * 696);
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(i % 256);
    return kx::testkit::write_image(
        {.name = "wide", .width = 1920, .height = 696, .eight_bit = true, .palette = palette, .pixels = pixels});
}

void BM_DecodeImage1920x696(benchmark::State& state) {
    // Building the image stays outside the timed loop.
    const auto bytes = wide_image();
    for (auto _ : state) benchmark::DoNotOptimize(decode_image(bytes));
}
BENCHMARK(BM_DecodeImage1920x696)->Unit(benchmark::kMicrosecond);

// The anchor: copying the decoded RGBA once.
void BM_MemcpyRgba1920x696(benchmark::State& state) {
    // 1920 * 696 * 4 = 5345280 bytes, four for each pixel.
    const std::vector<std::uint8_t> from(1920 * 696 * 4, 7);
    std::vector<std::uint8_t> to(from.size());
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size());
        // Exposing the pointer and then clobbering memory makes the copied bytes count as read;
        // without the pair the compiler could remove the copy.
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MemcpyRgba1920x696)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kx::client::menu_art
