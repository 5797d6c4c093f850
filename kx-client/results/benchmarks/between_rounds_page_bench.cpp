// One frame of the original-look between-rounds page with six teams, every
// picture and a landscape preview, beside its anchor: a toolkit frame of the
// same widgets (three buttons, an image, a scrolled list of six two-column
// rows and two labels).
#include <benchmark/benchmark.h>

#include <string>

#include "kx/client/results/between_rounds_page.hpp"
#include "kx/client/frontend_kit/menu_panel.hpp"
#include "kx/ui/containers/scroll_area.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/frame_output.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widgets/button.hpp"
#include "kx/ui/widgets/image.hpp"
#include "kx/ui/widgets/label.hpp"

namespace {

using namespace kx::client;

// Both benchmarks set this rectangle as the frame's screen, and the page also gets its size as its
// own, so the two are laid out in the same 1280 by 800 area.
constexpr kx::ui::Rect kScreen{{0, 0}, {1280, 800}};

// Registers a picture with a name and a size, leaving the other image and texture arguments at
// their empty defaults, and hands back the handle. What varies between the pictures here is
// therefore their dimensions, which the layout can depend on.
kx::ui::TextureHandle texture(const kx::ui::Context& ctx, std::string name, std::size_t w, std::size_t h) {
    return ctx.add_named_texture(std::move(name), kx::ui::ColorImage({w, h}, {}), {});
}

// Textures, names and tables are all made before the loop, so a timed pass holds the input, one
// frame and the return of its output.
void BM_BetweenRoundsPageFrameWithSixTeams(benchmark::State& state) {
    kx::ui::Context ctx;
    frontend::MenuPanel panel;
    // Each entry is a picture number, a width and a height. The first entry spells out std::tuple
    // so that the list's element type can be deduced; the braces after it then convert to that
    // type. The casts turn the plain ints into the 16-bit map key and the sizes.
    for (const auto& [number, w, h] : {std::tuple{227, 640, 480}, {248, 630, 360}, {244, 160, 16}, {235, 70, 88},
                                       {236, 70, 88}, {237, 70, 88}, {451, 80, 25}, {452, 80, 25}})
        panel.menu_images.emplace(static_cast<std::uint16_t>(number),
                                  texture(ctx, "menu-" + std::to_string(number), static_cast<std::size_t>(w),
                                          static_cast<std::size_t>(h)));
    // View and action are made once and lent to every frame, so whatever the page writes into them
    // carries over to the next pass. The selected key 3 is one of the keys 1 to 6 given out below,
    // so the selection names a team that exists.
    results::ResultsViewState view;
    view.between_round_view = true;
    view.selected_team = 3;
    results::ResultsAction action;
    results::BetweenRoundData data;
    std::vector<std::pair<std::uint64_t, std::uint32_t>> victories;
    // The key i ties the three tables together: a team, its victories and its health must carry
    // the same one. Victories run 1, 2, 0, 1, 2, 0 and health runs from 17 for team 1 to 102 for
    // team 6.
    for (std::uint64_t i = 1; i <= 6; ++i) {
        data.teams.push_back({"Team " + std::to_string(i), i});
        victories.emplace_back(i, static_cast<std::uint32_t>(i % 3));
        data.outcome_health.emplace_back(i, static_cast<std::int32_t>(i * 17));
    }
    // Assigning the vector engages the optional. Left empty, it would mean that the victory table
    // is unavailable, and the page would be measured without it.
    data.victories = std::move(victories);
    data.landscape_preview = texture(ctx, "landscape", 320, 120);
    data.status = "Round 3 of the series.";
    for (auto _ : state) {
        // The input is moved into run_ui, so each pass needs a fresh one; making it is part of the
        // measured time.
        kx::ui::RawInput raw;
        raw.screen_rect = kScreen;
        auto out = ctx.run_ui(std::move(raw), [&](kx::ui::Ui& u) {
            // The last member says that the next round is available, with no reason to show.
            frontend::BetweenRoundPageInput input{kScreen.size(), panel, view, action, data, {true, std::nullopt}};
            frontend::original_between_rounds_page(input, u);
        });
        benchmark::DoNotOptimize(out);
        // This moves the output away, so it has to come after DoNotOptimize has used it.
        ctx.reuse_output(std::move(out));
    }
}
BENCHMARK(BM_BetweenRoundsPageFrameWithSixTeams)->Unit(benchmark::kMicrosecond);

// The anchor: the toolkit's own widgets for the same content.
void BM_ToolkitBetweenRoundsWidgets(benchmark::State& state) {
    kx::ui::Context ctx;
    const kx::ui::TextureHandle landscape = texture(ctx, "landscape", 320, 120);
    std::vector<std::pair<std::string, std::string>> rows;
    // The same i % 3 as the page's victories, formatted before the loop so that the timing leaves
    // the number conversion out.
    for (int i = 1; i <= 6; ++i) rows.emplace_back("Team " + std::to_string(i), std::to_string(i % 3));
    for (auto _ : state) {
        kx::ui::RawInput raw;
        raw.screen_rect = kScreen;
        auto out = ctx.run_ui(std::move(raw), [&](kx::ui::Ui& u) {
            kx::ui::Label(kx::ui::WidgetText("Between rounds")).ui(u);
            (void)kx::ui::Button(kx::ui::WidgetText("Statistics and rematch options")).ui(u);
            (void)kx::ui::Button(kx::ui::WidgetText("Back to setup")).ui(u);
            (void)kx::ui::Image(landscape.id(), {428, 167}).ui(u);
            kx::ui::ScrollAreaOptions scroll;
            scroll.max_height = 67.0f;
            // The labels go to the inner Ui rather than to u; added to u they would land outside
            // the scrolled area and its height cap of 67. Six rows of two make twelve labels.
            kx::ui::ScrollArea(scroll).show(u, [&](kx::ui::Ui& inner) {
                for (const auto& [name, wins] : rows) {
                    kx::ui::Label(kx::ui::WidgetText(name)).ui(inner);
                    kx::ui::Label(kx::ui::WidgetText(wins)).ui(inner);
                }
            });
            (void)kx::ui::Button(kx::ui::WidgetText("Start next round")).ui(u);
            kx::ui::Label(kx::ui::WidgetText("Round 3 of the series.")).ui(u);
        });
        benchmark::DoNotOptimize(out);
        ctx.reuse_output(std::move(out));
    }
}
BENCHMARK(BM_ToolkitBetweenRoundsWidgets)->Unit(benchmark::kMicrosecond);

}  // namespace
