// One frame of the hub's terrain column with a five-card family and a
// drawing, beside one frame of as many plain toolkit buttons as the column
// has controls; the ratio of the two is what to watch.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/desktop/terrain_work_calls.hpp"
#include "kx/client/terrain_pages/hub/controls_page.hpp"
#include "kx/testkit/landscape.hpp"
#include "kx/ui/accessibility.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/frame_output.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widgets/button.hpp"

#include "shell_fakes.hpp"

namespace hub_controls_bench {

using namespace kx::client;
namespace ui = kx::ui;

constexpr ui::Rect kHubScreen{{0, 0}, {1280, 4000}};
// The library's buttons and fields, the browser's two drop-downs, two
// fields and three buttons, five cards and the type field, the code
// controls, the toolbar, the cursor row, the canvas and eight actions.
constexpr int kHubControls = 50;

ui::RawInput hub_input() {
    ui::RawInput raw;
    raw.screen_rect = kHubScreen;
    raw.events = {ui::Event::pointer_moved({640, 400})};
    return raw;
}

void BM_HubTerrainControlsFrame(benchmark::State& state) {
    desktop::testing::Rig rig;
    desktop::DesktopShell shell(std::nullopt, rig.environment(std::unexpected(std::string("none")), {}, {}));
    ui::Context ctx;
    ctx.set_accessibility_active(true);
    (void)shell.shell.enter(0);
    (void)shell.shell.hotseat();
    (void)shell.shell.open_editor(shell::EditorKind::Terrain);
    desktop::TerrainPanel& t = shell.terrain;
    t.saved_terrain_requested = true;
    t.named_library_requested = true;
    kx::testkit::LandscapeSpec spec = kx::testkit::generated_landscape();
    spec.border_word = 0;
    auto landscape = std::make_shared<const std::vector<std::uint8_t>>(kx::testkit::write_landscape(spec));
    t.editor.current = desktop::TerrainDocument::from_landscape(landscape, t.draft).value();
    desktop::ChooserCards family;
    for (auto& card : family.cards) card.draft.settings = desktop::TerrainPanel::default_terrain_draft();
    t.family = family;
    const desktop::TerrainJobs jobs = desktop::terrain_jobs(shell);
    const auto draw = [&] {
        return ctx.run_ui(hub_input(), [&](ui::Ui& root) {
            kx::client::terrain_pages::terrain_controls_page(jobs, shell.frontend.panel, root, true);
        });
    };
    for (int i = 0; i < 3; ++i) (void)draw();
    for (auto _ : state) {
        ui::FrameOutput out = draw();
        benchmark::DoNotOptimize(out.shapes.data());
    }
}
BENCHMARK(BM_HubTerrainControlsFrame)->Unit(benchmark::kMicrosecond);

// The anchor: as many plain buttons in one column.
void BM_HubTerrainControlsButtons(benchmark::State& state) {
    ui::Context ctx;
    ctx.set_accessibility_active(true);
    const auto draw = [&] {
        return ctx.run_ui(hub_input(), [&](ui::Ui& root) {
            for (int i = 0; i < kHubControls; ++i)
                (void)ui::Button(ui::WidgetText(fmt::format("Button {}", i))).ui(root);
        });
    };
    for (int i = 0; i < 3; ++i) (void)draw();
    for (auto _ : state) {
        ui::FrameOutput out = draw();
        benchmark::DoNotOptimize(out.shapes.data());
    }
}
BENCHMARK(BM_HubTerrainControlsButtons)->Unit(benchmark::kMicrosecond);

}  // namespace hub_controls_bench
