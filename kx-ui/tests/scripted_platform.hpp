// A window layer driven by a script: events are queued by the test, time is a
// fake clock that waiting advances, and every window call is recorded. Its GPU
// instance hands out the recording GPU with scripted surface formats and
// acquire outcomes.
#pragma once

#include <deque>
#include <functional>
#include <mutex>

#include "kx/ui/native/window.hpp"

#include "recording_gpu.hpp"

namespace kx::ui::native::scripted {

// The loop's proxy: any thread may send; the loop takes in order.
class Proxy final : public EventProxy {
public:
    // Takes the lock only for the push, so a sender on another thread never waits for an event to
    // be handled.
    void send(AccessEvent e) override {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(e));
    }
    // Checks and pops under one lock and never blocks: an empty queue gives nullopt, which lets
    // poll go on to the scripted events.
    std::optional<AccessEvent> take() {
        std::lock_guard lock(mutex_);
        if (queue_.empty()) return std::nullopt;
        AccessEvent e = std::move(queue_.front());
        queue_.pop_front();
        return e;
    }

private:
    std::mutex mutex_;
    std::deque<AccessEvent> queue_;
};

// The one state shared by the window, surface, adapter, instance and platform below. Each holds a
// plain reference to it, so a World must outlive them all. A test sets the script fields before or
// between steps and reads the recorded ones afterwards.
struct World {
    std::vector<std::string> calls;  // window and platform calls, in order
    // Moved only by ScriptedPlatform::wait in this header, so time stands still while events are
    // handled.
    Clock::time_point now{};
    // Serves both as the window's physical size and as the size of each acquired surface texture.
    PhysicalSize size{800, 600};
    double scale = 1.0;
    bool minimized = false;
    // A single flag, so several redraw requests before the next take count as one.
    bool redraw = false;
    std::deque<LoopEvent> events;
    // Events that arrive at a time of their own, in order: a wait that would
    // pass one's time ends there with it.
    std::deque<std::pair<Clock::time_point, LoopEvent>> timed;
    std::optional<std::string> clipboard;
    std::vector<std::optional<std::string>> pick_answers;  // one per pick, in order
    // Fails only attempts to grab the cursor; letting it go still succeeds.
    bool refuse_grab = false;

    // GPU script.
    gpu::recording::Gpu gpu;
    std::vector<gpu::TextureFormat> formats{gpu::TextureFormat::Bgra8UnormSrgb, gpu::TextureFormat::Bgra8Unorm};
    bool hardware_adapter = true;
    bool software_adapter = true;
    std::deque<gpu::AcquireOutcome> acquire_script;  // then Acquired for ever
    std::vector<gpu::SurfaceConfiguration> configured;
    std::size_t presents = 0;
    bool takes_copies = false;  // the surface shows copies of a kept canvas
    // The window takes pixels put straight into it: what was put, and how
    // often it was sent.
    bool blits = false;
    // Bytes of room the blitter offers to read frames into (none when 0),
    // and where in it each put's pixels started (-1 when outside it).
    std::size_t blit_room = 0;
    // Storage behind FakeBlitter::room. FakeBlitter::put compares pixel pointers with it to tell
    // whether a frame was read straight into the offered room.
    std::vector<std::uint8_t> room;
    std::vector<std::ptrdiff_t> put_offsets;
    std::vector<gpu::ScissorRect> puts;
    std::size_t flushes = 0;
    std::size_t surfaces_created = 0;
    std::size_t adapter_requests = 0;
    std::vector<bool> adapter_fallbacks;

    // Stops a run_loop: after `limit` the next wait queues a close request.
    std::optional<Clock::time_point> close_at;

    // The screen-reader side: the proxy the host is given, the adapter made
    // for the window (none by default) and where the window sits on screen.
    std::shared_ptr<Proxy> proxy = std::make_shared<Proxy>();
    std::function<std::unique_ptr<AccessibilityAdapter>(const AdapterSetup&, std::shared_ptr<EventProxy>)> make_adapter;
    std::pair<int, int> screen_position{0, 0};
};

