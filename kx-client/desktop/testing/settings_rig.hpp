// The shell on its Settings page, run frame by frame with the accessibility
// tree on, so a test finds a control by its label and clicks its middle.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kx/assets/native.hpp"
#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/testkit/temp_dir.hpp"
#include "kx/ui/accessibility.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/frame_output.hpp"
#include "kx/ui/input.hpp"

#include "manual_spawner.hpp"
#include "shell_fakes.hpp"

namespace kx::client::desktop::testing {

struct SettingsRig {
    testkit::TempDir dir;
    Rig rig;
    source::worker_testing::ManualSpawner jobs;
    std::unique_ptr<DesktopShell> shell;
    ui::Context ctx;
    ui::native::WindowState window{nullptr, 1280, 800, false, false, false};
    ui::FrameOutput last;
    ui::Rect screen{{0, 0}, {1280, 12000}};

    // The shell on Settings; `storage` false: no user storage folder.
    explicit SettingsRig(bool storage = true, bool modern = false) : with_storage(storage) {
        dir.mkdir("storage");
        start();
        shell->menu.modern_menus = modern;
        ctx.set_accessibility_active(true);
    }

    // The shell built (again) over the storage folder, as a start of the
    // program reads the records found there.
    void start() {
        auto where = with_storage ? std::expected<std::filesystem::path, std::string>(dir.path() / "storage")
                                  : std::unexpected(std::string("No absolute user home directory is available"));
        ShellEnvironment env = rig.environment(where, std::nullopt, std::nullopt);
        env.spawner = jobs.spawner();
        shell = std::make_unique<DesktopShell>(std::nullopt, std::move(env));
        shell->shell.page = ShellPage::HomeChoice;
    }
    bool with_storage = true;

    // A game-data folder with the given files, adopted as the one in use.
    void folder(std::vector<std::string> files = {}) {
        dir.mkdir("game");
        for (const std::string& f : files) dir.write("game/" + f, "x");
        shell->data_directory = assets::NativeDirectory::open(dir.path() / "game", assets::kSourceWorkerLimits).value();
        shell->data_folder = dir.path() / "game";
        shell->settings.artwork_attempted = true;  // no artwork import in the way of the page's own jobs
    }

    ui::FrameOutput frame(std::vector<ui::Event> events = {}) {
        ui::RawInput raw;
        raw.screen_rect = screen;
        raw.events = std::move(events);
        last = run_shell_frame(*shell, ctx, window, std::move(raw));
        return last;
    }

    // The node whose label or value is the text, in the last frame.
    const ui::AccessNode* find(std::string_view text) const {
        if (!last.accessibility_update) return nullptr;
        for (const auto& [id, node] : last.accessibility_update->nodes) {
            if (node.label == text || node.value == text) return &node;
        }
        return nullptr;
    }
    std::optional<ui::Id> find_id(std::string_view text) const {
        if (!last.accessibility_update) return std::nullopt;
        for (const auto& [id, node] : last.accessibility_update->nodes) {
            if (node.label == text || node.value == text) return id;
        }
        return std::nullopt;
    }
    bool shown(std::string_view text) const { return find(text) != nullptr; }
    bool enabled(std::string_view text) const {
        const ui::AccessNode* n = find(text);
        EXPECT_NE(n, nullptr) << text;
        return n != nullptr && !n->disabled;
    }
    ui::Pos2 centre(std::string_view text) const {
        const ui::AccessNode* n = find(text);
        EXPECT_TRUE(n != nullptr && n->bounds) << text;
        if (n == nullptr || !n->bounds) return {-100, -100};
        return {static_cast<float>((n->bounds->left + n->bounds->right) / 2),
                static_cast<float>((n->bounds->top + n->bounds->bottom) / 2)};
    }
    static std::vector<ui::Event> click_at(ui::Pos2 p) {
        return {ui::Event::pointer_moved(p), ui::Event::button(p, ui::PointerButton::Primary, true),
                ui::Event::button(p, ui::PointerButton::Primary, false)};
    }
    // Clicks the control in one frame, then draws one more so the page shows the outcome.
    void click(std::string_view text) {
        frame(click_at(centre(text)));
        frame();
    }
    void press(ui::Key key, ui::Modifiers m = {}) {
        frame({ui::Event::key(key, true, m), ui::Event::key(key, false, m)});
        frame();
    }
    std::filesystem::path stored(std::string_view name) const { return dir.path() / "storage" / name; }
};

}  // namespace kx::client::desktop::testing
