// SDL2 in the host's terms. SDL has no occlusion or input-method enable
// events: a hidden window counts as occluded, and a composition that starts
// enables the input method. A minimised window reports no physical size.
#include "kx/ui/native/sdl_platform.hpp"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <deque>
#include <mutex>

#include <SDL2/SDL.h>
#include <SDL2/SDL_vulkan.h>
#include <vulkan/vulkan.h>

#include "kx/ui/gpu/vulkan.hpp"
#include "kx/ui/native/atspi_adapter.hpp"
#include "kx/ui/native/file_picker.hpp"
#include "kx/ui/native/host.hpp"

#include "native/sdl_parent_window.hpp"
#include "native/x11_blitter.hpp"

namespace kx::ui::native {
namespace {

// Runs the UI host on SDL2: it turns SDL events into the host's loop events and wraps the window,
// clipboard, dialogs and GPU surface setup behind the platform interfaces. Control starts in
// run_native, which makes the platform and lets run_loop drive it through poll and wait. SDL
// events pass through translate into a pending queue, while accessibility events from the proxy
// sit in a separate locked queue that poll drains first. Redraw requests travel as an atomic flag
// that the window sets and the platform owns. The flag declared here is set on the first creation
// attempt and not cleared, so a process gets one attempt.
std::atomic<bool> g_loop_created{false};

// Encodes one code point by its size class, without checking for surrogates or values past
// U+10FFFF, so the caller must pass a valid one. U+20AC takes the three-byte branch: 0x20AC >> 12
// is 2, giving E2, then the next two groups of six bits give 82 and AC.
std::string utf8_of(std::uint32_t cp) {
    std::string out;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return out;
}

// Tries named keys first, then the function key ranges, then printable characters. The order
// matters because space would otherwise pass the character test below and come out as a Character
// instead of Named Space.
LogicalKey logical_key(SDL_Keycode k) {
    using N = NamedKey;
    const auto named = [](N n) { return LogicalKey{LogicalKey::Named{n}}; };
    switch (k) {
        case SDLK_DOWN: return named(N::ArrowDown);
        case SDLK_LEFT: return named(N::ArrowLeft);
        case SDLK_RIGHT: return named(N::ArrowRight);
        case SDLK_UP: return named(N::ArrowUp);
        case SDLK_ESCAPE: return named(N::Escape);
        case SDLK_TAB: return named(N::Tab);
        case SDLK_RETURN:
        case SDLK_KP_ENTER: return named(N::Enter);
        case SDLK_SPACE: return named(N::Space);
        case SDLK_END: return named(N::End);
        case SDLK_HOME: return named(N::Home);
        case SDLK_PAGEDOWN: return named(N::PageDown);
        case SDLK_PAGEUP: return named(N::PageUp);
        case SDLK_BACKSPACE: return named(N::Backspace);
        case SDLK_DELETE: return named(N::Delete);
        case SDLK_INSERT: return named(N::Insert);
        default: break;
    }
    // The offset from F1 is carried over to the host's enum, so its F1 to F12 and F13 to F24
    // entries must each stay consecutive: SDLK_F4 is SDLK_F1 + 3 and becomes N::F1 + 3. Two ranges
    // are needed because SDL's codes for F12 and F13 are not adjacent.
    if (k >= SDLK_F1 && k <= SDLK_F12) return named(static_cast<N>(static_cast<int>(N::F1) + (k - SDLK_F1)));
    if (k >= SDLK_F13 && k <= SDLK_F24) return named(static_cast<N>(static_cast<int>(N::F13) + (k - SDLK_F13)));
    // SDL uses the plain code point as keycode for keys that produce a character and sets the
    // scancode mask bit on the rest. Values below 32 are control codes and fall through to
    // Unidentified, as does SDLK_UNKNOWN, which is 0.
    if ((k & SDLK_SCANCODE_MASK) == 0 && k >= 32 && k != 127)
        return {LogicalKey::Character{utf8_of(static_cast<std::uint32_t>(k))}};
    // Keys known only by scancode, such as the keypad digits, are reported as Other, so they stay
    // distinct from keys SDL could not identify.
    if ((k & SDLK_SCANCODE_MASK) != 0) return named(N::Other);
    return {LogicalKey::Unidentified{}};
}

ModifierState modifier_state(Uint16 mod) {
    // The values are positional and must follow the field order of ModifierState. Each KMOD mask
    // covers the left and right key, so either side sets the flag.
    return {(mod & KMOD_ALT) != 0, (mod & KMOD_CTRL) != 0, (mod & KMOD_SHIFT) != 0, (mod & KMOD_GUI) != 0};
}

// Owns the SDL window and its cursors, but only refers to the platform's redraw flag, so the
// platform must outlive it. SDL sizes and positions are in window units; the getters for position
// and physical size give pixels.
class SdlWindow final : public Window {
public:
    SdlWindow(SDL_Window* w, std::atomic<bool>& redraw) : w_(w), redraw_(redraw) {
        // The array index is the icon number that set_cursor_icon receives, so this order is part
        // of the contract with the host. A cursor the system cannot supply stays null and is
        // skipped both when setting and when freeing.
        cursors_[0] = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
        cursors_[1] = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_IBEAM);
        cursors_[2] = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_SIZEALL);
        cursors_[3] = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_WAITARROW);
    }
    ~SdlWindow() override {
        for (auto* c : cursors_)
            if (c != nullptr) SDL_FreeCursor(c);
        SDL_DestroyWindow(w_);
    }
    SDL_Window* raw() const { return w_; }
    Uint32 id() const { return SDL_GetWindowID(w_); }

    // Scales SDL's window units to pixels: a window at (100, 50) with a scale of 1.5 is reported
    // at (150, 75).
    std::pair<int, int> screen_position() const override {
        int x = 0, y = 0;
        SDL_GetWindowPosition(w_, &x, &y);
        const double k = scale_factor();
        return {static_cast<int>(std::lround(x * k)), static_cast<int>(std::lround(y * k))};
    }

    PhysicalSize physical_size() const override {
        // SDL can still report the old drawable size while minimised, so the flag is tested first
        // and an empty size returned.
        if (minimized()) return {};
        int w = 0, h = 0;
        SDL_Vulkan_GetDrawableSize(w_, &w, &h);
        // The clamp keeps a negative value from wrapping to a huge unsigned size.
        return {static_cast<std::uint32_t>(std::max(w, 0)), static_cast<std::uint32_t>(std::max(h, 0))};
    }
    double scale_factor() const override {
        int lw = 0, lh = 0, pw = 0, ph = 0;
        SDL_GetWindowSize(w_, &lw, &lh);
        SDL_Vulkan_GetDrawableSize(w_, &pw, &ph);
        // The scale is the ratio of pixel width to window width, so 1600 pixels across 800 units
        // gives 2.0. If either width is zero it falls back to 1.0, which avoids a division by zero
        // and a scale of zero that would collapse scaled coordinates.
        return lw > 0 && pw > 0 ? static_cast<double>(pw) / lw : 1.0;
    }
    bool maximized() const override { return (SDL_GetWindowFlags(w_) & SDL_WINDOW_MAXIMIZED) != 0; }
    bool fullscreen() const override {
        return (SDL_GetWindowFlags(w_) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP)) != 0;
    }
    bool minimized() const override { return (SDL_GetWindowFlags(w_) & SDL_WINDOW_MINIMIZED) != 0; }
    bool visible() const override { return (SDL_GetWindowFlags(w_) & SDL_WINDOW_SHOWN) != 0; }

    void set_title(const std::string& title) override { SDL_SetWindowTitle(w_, title.c_str()); }
    // Takes window units, not pixels, so no scale is applied here, unlike in screen_position.
    void set_inner_size(Vec2 points) override {
        SDL_SetWindowSize(w_, static_cast<int>(std::lround(points.x)), static_cast<int>(std::lround(points.y)));
    }
    void set_fullscreen(bool on) override { SDL_SetWindowFullscreen(w_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0); }
    void set_cursor_icon(std::uint8_t icon) override {
        // An icon number outside the table, or one without a cursor, leaves the current cursor as
        // it is.
        if (icon < 4 && cursors_[icon] != nullptr) SDL_SetCursor(cursors_[icon]);
    }
    void set_cursor_visible(bool visible) override { SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE); }
    bool set_cursor_grab(bool confined) override {
        SDL_SetWindowMouseGrab(w_, confined ? SDL_TRUE : SDL_FALSE);
        // SDL's setter returns nothing, so the state is read back. The result says whether the
        // window is now in the requested state, so a successful release also returns true.
        return SDL_GetWindowMouseGrab(w_) == (confined ? SDL_TRUE : SDL_FALSE);
    }
    void set_ime_allowed(bool allowed) override {
        if (allowed) {
            // Text input is a switch for the whole of SDL 2, not for one window. While it is off,
            // SDL sends no text or composition events, so translate sees only plain key events.
            SDL_StartTextInput();
        } else {
            SDL_StopTextInput();
        }
    }
    void set_visible(bool visible) override {
        if (visible) {
            SDL_ShowWindow(w_);
            // Showing a window does not necessarily bring it to the front, so it is also raised.
            SDL_RaiseWindow(w_);
        } else {
            SDL_HideWindow(w_);
        }
    }
    // Only sets the flag, so several requests before the next take_redraw_request merge into one.
    void request_redraw() override { redraw_ = true; }

    std::vector<std::string> gpu_instance_extensions() const override {
        // SDL is asked twice: first for the count, then to fill an array of that size. If the
        // first call fails, n stays 0 and the list comes out empty. The names are copied into
        // strings so the caller does not depend on SDL's storage.
        unsigned n = 0;
        SDL_Vulkan_GetInstanceExtensions(w_, &n, nullptr);
        std::vector<const char*> names(n);
        SDL_Vulkan_GetInstanceExtensions(w_, &n, names.data());
        return std::vector<std::string>(names.begin(), names.end());
    }
    std::unique_ptr<WindowBlitter> blitter() override { return make_x11_blitter(w_); }
    gpu::SurfaceFactory surface_factory() override {
        // The lambda captures the raw window pointer, which does not keep the window alive, so the
        // factory must be called before this object is destroyed.
        SDL_Window* w = w_;
        return [w](void* instance) -> std::expected<std::uint64_t, std::string> {
            VkSurfaceKHR surface = VK_NULL_HANDLE;
            if (SDL_Vulkan_CreateSurface(w, static_cast<VkInstance>(instance), &surface) != SDL_TRUE)
                return std::unexpected(std::string(SDL_GetError()));
            // The surface handle travels as a 64-bit integer, so the factory's signature needs no
            // Vulkan types; the receiver has to cast it back.
            return reinterpret_cast<std::uint64_t>(surface);
        };
    }

