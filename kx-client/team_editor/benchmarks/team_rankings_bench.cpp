// One frame of the open team rankings section over 100 teams (re-ranked by
// points and drawn, 100 rows of nine cells), beside its anchor: a frame of
// 800 plain labels in a scrolled region.
#include "kx/client/team_editor/team_rankings.hpp"

#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "kx/client/frontend_kit/menu_panel.hpp"
#include "kx/client/team_library/team_editor.hpp"
#include "kx/ui/containers/scroll_area.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/context/typed_values.hpp"
#include "kx/ui/frame_output.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widgets/label.hpp"

namespace {

using namespace kx::client;

constexpr kx::ui::Rect kRankingsScreen{{0, 0}, {1000, 700}};

template <class F>
void measure_frames(benchmark::State& state, kx::ui::Context& ctx, F&& draw) {
    for (auto _ : state) {
        kx::ui::RawInput raw;
        raw.screen_rect = kRankingsScreen;
        auto out = ctx.run_ui(std::move(raw), draw);
        benchmark::DoNotOptimize(out);
        ctx.reuse_output(std::move(out));
    }
}

void BM_TeamRankingsFrameWithHundredTeams(benchmark::State& state) {
    team_library::TeamLibrary library;
    for (int i = 0; i < 100; ++i) {
        team_library::TeamRecord record = team_library::new_team_record();
        team_library::set_record_word(record, team_library::kCpuWordOffset, i % 3 == 0 ? 0 : i);
        team_library::set_record_word(record, team_library::kPlayedOffset, i % 7);
        team_library::set_record_word(record, team_library::kPointsOffset, (i * 37) % 50);
        (void)library.insert(record);
    }
    const frontend::MenuPanel menu;
    kx::ui::Context ctx;
    measure_frames(state, ctx, [&](kx::ui::Ui& u) {
        kx::ui::ScrollArea::vertical().show(u, [&](kx::ui::Ui& inner) {
            // Open, ranked by points, as the section keeps it for its page.
            const kx::ui::Id section = kx::ui::Id::with(inner.id(), kx::ui::Id::from_text("team133-rankings").value());
            inner.ctx().with_typed_values([&](kx::ui::TypedValues& v) {
                v.set_temp_bool(kx::ui::Id::child_str(section, "open"), true);
                v.insert_value<std::uint8_t>(
                    kx::ui::Id::child_str(kx::ui::Id::child_str(section, "body"), "ranking-column"),
                    team_library::TeamRankingColumn::Points);
            });
            team_editor::team_rankings_section(inner, library, menu);
        });
    });
}
BENCHMARK(BM_TeamRankingsFrameWithHundredTeams)->Unit(benchmark::kMicrosecond);

// The anchor: as many plain labels as the table's 100 rows draw cells and
// then some, 800.
void BM_EightHundredLabels(benchmark::State& state) {
    std::vector<std::string> texts;
    for (int i = 0; i < 800; ++i) texts.push_back(std::to_string(i * 7));
    kx::ui::Context ctx;
    measure_frames(state, ctx, [&](kx::ui::Ui& u) {
        kx::ui::ScrollArea::vertical().show(u, [&](kx::ui::Ui& inner) {
            for (const std::string& text : texts)
                benchmark::DoNotOptimize(kx::ui::Label(kx::ui::WidgetText(text)).ui(inner));
        });
    });
}
BENCHMARK(BM_EightHundredLabels)->Unit(benchmark::kMicrosecond);

}  // namespace
