// One frame of the original-look option page with its 32 words, beside its
// anchor: a frame of 32 of the toolkit's trackbars.
#include "kx/client/scheme_editor/option_page.hpp"

#include <benchmark/benchmark.h>

#include "kx/client/content/scheme_storage.hpp"
#include "kx/client/frontend_kit/menu_panel.hpp"
#include "kx/client/scheme_editor/scheme_editor_view.hpp"
#include "kx/formats/option_rules.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/frame_output.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widgets/trackbar.hpp"

#include "idle_options_view.hpp"

namespace {

using namespace kx::client;

// Shared by both benchmarks, so the page and its anchor are laid out on the same 1000 by 800
// screen.
constexpr kx::ui::Rect kOptionPageScreen{{0, 0}, {1000, 800}};

void BM_OptionPageFrame(benchmark::State& state) {
    const auto defaults = kx::formats::ImportedOptions::frontend_defaults().value();
    // The view built below holds references to this storage, the two flags, the page state and the
    // menu, so these locals must be declared before it and stay alive through the loop.
    content::SchemeStorage schemes;
    schemes.options = content::OptionEditor::from_bytes(defaults.bytes()).value();
    bool options_question = false, weapons_question = false;
    scheme_editor::SchemePageState page;
    frontend::MenuPanel menu;
    const scheme_editor::SchemeEditorView view =
        scheme_editor::bench::idle_options_view(schemes, options_question, weapons_question, page, menu);
    // One context serves every iteration, so the loop times frames and not its construction.
    kx::ui::Context ctx;
    for (auto _ : state) {
        kx::ui::RawInput raw;
        raw.screen_rect = kOptionPageScreen;
        // The raw input is given no events, so the draft keeps its default words and each
        // iteration draws the same page.
        auto out = ctx.run_ui(std::move(raw), [&](kx::ui::Ui& u) { scheme_editor::option_fields_page(view, u); });
        benchmark::DoNotOptimize(out);
        // Comes after DoNotOptimize because the move gives the output away.
        ctx.reuse_output(std::move(out));
    }
}
BENCHMARK(BM_OptionPageFrame)->Unit(benchmark::kMicrosecond);

// The anchor: 32 of the toolkit's trackbars, one a word.
void BM_ThirtyTwoTrackbars(benchmark::State& state) {
    kx::ui::Context ctx;
    // Each value starts at 50, halfway along its 0 to 100 range.
    std::vector<std::int32_t> values(32, 50);
    for (auto _ : state) {
        kx::ui::RawInput raw;
        raw.screen_rect = kOptionPageScreen;
        auto out = ctx.run_ui(std::move(raw), [&](kx::ui::Ui& u) {
            for (std::int32_t& v : values) benchmark::DoNotOptimize(kx::ui::trackbar(u, kx::ui::Trackbar(v, 0, 100)));
        });
        benchmark::DoNotOptimize(out);
        ctx.reuse_output(std::move(out));
    }
}
BENCHMARK(BM_ThirtyTwoTrackbars)->Unit(benchmark::kMicrosecond);

}  // namespace