private:
    SDL_Window* w_;
    std::atomic<bool>& redraw_;
    SDL_Cursor* cursors_[4] = {};
};

// The loop's wake-up handle: user events wait in a queue of their own, and an
// SDL user event wakes a loop that is waiting for events.
class SdlProxy final : public EventProxy {
public:
    explicit SdlProxy(Uint32 wake_type) : wake_type_(wake_type) {}
    void send(AccessEvent e) override {
        {
            std::lock_guard lock(mutex_);
            // After close, events are dropped silently, so threads that still hold the proxy may
            // go on calling send.
            if (closed_) return;
            queue_.push_back(std::move(e));
        }
        // The event is queued before the wake-up is pushed, so a loop that wakes finds it. The
        // lock is already released here, so it is not held during the call into SDL. The wake-up
        // carries no data, and translate ignores its type.
        SDL_Event wake{};
        wake.type = wake_type_;
        SDL_PushEvent(&wake);
    }
    std::optional<AccessEvent> take() {
        std::lock_guard lock(mutex_);
        if (queue_.empty()) return std::nullopt;
        AccessEvent e = std::move(queue_.front());
        queue_.pop_front();
        return e;
    }
    bool pending() {
        std::lock_guard lock(mutex_);
        return !queue_.empty();
    }
    // Sets the flag and empties the queue under one lock, so no send can slip an event in between.
    void close() {
        std::lock_guard lock(mutex_);
        closed_ = true;
        queue_.clear();
    }

private:
    Uint32 wake_type_;
    std::mutex mutex_;
    std::deque<AccessEvent> queue_;
    bool closed_ = false;
};

