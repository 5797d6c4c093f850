// A real window under X: SDL2 opens a window of the minimum size, the host
// presents frames through Vulkan on the software device with the validation
// layer on, and the window closes cleanly. Without a display the test starts
// its own Xvfb on a free display number.
#include "kx/ui/native/host.hpp"
#include "kx/ui/native/sdl_platform.hpp"

#include "kx/ui/font/loaded_face.hpp"
#include "kx/ui/gpu/renderer.hpp"
#include "kx/ui/viewport_command.hpp"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>

extern char** environ;

namespace kx::ui::native {
namespace {

// Starts Xvfb when no display is set and stops it at the end.
class VirtualDisplay {
public:
    VirtualDisplay() {
        if (const char* d = std::getenv("DISPLAY"); d != nullptr && *d != '\0') {
            ok_ = true;
            return;
        }
        int fds[2];
        if (pipe(fds) != 0) return;
        const std::string fd = std::to_string(fds[1]);
        std::vector<std::string> args{"Xvfb", "-displayfd", fd, "-screen", "0", "1024x768x24", "-nolisten", "tcp"};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawnp(&pid_, "Xvfb", nullptr, nullptr, argv.data(), environ) != 0) {
            close(fds[0]);
            close(fds[1]);
            pid_ = 0;
            return;
        }
        close(fds[1]);
        std::string number;
        char c;
        while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        if (number.empty()) return;
        setenv("DISPLAY", (":" + number).c_str(), 1);
        ok_ = true;
    }
    ~VirtualDisplay() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    bool ok() const { return ok_; }

private:
    pid_t pid_ = 0;
    bool ok_ = false;
};

class CountingApp final : public App {
public:
    explicit CountingApp(std::size_t& frames) : frames_(frames) {}
    void raw_input_hook(const Context&, RawInput&) override {}
    void logic(const Context& ctx, const WindowState& ws) override {
        ++frames_;
        width_ = ws.width;
        ctx.request_repaint();
        if (frames_ == 5) ctx.send_viewport_cmd({ViewportCommand::Close{}});
    }
    void ui(Ui&, const WindowState&) override {}
    std::uint32_t width_ = 0;

private:
    std::size_t& frames_;
};

TEST(WindowSmoke, MinimumSizeWindowPresentsFramesAndCloses) {
    VirtualDisplay display;
    ASSERT_TRUE(display.ok()) << "no display and Xvfb could not start";
    for (const char* lib : {"libvulkan_lvp.so", "libVkLayer_khronos_validation.so"})
        dlopen(lib, RTLD_NOW | RTLD_NODELETE);

    std::vector<std::string> messages;
    auto platform = create_sdl_platform("tarvold", {true, [&](const std::string& m) { messages.push_back(m); }});
    ASSERT_TRUE(platform.has_value()) << platform.error();
    EXPECT_EQ(create_sdl_platform("tarvold").error(), "The event loop can be created only once per process");

    std::size_t frames = 0;
    std::expected<void, std::string> result;
    {
        Host host(
            "tarvold", WindowOptions{"Tarvold", {640, 480}, {640, 480}, false},
            [&](CreationContext) -> std::expected<std::unique_ptr<App>, std::string> {
                return std::make_unique<CountingApp>(frames);
            },
            **platform, [](std::shared_ptr<gpu::Device> d, std::shared_ptr<gpu::Queue> q, gpu::TextureFormat f) {
                return Renderer::create(std::move(d), std::move(q), f);
            });
        result = run_loop(host, **platform);
        ASSERT_TRUE(result.has_value()) << result.error();
        ASSERT_TRUE(host.window_state().has_value());
        EXPECT_EQ(host.window_state()->width, 640u);
    }
    EXPECT_EQ(frames, 5u);
    EXPECT_TRUE(messages.empty()) << messages.front();
    platform->reset();
}

}  // namespace
}  // namespace kx::ui::native
