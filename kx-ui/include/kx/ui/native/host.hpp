// The native host: opens one window, runs the event loop on the main thread,
// drives the application's raw-input hook, logic and UI pass, applies what a
// frame asks of the window, hands textures and shapes to the GPU renderer and
// presents. It also decides when the next frame is drawn.
#pragma once

#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "kx/ui/context.hpp"
#include "kx/ui/context/lock.hpp"
#include "kx/ui/gpu/gpu.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/native/gpu_error_log.hpp"
#include "kx/ui/native/window.hpp"

namespace kx::ui {

class Renderer;
class Ui;
struct FrameOutput;

namespace native {

struct WindowOptions {
    std::string title;
    Vec2 inner_size{1280, 800};     // points
    Vec2 min_inner_size{640, 480};  // points
    bool maximized = false;
};

// The shared GPU state: adapter, device, queue and the renderer behind its
// read-write lock.
struct RenderState {
    std::shared_ptr<gpu::Adapter> adapter;
    std::shared_ptr<gpu::Device> device;
    std::shared_ptr<gpu::Queue> queue;
    std::shared_ptr<SharedLock<std::unique_ptr<Renderer>>> renderer;
};

// Recomputed before every frame for logic and ui.
struct WindowState {
    std::shared_ptr<RenderState> render_state;
    std::uint32_t width = 0;  // inner size in points
    std::uint32_t height = 0;
    bool maximized = false;
    bool fullscreen = false;
    bool minimized = false;
};

class App {
public:
    virtual ~App() = default;
    virtual void raw_input_hook(const Context& ctx, RawInput& raw) = 0;
    virtual void logic(const Context& ctx, const WindowState& window) = 0;
    virtual void ui(Ui& ui, const WindowState& window) = 0;
};

struct CreationContext {
    Context context;
    std::shared_ptr<RenderState> render_state;
};

using AppCreator = std::function<std::expected<std::unique_ptr<App>, std::string>(CreationContext)>;

// How the renderer is made once the device is open (the program uses the real
// one; tests may make it with a fixed font).
using RendererFactory = std::function<std::expected<std::unique_ptr<Renderer>, std::string>(
    std::shared_ptr<gpu::Device>, std::shared_ptr<gpu::Queue>, gpu::TextureFormat)>;

inline constexpr const char* kSurfaceAbsent = "The native GPU surface is absent";
inline constexpr const char* kInstanceAbsent = "The graphics instance is absent";
inline constexpr const char* kSurfaceValidation = "The graphics surface failed validation";
inline constexpr const char* kDeviceLost = "The graphics device was lost";
inline constexpr const char* kAlreadyInitialized = "The native app was already initialized";

// Screen-reader requests taken into one frame's input; more in a burst are dropped.
inline constexpr std::size_t kMaxAccessibilityActionsPerFrame = 64;

// A frame asked for "as soon as possible" comes at this rate (60 a second);
// frames asked for after a delay come when it has passed.
inline constexpr std::chrono::nanoseconds kFastestRepaint{16'666'667};

// When the frame after one that started at `frame_start` is drawn, given when
// that frame was due and the delay its output asks for: at the delay (zero
// meaning the rate above, a second at most) counted from when the frame was
// due if it started on time, else from its start.
Clock::time_point next_repaint(Clock::time_point due, Clock::time_point frame_start, Duration delay);

// When input that arrives at `now` is drawn, given when the next frame is due
// and the start and asked-for delay of the last frame drawn (its start is
// Clock::time_point::min() before the first): by the frame already due, or
// earlier, but never sooner after the last frame than the rate it asked for
// or the redraw rate above, whichever is faster. Input in between is taken
// by that one frame.
Clock::time_point input_repaint(Clock::time_point due, Clock::time_point last_start, Duration last_delay,
                                Clock::time_point now);

// Inner size in points: physical size / scale to the nearest whole number,
// capped at 2^32 - 1; a scale that is not positive and finite counts as 1.
std::uint32_t points_from_pixels(std::uint32_t pixels, double scale);

class Host {
public:
    Host(std::string app_id, WindowOptions options, AppCreator creator, Platform& platform,
         RendererFactory renderer_factory = {});
    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    // The window layer's application handler.
    void resumed();
    void window_event(const WindowEvent& event);
    void device_event(const DeviceEvent& event);
    // The loop's user events: what the accessibility adapter asks for.
    void user_event(const AccessEvent& event);
    // Waits until the returned instant, or without limit when none.
    std::optional<Clock::time_point> about_to_wait();

    bool exit_requested() const { return exit_; }
    // Frames sent to the window so far: presented on the surface, or put
    // into the window straight (a processor-drawn frame on X11).
    std::uint64_t presented_frames() const { return presented_; }
    const std::optional<std::string>& error() const { return error_; }

    // Where the GPU errors that the device and the surface report go, once
    // per distinct error (standard error until one is set).
    void set_diagnostic_sink(DiagnosticSink sink);
    const GpuErrorLog& gpu_errors() const;

    // Set up after resumed(): the window, the context and the render state.
    const std::shared_ptr<Window>& window() const;
    const Context& context() const;
    const std::optional<WindowState>& window_state() const;
    const RawInput& pending_input() const;
    Clock::time_point repaint_at() const;

    // Set-up steps the frame loop also uses.
    [[nodiscard]] std::expected<void, std::string> initialize();
    void reconfigure_surface();
    // Carries out what a frame asks of the window: cursor, copied text,
    // accessibility update, the root viewport's commands, then the cursor grab.
    void apply_output(const FrameOutput& output);

    struct State;

private:
    [[nodiscard]] std::expected<void, std::string> run_frame();
    void blit_frame(Renderer& renderer, PhysicalSize size);

    std::unique_ptr<State> s_;
    bool exit_ = false;
    std::uint64_t presented_ = 0;
    std::optional<std::string> error_;
};

// Runs the host on the platform's loop until it exits; the error text is the
// message to show.
[[nodiscard]] std::expected<void, std::string> run_loop(Host& host, Platform& platform);

// The program's entry into the window: SDL2 and Vulkan. GPU errors go to
// `diagnostics` (standard error when it is empty).
[[nodiscard]] std::expected<void, std::string> run_native(std::string app_id, WindowOptions options, AppCreator creator,
                                                          DiagnosticSink diagnostics = {});

// A modal error box with one OK button; blocks until dismissed. Without a
// display to show it on, the title and text go to standard error instead, so
// the message is never lost.
void show_error_dialog(std::string_view title, std::string_view message);

}  // namespace native
}  // namespace kx::ui
