// The replay page's costs beside their plain anchors: saving a 4 MiB
// replay beside writing and syncing the same bytes, listing a folder of
// 4,096 replay files beside a bare readdir and fstatat loop, and a frame of
// the transport bar beside a frame of five plain buttons.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <vector>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "kx/client/action_replay/replay_controls.hpp"
#include "kx/client/action_replay/storage.hpp"
#include "kx/client/match_runtime/hotseat_runtime.hpp"
#include "kx/testkit/temp_dir.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/frame_output.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widgets/button.hpp"

namespace {

namespace storage = kx::client::action_replay::storage;

// One buffer at the largest size a replay file may have, built once and shared, so that the save
// and its plain anchor write the same bytes.
const std::vector<std::uint8_t>& replay_bytes() {
    static const std::vector<std::uint8_t> bytes(storage::kMaxReplayBytes, 0x5A);
    return bytes;
}

// Each round saves under the same name in the same folder, just as the anchor below rewrites a
// single path.
void BM_SaveReplay(benchmark::State& state) {
    kx::testkit::TempDir dir;
    const auto folder = dir / "replays";
    for (auto _ : state) {
        auto saved = storage::save_replay(folder, "bench", replay_bytes());
        if (!saved) state.SkipWithError(saved.error().c_str());
    }
}

// The lower bound for a save: truncate, write, fsync and close. The fsync makes the disk part of
// the cost, without which this would mostly time a copy into the page cache.
void BM_PlainWriteAndSync(benchmark::State& state) {
    kx::testkit::TempDir dir;
    const auto path = dir / "plain.bin";
    for (auto _ : state) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        const auto& bytes = replay_bytes();
        std::size_t done = 0;
        // write may take fewer bytes than it was given, so the loop goes on from `done` until the
        // whole buffer is out.
        while (done < bytes.size()) {
            const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        ::fsync(fd);
        ::close(fd);
    }
}

// 4,096 replay files with distinct times.
const kx::testkit::TempDir& listed_folder() {
    // Both statics are initialised once, in this order, so the folder exists before the lambda
    // fills it. The two listing benchmarks then share it and the 4,096 files are written a single
    // time.
    static const kx::testkit::TempDir dir;
    static const bool written = [] {
        dir.mkdir("replays");
        for (int i = 0; i < 4096; ++i) {
            // Padding to four digits gives r0000 to r4095, so the order by name is also the order
            // by the times set below.
            const std::string name = fmt::format("replays/r{:04}.kxreplay", i);
            dir.write(name, "x");
            dir.set_mtime(name, 1'000'000 + i);
        }
        return true;
    }();
    (void)written;
    return dir;
}

void BM_ListReplays(benchmark::State& state) {
    const auto folder = listed_folder() / "replays";
    for (auto _ : state) benchmark::DoNotOptimize(storage::list_replays(folder));
}

void BM_BareReaddirAndFstatat(benchmark::State& state) {
    const auto folder = listed_folder() / "replays";
    for (auto _ : state) {
        const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        // fdopendir takes over the descriptor: closedir closes it, and a separate close(fd) would
        // be a second one. Until then fstatat can still use it to look names up relative to the
        // folder.
        DIR* d = ::fdopendir(fd);
        std::size_t regular = 0;
        while (const dirent* e = ::readdir(d)) {
            struct stat st {};
            // Links are not followed, so a link counts as itself and not as a regular file. The
            // same test drops "." and "..", which leaves 4096.
            if (::fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode)) ++regular;
        }
        ::closedir(d);
        benchmark::DoNotOptimize(regular);
    }
}

// Runs `page` as one whole UI frame per round. The context is kept across rounds, so what it sets
// up in the first frame is not paid again, and both pages run with accessibility on, which keeps
// their numbers comparable.
void frames(benchmark::State& state, const std::function<void(kx::ui::Ui&)>& page) {
    kx::ui::Context ctx;
    ctx.set_accessibility_active(true);
    for (auto _ : state) {
        kx::ui::RawInput raw;
        raw.screen_rect = kx::ui::Rect{{0, 0}, {1280, 800}};
        kx::ui::FrameOutput out = ctx.run_ui(std::move(raw), page);
        benchmark::DoNotOptimize(out.shapes.size());
        // Hands the finished frame back to the context. `out` is moved from here, so its shape
        // count has to be read before this line.
        ctx.reuse_output(std::move(out));
    }
}

// The bar is drawn a third of the way through, at tick 40 of 120. The status never changes, so the
// frames differ only in what the context itself keeps.
void BM_TransportBarFrame(benchmark::State& state) {
    kx::client::desktop::ActionReplayStatus status;
    status.shown = true;
    status.text = "Action replay · live match frozen";
    status.played_ticks = 40;
    status.total_ticks = 120;
    frames(state, [&](kx::ui::Ui& root) {
        benchmark::DoNotOptimize(kx::client::action_replay::action_replay_controls(root, root.max_rect(), status, ""));
    });
}

// The anchor for the bar: five buttons without status text or progress, so the gap between the two
// is the cost of the bar's own work.
void BM_FivePlainButtonsFrame(benchmark::State& state) {
    frames(state, [](kx::ui::Ui& root) {
        for (const char* caption : {"Pause", "1/4 speed", "To end", "Save replay", "Return"})
            benchmark::DoNotOptimize(kx::ui::Button(kx::ui::WidgetText(caption)).ui(root).clicked);
    });
}

}  // namespace

BENCHMARK(BM_SaveReplay)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainWriteAndSync)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListReplays)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareReaddirAndFstatat)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TransportBarFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FivePlainButtonsFrame)->Unit(benchmark::kMicrosecond);