// Holds the loop's state. Apart from the redraw flag and the proxy's queue, none of it is locked,
// so window creation, poll and wait belong on one thread. SDL must be initialised before
// construction, which create_sdl_platform takes care of.
class SdlPlatform final : public Platform {
public:
    SdlPlatform(std::string app_id, SdlPlatformOptions options)
        : app_id_(std::move(app_id)),
          options_(std::move(options)),
          proxy_(std::make_shared<SdlProxy>(SDL_RegisterEvents(1))) {}
    ~SdlPlatform() override {
        // The proxy closes first, so later sends stop before they reach SDL. The window goes
        // before SDL_Quit because its destructor calls SDL. This only drops the platform's own
        // reference: other holders of the window must have let go by now.
        proxy_->close();
        window_.reset();
        SDL_Quit();
    }

    std::shared_ptr<EventProxy> create_proxy() override { return proxy_; }

    std::unique_ptr<AccessibilityAdapter> create_accessibility_adapter(Window&, const AdapterSetup& setup,
                                                                       std::shared_ptr<EventProxy> proxy) override {
        AtspiOptions o;
        o.bus_address = options_.accessibility_bus_address;
        o.session_bus_address = options_.session_bus_address;
        return open_atspi_adapter(setup, std::move(o), std::move(proxy));
    }

