// One frame of a focused multi-line editor over 10,000 characters (200 lines of
// 50), laid out with the fixed-metric fonts: once with its text unchanged, so
// the sizing galley serves every step, and once with an edit in every frame
// (a typed character, then its deletion, so the text keeps its size).
#include "kx/ui/widgets/text_edit.hpp"

#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "kx/ui/context.hpp"
#include "kx/ui/frame_output.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/ui.hpp"

namespace {

using namespace kx::ui;

std::string ten_thousand_characters() {
    std::string text;
    for (int line = 0; line < 200; ++line) {
        for (int c = 0; c < 49; ++c) text.push_back(static_cast<char>('a' + (line + c) % 26));
        text.push_back('\n');
    }
    return text;
}

void run_editor(benchmark::State& state, bool edit) {
    const Context ctx;
    ctx.set_accessibility_active(true);
    const Id editor = Id::make("editor");
    ctx.set_focus(editor);
    std::string text = ten_thousand_characters();
    std::uint64_t frame = 0;
    for (auto _ : state) {
        RawInput raw;
        raw.screen_rect = Rect{{0, 0}, {640, 480}};
        if (edit) {
            raw.events.push_back(frame % 2 == 0 ? Event{Event::Text{"x"}} : Event::key(Key::Backspace, true));
        }
        ++frame;
        ctx.begin_frame(std::move(raw));
        ctx.begin_pass();
        UiOptions o;
        o.max_rect = Rect{{0, 0}, {640, 480}};
        Ui ui = Ui::create(ctx, Id::make("page"), o);
        StringBuffer buffer(text);
        TextEdit e(buffer);
        e.id = editor;
        e.multiline = true;
        e.desired_width = 500.0f;
        const Response r = std::move(e).ui(ui);
        benchmark::DoNotOptimize(r.changed);
        ctx.end_pass();
        FrameOutput out = ctx.end_frame();
        benchmark::DoNotOptimize(out);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 10000);
}

void BM_TextEditUnchanged(benchmark::State& state) { run_editor(state, false); }
void BM_TextEditWithEdit(benchmark::State& state) { run_editor(state, true); }

BENCHMARK(BM_TextEditUnchanged)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TextEditWithEdit)->Unit(benchmark::kMicrosecond);

}  // namespace
