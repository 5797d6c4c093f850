// The release check on the running path: the shell with its real services,
// its first frame with automatic checks on, the "kx-update" worker asking a
// real HTTPS server on 127.0.0.1, and the update dialog showing the result.
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "kx/client/desktop/shell_services.hpp"
#include "kx/client/menu/menu_overlays.hpp"
#include "kx/testkit/https_server.hpp"
#include "kx/ui/paint/shape.hpp"

#include "modern_menu_rig.hpp"

namespace kx::client::desktop {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::vector<std::string> painted_texts(const ui::FrameOutput& out) {
    std::vector<std::string> texts;
    for (const auto& s : out.shapes)
        if (const auto* t = s.shape.get_if<ui::Shape::Text>()) texts.emplace_back(t->galley->text());
    return texts;
}

bool painted(const ui::FrameOutput& out, std::string_view text) {
    const auto all = painted_texts(out);
    return std::find(all.begin(), all.end(), text) != all.end();
}

TEST(UpdateCheckPath, TheFirstFrameChecksAndTheDialogShowsTheNewRelease) {
    testkit::HttpsServer server({testkit::HttpsAnswer::redirect("https://example.org/o/t/releases/tag/v0.3.0")});
    testkit::TempDir installed;
    const fs::path exe = installed.write("opt/tarvold/kx-client", "program");

    // The program's own services; the client settings name the test server
    // and its CA, and the copy is an installed one outside any build folder.
    testing::Rig rig;
    testkit::TempDir storage;
    ShellEnvironment env = rig.environment(storage.path(), {}, {});
    env.services = std::make_shared<ShellServices>();
    env.update_settings.site = server.url();
    env.update_settings.repository = "o/t";
    env.update_settings.trust_anchors = server.ca_file();
    env.update_settings.executable = [exe]() -> std::expected<fs::path, std::string> { return exe; };
    DesktopShell shell(std::nullopt, std::move(env));
    shell.frontend.pages = std::make_shared<frontend::MenuFramePages>(std::make_shared<menu::ModernMenuPages>());
    shell.data_job_running = false;
    shell.controls.applied = initial_game_controls();
    testkit::TempDir folder;
    folder.write("Data/Level/Snow/Level.dir", "x");
    auto index = assets::NativeDirectory::open(folder.path(), assets::kSourceWorkerLimits);
    ASSERT_TRUE(index.has_value());
    shell.data_directory = *index;
    ASSERT_TRUE(shell.menu.preferences.updates);

    ui::Context ctx;
    ctx.set_accessibility_active(true);
    const ui::native::WindowState window{nullptr, 1280, 800, false, false, false};
    double time = 100.0;
    ui::FrameOutput last;
    auto frame = [&](std::vector<ui::Event> events = {}) {
        ui::RawInput raw;
        raw.time = time += 0.1;
        raw.screen_rect = menu::testing::kWindow;
        raw.events = std::move(events);
        last = testing::run_shell_frame(shell, ctx, window, std::move(raw));
    };

    frame();
    EXPECT_TRUE(shell.updates.started);
    shell.menu.stack = {menu::Screen::Hub};
    for (int i = 0; i < 1000 && shell.menu.update_status.kind != UpdateStatus::Kind::Available; ++i) {
        std::this_thread::sleep_for(10ms);
        frame();
    }
    ASSERT_EQ(shell.menu.update_status.kind, UpdateStatus::Kind::Available) << shell.menu.update_status.text;
    EXPECT_EQ(shell.menu.update_status.text, "0.3.0");
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].target, "/o/t/releases/latest");

    // The hub offers the release and its dialog names it.
    frame();
    const auto* node =
        last.accessibility_update ? last.accessibility_update->find(ui::Id::from_text("menu-hub-update")) : nullptr;
    ASSERT_NE(node, nullptr);
    ASSERT_TRUE(node->bounds);
    const ui::Pos2 c{static_cast<float>((node->bounds->left + node->bounds->right) / 2),
                     static_cast<float>((node->bounds->top + node->bounds->bottom) / 2)};
    frame({ui::Event::pointer_moved(c), ui::Event::button(c, ui::PointerButton::Primary, true),
           ui::Event::button(c, ui::PointerButton::Primary, false)});
    frame();
    EXPECT_EQ(shell.menu.overlay, static_cast<std::uint8_t>(menu::MenuOverlay::Update));
    EXPECT_TRUE(painted(last, "Tarvold 0.3.0 is out")) << ::testing::PrintToString(painted_texts(last));
    // The automatic check runs once in a run of the program.
    EXPECT_EQ(server.requests().size(), 1u);
}

}  // namespace
}  // namespace kx::client::desktop
