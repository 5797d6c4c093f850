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

namespace {

using namespace kx::client;

constexpr kx::ui::Rect kOptionPageScreen{{0, 0}, {1000, 800}};

void BM_OptionPageFrame(benchmark::State& state) {
    const auto defaults = kx::formats::ImportedOptions::frontend_defaults().value();
    content::SchemeStorage schemes;
    schemes.options = content::OptionEditor::from_bytes(defaults.bytes()).value();
    bool options_question = false, weapons_question = false;
    scheme_editor::SchemePageState page;
    frontend::MenuPanel menu;
    const scheme_editor::SchemeEditorView view{
        .schemes = schemes,
        .options_question = options_question,
        .weapons_question = weapons_question,
        .page = page,
        .menu = menu,
        .worker_idle = [] { return true; },
        .shown_editor = [] { return std::optional(shell::EditorKind::Options); },
        .from_setup = [] { return true; },
        .apply_option_edits = {},
        .apply_weapon_edits = {},
        .go_back = {},
        .focus_card = {},
        .supplied_schemes = {},
        .read_supplied = {},
        .frontend_cue = {},
        .request_save = {},
        .confirm_save = {},
        .delete_copy = {},
        .cancel_job = {},
        .game_data_open = {},
        .load_library = {},
        .load_legacy = {},
        .request_legacy_save = {},
        .storage_folder = {},
    };
    kx::ui::Context ctx;
    for (auto _ : state) {
        kx::ui::RawInput raw;
        raw.screen_rect = kOptionPageScreen;
        auto out = ctx.run_ui(std::move(raw), [&](kx::ui::Ui& u) { scheme_editor::option_fields_page(view, u); });
        benchmark::DoNotOptimize(out);
        ctx.reuse_output(std::move(out));
    }
}
BENCHMARK(BM_OptionPageFrame)->Unit(benchmark::kMicrosecond);

// The anchor: 32 of the toolkit's trackbars, one a word.
void BM_ThirtyTwoTrackbars(benchmark::State& state) {
    kx::ui::Context ctx;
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