    [[nodiscard]] std::expected<std::shared_ptr<Window>, std::string> create_window(
        const WindowAttributes& a) override {
        Uint32 flags = SDL_WINDOW_VULKAN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
        // A hidden start lets the caller finish its setup and show the window later through
        // set_visible.
        flags |= a.visible ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN;
        if (a.maximized) flags |= SDL_WINDOW_MAXIMIZED;
        SDL_Window* w = SDL_CreateWindow(a.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                         static_cast<int>(std::lround(a.inner_size.x)),
                                         static_cast<int>(std::lround(a.inner_size.y)), flags);
        if (w == nullptr) return std::unexpected(std::string(SDL_GetError()));
        SDL_SetWindowMinimumSize(w, static_cast<int>(std::lround(a.min_inner_size.x)),
                                 static_cast<int>(std::lround(a.min_inner_size.y)));
        // Only a 64 by 64 RGBA image, 16384 bytes, is accepted; with any other size the window
        // keeps its default icon and creation still succeeds.
        if (a.icon_rgba.size() == std::size_t{kIconSide} * kIconSide * 4) {
            // SDL wants a mutable pointer and the surface borrows these pixels without copying
            // them, so the copy must outlive the surface. SDL_SetWindowIcon makes its own copy, so
            // both can go afterwards.
            std::vector<std::uint8_t> pixels = a.icon_rgba;
            if (SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), kIconSide, kIconSide, 32,
                                                                       kIconSide * 4, SDL_PIXELFORMAT_RGBA32)) {
                SDL_SetWindowIcon(w, icon);
                SDL_FreeSurface(icon);
            }
        }
        auto window = std::make_shared<SdlWindow>(w, redraw_);
        // The platform keeps a reference because translate needs the window to filter and scale
        // events. Only one is tracked: a second call replaces it, and events that carry another
        // window's id are then discarded where the id is checked.
        window_ = window;
        // Recording the starting scale means check_scale reports only later changes.
        last_scale_ = window->scale_factor();
        return window;
    }

    Clock::time_point now() const override { return Clock::now(); }

    // Returns one event per call, with accessibility events ahead of SDL input. One SDL event may
    // yield several loop events or none, so the loop reads on until something is pending or SDL
    // has nothing left; the surplus waits for the next calls.
    std::optional<LoopEvent> poll() override {
        if (auto a = proxy_->take()) return LoopEvent{std::move(*a)};
        SDL_Event e;
        while (pending_.empty() && SDL_PollEvent(&e) != 0) translate(e);
        if (pending_.empty()) return std::nullopt;
        LoopEvent out = std::move(pending_.front());
        pending_.pop_front();
        return out;
    }

    void wait(std::optional<Clock::time_point> deadline) override {
        // Work already at hand must not be slept on. Pending loop events in particular have left
        // SDL's queue, so SDL would not wake for them.
        if (!pending_.empty() || redraw_ || proxy_->pending()) return;
        SDL_Event e;
        if (!deadline) {
            // The wait removes the event from SDL's queue, so it has to be translated here or it
            // would be lost; poll then hands it out.
            if (SDL_WaitEvent(&e) != 0) translate(e);
            return;
        }
        // Rounding up prevents waking just before the deadline: 0.4 ms left becomes 1 ms, where
        // truncation would give 0 and make the caller spin until the deadline passed.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now()).count();
        if (left <= 0) return;
        // The cap keeps the value within int for very distant deadlines. It is about 12 days,
        // after which wait simply returns early and the caller can wait again.
        if (SDL_WaitEventTimeout(&e, static_cast<int>(std::min<long long>(left, 1 << 30))) != 0) translate(e);
    }

    // Reads and clears in one step, so a request made from another thread is either returned now
    // or kept for the next call.
    bool take_redraw_request() override { return redraw_.exchange(false); }

    std::optional<std::string> clipboard_text() override {
        if (SDL_HasClipboardText() != SDL_TRUE) return std::nullopt;
        char* text = SDL_GetClipboardText();
        if (text == nullptr) return std::nullopt;
        // SDL allocated the text, so it is copied and then released with SDL_free. An empty
        // clipboard string is reported the same way as no text at all.
        std::string out = text;
        SDL_free(text);
        if (out.empty()) return std::nullopt;
        return out;
    }
    void set_clipboard_text(const std::string& text) override { SDL_SetClipboardText(text.c_str()); }

    DialogResult pick(const PickRequest& r, Window& parent) override {
        PickerSetup setup;
        // Any other kind of Window leaves the parent name at its default, as no SDL handle can be
        // had from it.
        if (auto* w = dynamic_cast<SdlWindow*>(&parent)) setup.parent_window = portal_parent_window(w->raw());
        return pick_path(r, setup);
    }

    [[nodiscard]] std::expected<std::shared_ptr<gpu::Instance>, std::string> create_gpu_instance(
        Window& window) override {
        return gpu::create_vulkan_instance(
            {app_id_, window.gpu_instance_extensions(), options_.gpu_validation, options_.on_validation_message});
    }