// Keeps its records in World rather than in itself, so they outlast the blitter and run on through
// any later one.
class FakeBlitter final : public WindowBlitter {
public:
    explicit FakeBlitter(World& w) : w_(w) {}
    void put(const std::uint8_t* pixels, std::uint32_t x, std::uint32_t y, std::uint32_t width,
             std::uint32_t height) override {
        w_.puts.push_back({x, y, width, height});
        // The range is half open: pixels at the start of the room give offset 0, pixels 400 bytes
        // in give 400, and a pointer to the room's end or to other memory gives -1. One offset is
        // pushed for each put, so puts and put_offsets share their indices.
        const bool inside = !w_.room.empty() && pixels >= w_.room.data() && pixels < w_.room.data() + w_.room.size();
        w_.put_offsets.push_back(inside ? pixels - w_.room.data() : -1);
    }
    std::span<std::uint8_t> room(std::size_t bytes) override {
        // A request larger than blit_room gets an empty span, not a shorter one. With blit_room at
        // 0 every request for at least one byte is refused.
        if (w_.blit_room < bytes) return {};
        // Sized to the whole of blit_room, not to the bytes asked for. While blit_room stays the
        // same, later calls leave the storage where it is, so earlier spans stay valid and offsets
        // keep one base.
        w_.room.resize(w_.blit_room);
        return std::span(w_.room).first(bytes);
    }
    void flush() override { ++w_.flushes; }

private:
    World& w_;
};

class FakeWindow final : public Window {
public:
    explicit FakeWindow(World& w) : w_(w) {}
    // Minimizing hides the size without losing it: World keeps the real one, which is reported
    // again once minimized is cleared.
    PhysicalSize physical_size() const override { return w_.minimized ? PhysicalSize{} : w_.size; }
    double scale_factor() const override { return w_.scale; }
    bool maximized() const override { return false; }
    bool fullscreen() const override { return fullscreen_; }
    bool minimized() const override { return w_.minimized; }
    bool visible() const override { return visible_; }
    std::pair<int, int> screen_position() const override { return w_.screen_position; }
    void set_title(const std::string& t) override { w_.calls.push_back("title " + t); }
    void set_inner_size(Vec2 p) override { w_.calls.push_back(fmt::format("inner_size {} {}", p.x, p.y)); }
    void set_fullscreen(bool on) override {
        fullscreen_ = on;
        w_.calls.push_back(fmt::format("fullscreen {}", on));
    }
    void set_cursor_icon(std::uint8_t i) override { w_.calls.push_back(fmt::format("cursor_icon {}", i)); }
    void set_cursor_visible(bool v) override { w_.calls.push_back(fmt::format("cursor_visible {}", v)); }
    // The call is recorded even when it is refused, so a test can see the attempt as well as the
    // caller's reaction to false.
    bool set_cursor_grab(bool c) override {
        w_.calls.push_back(fmt::format("cursor_grab {}", c));
        return !(c && w_.refuse_grab);
    }
    void set_ime_allowed(bool a) override { w_.calls.push_back(fmt::format("ime_allowed {}", a)); }
    void set_visible(bool v) override {
        visible_ = v;
        w_.calls.push_back(fmt::format("visible {}", v));
    }
    // Leaves no entry in calls; the request shows only through the flag that take_redraw_request
    // reads.
    void request_redraw() override { w_.redraw = true; }
    std::vector<std::string> gpu_instance_extensions() const override { return {}; }
    // Null unless the test turned blits on, which is how a window says that it has no direct path
    // for pixels.
    std::unique_ptr<WindowBlitter> blitter() override {
        return w_.blits ? std::make_unique<FakeBlitter>(w_) : nullptr;
    }
    gpu::SurfaceFactory surface_factory() override {
        return [](void*) -> std::expected<std::uint64_t, std::string> { return 1; };
    }

private:
    World& w_;
    bool fullscreen_ = false;
    // A new window starts hidden and becomes visible only through set_visible.
    bool visible_ = false;
};

