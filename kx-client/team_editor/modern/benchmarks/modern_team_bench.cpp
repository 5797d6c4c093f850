// One frame of the modern Teams screen with 100 teams and the first team's
// form open, through the frontend router, beside its anchor: a frame of 100
// of the menu kit's option rows.
#include <benchmark/benchmark.h>

#include "kx/client/menu_kit/menu_frame.hpp"
#include "kx/client/menu_kit/option_row.hpp"
#include "kx/client/team_library/team_operations.hpp"

#include "modern_menu_frames.hpp"

namespace {

using namespace kx::client;

// The shell is set up and the form opened outside the timed loop, so an iteration costs one routed
// frame and nothing else.
void BM_ModernTeamsFrameWithHundredTeams(benchmark::State& state) {
    auto f = std::make_unique<desktop::testing::ModernMenuFrames>();
    f->shell.storage = std::unexpected(std::string("none"));  // no load job: the frame alone is measured
    f->shell.menu.started = true;
    f->shell.menu.stack = {menu::Screen::Hub, menu::Screen::Teams};
    // Runs with Teams already on top of the stack, so the screen's first-frame-after-entry work is
    // over before the library is filled and the form opened.
    f->frame();
    team_library::TeamPanel& panel = f->shell.team_panel;
    while (panel.editor.working().teams.size() < team_library::kLibraryTeams) (void)panel.editor.create();
    panel.editor.saved_snapshot(panel.editor.working());
    std::uint8_t skill = 50;
    // Taking `front()` needs a non-empty library, which the fill loop above provides.
    team_library::team_fields_by_id(panel, true, panel.editor.working().teams.front().identity, skill);
    // Untimed frames with the full roster and open form, which keep one-off work for the new
    // content out of the result.
    for (int i = 0; i < 3; ++i) f->frame();
    for (auto _ : state) benchmark::DoNotOptimize(f->frame());
}
BENCHMARK(BM_ModernTeamsFrameWithHundredTeams)->Unit(benchmark::kMicrosecond);

// The anchor: 100 option rows, the menu kit's plainest button.
void BM_HundredMenuOptionRows(benchmark::State& state) {
    // Context, focus and animations outlive the loop, so each iteration continues from the
    // previous frame instead of starting cold.
    kx::ui::Context ctx;
    menu::MenuFocus focus;
    menu::MenuAnimations animations;
    std::vector<std::uint8_t> cues;
    std::optional<menu::MenuNotice> notice;
    std::vector<std::string> labels;
    for (int i = 0; i < 100; ++i) labels.push_back("Team " + std::to_string(i));
    double time = 10.0;
    for (auto _ : state) {
        kx::ui::RawInput raw;
        // A simulated clock: input time starts at 10.0 and grows by 1/60 s per iteration, however
        // long the frame really took.
        raw.time = time;
        time += 1.0 / 60.0;
        raw.screen_rect = kx::ui::Rect{{0, 0}, {1280, 800}};
        focus.begin_frame(false, false, 0, false);
        // Emptied per frame so that cues can't pile up over the iterations.
        cues.clear();
        auto out = ctx.run_ui(std::move(raw), [&](kx::ui::Ui& u) {
            menu::MenuFrame frame{u,    focus, animations, cues,  notice, 16.0f, menu::kDeviceKeyboard,
                                  time, {},    {},         false, {}};
            for (std::size_t i = 0; i < labels.size(); ++i) {
                // Rows are 40 points high but only 8 apart, so they overlap on purpose of space:
                // row 99 starts at 792, still inside the 800-point screen.
                const float y = 8.0f * static_cast<float>(i);
                benchmark::DoNotOptimize(menu::menu_option_row(frame, kx::ui::Id::with_number("bench-row", i),
                                                               kx::ui::Rect{{40, y}, {400, y + 40}}, labels[i], 0,
                                                               true));
            }
        });
        benchmark::DoNotOptimize(out);
        // Must stay last, since it moves `out` away.
        ctx.reuse_output(std::move(out));
    }
}
BENCHMARK(BM_HundredMenuOptionRows)->Unit(benchmark::kMicrosecond);

}  // namespace