private:
    static constexpr int kIconSide = 64;

    void push(WindowEvent e) { pending_.push_back({std::move(e)}); }

    // Queues an event only when the scale differs from the last one reported. Callers run it
    // before queuing Resized, so the host knows the new scale when the new size arrives.
    void check_scale() {
        const double s = window_->scale_factor();
        if (s != last_scale_) {
            last_scale_ = s;
            push({WindowEvent::ScaleFactorChanged{s}});
        }
    }

    // Compares the modifiers carried by a key event with the last reported set. It runs before the
    // key itself is queued, so for Ctrl+C the host already knows that Ctrl is down when C arrives.
    void check_modifiers(Uint16 mod) {
        const ModifierState now = modifier_state(mod);
        if (now != modifiers_) {
            modifiers_ = now;
            push({WindowEvent::ModifiersChanged{now}});
        }
    }

    // Turns one SDL event into zero or more entries in pending_, in the order the host should see
    // them. Without a window everything is dropped, as the scale and id come from it.
    void translate(const SDL_Event& e) {
        if (!window_) return;
        const double scale = window_->scale_factor();
        switch (e.type) {
            // Closing the last window can make SDL send both a window close and a quit event, so
            // the host may receive CloseRequested twice.
            case SDL_QUIT: push({WindowEvent::CloseRequested{}}); break;
            case SDL_WINDOWEVENT:
                if (e.window.windowID != window_->id()) return;  // not our window
                switch (e.window.event) {
                    case SDL_WINDOWEVENT_SIZE_CHANGED:
                    case SDL_WINDOWEVENT_MINIMIZED:
                    case SDL_WINDOWEVENT_RESTORED:
                    case SDL_WINDOWEVENT_MAXIMIZED:
                        check_scale();
                        // The size is read from the window, not from the event, because the event
                        // carries window units. It also makes minimising arrive as a resize to an
                        // empty size and restoring as a resize back.
                        push({WindowEvent::Resized{window_->physical_size()}});
                        break;
                    case SDL_WINDOWEVENT_DISPLAY_CHANGED: check_scale(); break;
                    case SDL_WINDOWEVENT_CLOSE: push({WindowEvent::CloseRequested{}}); break;
                    case SDL_WINDOWEVENT_FOCUS_GAINED: push({WindowEvent::Focused{true}}); break;
                    case SDL_WINDOWEVENT_FOCUS_LOST:
                        // The input method is ended before the focus loss is reported. Clearing
                        // both flags means the next composition announces Enabled again.
                        if (composing_ || ime_enabled_) {
                            push({WindowEvent::Ime{WindowEvent::Ime::Kind::Disabled, {}, std::nullopt}});
                            composing_ = ime_enabled_ = false;
                        }
                        push({WindowEvent::Focused{false}});
                        break;
                    case SDL_WINDOWEVENT_LEAVE: push({WindowEvent::CursorLeft{}}); break;
                    case SDL_WINDOWEVENT_HIDDEN: push({WindowEvent::Occluded{true}}); break;
                    case SDL_WINDOWEVENT_SHOWN: push({WindowEvent::Occluded{false}}); break;
                    default: push({WindowEvent::Other{}}); break;
                }
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                check_modifiers(e.key.keysym.mod);
                // The text field stays empty because SDL delivers typed text separately as
                // SDL_TEXTINPUT. Filling it here as well would insert characters twice.
                push({WindowEvent::KeyboardInput{logical_key(e.key.keysym.sym), e.type == SDL_KEYDOWN,
                                                 e.key.repeat != 0, std::nullopt}});
                break;
            case SDL_TEXTEDITING: {
                const std::string text = e.edit.text;
                // Enabled is sent once, before the first non-empty preedit, and not again until
                // focus loss resets the flag.
                if (!text.empty() && !ime_enabled_) {
                    push({WindowEvent::Ime{WindowEvent::Ime::Kind::Enabled, {}, std::nullopt}});
                    ime_enabled_ = true;
                }
                std::optional<std::pair<std::size_t, std::size_t>> range;
                if (!text.empty() && e.edit.start >= 0) {
                    // SDL counts characters; the host's preedit takes bytes.
                    const auto byte_at = [&](int chars) {
                        // Walks over one lead byte and its continuation bytes per character and
                        // stops at the end of the text, so a count that is too large gives the
                        // text's length. In "aé" followed by a three-byte character, start 1 and
                        // length 1 give bytes 1 to 3, which is the two-byte é.
                        std::size_t i = 0;
                        for (int c = 0; i < text.size() && c < chars; ++c) {
                            ++i;
                            while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
                        }
                        return i;
                    };
                    range = std::pair{byte_at(e.edit.start), byte_at(e.edit.start + std::max(e.edit.length, 0))};
                }
                // An empty text ends the composition. It is still sent as a Preedit with no range,
                // so the host can clear what it was showing.
                composing_ = !text.empty();
                push({WindowEvent::Ime{WindowEvent::Ime::Kind::Preedit, text, range}});
                break;
            }
            case SDL_TEXTINPUT:
                // Text that arrives during a composition is its result and goes out as a Commit.
                // Otherwise it is ordinary typing, sent as a key press with text but no identified
                // key; no matching release follows.
                if (composing_) {
                    push({WindowEvent::Ime{WindowEvent::Ime::Kind::Commit, e.text.text, std::nullopt}});
                    composing_ = false;
                } else {
                    push({WindowEvent::KeyboardInput{
                        {LogicalKey::Unidentified{}}, true, false, std::string(e.text.text)}});
                }
                break;
            case SDL_MOUSEMOTION:
                if (e.motion.windowID != window_->id()) return;
                // The relative motion goes out first and unscaled, while the cursor position is
                // converted to pixels: x = 100 at a scale of 2 becomes 200.
                pending_.push_back({DeviceEvent{
                    DeviceEvent::MouseMotion{static_cast<double>(e.motion.xrel), static_cast<double>(e.motion.yrel)}}});
                push({WindowEvent::CursorMoved{static_cast<float>(e.motion.x * scale),
                                               static_cast<float>(e.motion.y * scale)}});
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: {
                if (e.button.windowID != window_->id()) return;
                MouseButtonCode b = MouseButtonCode::Other;
                switch (e.button.button) {
                    case SDL_BUTTON_LEFT: b = MouseButtonCode::Left; break;
                    case SDL_BUTTON_RIGHT: b = MouseButtonCode::Right; break;
                    case SDL_BUTTON_MIDDLE: b = MouseButtonCode::Middle; break;
                    case SDL_BUTTON_X1: b = MouseButtonCode::Back; break;
                    case SDL_BUTTON_X2: b = MouseButtonCode::Forward; break;
                    default: break;
                }
                push({WindowEvent::MouseButton{b, e.type == SDL_MOUSEBUTTONDOWN}});
                break;
            }
            case SDL_MOUSEWHEEL: {
                if (e.wheel.windowID != window_->id()) return;
                // With flipped ("natural") scrolling SDL reports the opposite sign, so multiplying
                // by -1 gives the host one direction convention. The precise values keep the
                // fractions that touchpads produce.
                const float flip = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
                push({WindowEvent::MouseWheel{false, e.wheel.preciseX * flip, e.wheel.preciseY * flip, 0}});
                break;
            }
            default: break;
        }
    }

    std::string app_id_;
    SdlPlatformOptions options_;
    std::shared_ptr<SdlProxy> proxy_;
    std::shared_ptr<SdlWindow> window_;
    std::deque<LoopEvent> pending_;
    // Atomic because the window sets it through a reference and wait and take_redraw_request read
    // it, without a lock.
    std::atomic<bool> redraw_{false};
    double last_scale_ = 1.0;
    ModifierState modifiers_;
    bool composing_ = false;
    bool ime_enabled_ = false;
};

}  // namespace

