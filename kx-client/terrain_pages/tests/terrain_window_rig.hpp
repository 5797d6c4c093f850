// The terrain window's test rig: a shell with the terrain editor open, a
// manual spawner, the window's bitmap and a frame driven through the
// frontend frame, with lookups of the accessibility tree.
#pragma once

#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kx/assets/native.hpp"
#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/desktop/frontend_frame.hpp"
#include "kx/client/frontend_menu/menu_bundle.hpp"
#include "kx/client/source/source_worker.hpp"
#include "kx/client/terrain_pages/window/terrain_window.hpp"
#include "kx/testkit/landscape.hpp"
#include "kx/testkit/temp_dir.hpp"
#include "kx/ui/accessibility.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/frame_output.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/ui.hpp"

#include "manual_spawner.hpp"
#include "shell_fakes.hpp"

namespace kx::client::terrain_pages::window_testing {

using desktop::DesktopShell;
using desktop::TerrainOperationKind;
using frontend_menu::DialogControl;
using frontend_menu::DialogTemplate;

// The two styles differ in the lowest bit alone. The tests of the Enter key use that difference to
// say which button of a template is its default.
constexpr std::uint32_t kDefaultStyle = 0x50010001;
constexpr std::uint32_t kPushStyle = 0x50010000;

// Every button gets the same rectangle, so a test built on these can depend on ids and styles but
// not on where a button lies.
inline DialogControl button(std::uint32_t id, std::uint32_t style) {
    DialogControl c;
    c.control_class = frontend_menu::OrdinalClass{0x0080};
    c.id = id;
    c.style = style;
    c.rect = {10, 10, 40, 14};
    return c;
}

// The rectangles by id are filled from the stored controls, because the parameter has been moved
// from by then. If two controls share an id, the later one's rectangle stays.
inline DialogTemplate dialog(std::uint16_t width, std::uint16_t height, std::vector<DialogControl> controls = {}) {
    DialogTemplate d;
    d.rect = {0, 0, width, height};
    d.controls = std::move(controls);
    for (const DialogControl& c : d.controls) d.control_rects[c.id] = c.rect;
    return d;
}

// The bytes are built on the first call and then shared by all rigs in the process. They are
// const, so one test can't change what another reads.
inline desktop::TerrainBytes complete_landscape() {
    static const desktop::TerrainBytes bytes = [] {
        testkit::LandscapeSpec spec = testkit::generated_landscape();
        spec.border_word = 0;
        return std::make_shared<const std::vector<std::uint8_t>>(testkit::write_landscape(spec));
    }();
    return bytes;
}

// The shell and the context live as long as the rig, so state set by a test is seen by its next
// frame. The assets are shared with the panel's bundle, so a test may still change templates or
// strings after construction.
struct WindowRig {
    desktop::testing::Rig rig;
    std::unique_ptr<DesktopShell> shell;
    source::worker_testing::ManualSpawner spawner;
    ui::Context ctx;
    ui::FrameOutput last;
    std::shared_ptr<frontend_menu::MenuAssets> assets = std::make_shared<frontend_menu::MenuAssets>();
    ui::Rect screen{{0, 0}, {900, 700}};

