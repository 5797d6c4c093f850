// The dialog face accessor after its first call, beside a bare acquiring
// load: it should cost about the same. And installing the sample folder's
// menu bundle (every texture in the one frame) beside a memcpy of the
// bundle's pixel bytes, which the texture conversion has to copy anyway.
#include <atomic>
#include <cstring>

#include <benchmark/benchmark.h>

#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/desktop/frontend_calls.hpp"
#include "kx/client/frontend_kit/dialog_faces.hpp"
#include "kx/client/frontend_kit/menu_panel.hpp"
#include "kx/client/frontend_menu/menu_bundle.hpp"
#include "kx/client/frontend_menu/menu_textures.hpp"
#include "kx/testkit/frontend_program.hpp"
#include "kx/ui/context.hpp"

#include "shell_fakes.hpp"

namespace {

using namespace kx::client;

// The face is fetched once before the loop, so any work done on the first call stays out of the
// timing. The loop then takes just the address of the returned reference, which DoNotOptimize
// keeps alive.
void BM_FaceAccessor(benchmark::State& state) {
    frontend::frontend_ui::system_font();
    for (auto _ : state) benchmark::DoNotOptimize(&frontend::frontend_ui::system_font());
}
BENCHMARK(BM_FaceAccessor);

void BM_AtomicLoadAnchor(benchmark::State& state) {
    static int value = 0;
    // The cell always holds the address of a static, and no other thread writes it, so the loop
    // times an uncontended acquiring load.
    std::atomic<const int*> cell{&value};
    for (auto _ : state) benchmark::DoNotOptimize(cell.load(std::memory_order_acquire));
}
BENCHMARK(BM_AtomicLoadAnchor);

// Parsed on the first call and then shared, so the install and copy benchmarks work on the same
// pixels. Each value() throws if its step failed, and the static then stays unset for the next
// call to try again.
std::shared_ptr<const frontend_menu::MenuAssets> sample_bundle() {
    static const auto bundle = std::make_shared<const frontend_menu::MenuAssets>(
        frontend_menu::MenuAssets::from_bundle(
            frontend_menu::MenuAssets::bundle_from_pe(kx::testkit::frontend_program()).value())
            .value());
    return bundle;
}

// Every image the installation turns into a texture.
std::vector<const frontend_menu::MenuImage*> uploaded_images(const frontend_menu::MenuAssets& a) {
    // The pointers refer into the bundle, so it must outlive the list. For sample_bundle() the
    // function's static sees to that, even when the caller drops its own shared_ptr.
    std::vector<const frontend_menu::MenuImage*> v;
    for (const auto& i : a.images) v.push_back(&i);
    // These are optional single images, and an absent one adds nothing. The double dereference
    // goes through the pointer and then the optional, so the address taken is that of the stored
    // image and not of a copy.
    for (const auto* single : {&a.credits_background, &a.statistics_background, &a.mission_failure_background})
        if (*single) v.push_back(&**single);
    if (a.missions_button_faces)
        for (const auto& i : *a.missions_button_faces) v.push_back(&i);
    // Here each optional holds a whole list, hence the extra inner loop.
    for (const auto* list : {&a.results_artwork, &a.editor_icons, &a.video_previews})
        if (*list)
            for (const auto& i : **list) v.push_back(&i);
    for (const auto* i : frontend_menu::image_list_bitmaps(a)) v.push_back(i);
    return v;
}

void BM_InstallSampleBundle(benchmark::State& state) {
    desktop::testing::Rig rig;
    desktop::DesktopShell shell(std::nullopt, rig.environment(std::unexpected(std::string("none")), {}, {}));
    const kx::ui::Context ctx;
    const auto bundle = sample_bundle();
    std::size_t bytes = 0;
    // Summed over the same list as in the copy anchor, so the bytes per second of both benchmarks
    // can be compared directly.
    for (const auto* i : uploaded_images(*bundle)) bytes += i->pixels.size();
    for (auto _ : state) {
        frontend::install_menu_panel(shell, ctx, bundle, "ready");
        benchmark::DoNotOptimize(shell.frontend.panel.menu_images.size());
        (void)ctx.take_textures_delta();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_InstallSampleBundle)->Unit(benchmark::kMillisecond);

void BM_CopySamplePixelsAnchor(benchmark::State& state) {
    const auto images = uploaded_images(*sample_bundle());
    std::size_t bytes = 0;
    for (const auto* i : images) bytes += i->pixels.size();
    // Sized and zeroed once outside the loop, so allocation is not timed and each pass overwrites
    // the same buffer.
    std::vector<std::uint8_t> into(bytes);
    for (auto _ : state) {
        std::size_t at = 0;
        // Images are packed end to end. With sizes of 16 and 64 bytes the copies start at 0 and
        // 16, and the offset ends at 80, which is the buffer's size, so the last copy cannot run
        // past it.
        for (const auto* i : images) {
            std::memcpy(into.data() + at, i->pixels.data(), i->pixels.size());
            at += i->pixels.size();
        }
        benchmark::DoNotOptimize(into.data());
        // Together with the escaped pointer above, this makes the compiler treat the buffer as
        // read, so the copies cannot be dropped as dead stores.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_CopySamplePixelsAnchor)->Unit(benchmark::kMillisecond);

}  // namespace
