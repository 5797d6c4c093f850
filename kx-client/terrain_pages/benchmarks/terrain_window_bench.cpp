// One frame of the original-look terrain window on its Preview tab, drawn
// from the sample folder's menu bundle through the frontend router with a
// complete landscape and its picture installed, beside one frame of as many
// plain toolkit buttons as the window has controls. A frame that edits
// nothing uploads no texture: the benchmark fails if one does.
#include <benchmark/benchmark.h>

#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/desktop/frontend_calls.hpp"
#include "kx/client/desktop/frontend_frame.hpp"
#include "kx/client/frontend_kit/menu_panel.hpp"
#include "kx/client/frontend_menu/menu_bundle.hpp"
#include "kx/testkit/frontend_program.hpp"
#include "kx/testkit/landscape.hpp"
#include "kx/ui/accessibility.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/frame_output.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widgets/button.hpp"

#include "shell_fakes.hpp"

namespace terrain_window_bench {

using namespace kx::client;
namespace ui = kx::ui;

constexpr ui::Rect kWindowScreen{{0, 0}, {1280, 800}};
// Back, three tabs, Files and tools, Use landscape, the object code field,
// the theme choice, the amount control and Generate.
constexpr int kWindowControls = 10;

ui::RawInput terrain_window_input() {
    ui::RawInput raw;
    raw.screen_rect = kWindowScreen;
    raw.events = {ui::Event::pointer_moved({640, 400})};
    return raw;
}

void BM_TerrainWindowPreviewFrame(benchmark::State& state) {
    desktop::testing::Rig rig;
    desktop::DesktopShell shell(std::nullopt, rig.environment(std::unexpected(std::string("none")), {}, {}));
    ui::Context ctx;
    ctx.set_accessibility_active(true);
    auto bundle = std::make_shared<const frontend_menu::MenuAssets>(
        frontend_menu::MenuAssets::from_bundle(
            frontend_menu::MenuAssets::bundle_from_pe(kx::testkit::frontend_program()).value())
            .value());
    frontend::install_menu_panel(shell, ctx, std::move(bundle), "ready");
    (void)shell.shell.enter(0);
    (void)shell.shell.hotseat();
    (void)shell.shell.open_editor(shell::EditorKind::Terrain);
    desktop::TerrainPanel& t = shell.terrain;
    t.saved_terrain_requested = true;
    kx::testkit::LandscapeSpec spec = kx::testkit::generated_landscape();
    spec.border_word = 0;
    auto landscape = std::make_shared<const std::vector<std::uint8_t>>(kx::testkit::write_landscape(spec));
    t.editor.current = desktop::TerrainDocument::from_landscape(landscape, t.draft).value();
    t.preview.texture = ctx.add_named_texture("terrain-editor-appearance", ui::ColorImage({1920, 696}, {}), {});
    t.preview.installed = true;
    t.preview.landscape = landscape;
    // The first frames lay the fonts out and upload the installed textures.
    bool drawn = false;
    for (int i = 0; i < 3; ++i) {
        const ui::FrameOutput out =
            ctx.run_ui(terrain_window_input(), [&](ui::Ui& root) { frontend::draw_frontend_frame(shell, root); });
        drawn = false;
        for (const auto& [id, node] : out.accessibility_update->nodes)
            if (node.label == "Current complete landscape appearance") drawn = true;
    }
    if (!drawn) {
        state.SkipWithError("the terrain window is not drawn with its picture");
        return;
    }
    std::int64_t uploads = 0;
    for (auto _ : state) {
        ui::FrameOutput out =
            ctx.run_ui(terrain_window_input(), [&](ui::Ui& root) { frontend::draw_frontend_frame(shell, root); });
        uploads += static_cast<std::int64_t>(out.textures_delta.set.size());
        benchmark::DoNotOptimize(out.shapes.data());
    }
    if (uploads != 0) state.SkipWithError("a frame without edits uploaded a texture");
    state.counters["uploads"] = static_cast<double>(uploads);
}
BENCHMARK(BM_TerrainWindowPreviewFrame)->Unit(benchmark::kMicrosecond);

void BM_TerrainWindowButtonsAnchor(benchmark::State& state) {
    ui::Context ctx;
    ctx.set_accessibility_active(true);
    for (auto _ : state) {
        ui::FrameOutput out = ctx.run_ui(terrain_window_input(), [&](ui::Ui& root) {
            for (int i = 0; i < kWindowControls; ++i)
                benchmark::DoNotOptimize(ui::Button{ui::WidgetText("Generate landscape")}.ui(root).clicked);
        });
        benchmark::DoNotOptimize(out.shapes.data());
    }
}
BENCHMARK(BM_TerrainWindowButtonsAnchor)->Unit(benchmark::kMicrosecond);

}  // namespace terrain_window_bench
