// One frame of the original-look samples page listing a bank of 256
// phrases, beside its anchor: a frame of 256 of the original look's list
// rows. And the frame that reads and parses a 4 MiB bank editor program,
// to set beside the 4 ms a frame may take.
#include <benchmark/benchmark.h>

#include "kx/assets/native.hpp"
#include "kx/client/bank_editor/original/bank_resources.hpp"
#include "kx/client/bank_editor/original/bank_window.hpp"
#include "kx/client/bank_editor/original/samples_page.hpp"
#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/frontend_kit/classic_list.hpp"
#include "kx/testkit/bank_editor_program.hpp"
#include "kx/testkit/temp_dir.hpp"
#include "kx/ui/containers/scroll_area.hpp"
#include "kx/ui/ui.hpp"

#include "shell_fakes.hpp"

namespace {

using namespace kx::client;

// Times the original-look samples page against bare list rows, and separately the loading of the
// bank editor program. SampleFrames holds a shell with one bank made in memory and a UI context
// that lives across frames; its frame() runs either the page or the rows, so both are measured
// under the same conditions. The program benchmark needs no shell: it writes a generated
// executable into a temporary game folder and refreshes an empty resource cache from it on every
// pass.
constexpr std::size_t kSampleRows = 256;

// The shell is made from the rig's environment, and members are destroyed in reverse order, so the
// rig must stay declared ahead of it.
struct SampleFrames {
    desktop::testing::Rig rig;
    std::unique_ptr<desktop::DesktopShell> shell;
    kx::ui::Context ctx;
    double time = 10.0;

    SampleFrames() {
        shell = std::make_unique<desktop::DesktopShell>(
            std::nullopt, rig.environment(std::unexpected(std::string("none")), std::nullopt, std::nullopt));
        bank_library::BankPanel& panel = shell->bank_panel;
        // With these flags set, the panel stands as loaded and the bank made below serves as its
        // content, with no library files needed.
        panel.load_requested = true;
        panel.library_ready = true;
        panel.wave_folder_loaded = true;
        bank_library::UserBank bank;
        bank.identity = 1;
        bank.name = "Voices";
        bank.catalogue = std::make_shared<const std::vector<std::uint8_t>>();
        // Multiplying by 97 shuffles the numbers: rows 0, 1, 2 and 3 become Cue0, Cue97, Cue194
        // and Cue35, since 291 modulo 256 is 35. As 97 is odd it shares no factor with 256, so
        // each number comes up exactly once and no two phrases share a key. An even factor would
        // repeat names, and emplace would then drop the later sounds.
        for (std::size_t i = 0; i < kSampleRows; ++i) {
            // Names out of order, so that every frame sorts.
            const std::string file = "Cue" + std::to_string((i * 97) % kSampleRows) + ".wav";
            bank.phrases.push_back({file, file, "", bank_library::SoundCategory::Speech});
            const auto original = *kx::assets::AssetPath::parse("Data/Wav/Speech/English/" + file);
            const auto key = bank_library::PhraseKey::of(bank_library::SoundCategory::Speech, file);
            bank.sounds.emplace(key, bank_library::OriginalSound{original});
            bank.original_sounds.emplace(key, original);
        }
        panel.editor = bank_library::VariVedide(bank_library::BankLibrary{{bank}, 2});
        panel.select(true, 1, 0);
    }
    // Runs the body as one frame and moves the clock on by a sixtieth of a second, so time never
    // stands still or depends on the speed of the machine.
    template <class Body>
    kx::ui::FrameOutput frame(Body&& body) {
        kx::ui::RawInput raw;
        raw.time = time;
        time += 1.0 / 60.0;
        raw.screen_rect = kx::ui::Rect{{0, 0}, {1280, 800}};
        return ctx.run_ui(std::move(raw), [&](kx::ui::Ui& u) { body(u); });
    }
};

void BM_OriginalSamplesPageWith256Rows(benchmark::State& state) {
    SampleFrames f;
    const auto page = [&](kx::ui::Ui& u) {
        // The view is made again for each frame, so the timing includes it.
        bank_editor::original_bank_samples_page(desktop::original_bank_view(*f.shell), u,
                                                bank_editor::SamplesPageContext{false, {0, 0}});
    };
    // These untimed frames let the context settle, so that the loop measures a repeated frame and
    // not the first one.
    for (int i = 0; i < 3; ++i) f.ctx.reuse_output(f.frame(page));
    for (auto _ : state) {
        auto out = f.frame(page);
        benchmark::DoNotOptimize(out);
        f.ctx.reuse_output(std::move(out));
    }
}
BENCHMARK(BM_OriginalSamplesPageWith256Rows)->Unit(benchmark::kMicrosecond);

// The anchor: 256 of the original look's list rows in a scroll area.
void BM_256OriginalListRows(benchmark::State& state) {
    SampleFrames f;
    std::vector<std::string> labels;
    for (std::size_t i = 0; i < kSampleRows; ++i) labels.push_back("Cue" + std::to_string(i) + ".wav");
    const auto rows = [&](kx::ui::Ui& u) {
        // The style is looked up once per frame and shared by all rows, so its cost is not
        // multiplied by 256.
        const frontend::ListRowStyle style = frontend::list_row_style(u);
        kx::ui::ScrollAreaOptions options;
        // The height limits only what is visible. The loop below still submits all 256 rows, so
        // the anchor pays for the hidden ones too.
        options.max_height = 170.0f;
        kx::ui::ScrollArea(options).show(u, [&](kx::ui::Ui& list) {
            for (std::size_t i = 0; i < labels.size(); ++i)
                benchmark::DoNotOptimize(frontend::original_list_row(list, labels[i], i == 0, true, style));
        });
    };
    for (int i = 0; i < 3; ++i) f.ctx.reuse_output(f.frame(rows));
    for (auto _ : state) {
        auto out = f.frame(rows);
        benchmark::DoNotOptimize(out);
        f.ctx.reuse_output(std::move(out));
    }
}
BENCHMARK(BM_256OriginalListRows)->Unit(benchmark::kMicrosecond);

// The frame in which the key changed: the 4 MiB program read from the game
// data, parsed, its background decoded and uploaded.
void BM_ReadBankEditorProgram4MiB(benchmark::State& state) {
    kx::testkit::TempDir dir;
    kx::testkit::PeSpec spec = kx::testkit::resource_program(kx::testkit::bank_editor_resources());
    // The generated program is given the largest size the reader's limit names, so this is the
    // costliest file by size.
    spec.file_size = static_cast<std::uint32_t>(bank_editor::kBankEditorProgramMaxBytes);
    dir.write("game/Data/Wav/VariVedide.exe", kx::testkit::write_pe(spec));
    // The folder is opened after the program is written and only once, outside the loop, so
    // opening it is not timed. value() throws if it fails, so the loop cannot run without a
    // folder.
    const auto index = kx::assets::NativeDirectory::open(dir / "game", kx::assets::kSourceWorkerLimits).value();
    kx::ui::Context ctx;
    for (auto _ : state) {
        // An empty cache on every pass forces the whole read; one kept from the pass before could
        // already hold the program. Its destruction at the end of the pass is timed as well.
        bank_editor::OriginalBankResources cache;
        bank_editor::refresh_bank_resources(cache, index, std::nullopt, ctx);
        // Without this check a failed read would look like a very fast one.
        if (!cache.loaded()) state.SkipWithError("the program was not read");
        benchmark::DoNotOptimize(cache);
    }
}
BENCHMARK(BM_ReadBankEditorProgram4MiB)->Unit(benchmark::kMillisecond);

}  // namespace
