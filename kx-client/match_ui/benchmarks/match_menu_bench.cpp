// One frame of the match page with the match menu open over it, in each
// look, beside the page alone (`BM_MatchPageFrame` in this executable). The
// menu's share of the frame should stay under 1 ms on the processor.
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/desktop/match_ui_calls.hpp"
#include "kx/client/hotseat_match/runtime/match_hud.hpp"
#include "kx/client/match_ui/hotseat_world_screen.hpp"
#include "kx/client/match_ui/match_menu_state.hpp"
#include "kx/testkit/temp_dir.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/frame_output.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/text/text_engine.hpp"
#include "kx/ui/ui.hpp"

namespace {

namespace mu = kx::client::match_ui;
namespace rt = kx::client::hotseat_match::runtime;

// Times a match page frame drawn with the menu open, once per look. Both registered benchmarks go
// through menu_frame, which builds the shell, the HUD and the UI context once and then times only
// the repeated run_ui calls. The runtime class is a stub with fixed answers, so no match has to
// run behind the page. The number 1 ties the active match to the menu record opened for it.
class PausedRuntime final : public kx::client::desktop::HotseatRuntime {
public:
    bool action_replay_present() const override { return false; }
    void presentation_focus(bool) override {}
    // An engaged optional holding 0, which is a different answer from an empty one.
    std::optional<std::uint8_t> input_context() const override { return std::uint8_t{0}; }
    bool draw_request_available() const override { return true; }
};

void menu_frame(benchmark::State& state, bool modern) {
    // Declared before the shell, so it is destroyed after the shell that was given its path.
    kx::testkit::TempDir dir;
    kx::client::desktop::ShellEnvironment env;
    env.storage = dir.path();
    kx::client::desktop::DesktopShell shell(std::nullopt, std::move(env));
    shell.shell.page = kx::client::desktop::ShellPage::Match;
    shell.menu.modern_menus = modern;
    shell.menu.modern_hud_navigation = modern;
    shell.active_match.emplace(std::make_unique<PausedRuntime>(), 1);
    rt::MatchHud hud;
    for (std::uint64_t t = 1; t <= 6; ++t) hud.team_bars.push_back({"Team " + std::to_string(t), t, 400});
    kx::ui::Context ctx;
    ctx.set_fonts(std::make_shared<kx::ui::TextEngine>());
    // The key has to equal the 1 passed to active_match: a record of another match reads back as a
    // fresh, closed one, and the frames would then be timed without the menu.
    mu::set_match_menu_open(ctx, 1, true);
    kx::ui::RawInput raw;
    raw.screen_rect = kx::ui::Rect{{0, 0}, {1280, 800}};
    for (auto _ : state) {
        (void)ctx.run_ui(raw, [](const kx::ui::Context&) {},
                         [&](kx::ui::Ui& u) { mu::hotseat_world_screen(false, false, shell, hud, u); });
    }
}

void BM_MatchMenuOriginalFrame(benchmark::State& state) { menu_frame(state, false); }
BENCHMARK(BM_MatchMenuOriginalFrame)->Unit(benchmark::kMicrosecond);

void BM_MatchMenuModernFrame(benchmark::State& state) { menu_frame(state, true); }
BENCHMARK(BM_MatchMenuModernFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
