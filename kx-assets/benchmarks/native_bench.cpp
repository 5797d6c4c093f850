// Indexing a synthetic data folder of 16,384 files in 64 folders, and
// resolving and reading 1,000 of them through the index's checks.
#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include "kx/assets/native.hpp"
#include "kx/testkit/temp_dir.hpp"

namespace {

using kx::assets::NativeDirectory;

constexpr int kFolders = 64;
constexpr int kFilesPerFolder = 256;

const kx::testkit::TempDir& synthetic_folder() {
    static const kx::testkit::TempDir dir;
    static const bool filled = [] {
        const std::string payload(64, 'x');
        for (int f = 0; f < kFolders; ++f) {
            for (int i = 0; i < kFilesPerFolder; ++i) dir.write(fmt::format("Data/Set{:02}/File{:03}.bin", f, i), payload);
        }
        return true;
    }();
    (void)filled;
    return dir;
}

// Every 16th file: 1,000 distinct paths spread over all folders.
std::vector<std::string> sample_paths() {
    std::vector<std::string> out;
    for (int n = 0; out.size() < 1000; n += 16) {
        out.push_back(fmt::format("Data/Set{:02}/File{:03}.bin", (n / kFilesPerFolder) % kFolders, n % kFilesPerFolder));
    }
    return out;
}

// The hard bounds: 16,384 files plus their folders exceed the worker's entry limit.
void BM_OpenIndex(benchmark::State& state) {
    const auto& dir = synthetic_folder();
    for (auto _ : state) {
        auto idx = NativeDirectory::open(dir.path(), kx::assets::kIndexHardBounds);
        if (!idx) state.SkipWithError("open failed");
        benchmark::DoNotOptimize(idx);
    }
    state.counters["entries"] = kFolders * kFilesPerFolder + kFolders + 1;
}
BENCHMARK(BM_OpenIndex)->Unit(benchmark::kMillisecond);

void BM_CheckedPath1000(benchmark::State& state) {
    auto idx = NativeDirectory::open(synthetic_folder().path(), kx::assets::kIndexHardBounds).value();
    const auto paths = sample_paths();
    for (auto _ : state) {
        for (const auto& p : paths) {
            auto r = idx->checked_path(p);
            if (!r) state.SkipWithError("checked_path failed");
            benchmark::DoNotOptimize(r);
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 1000);
}
BENCHMARK(BM_CheckedPath1000)->Unit(benchmark::kMillisecond);

void BM_Read1000(benchmark::State& state) {
    auto idx = NativeDirectory::open(synthetic_folder().path(), kx::assets::kIndexHardBounds).value();
    const auto paths = sample_paths();
    for (auto _ : state) {
        for (const auto& p : paths) {
            auto r = idx->read(p);
            if (!r) state.SkipWithError("read failed");
            benchmark::DoNotOptimize(r);
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 1000);
}
BENCHMARK(BM_Read1000)->Unit(benchmark::kMillisecond);

}  // namespace
