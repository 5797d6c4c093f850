// A thousand uploads of an unchanged scene beside one copy of the scene
// picture's bytes: a page that redraws the same scene every frame must cost
// less than sending its picture once.
#include "kx/client/desktop/scene_preview_upload.hpp"

#include <cstring>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/match_scene/world_scene.hpp"
#include "kx/ui/context.hpp"

#include "shell_fakes.hpp"

namespace {

using namespace kx::client::desktop;

// A landscape-sized picture.
constexpr std::uint16_t kSceneWidth = 1920;
constexpr std::uint16_t kSceneHeight = 696;

// The composite holds four bytes a pixel: 1920 * 696 * 4 = 5,345,280 bytes, the same size the copy
// benchmark below moves. The flat fill values 90 and 200 keep the scene the same on each run.
std::shared_ptr<kx::client::match_scene::WorldScene> landscape_scene() {
    auto scene = std::make_shared<kx::client::match_scene::WorldScene>();
    scene->scene_width = kSceneWidth;
    scene->scene_height = kSceneHeight;
    scene->composite.assign(std::size_t{kSceneWidth} * kSceneHeight * 4, 90);
    scene->atlas.width = 64;
    scene->atlas.height = 64;
    scene->atlas.pixels.assign(64 * 64 * 4, 200);
    return scene;
}

void BM_UnchangedSceneUpload1000(benchmark::State& state) {
    kx::client::desktop::testing::Rig rig;
    DesktopShell shell(std::nullopt, rig.environment(std::unexpected(std::string("none")), std::nullopt, std::nullopt));
    kx::ui::Context ctx;
    shell.scene_preview.scene = landscape_scene();
    shell.scene_preview.atlas_description = describe_scene_atlas(shell.scene_preview.scene->atlas);
    // The first upload stays outside the timed loop, and its textures are taken and dropped, so
    // the check after the loop sees only what the repeated uploads queued.
    upload_scene_preview(shell, ctx, false);
    (void)ctx.take_textures_delta();
    for (auto _ : state) {
        // One iteration is a thousand calls, so its time stands directly against one copy; a
        // single call costs a thousandth of it.
        for (int i = 0; i < 1000; ++i) upload_scene_preview(shell, ctx, false);
        benchmark::ClobberMemory();
    }
    // Nothing takes the delta inside the loop, so this one look afterwards covers all the
    // iterations without adding to their time.
    if (!ctx.take_textures_delta().set.empty()) state.SkipWithError("an unchanged scene was sent again");
}
BENCHMARK(BM_UnchangedSceneUpload1000)->Unit(benchmark::kMicrosecond);

void BM_ScenePictureMemcpy(benchmark::State& state) {
    const std::vector<std::uint8_t> picture(std::size_t{kSceneWidth} * kSceneHeight * 4, 90);
    // Allocated and zeroed before the loop, so that only the copy is timed.
    std::vector<std::uint8_t> copy(picture.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), picture.data(), picture.size());
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ScenePictureMemcpy)->Unit(benchmark::kMicrosecond);

}  // namespace