    explicit WindowRig(bool open = true) {
        shell =
            std::make_unique<DesktopShell>(std::nullopt, rig.environment(std::unexpected(std::string("none")), {}, {}));
        // With the manual spawner a started job stays unfinished until a test runs it, so "the
        // worker is busy" is a state a test can hold.
        shell->source_worker = source::SourceWorker(spawner.spawner());
        // An empty map, not an absent one: tests write templates straight through this optional,
        // which must hold a value.
        assets->dialogs = frontend_menu::DialogMap{};
        shell->frontend.panel.bundle = assets;
        // The window's gate needs this bitmap; without the entry nothing of the window is drawn.
        shell->frontend.panel.menu_images.emplace(
            kTerrainWindowBitmap, ctx.add_named_texture("menu-227", ui::ColorImage({638, 454}, {}), {}));
        // The lookups by label, and the clicks built on them, read the accessibility tree, so it
        // is switched on before the first frame.
        ctx.set_accessibility_active(true);
        if (open) to_editor();
    }
    // The steps must run in this order, each from the state the one before has reached. They sit
    // in a void function because the ASSERT macros return, which a constructor doesn't allow;
    // after a failure here the constructor still finishes.
    void to_editor() {
        ASSERT_TRUE(shell->shell.enter(0));
        ASSERT_TRUE(shell->shell.hotseat());
        ASSERT_TRUE(shell->shell.open_editor(shell::EditorKind::Terrain));
    }
    desktop::TerrainPanel& panel() { return shell->terrain; }
    testkit::TempDir dir;
    void with_data_folder() {
        auto opened = assets::NativeDirectory::open(dir.path(), assets::kSourceWorkerLimits);
        ASSERT_TRUE(opened);
        shell->data_directory = *opened;
        shell->data_folder = dir.path();
        // The artwork installed here counts as the folder's.
        shell->frontend.built_for = {shell->data_directory, shell->folder_choice_count};
    }
    // The document takes its settings from the draft as it is now, so a test that wants other
    // settings changes the draft first.
    void with_document() {
        auto document = desktop::TerrainDocument::from_landscape(complete_landscape(), panel().draft);
        ASSERT_TRUE(document) << document.error();
        panel().editor.current = std::move(*document);
    }
    // A job on the worker that runs until the test lets it.
    void busy() {
        // This occupies the worker but leaves the panel's pending operation alone; a test that
        // needs a certain kind of job sets that itself.
        ASSERT_TRUE(shell->source_worker.start([] { return source::JobResult{}; }));
    }
    // The lookups see the tree of this last frame. A state changed by a test, or by a click during
    // the frame, may need another frame before it shows there.
    void frame(std::vector<ui::Event> events = {}) {
        ui::RawInput raw;
        raw.screen_rect = screen;
        raw.events = std::move(events);
        last = ctx.run_ui(std::move(raw), [&](ui::Ui& u) { frontend::draw_frontend_frame(*shell, u); });
    }
    void key(ui::Key k) { frame({ui::Event::key(k, true, {}), ui::Event::key(k, false, {})}); }
    // A control by its label, else a label by its text (a label's node holds its text as its value).
    std::optional<std::pair<ui::Id, ui::AccessNode>> node(std::string_view label) const {
        if (!last.accessibility_update) return std::nullopt;
        // Labels are searched through first, so a control is found before a plain text with the
        // same words.
        for (const auto& [id, n] : last.accessibility_update->nodes)
            if (n.label == label) return std::pair{id, n};
        for (const auto& [id, n] : last.accessibility_update->nodes)
            if (!n.label && n.value == label) return std::pair{id, n};
        return std::nullopt;
    }
    void dump() const {
        for (const auto& [id, n] : last.accessibility_update->nodes)
            std::cerr << "node: " << n.label.value_or("-") << " | " << n.value.value_or("") << "\n";
    }
    // A missing control counts as not enabled, so a test that must tell "disabled" from "not
    // there" also asks for the node.
    bool enabled(std::string_view label) const {
        const auto n = node(label);
        return n && !n->second.disabled;
    }
    // The click is sent to the node's id and not to a point, so it works wherever the control
    // lies. The control must have been in the last frame's tree.
    void click(std::string_view label) {
        const auto n = node(label);
        ASSERT_TRUE(n) << label;
        frame({ui::Event{ui::Event::AccessibilityAction{{n->first, ui::action::kClick, {}}}}});
    }
    // This sets the focus without drawing. Tests draw a frame before sending a key, so that the
    // widget has been drawn as the focused one.
    void focus(std::string_view label) {
        const auto n = node(label);
        ASSERT_TRUE(n) << label;
        ctx.set_focus(n->first);
    }
};

}  // namespace kx::client::terrain_pages::window_testing
