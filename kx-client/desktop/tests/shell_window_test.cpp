// The real window: the native host runs desktop::run's options with the shell
// creator under X on the software Vulkan device with the validation layer on,
// presents frames and closes. Without a display the test starts its own Xvfb.
// The second case is what the run command does without a folder of the
// user's: the shell starts on the generated sample folder and indexes it.
// The window publishes its accessibility tree on a private AT-SPI bus.
#include <atomic>
#include <functional>
#include <thread>

#include <gtest/gtest.h>

#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/desktop/run.hpp"
#include "kx/testkit/sample_data.hpp"
#include "kx/testkit/temp_dir.hpp"
#include "kx/testkit/virtual_display.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/native/sdl_platform.hpp"
#include "kx/ui/viewport_command.hpp"

#include "accessibility_desktop.hpp"

namespace kx::client::desktop {
namespace {

// Forwards to the shell and closes the window after at least four frames,
// once `done` holds, or at the frame limit.
class ClosingApp final : public ui::native::App {
public:
    ClosingApp(std::unique_ptr<ui::native::App> shell, std::function<bool()> done, int limit)
        : shell_(std::move(shell)), done_(std::move(done)), limit_(limit) {}
    void raw_input_hook(const ui::Context& ctx, ui::RawInput& raw) override { shell_->raw_input_hook(ctx, raw); }
    void logic(const ui::Context& ctx, const ui::native::WindowState& ws) override {
        shell_->logic(ctx, ws);
        ctx.request_repaint();
        ++frames;
        if (closing) return;
        if ((frames >= 4 && done_()) || frames >= limit_) {
            closing = true;
            ctx.send_viewport_cmd({ui::ViewportCommand::Close{}});
        }
    }
    void ui(ui::Ui& ui, const ui::native::WindowState& ws) override { shell_->ui(ui, ws); }
    int frames = 0;
    bool closing = false;

private:
    std::unique_ptr<ui::native::App> shell_;
    std::function<bool()> done_;
    int limit_;
};

// The event loop exists once per process, so one window covers both: the
// stored window size and the start on the sample folder.
TEST(ShellWindow, TheHostRunsTheShellOnTheSampleFolderAndPresentsWithoutValidationMessages) {
    testkit::VirtualDisplay display;
    ASSERT_TRUE(display.ok()) << "no display and Xvfb could not start";
    testkit::VirtualDisplay::preload_vulkan_libraries();
    testkit::TempDir home;
    const auto sample = home.path() / "sample-data";
    ASSERT_TRUE(testkit::write_sample_data(sample).has_value());
    home.write(".local/share/tarvold/window-v1.conf",
               "tarvold-window\nversion=1\nwidth=800\nheight=600\nmaximized=0\n");

    ui::native::AccessibilityDesktop accessibility;
    ASSERT_TRUE(accessibility.ok()) << "the AT-SPI launcher did not come up (at-spi2-core)";
    std::atomic<bool> read{false};
    std::string published;
    std::jthread reader([&] {
        published = ui::native::published_window_name(accessibility.accessibility_bus());
        read = true;
    });

    std::vector<std::string> messages;
    auto platform = ui::native::create_sdl_platform(
        "tarvold", {true, [&](const std::string& m) { messages.push_back(m); }, "", accessibility.session()});
    ASSERT_TRUE(platform.has_value()) << platform.error();

    const WindowOptions options = window_options_for(user_storage_dir_from(home.path().string(), std::nullopt));
    EXPECT_EQ(options.width, 800.0);
    ClosingApp* closing = nullptr;
    DesktopShell* shell = nullptr;
    bool started_indexing = false;
    std::uint64_t presented = 0;
    {
        ui::native::Host host(
            "tarvold", native_window_options(options),
            [&](ui::native::CreationContext creation) -> std::expected<std::unique_ptr<ui::native::App>, std::string> {
                ShellEnvironment env;
                env.storage = home.path() / ".local/share/tarvold";
                env.home = home.path();
                auto app = create_desktop_shell(std::move(creation), sample.string(), std::move(env));
                shell = dynamic_cast<DesktopShell*>(app.get());
                if (shell != nullptr) started_indexing = shell->data_job_running;
                // The index of a few hundred files finishes well within the limit; a
                // worker that never reports keeps the window to it and fails below.
                auto wrapped = std::make_unique<ClosingApp>(
                    std::move(app), [&] { return shell != nullptr && !shell->data_job_running && read; }, 3000);
                closing = wrapped.get();
                return wrapped;
            },
            **platform);
        auto result = ui::native::run_loop(host, **platform);
        ASSERT_TRUE(result.has_value()) << result.error();
        presented = host.presented_frames();
        ASSERT_NE(shell, nullptr);
        EXPECT_TRUE(started_indexing) << shell->data_notice;
        EXPECT_FALSE(shell->data_job_running)
            << "the index of the sample folder did not finish in " << closing->frames << " frames";
        EXPECT_EQ(shell->asset_root, sample.string());
        // Every frame of the window went through the frontend router.
        EXPECT_GE(shell->frontend.passes, static_cast<std::uint64_t>(closing->frames));
        EXPECT_EQ(shell->window_width, 800u);
        ASSERT_TRUE(host.window_state());
        EXPECT_EQ(host.window_state()->width, 800u);
    }
    reader.join();
    EXPECT_EQ(published, "Tarvold");  // a screen reader finds the shell's window
    EXPECT_GE(presented, 4u);
    EXPECT_TRUE(messages.empty()) << messages.front();
    platform->reset();
}

}  // namespace
}  // namespace kx::client::desktop
