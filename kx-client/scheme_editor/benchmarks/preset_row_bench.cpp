// One frame of the scheme window's preset row over a library of 128 copies,
// with its list open (the shown copy found and every row drawn), beside its
// anchor: comparing the draft with the 128 payloads.
#include "kx/client/scheme_editor/preset_row.hpp"

#include <cstring>

#include <benchmark/benchmark.h>

#include "kx/client/content/scheme_storage.hpp"
#include "kx/client/frontend_kit/dialog_geometry.hpp"
#include "kx/client/frontend_kit/menu_panel.hpp"
#include "kx/client/scheme_editor/scheme_editor_view.hpp"
#include "kx/formats/option_rules.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/frame_output.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/ui.hpp"

#include "idle_options_view.hpp"

namespace {

using namespace kx::client;

constexpr kx::ui::Rect kPresetScreen{{0, 0}, {1000, 800}};
constexpr std::size_t kCopies = 128;

// The frontend default record with one word replaced, so two records made here differ only where
// their turn_time does.
std::vector<std::uint8_t> option_record(std::int32_t turn_time) {
    const auto defaults = kx::formats::ImportedOptions::frontend_defaults().value();
    std::vector<std::uint8_t> bytes(defaults.bytes().begin(), defaults.bytes().end());
    // Overwrites bytes 11 to 14 in the host's byte order, so the record must hold at least 15
    // bytes. Offset 11 is no multiple of four, which memcpy allows and a direct int32 store might
    // not.
    std::memcpy(bytes.data() + 7 + 4, &turn_time, 4);
    return bytes;
}

// 128 copies, none of them the draft: the shown copy is searched in full.
content::SchemeLibrary full_library() {
    content::SchemeLibrary library;
    // i % 40 keeps the word between 20 and 59, so payloads repeat while names stay distinct:
    // copies 0, 40, 80 and 120 all get 20.
    for (std::size_t i = 0; i < kCopies; ++i)
        library.copies.push_back(content::SchemeCopy::make("Copy_" + std::to_string(i), content::SchemeKind::Options,
                                                           option_record(static_cast<std::int32_t>(20 + i % 40)))
                                     .value());
    return library;
}

void BM_PresetRowFrameWithOpenList(benchmark::State& state) {
    content::SchemeStorage schemes;
    // 99 lies outside the 20 to 59 given to the copies, so no copy matches this draft.
    schemes.options = content::OptionEditor::from_bytes(option_record(99)).value();
    schemes.library = full_library();
    bool options_question = false, weapons_question = false;
    scheme_editor::SchemePageState page;
    frontend::MenuPanel menu;
    const scheme_editor::SchemeEditorView view =
        scheme_editor::bench::idle_options_view(schemes, options_question, weapons_question, page, menu);
    const kx::client::frontend::Layout layout(std::nullopt, {3, 25});
    // Slot 1 is the drop-down. Its rectangle tells where to click, so this layout must take the
    // same arguments as the one built inside the frame.
    const kx::ui::Rect field = scheme_editor::preset_row_rect(layout, shell::EditorKind::Options, 1);
    kx::ui::Context ctx;
    const auto frame = [&](std::vector<kx::ui::Event> events) {
        kx::ui::RawInput raw;
        raw.screen_rect = kPresetScreen;
        raw.events = std::move(events);
        auto out = ctx.run_ui(std::move(raw), [&](kx::ui::Ui& u) {
            const kx::client::frontend::Layout l(std::nullopt, {3, 25});
            scheme_editor::scheme_preset_row(view, u, l, shell::EditorKind::Options);
        });
        benchmark::DoNotOptimize(out);
        ctx.reuse_output(std::move(out));
    };
    frame({});
    const kx::ui::Pos2 at = field.center();
    // Press and release go in separate frames, with the pointer moved onto the field first, so the
    // row sees a whole click and opens its list.
    frame({kx::ui::Event::pointer_moved(at), kx::ui::Event::button(at, kx::ui::PointerButton::Primary, true)});
    frame({kx::ui::Event::button(at, kx::ui::PointerButton::Primary, false)});
    // No events from here on: the list stays open in the shared context, and the click that opened
    // it is not timed.
    for (auto _ : state) frame({});
}
BENCHMARK(BM_PresetRowFrameWithOpenList)->Unit(benchmark::kMicrosecond);

// The anchor: the draft compared with each of the 128 payloads.
void BM_MemcmpOf128Payloads(benchmark::State& state) {
    const content::SchemeLibrary library = full_library();
    const std::vector<std::uint8_t> draft = option_record(99);
    for (auto _ : state) {
        int equal = 0;
        // The size test comes first, so memcmp never reads past the end of a shorter payload.
        for (const content::SchemeCopy& copy : library.copies)
            equal += copy.payload.size() == draft.size() &&
                     std::memcmp(copy.payload.data(), draft.data(), draft.size()) == 0;
        benchmark::DoNotOptimize(equal);
    }
}
BENCHMARK(BM_MemcmpOf128Payloads)->Unit(benchmark::kMicrosecond);

}  // namespace
