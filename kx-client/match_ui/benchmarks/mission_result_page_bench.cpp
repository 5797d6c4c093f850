// A page frame with the mission result dialog open beside the same frame
// without it, over a loaded template: the dialog's share of a frame should
// stay well under half a millisecond.
#include <memory>

#include <benchmark/benchmark.h>

#include "kx/client/frontend_kit/menu_panel.hpp"
#include "kx/client/frontend_menu/dialog_templates.hpp"
#include "kx/client/frontend_menu/menu_bundle.hpp"
#include "kx/client/match_ui/mission_result_page.hpp"
#include "kx/testkit/pe_resources.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/frame_output.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/text/text_engine.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widgets/button.hpp"
#include "kx/ui/widgets/label.hpp"

namespace {

namespace ui = kx::ui;
using kx::client::desktop::MissionResultNotice;

kx::client::frontend::MenuPanel loaded_panel() {
    kx::testkit::DialogSpec spec;
    spec.width = 186;
    spec.height = 81;
    kx::testkit::DialogControlSpec ok;
    ok.id = 1;
    ok.style = 0x50010001;
    ok.control_class = std::uint16_t{0x0080};
    ok.text = u"OK";
    ok.x = 106;
    ok.y = 60;
    ok.width = 73;
    ok.height = 14;
    spec.controls = {ok};
    auto assets = std::make_shared<kx::client::frontend_menu::MenuAssets>();
    assets->dialogs = kx::client::frontend_menu::DialogMap{
        {2144, kx::client::frontend_menu::parse_dialog_template(kx::testkit::write_dialog(spec)).value()}};
    kx::client::frontend::MenuPanel panel;
    panel.bundle = std::move(assets);
    return panel;
}

// The page behind: a status column of labels and buttons.
void page(ui::Ui& u) {
    for (int i = 0; i < 30; ++i) (void)ui::Label(ui::WidgetText("Mission 1 was not completed.")).ui(u);
    for (int i = 0; i < 4; ++i) (void)ui::Button(ui::WidgetText("Retry mission")).ui(u);
}

void run(benchmark::State& state, bool dialog) {
    const kx::client::frontend::MenuPanel panel = loaded_panel();
    MissionResultNotice notice{MissionResultNotice::Kind::Mission, true, 2, false, true};
    ui::Context ctx;
    ctx.set_fonts(std::make_shared<ui::TextEngine>());
    const auto frame = [&] {
        ui::RawInput raw;
        raw.screen_rect = ui::Rect{{0, 0}, {1280, 800}};
        benchmark::DoNotOptimize(ctx.run_ui(std::move(raw), [&](ui::Ui& u) {
            page(u);
            if (dialog) kx::client::match_ui::mission_result_dialog(u.ctx(), panel, notice, true);
        }));
    };
    frame();  // the glyphs and the measured size settled
    for (auto _ : state) frame();
}

// The anchor: the page alone.
void BM_PageFrame(benchmark::State& state) { run(state, false); }
BENCHMARK(BM_PageFrame)->Unit(benchmark::kMicrosecond);

void BM_PageFrameWithMissionResultDialog(benchmark::State& state) { run(state, true); }
BENCHMARK(BM_PageFrameWithMissionResultDialog)->Unit(benchmark::kMicrosecond);

}  // namespace
