// A headless shell whose window frames go through the frontend router with
// the running program's modern pages, opened on a data folder at the hub.
#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kx/assets/native.hpp"
#include "kx/client/controls_input/game_bindings.hpp"
#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/desktop/frontend_frame.hpp"
#include "kx/client/desktop/menu_frame_pages.hpp"
#include "kx/client/menu/modern_pages.hpp"
#include "kx/testkit/temp_dir.hpp"
#include "kx/ui/accessibility.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/frame_output.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/paint/shape.hpp"
#include "kx/ui/ui.hpp"

#include "drawn_text_check.hpp"
#include "shell_fakes.hpp"

namespace kx::client::menu::testing {

using desktop::DesktopShell;

constexpr ui::Rect kWindow{{0, 0}, {1280, 800}};

struct Hub {
    desktop::testing::Rig rig;
    testkit::TempDir storage;
    std::unique_ptr<DesktopShell> shell;
    ui::Context ctx;
    ui::FrameOutput last;
    double time = 100.0;
    testkit::TempDir folder;

    Hub() { start(); }
    // The shell built (again) over the storage folder, as a start of the
    // program reads the records found there.
    void start() {
        shell = std::make_unique<DesktopShell>(std::nullopt, rig.environment(storage.path(), {}, {}));
        shell->frontend.pages = std::make_shared<frontend::MenuFramePages>(std::make_shared<ModernMenuPages>());
        shell->data_job_running = false;
        shell->controls.applied = desktop::initial_game_controls();
        shell->comfort.motion = true;  // the cards stand in place under the pointer
        ctx.set_accessibility_active(true);
        folder.write("Data/Level/Snow/Level.dir", "x");
        auto index = assets::NativeDirectory::open(folder.path(), assets::kSourceWorkerLimits);
        EXPECT_TRUE(index.has_value());
        shell->data_directory = index ? *index : nullptr;
        frame();
        shell->menu.stack = {Screen::Hub};
        frame();
    }
    // Frames go through the shell's raw-input hook first, as the window's
    // host runs them, once this is set.
    bool raw_hook = false;
    std::uint8_t frame(std::vector<ui::Event> events = {}) {
        ui::RawInput raw;
        raw.time = time;
        raw.screen_rect = kWindow;
        raw.events = std::move(events);
        if (raw_hook) shell->raw_input_hook(ctx, raw);
        last = ctx.run_ui(std::move(raw), [&](ui::Ui& u) { frontend::draw_frontend_frame(*shell, u); });
        time += 0.1;
        return shell->frontend.drawn_screen;
    }
    std::vector<std::string> labels() const {
        std::vector<std::string> out;
        if (!last.accessibility_update) return out;
        for (const auto& [id, node] : last.accessibility_update->nodes)
            if (node.label) out.push_back(*node.label);
        return out;
    }
    // The last frame's drawn texts that no accessibility node names.
    std::vector<std::string> unheard() const { return ui::testing::texts_without_nodes(last); }
    bool labelled(std::string_view label) const {
        const auto all = labels();
        return std::find(all.begin(), all.end(), label) != all.end();
    }
    std::optional<ui::Pos2> centre(ui::Id id) const {
        const auto* node = last.accessibility_update ? last.accessibility_update->find(id) : nullptr;
        if (node == nullptr || !node->bounds) return std::nullopt;
        return ui::Pos2{static_cast<float>((node->bounds->left + node->bounds->right) / 2),
                        static_cast<float>((node->bounds->top + node->bounds->bottom) / 2)};
    }
    // A frame, then a click on the widget it registered.
    void click(ui::Id id) {
        frame();
        const auto c = centre(id);
        ASSERT_TRUE(c.has_value());
        frame({ui::Event::pointer_moved(*c), ui::Event::button(*c, ui::PointerButton::Primary, true),
               ui::Event::button(*c, ui::PointerButton::Primary, false)});
    }
    void click(std::string_view id) { click(ui::Id::from_text(id)); }
    std::uint8_t overlay() const { return shell->menu.overlay; }
    // Meshes holding a vertex of the dimming wash.
    std::size_t washes() const {
        std::size_t n = 0;
        for (const auto& s : last.shapes)
            if (const auto* m = s.shape.get_if<ui::Shape::Mesh>())
                n += std::any_of(m->mesh->vertices.begin(), m->mesh->vertices.end(), [](const ui::Vertex& v) {
                    return v.color == ui::Color32{12, 6, 24, 0x28};
                });
        return n;
    }
};

}  // namespace kx::client::menu::testing
