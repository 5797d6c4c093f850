// A real window under X: SDL2 opens a window of the minimum size, the host
// presents frames through Vulkan on the software device with the validation
// layer on, publishes its accessibility tree on a private accessibility bus,
// and the window closes cleanly. Without a display the test starts
// its own Xvfb on a free display number.
#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "kx/testkit/virtual_display.hpp"
#include "kx/ui/font/loaded_face.hpp"
#include "kx/ui/gpu/renderer.hpp"
#include "kx/ui/native/host.hpp"
#include "kx/ui/native/sdl_platform.hpp"
#include "kx/ui/viewport_command.hpp"

#include "accessibility_desktop.hpp"

namespace kx::ui::native {
namespace {

class CountingApp final : public App {
public:
    CountingApp(std::size_t& frames, std::atomic<bool>& read) : frames_(frames), read_(read) {}
    void raw_input_hook(const Context&, RawInput&) override {}
    void logic(const Context& ctx, const WindowState& ws) override {
        ++frames_;
        width_ = ws.width;
        ctx.request_repaint();
        if (frames_ >= 5 && (read_ || frames_ >= 3000)) ctx.send_viewport_cmd({ViewportCommand::Close{}});
    }
    void ui(Ui&, const WindowState&) override {}
    std::uint32_t width_ = 0;

private:
    std::size_t& frames_;
    std::atomic<bool>& read_;
};

TEST(WindowSmoke, MinimumSizeWindowPresentsFramesAndCloses) {
    testkit::VirtualDisplay display;
    ASSERT_TRUE(display.ok()) << "no display and Xvfb could not start";
    testkit::VirtualDisplay::preload_vulkan_libraries();

    AccessibilityDesktop desktop;
    ASSERT_TRUE(desktop.ok()) << "the AT-SPI launcher did not come up (at-spi2-core)";

    std::vector<std::string> messages;
    auto platform = create_sdl_platform(
        "tarvold", {true, [&](const std::string& m) { messages.push_back(m); }, "", desktop.session()});
    ASSERT_TRUE(platform.has_value()) << platform.error();
    EXPECT_EQ(create_sdl_platform("tarvold").error(), "The event loop can be created only once per process");

    std::size_t frames = 0;
    std::atomic<bool> read{false};
    std::string published;
    std::jthread reader([&] {
        published = published_window_name(desktop.accessibility_bus());
        read = true;
    });
    std::expected<void, std::string> result;
    {
        Host host(
            "tarvold", WindowOptions{"Tarvold", {640, 480}, {640, 480}, false},
            [&](CreationContext) -> std::expected<std::unique_ptr<App>, std::string> {
                return std::make_unique<CountingApp>(frames, read);
            },
            **platform,
            [](std::shared_ptr<gpu::Device> d, std::shared_ptr<gpu::Queue> q, gpu::TextureFormat f) {
                return Renderer::create(std::move(d), std::move(q), f);
            });
        result = run_loop(host, **platform);
        ASSERT_TRUE(result.has_value()) << result.error();
        ASSERT_TRUE(host.window_state().has_value());
        EXPECT_EQ(host.window_state()->width, 640u);
        EXPECT_GE(host.presented_frames(), 1u);
    }
    reader.join();
    // The window published its tree on the accessibility bus.
    EXPECT_EQ(published, "Tarvold");
    EXPECT_GE(frames, 5u);
    EXPECT_TRUE(messages.empty()) << messages.front();
    platform->reset();
}

}  // namespace
}  // namespace kx::ui::native