// The hardware and software adapters differ only in what info reports. Both hand out World's one
// device and queue, so all GPU work lands in the same recording whichever adapter was chosen.
class FakeAdapter final : public gpu::Adapter {
public:
    FakeAdapter(World& w, bool software) : w_(w), info_{software ? "software" : "hardware", software} {}
    const gpu::AdapterInfo& info() const override { return info_; }
    const gpu::Limits& limits() const override { return w_.gpu.device->limits(); }
    [[nodiscard]] std::expected<gpu::DeviceAndQueue, std::string> request_device(
        const gpu::DeviceDescriptor&) override {
        return gpu::DeviceAndQueue{w_.gpu.device, w_.gpu.queue};
    }

private:
    World& w_;
    gpu::AdapterInfo info_;
};

class FakeSurface final : public gpu::Surface {
public:
    explicit FakeSurface(World& w) : w_(w) {}
    [[nodiscard]] std::expected<std::vector<gpu::TextureFormat>, std::string> formats(gpu::Adapter&) override {
        return w_.formats;
    }
    [[nodiscard]] std::expected<void, std::string> configure(gpu::Device&,
                                                             const gpu::SurfaceConfiguration& c) override {
        w_.configured.push_back(c);
        return {};
    }
    // Each call uses up one scripted outcome. With a script of one failing outcome, the first
    // acquire fails and the second returns a texture.
    gpu::AcquireResult acquire() override {
        gpu::AcquireOutcome o = gpu::AcquireOutcome::Acquired;
        if (!w_.acquire_script.empty()) {
            o = w_.acquire_script.front();
            w_.acquire_script.pop_front();
        }
        // Only Acquired and Suboptimal come with a texture; for any other outcome the caller gets
        // an empty one and must not draw to it.
        if (o != gpu::AcquireOutcome::Acquired && o != gpu::AcquireOutcome::Suboptimal) return {o, {}};
        // A fresh texture for each acquire, with the size read at that moment, so a test that
        // changes World::size sees it in the next frame's texture.
        auto tex = w_.gpu.device->create_texture({"surface texture", w_.size.width, w_.size.height,
                                                  gpu::TextureFormat::Bgra8Unorm, gpu::usage::kRenderAttachment});
        return {o, {tex, 0}};
    }
    void present(const gpu::SurfaceTexture&) override { ++w_.presents; }
    bool takes_copies() const override { return w_.takes_copies; }

private:
    World& w_;
};

class FakeInstance final : public gpu::Instance {
public:
    explicit FakeInstance(World& w) : w_(w) {}
    [[nodiscard]] std::expected<std::shared_ptr<gpu::Surface>, std::string> create_surface(
        const gpu::SurfaceFactory&) override {
        ++w_.surfaces_created;
        return std::make_shared<FakeSurface>(w_);
    }
    // Never falls through from one kind to the other. With hardware_adapter false, a plain request
    // fails even though a software adapter exists, and the caller must ask again with
    // force_fallback set.
    [[nodiscard]] std::expected<std::shared_ptr<gpu::Adapter>, std::string> request_adapter(
        const gpu::AdapterOptions& o) override {
        // Counted before the outcome is decided, so refused requests are recorded too.
        ++w_.adapter_requests;
        w_.adapter_fallbacks.push_back(o.force_fallback);
        if (!o.force_fallback && w_.hardware_adapter) return std::make_shared<FakeAdapter>(w_, false);
        if (o.force_fallback && w_.software_adapter) return std::make_shared<FakeAdapter>(w_, true);
        return std::unexpected(std::string("none here"));
    }

private:
    World& w_;
};

