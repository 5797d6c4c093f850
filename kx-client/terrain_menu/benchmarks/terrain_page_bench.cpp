// One frame of the modern terrain page, opened from the workshop over a
// blank drawing, beside a frame of as many menu option rows in the page's
// own rectangles, both on the same headless shell's context. Only the ratio
// of the two is meaningful on a shared machine.
#include <array>
#include <memory>
#include <optional>
#include <vector>

#include <benchmark/benchmark.h>

#include "kx/client/desktop/menu_calls.hpp"
#include "kx/client/menu_kit/menu_frame.hpp"
#include "kx/client/menu_kit/menu_state.hpp"
#include "kx/client/menu_kit/option_row.hpp"
#include "kx/client/terrain_editor/library.hpp"
#include "kx/client/terrain_menu/terrain_menu_page.hpp"
#include "kx/client/terrain_menu/terrain_menu_rules.hpp"
#include "kx/client/terrain_work/terrain_work.hpp"
#include "kx/terrain/mono_image.hpp"
#include "kx/ui/accessibility.hpp"

#include "modern_menu_frames.hpp"

namespace {

using namespace kx::client;
namespace ui = kx::ui;

// Two corners, not a corner and a size: on the 1280 × 800 screen this leaves 51.2 free on the left
// and 1280 - 1228.8 = 51.2 on the right.
constexpr ui::Rect kTerrainPage{{51.2f, 99.2f}, {1228.8f, 712.0f}};
constexpr float kUnit = 16.0f;

// The shell at the terrain page, opened from the workshop's card as a click
// opens it, with the saved library read and a blank drawing in the editor.
struct TerrainPageFrames {
    desktop::testing::ModernMenuFrames m;
    // These live outside frame() so that they carry over from one frame to the next; of them, only
    // the cues are emptied each time.
    menu::MenuFocus focus;
    menu::MenuAnimations animations;
    std::vector<std::uint8_t> cues;
    std::optional<menu::MenuNotice> notice;

    // Reaches the page through drawn frames: the hub, a queued request for the workshop, then a
    // click on its first tool card. It then puts a fixed library and drawing in place. False means
    // the card had no bounds, the document was refused or another page is showing.
    bool open() {
        // The card's position is read from the accessibility update, so this must be on until the
        // click is done. It goes off again below to keep that work out of the measured frames.
        m.ctx.set_accessibility_active(true);
        m.ctx.reuse_output(m.frame());
        m.shell.menu.stack = {menu::Screen::Hub};
        m.ctx.reuse_output(m.frame());
        m.shell.menu.queue(menu::Request::open(menu::Screen::Workshop));
        m.ctx.reuse_output(m.frame());
        // The queued request gets one drawn frame before this one, whose output is kept for the
        // lookup.
        const ui::FrameOutput shown = m.frame();
        // Must match the id the workshop gives its card; otherwise the lookup finds nothing and
        // open() returns false.
        const ui::Id card = ui::Id::from_text_and_byte("menu-workshop-tool", 0);
        const auto* node = shown.accessibility_update ? shown.accessibility_update->find(card) : nullptr;
        if (node == nullptr || !node->bounds) return false;
        const ui::Pos2 c{static_cast<float>((node->bounds->left + node->bounds->right) / 2),
                         static_cast<float>((node->bounds->top + node->bounds->bottom) / 2)};
        ui::RawInput raw;
        raw.time = m.time;
        raw.screen_rect = ui::Rect{{0, 0}, {1280, 800}};
        // Move, press and release arrive in one frame's input and make a complete click at the
        // card's centre.
        raw.events = {ui::Event::pointer_moved(c), ui::Event::button(c, ui::PointerButton::Primary, true),
                      ui::Event::button(c, ui::PointerButton::Primary, false)};
        m.ctx.reuse_output(m.ctx.run_ui(std::move(raw), [&](ui::Ui& u) { frontend::draw_frontend_frame(m.shell, u); }));
        // Waits for the shell's background work, but for 200 rounds at most, so a stuck worker
        // cannot hang the benchmark.
        for (int i = 0; i < 200 && !m.shell.source_worker.idle(); ++i) desktop::testing::wait_for_job(m.shell, m.ctx);
        m.ctx.set_accessibility_active(false);
        m.ctx.reuse_output(m.frame());
        desktop::TerrainPanel& t = m.shell.terrain;
        // Marks the named library as requested and loaded, with an empty one in place, so the page
        // starts from the same state in every run.
        t.named_library_requested = true;
        t.library_loaded = true;
        t.named_library = std::make_shared<terrain_editor::Library>();
        t.pending = {};
        // The buffer is sized by the row stride times 696 rows, because a mono row's length in
        // bytes is not its width in pixels.
        auto image = kx::terrain::MonoImage::create(
            1920, 696, std::vector<std::uint8_t>(kx::terrain::MonoImage::stride_of(1920) * 696));
        auto document = terrain_editor::TerrainDocument::from_drawing(*image, t.draft);
        if (!document) return false;
        t.editor.select(std::move(*document));
        return m.shell.page() == desktop::ShellPage::ResourceEditor;
    }

