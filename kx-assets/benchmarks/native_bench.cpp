// Indexing a synthetic data folder of 16,384 files in 64 folders, beside a
// bare walk of the same folder, and resolving and reading 1,000 of them
// through the index's checks.
#include "kx/assets/native.hpp"

#include <cstring>

#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include "kx/testkit/paired_timing.hpp"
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
            for (int i = 0; i < kFilesPerFolder; ++i)
                dir.write(fmt::format("Data/Set{:02}/File{:03}.bin", f, i), payload);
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
        out.push_back(
            fmt::format("Data/Set{:02}/File{:03}.bin", (n / kFilesPerFolder) % kFolders, n % kFilesPerFolder));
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

// The anchor: open each folder, read its names and fstatat each entry, the
// least any index of the folder has to do. Returns the entries seen.
std::size_t bare_walk(int dir_fd) {
    DIR* listing = ::fdopendir(dir_fd);
    if (listing == nullptr) {
        ::close(dir_fd);
        return 0;
    }
    std::size_t seen = 0;
    while (const dirent* ent = ::readdir(listing)) {
        if (std::strcmp(ent->d_name, ".") == 0 || std::strcmp(ent->d_name, "..") == 0) continue;
        struct stat st {};
        if (::fstatat(::dirfd(listing), ent->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        ++seen;
        if (S_ISDIR(st.st_mode)) {
            const int child = ::openat(::dirfd(listing), ent->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (child >= 0) seen += bare_walk(child);
        }
    }
    ::closedir(listing);
    return seen;
}

void BM_BareWalk(benchmark::State& state) {
    const auto& dir = synthetic_folder();
    for (auto _ : state) {
        const int fd = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        const std::size_t seen = fd < 0 ? 0 : bare_walk(fd);
        if (seen != static_cast<std::size_t>(kFolders * kFilesPerFolder + kFolders + 1))
            state.SkipWithError("walk failed");
        benchmark::DoNotOptimize(seen);
    }
}
BENCHMARK(BM_BareWalk)->Unit(benchmark::kMillisecond);

// The two above in turns in one loop: the index opened (and dropped) beside
// the bare walk of the same 16,449 entries.
void BM_OpenIndexAgainstBareWalk(benchmark::State& state) {
    const auto& dir = synthetic_folder();
    constexpr std::size_t kEntries = kFolders * kFilesPerFolder + kFolders + 1;
    kx::testkit::time_in_turns(
        state,
        [&] {
            auto idx = NativeDirectory::open(dir.path(), kx::assets::kIndexHardBounds);
            if (!idx || (*idx)->entries().size() != kEntries) state.SkipWithError("open failed");
            benchmark::DoNotOptimize(idx);
        },
        [&] {
            const int fd = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            const std::size_t seen = fd < 0 ? 0 : bare_walk(fd);
            if (seen != kEntries) state.SkipWithError("walk failed");
            benchmark::DoNotOptimize(seen);
        });
}
BENCHMARK(BM_OpenIndexAgainstBareWalk)->Unit(benchmark::kMillisecond);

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
