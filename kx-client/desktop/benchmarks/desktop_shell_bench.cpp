// Building the desktop shell with every preference record present, and one
// idle frame of the shell (no input, nothing running).
#include "kx/client/desktop/desktop_shell.hpp"

#include <benchmark/benchmark.h>

#include "kx/testkit/temp_dir.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/frame_output.hpp"
#include "kx/ui/ui.hpp"

#include "shell_fakes.hpp"

namespace {

using namespace kx::client::desktop;

// The records go to two places: the .conf texts into the storage folder on disk, the rest into the
// in-memory files of the test rig. Their texts must stay in step with what the shell's readers
// accept, or the benchmark times a shell that restores less.
void write_every_record(const kx::testkit::TempDir& dir, testing::StoreFiles& files) {
    dir.write("storage/window-v1.conf", "tarvold-window\nversion=1\nwidth=1600\nheight=900\nmaximized=0\n");
    dir.write("storage/menu-v1.conf",
              "tarvold-menu\nversion=1\nsize=110\nlive=1\nfullscreen=0\ncensor=1\nrumble=1\nclassic=0\n"
              "titles=game\nonboarded=1\n");
    dir.write("storage/comfort-v1.conf",
              "kx-comfort\nversion=1\nmotion=0\nflashing=0\ncaptions=1\nsmooth=1\nfollow=1\ncontrast=0\ntext=125\n");
    dir.write("storage/display-v1.conf", "kx-display\nversion=1\nui=2\nworld=more\n");
    // 4096 times "a5" is 8192 hex digits, or 4096 bytes. The setup record carries the string
    // twice, as its options and as its weapons.
    std::string hex;
    for (int i = 0; i < 4096; ++i) hex += "a5";
    dir.write("storage/play-setup-v1.conf",
              "tarvold-play-setup\nversion=1\nteams=1,2,3\nrevivo=4,4,4,0,0,0\nwins=2\n"
              "options-file=Options/Revivo.opt\noptions=" +
                  hex + "\nweapons-file=\nweapons=" + hex + "\nterrain=\nterrain-theme=\nterrain-water=\n");
    dir.write("storage/multiplayer-v1.conf", "kx-multiplayer\nversion=1\nname=Ann\nconnection=1\nnation=7\n");
    dir.write("storage/multiplayer-servers-v1.conf",
              "kx-multiplayer-servers\nversion=1\nlobby=lobby.example:9980\nrelay=relay.example:8890\n");
    dir.write("storage/data-folder-v1.conf", "tarvold-data-folder\nversion=1\npath=/games/Davove2\n");
    files.files["audio-settings.bin"] = {0, 80, 0, 90, 1, 100};
    files.files["music-files-v1.txt"] = {'m', '/', '{', 'N', 'N', '}', '.', 'o', 'g', 'g'};
    std::vector<std::uint8_t> cd{'K', 'X', 'C', 'D', 'O', 'R', 'D', 1};
    // Keeps the eight bytes above and appends 36 bytes of value 3, for 44 in all.
    cd.resize(44, 3);
    files.files["cd-order-v1.bin"] = cd;
    files.files["preview-keys-v1.conf"] = {'J', ',', 'L'};
}

// The records are written once, before timing starts. An iteration then covers making the
// environment, building the shell and destroying it.
void BM_DesktopShellNewWithEveryRecord(benchmark::State& state) {
    kx::testkit::TempDir dir;
    testing::Rig rig;
    write_every_record(dir, *rig.files);
    for (auto _ : state) {
        DesktopShell shell(std::nullopt, rig.environment(dir.path() / "storage", dir.path(), dir.path()));
        benchmark::DoNotOptimize(shell.restored_setup);
    }
    // Builds one more shell after the timed loop, so the check adds nothing to the result. A setup
    // that was not restored marks the run as failed.
    if (!DesktopShell(std::nullopt, rig.environment(dir.path() / "storage", dir.path(), dir.path())).restored_setup)
        state.SkipWithError("the battle setup record was not accepted");
}
BENCHMARK(BM_DesktopShellNewWithEveryRecord)->Unit(benchmark::kMicrosecond);

// The shell and the context live across iterations, so building them is not timed. The storage
// folder is empty, so no saved record shapes the frame.
void BM_IdleShellFrame(benchmark::State& state) {
    kx::testkit::TempDir dir;
    testing::Rig rig;
    dir.mkdir("storage");
    DesktopShell shell(std::nullopt, rig.environment(dir.path() / "storage", std::nullopt, std::nullopt));
    kx::ui::Context ctx;
    // The same 1280 by 800 as the screen rectangle below; change the two together.
    const kx::ui::native::WindowState window{nullptr, 1280, 800, false, false, false};
    for (auto _ : state) {
        // Made anew for each frame, because `run_ui` takes it by move. The shell's hook must
        // therefore see it before that call.
        kx::ui::RawInput raw;
        raw.screen_rect = kx::ui::Rect{{0, 0}, {1280, 800}};
        shell.raw_input_hook(ctx, raw);
        auto out = ctx.run_ui(
            std::move(raw), [&](const kx::ui::Context& c) { shell.logic(c, window); },
            [&](kx::ui::Ui& u) { shell.ui(u, window); });
        // Using the shape count keeps the compiler from dropping the frame's work as unused.
        benchmark::DoNotOptimize(out.shapes.size());
    }
}
BENCHMARK(BM_IdleShellFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