    // Runs one frame without pointer or key events and lets body draw into a MenuFrame. Both
    // benchmarks go through here, so they share the cost of the frame around the body.
    template <typename Body>
    ui::FrameOutput frame(Body&& body) {
        ui::RawInput raw;
        raw.time = m.time;
        raw.screen_rect = ui::Rect{{0, 0}, {1280, 800}};
        // Time moves by a fixed 1/60 second per frame, so animations do not depend on how fast the
        // machine draws.
        m.time += 1.0 / 60.0;
        focus.begin_frame(false, false, 0, false);
        // Without this the list could grow with every iteration.
        cues.clear();
        return m.ctx.run_ui(std::move(raw), [&](ui::Ui& root) {
            menu::MenuFrame frame{root,   focus, animations, cues,  notice, kUnit, menu::kDeviceKeyboard,
                                  m.time, {},    {},         false, {}};
            body(frame);
        });
    }
};

void BM_TerrainMenuPageFrame(benchmark::State& state) {
    TerrainPageFrames f;
    if (!f.open()) {
        state.SkipWithError("the terrain page did not open");
        return;
    }
    menu::MenuShell view = desktop::menu_shell(f.m.shell);
    const auto page = [&](menu::MenuFrame& frame) { terrain_menu::terrain_menu_page(view, frame, kTerrainPage); };
    // Ten untimed frames, a sixth of a second on the simulated clock, keep first-draw costs out of
    // the measurement.
    for (int i = 0; i < 10; ++i) f.m.ctx.reuse_output(f.frame(page));
    for (auto _ : state) {
        auto out = f.frame(page);
        benchmark::DoNotOptimize(out);
        // Handing the output back is part of the timed loop here and in the option row benchmark,
        // so it weighs on both sides of the ratio.
        f.m.ctx.reuse_output(std::move(out));
    }
    // Checked after the loop, since a run that slipped to another page would still produce a
    // plausible time.
    if (f.m.shell.page() != desktop::ShellPage::ResourceEditor) state.SkipWithError("the page was left");
    // The code field shows the drafts' code only once the page is drawn.
    if (f.m.shell.menu.terrain_page.code_shown.empty()) state.SkipWithError("the page was not drawn");
}
BENCHMARK(BM_TerrainMenuPageFrame)->Unit(benchmark::kMicrosecond);

// The anchor: one option row in each of the page's eighteen rectangles.
void BM_TerrainPageAsOptionRowsFrame(benchmark::State& state) {
    TerrainPageFrames f;
    // Opens the same page although only rows are drawn, so both benchmarks start from the same
    // shell and context state.
    if (!f.open()) {
        state.SkipWithError("the terrain page did not open");
        return;
    }
    const terrain_menu::TerrainMenuLayout l = terrain_menu::terrain_menu_layout(kTerrainPage, kUnit);
    // Uses the same page rectangle and unit as the page benchmark, so the rows cover the areas the
    // real controls take. A layout field left out would leave an empty rectangle at the end, not a
    // compile error.
    const std::array<ui::Rect, 18> rects{l.theme,  l.water, l.kind, l.code,  l.load,   l.canvas_band,
                                         l.tool,   l.shape, l.size, l.fresh, l.browse, l.import,
                                         l.status, l.saved, l.name, l.save,  l.cancel, l.use};
    const auto rows = [&](menu::MenuFrame& frame) {
        // The index goes into each id, because rows with the same text would otherwise share one.
        for (std::size_t i = 0; i < rects.size(); ++i)
            (void)menu::menu_option_row(frame, ui::Id::with(ui::Id::from_text("row"), std::uint64_t{i}), rects[i],
                                        "Option row", 0, true);
    };
    for (int i = 0; i < 10; ++i) f.m.ctx.reuse_output(f.frame(rows));
    for (auto _ : state) {
        auto out = f.frame(rows);
        benchmark::DoNotOptimize(out);
        f.m.ctx.reuse_output(std::move(out));
    }
}
BENCHMARK(BM_TerrainPageAsOptionRowsFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