// The window class must be in the environment before SDL_Init; a value the user has already set is
// kept. If SDL_Init fails, the creation flag stays set, so a later call returns the "loop exists"
// error and not a fresh attempt.
[[nodiscard]] std::expected<std::unique_ptr<Platform>, std::string> create_sdl_platform(const std::string& app_id,
                                                                                        SdlPlatformOptions options) {
    if (g_loop_created.exchange(true)) return std::unexpected(std::string(kEventLoopExists));
    // The X11 window class carries the application identifier.
    setenv("SDL_VIDEO_X11_WMCLASS", app_id.c_str(), 0);
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return std::unexpected(std::string(SDL_GetError()));
    return std::make_unique<SdlPlatform>(app_id, std::move(options));
}

[[nodiscard]] std::expected<void, std::string> run_native(std::string app_id, WindowOptions options, AppCreator creator,
                                                          DiagnosticSink diagnostics) {
    auto platform = create_sdl_platform(app_id);
    if (!platform) return std::unexpected(platform.error());
    std::expected<void, std::string> result;
    {
        // The inner block destroys the host while the platform it was given is still alive; the
        // result is declared outside so that it survives the block.
        Host host(std::move(app_id), std::move(options), std::move(creator), **platform);
        host.set_diagnostic_sink(std::move(diagnostics));
        result = run_loop(host, **platform);
    }
    return result;
}

void show_error_dialog(std::string_view title, std::string_view message) {
    // The views need not end in a null byte, which SDL and fprintf both require, so they are
    // copied into strings.
    const std::string t(title);
    const std::string body(message);
    // SDL shows a message box without being initialised; it fails when there
    // is no display to show it on.
    if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, t.c_str(), body.c_str(), nullptr) == 0) return;
    // Without a dialog the message goes to stderr, flushed at once so that it is out even if the
    // process ends abruptly afterwards.
    std::fprintf(stderr, "%s\n%s\n", t.c_str(), body.c_str());
    std::fflush(stderr);
}

}  // namespace kx::ui::native
