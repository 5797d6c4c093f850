// The multiplayer list box with 64 rows and player icons beside 64 classic
// list rows of the frontend kit, and the chat transcript with 64 lines
// beside 64 toolkit labels, each pair in one context of its own.
#include <optional>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "kx/client/frontend_kit/classic_list.hpp"
#include "kx/client/frontend_kit/classic_look.hpp"
#include "kx/client/frontend_kit/menu_panel.hpp"
#include "kx/client/multiplayer_pages/chat_transcript.hpp"
#include "kx/client/multiplayer_pages/multiplayer_list.hpp"
#include "kx/client/network_chat/chat_box.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/frame_output.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/paint/texture.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widgets/label.hpp"

namespace {

using namespace kx::client;
namespace ui = kx::ui;

constexpr int kListRows = 64;
constexpr ui::Rect kBox{{10, 10}, {360, 300}};

// Shared by all four benchmarks, so that the two of a pair differ only in what draw does. The
// caller makes the context and the data beforehand, which keeps that setup out of the measured
// loop. Input is rebuilt for each frame because run_ui takes it by move.
template <class Draw>
void run_frames(benchmark::State& state, ui::Context& ctx, Draw draw) {
    ctx.set_accessibility_active(true);
    double time = 1.0;
    for (auto _ : state) {
        // The interface's clock moves 0.05 seconds per frame whatever the real speed, so anything
        // that depends on time runs the same on every machine.
        time += 0.05;
        ui::RawInput raw;
        raw.time = time;
        raw.screen_rect = ui::Rect{{0, 0}, {800, 600}};
        ui::FrameOutput out = ctx.run_ui(std::move(raw), draw);
        benchmark::DoNotOptimize(out);
    }
}

void BM_MultiplayerList64WithIcons(benchmark::State& state) {
    ui::Context ctx;
    frontend::MenuPanel panel;
    // Makes 672 icon rectangles of 44 by 18 over a strip of 22 columns, 968 wide. The column
    // repeats: k = 23 gives 23 % 22 * 44 = 44, the second icon. The 350 must match the key under
    // which the texture is stored below.
    for (std::uint16_t k = 0; k < 22 + 13 * 50; ++k)
        panel.lists.b.push_back({350, static_cast<std::uint16_t>(k % 22 * 44), 44, 18, 968});
    panel.menu_images.emplace(350, ctx.add_named_texture("players", ui::ColorImage({968, 18}, {}), {}));
    std::vector<multiplayer_pages::ListRow> rows;
    std::vector<std::optional<multiplayer_pages::PlayerIcon>> icons;
    for (int i = 0; i < kListRows; ++i) {
        rows.push_back({"Player " + std::to_string(i), i % 4 == 0, true});
        // The last value runs from 1 to 49 and starts again at row 49, so neighbouring rows show
        // different icons. There is one icon entry for each row.
        icons.push_back(multiplayer_pages::PlayerIcon{0, 0, std::nullopt, static_cast<std::uint8_t>(1 + i % 49)});
    }
    run_frames(state, ctx, [&](ui::Ui& u) {
        benchmark::DoNotOptimize(multiplayer_pages::multiplayer_list(u, kBox, "multiplayer-bench", rows,
                                                                     multiplayer_pages::ListIcons{panel, icons}, 0));
    });
}
BENCHMARK(BM_MultiplayerList64WithIcons);

// The same texts and the same every-fourth-row flag as in the list above. Here the strings are
// built inside the measured frame, while the list benchmark prepares its rows before the loop.
void BM_AnchorOriginalListRows64(benchmark::State& state) {
    ui::Context ctx;
    run_frames(state, ctx, [&](ui::Ui& u) {
        frontend::frontend_ui::apply_classic_style(u);
        // Read after the classic style is applied, and once for all 64 rows.
        const frontend::ListRowStyle style = frontend::list_row_style(u);
        for (int i = 0; i < kListRows; ++i)
            benchmark::DoNotOptimize(
                frontend::original_list_row(u, "Player " + std::to_string(i), i % 4 == 0, true, style));
    });
}
BENCHMARK(BM_AnchorOriginalListRows64);

void BM_ChatTranscript64(benchmark::State& state) {
    ui::Context ctx;
    std::vector<network_chat::ChatLine> lines;
    for (int i = 0; i < kListRows; ++i) {
        network_chat::ChatLine l;
        l.classic = "<Player " + std::to_string(i % 8) + "> line number " + std::to_string(i);
        l.kind = static_cast<kx::net::ChatKind>(i % 5);
        lines.push_back(std::move(l));
    }
    run_frames(state, ctx, [&](ui::Ui& u) { multiplayer_pages::chat_transcript(u, kBox, lines); });
}
BENCHMARK(BM_ChatTranscript64);

// Uses the transcript's exact texts, so both lay out the same characters; the strings are made
// anew in each frame.
void BM_AnchorToolkitLabels64(benchmark::State& state) {
    ui::Context ctx;
    run_frames(state, ctx, [&](ui::Ui& u) {
        for (int i = 0; i < kListRows; ++i)
            benchmark::DoNotOptimize(
                ui::Label(ui::WidgetText("<Player " + std::to_string(i % 8) + "> line number " + std::to_string(i)))
                    .ui(u));
    });
}
BENCHMARK(BM_AnchorToolkitLabels64);

}  // namespace