// Ties the script to the loop: poll hands out what is queued, and wait, once nothing is queued,
// moves the clock and may queue the next event.
class ScriptedPlatform final : public Platform {
public:
    explicit ScriptedPlatform(World& w) : w_(w) {}
    [[nodiscard]] std::expected<std::shared_ptr<Window>, std::string> create_window(
        const WindowAttributes& a) override {
        w_.calls.push_back(fmt::format("create_window {} {}x{} min {}x{}", a.title, a.inner_size.x, a.inner_size.y,
                                       a.min_inner_size.x, a.min_inner_size.y));
        return std::make_shared<FakeWindow>(w_);
    }
    Clock::time_point now() const override { return w_.now; }
    std::optional<LoopEvent> poll() override {
        // Events sent through the proxy go ahead of the scripted ones; the script is read only
        // when the proxy has none.
        if (auto a = w_.proxy->take()) return LoopEvent{std::move(*a)};
        if (w_.events.empty()) return std::nullopt;
        LoopEvent e = std::move(w_.events.front());
        w_.events.pop_front();
        return e;
    }
    // Never sleeps; it ends in one of three ways. From time 0 with a deadline of 50, a timed event
    // at 30 moves the clock to 30 and is queued. Without it, a close_at of 40 moves the clock to
    // 40 and queues a close request. With neither, the clock goes to 50 and nothing is queued.
    void wait(std::optional<Clock::time_point> deadline) override {
        // Events already queued must be polled first, so the clock stays put for them.
        if (!w_.events.empty()) return;
        // A timed event due exactly at the deadline still goes first, but one due exactly at
        // close_at loses to the close request.
        if (!w_.timed.empty() && (!deadline || w_.timed.front().first <= *deadline) &&
            (!w_.close_at || w_.timed.front().first < *w_.close_at)) {
            // An event whose time has already passed is delivered at the current time; the clock
            // is not turned back for it.
            w_.now = std::max(w_.now, w_.timed.front().first);
            w_.events.push_back(std::move(w_.timed.front().second));
            w_.timed.pop_front();
            return;
        }
        // A wait with no deadline and no timed event to end it would last for ever, so it closes
        // the window at once, even when close_at is unset. This keeps a run_loop in a test from
        // hanging.
        if (!deadline || (w_.close_at && *deadline >= *w_.close_at)) {
            w_.now = w_.close_at.value_or(w_.now);
            w_.events.push_back({WindowEvent{WindowEvent::CloseRequested{}}});
            return;
        }
        w_.now = std::max(w_.now, *deadline);
    }
    // Reads and clears in one step, so each request is reported once.
    bool take_redraw_request() override { return std::exchange(w_.redraw, false); }
    std::optional<std::string> clipboard_text() override { return w_.clipboard; }
    void set_clipboard_text(const std::string& t) override {
        w_.clipboard = t;
        w_.calls.push_back("clipboard " + t);
    }
    DialogResult pick(const PickRequest& r, Window&) override {
        w_.calls.push_back(fmt::format("pick {} {}", r.folder ? "folder" : "file", r.title));
        // With no answers left, a pick returns a default DialogResult rather than failing.
        if (w_.pick_answers.empty()) return {};
        auto a = w_.pick_answers.front();
        w_.pick_answers.erase(w_.pick_answers.begin());
        return {a, std::nullopt};
    }
    // The same proxy each time, and the one poll drains, so a test can also send events through
    // World::proxy directly.
    std::shared_ptr<EventProxy> create_proxy() override { return w_.proxy; }
    std::unique_ptr<AccessibilityAdapter> create_accessibility_adapter(Window&, const AdapterSetup& setup,
                                                                       std::shared_ptr<EventProxy> proxy) override {
        // Recorded before the factory is looked at, so the call shows even when no adapter is
        // made.
        w_.calls.push_back("accessibility_adapter " + setup.window_title);
        return w_.make_adapter ? w_.make_adapter(setup, std::move(proxy)) : nullptr;
    }
    [[nodiscard]] std::expected<std::shared_ptr<gpu::Instance>, std::string> create_gpu_instance(Window&) override {
        return std::make_shared<FakeInstance>(w_);
    }

private:
    World& w_;
};

}  // namespace kx::ui::native::scripted
