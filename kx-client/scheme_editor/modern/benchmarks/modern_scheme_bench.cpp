// One frame of the modern weapons page (the list of 38 weapons and the
// chosen weapon's fields), beside its anchor: a frame of as many of the
// menu kit's option rows. And one weapon field edit onto a full undo
// history (the projection check and the draft copied onto the history),
// beside a plain copy of the draft's 5,344 bytes.
#include <array>
#include <cstring>

#include <benchmark/benchmark.h>

#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/desktop/scheme_editor_calls.hpp"
#include "kx/client/menu_kit/menu_frame.hpp"
#include "kx/client/menu_kit/option_row.hpp"
#include "kx/client/scheme_editor/weapon_fields.hpp"
#include "kx/client/weapon_editor/weapon_editor.hpp"
#include "kx/testkit/wepfile.hpp"

#include "shell_fakes.hpp"

namespace {

using namespace kx::client;

// Tall enough that every weapon row and field is drawn.
constexpr kx::ui::Rect kWeaponsScreen{{0, 0}, {1280, 2400}};

std::vector<std::uint8_t> weapon_scheme() {
    kx::testkit::WepFile scheme;
    for (auto& row : scheme.rows) row.fill(5);
    return kx::testkit::wepfile(scheme);
}

struct SchemeFrames {
    desktop::testing::Rig rig;
    std::unique_ptr<desktop::DesktopShell> shell;
    kx::ui::Context ctx;
    menu::MenuFocus focus;
    menu::MenuAnimations animations;
    std::vector<std::uint8_t> cues;
    std::optional<menu::MenuNotice> notice;
    double time = 10.0;

    SchemeFrames() {
        shell = std::make_unique<desktop::DesktopShell>(
            std::nullopt, rig.environment(std::unexpected(std::string("none")), std::nullopt, std::nullopt));
        shell->schemes.weapons = weapon_editor::WeaponEditor::from_bytes(weapon_scheme()).value();
        shell->schemes.library = content::SchemeLibrary{};
    }
    template <class Body>
    kx::ui::FrameOutput frame(Body&& body) {
        kx::ui::RawInput raw;
        raw.time = time;
        time += 1.0 / 60.0;
        raw.screen_rect = kWeaponsScreen;
        focus.begin_frame(false, false, 0, false);
        cues.clear();
        return ctx.run_ui(std::move(raw), [&](kx::ui::Ui& u) {
            menu::MenuFrame f{u,    focus, animations, cues,  notice, 16.0f, menu::kDeviceKeyboard,
                              time, {},    {},         false, {}};
            body(f);
        });
    }
};

void BM_ModernWeaponsFrame(benchmark::State& state) {
    SchemeFrames f;
    const auto page = [&](menu::MenuFrame& frame) {
        desktop::modern_scheme_page(*f.shell, frame, kWeaponsScreen, shell::EditorKind::Weapons);
    };
    for (int i = 0; i < 3; ++i) f.ctx.reuse_output(f.frame(page));
    for (auto _ : state) {
        auto out = f.frame(page);
        benchmark::DoNotOptimize(out);
        f.ctx.reuse_output(std::move(out));
    }
}
BENCHMARK(BM_ModernWeaponsFrame)->Unit(benchmark::kMicrosecond);

// The anchor: one option row for each weapon and each of the first
// weapon's fields.
void BM_ModernWeaponsRowsAsOptionRows(benchmark::State& state) {
    SchemeFrames f;
    const std::size_t count = scheme_editor::kWeaponRows + scheme_editor::weapon_field_words(0, nullptr).size();
    std::vector<std::string> labels;
    for (std::size_t i = 0; i < count; ++i) labels.push_back("Row " + std::to_string(i));
    const auto rows = [&](menu::MenuFrame& frame) {
        for (std::size_t i = 0; i < labels.size(); ++i) {
            const float y = 2.0f * 16.0f * static_cast<float>(i % scheme_editor::kWeaponRows);
            const float x = i < scheme_editor::kWeaponRows ? 40.0f : 300.0f;
            benchmark::DoNotOptimize(menu::menu_option_row(frame, kx::ui::Id::with_number("bench-row", i),
                                                           kx::ui::Rect{{x, y}, {x + 240, y + 30}}, labels[i], 2,
                                                           true));
        }
    };
    for (auto _ : state) {
        auto out = f.frame(rows);
        benchmark::DoNotOptimize(out);
        f.ctx.reuse_output(std::move(out));
    }
}
BENCHMARK(BM_ModernWeaponsRowsAsOptionRows)->Unit(benchmark::kMicrosecond);

// A slider step of one weapon field with 128 drafts already on the undo
// history, so every edit also drops the oldest.
void BM_WeaponEditOntoFullHistory(benchmark::State& state) {
    auto editor = weapon_editor::WeaponEditor::from_bytes(weapon_scheme()).value();
    constexpr std::uint16_t kWeaponDelay = 5006;  // word 1, 0..9
    for (std::size_t i = 0; i <= weapon_editor::kUndoDrafts; ++i)
        if (!editor.edit_control(0, kWeaponDelay, static_cast<std::int32_t>(i % 2))) state.SkipWithError("refused");
    std::int32_t value = 0;
    for (auto _ : state) {
        value = value == 0 ? 1 : 0;
        auto done = editor.edit_control(0, kWeaponDelay, value);
        benchmark::DoNotOptimize(done);
    }
    if (editor.undo_drafts().size() != weapon_editor::kUndoDrafts) state.SkipWithError("history not full");
}
BENCHMARK(BM_WeaponEditOntoFullHistory)->Unit(benchmark::kMicrosecond);

// The anchor: one copy of a weapon draft.
void BM_CopyWeaponDraft(benchmark::State& state) {
    weapon_editor::WeaponDraft from{}, to{};
    from.fill(5);
    for (auto _ : state) {
        benchmark::DoNotOptimize(from.data());
        std::memcpy(to.data(), from.data(), to.size());
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_CopyWeaponDraft)->Unit(benchmark::kMicrosecond);

}  // namespace
