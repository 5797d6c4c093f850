// The native host: event translation into the frame's raw input, the frame
// itself in its fixed order, the repaint policy, and the set-up of window,
// surface, device, renderer and application.
#include "kx/ui/native/host.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "kx/ui/context/ui_scale.hpp"
#include "kx/ui/frame_output.hpp"
#include "kx/ui/gpu/renderer.hpp"
#include "kx/ui/native/window_icon.hpp"
#include "kx/ui/text/text_engine.hpp"
#include "kx/ui/ui.hpp"

namespace kx::ui::native {

namespace {

// The wait a frame's output asks for: "as soon as possible" is the next frame
// at the redraw rate; nothing waits longer than a second.
Clock::duration repaint_wait(Duration delay) {
    auto wanted = std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(delay.secs) +
                                                              std::chrono::nanoseconds(delay.nanos));
    if (wanted <= Clock::duration::zero()) wanted = std::chrono::duration_cast<Clock::duration>(kFastestRepaint);
    // The 60 seconds that run_frame falls back on become one second here, so an idle visible
    // window still draws about once a second.
    return std::min<Clock::duration>(wanted, std::chrono::seconds(1));
}

}  // namespace

// With a wait of 16 ms and a frame due at 100: a start at 103 gives 116, keeping the period; a
// start at 120 is a whole period late and gives 136; an early start at 95 gives 111.
Clock::time_point next_repaint(Clock::time_point due, Clock::time_point frame_start, Duration delay) {
    const Clock::duration wanted = repaint_wait(delay);
    // A frame that started on time counts its wait from when it was due, so
    // a steady rate keeps its period however long the frames take and however
    // late the wake-ups come; an early frame (input) or a late one starts over.
    const bool on_time = frame_start >= due && frame_start - due < wanted;
    return (on_time ? due : frame_start) + wanted;
}

Clock::time_point input_repaint(Clock::time_point due, Clock::time_point last_start, Duration last_delay,
                                Clock::time_point now) {
    // Input never draws faster than the rate the application draws at, nor
    // faster than the redraw rate: it waits for the frame already due if that
    // comes sooner.
    const auto gap = std::min(repaint_wait(last_delay), std::chrono::duration_cast<Clock::duration>(kFastestRepaint));
    // Before the first frame there is nothing to keep a distance from, so input may draw at once.
    const Clock::time_point earliest = last_start == Clock::time_point::min() ? now : last_start + gap;
    // With a gap of 16 ms, a last start at 100 and a frame due at 1100, input at 105 gives 116 and
    // input at 200 gives 200. A due time already past is returned as it is, and input_arrived then
    // asks for a redraw at once.
    return std::min(due, std::max(earliest, now));
}

std::uint32_t points_from_pixels(std::uint32_t pixels, double scale) {
    // Written as a negation so that NaN fails it too; an unusable scale counts as 1.
    if (!(scale > 0.0) || !std::isfinite(scale)) scale = 1.0;
    const double v = std::round(static_cast<double>(pixels) / scale);
    // A very small scale can push the result past 32 bits, and converting such a double is
    // undefined, so it stops at the largest value.
    if (v >= 4294967295.0) return 4294967295u;
    return static_cast<std::uint32_t>(v);
}

namespace {

// Refuses zero, NaN, infinities and subnormal values, so that a ratio of two accepted scales is
// meaningful.
bool positive_normal(float v) { return std::isnormal(v) && v > 0.0f; }

std::optional<Key> named_key(NamedKey k) {
    switch (k) {
        case NamedKey::ArrowDown: return Key::ArrowDown;
        case NamedKey::ArrowLeft: return Key::ArrowLeft;
        case NamedKey::ArrowRight: return Key::ArrowRight;
        case NamedKey::ArrowUp: return Key::ArrowUp;
        case NamedKey::Escape: return Key::Escape;
        case NamedKey::Tab: return Key::Tab;
        case NamedKey::Enter: return Key::Enter;
        case NamedKey::Space: return Key::Space;
        case NamedKey::End: return Key::End;
        case NamedKey::Home: return Key::Home;
        case NamedKey::PageDown: return Key::PageDown;
        case NamedKey::PageUp: return Key::PageUp;
        case NamedKey::Backspace: return Key::Backspace;
        case NamedKey::Delete: return Key::Delete;
        case NamedKey::Insert: return Key::Insert;
        default: break;
    }
    // Relies on both enumerations listing the function keys without gaps: F5 is 4 past F1 in each.
    // F20 has offset 19 and is the last accepted.
    const auto n = static_cast<int>(k);
    const auto f1 = static_cast<int>(NamedKey::F1);
    if (n >= f1 && n < f1 + 20) return Key::from_u8(static_cast<std::uint8_t>(Key::F1 + (n - f1)));
    return std::nullopt;  // F21 and above, and every other named key
}

std::optional<Key> logical_to_key(const LogicalKey& k) {
    if (const auto* named = std::get_if<LogicalKey::Named>(&k.value)) return named_key(named->key);
    if (const auto* ch = std::get_if<LogicalKey::Character>(&k.value)) {
        // Space can arrive as a character as well as a named key; both must give the same key.
        if (ch->text == " ") return Key::Space;
        return Key::from_name(ch->text);
    }
    return std::nullopt;
}

// Code points below 32 and 127 through 159.
bool has_control_character(std::string_view s) {
    for (std::size_t i = 0; i < s.size(); ++i) {
        const auto b = static_cast<unsigned char>(s[i]);
        if (b < 32 || b == 127) return true;
        // In UTF-8 the code points 128 to 159 are the byte C2 followed by 80 to 9F. C2 A0, the
        // no-break space, passes, as does C3 A9, which is é.
        if (b == 0xC2 && i + 1 < s.size()) {
            const auto c = static_cast<unsigned char>(s[i + 1]);
            if (c >= 0x80 && c <= 0x9F) return true;
        }
    }
    return false;
}

// Continuation bytes have the form 10xxxxxx, so a position on one lies inside a character. For é,
// two bytes long, 0 and 2 are boundaries and 1 is not.
bool char_boundary(std::string_view s, std::size_t at) {
    return at == s.size() || (at < s.size() && (static_cast<unsigned char>(s[at]) & 0xC0) != 0x80);
}

// Counts the bytes that start a character: in "aéb", offset 3 gives 2. `at` must not exceed the
// size, which the caller has checked with char_boundary.
std::uint64_t chars_before(std::string_view s, std::size_t at) {
    std::uint64_t n = 0;
    for (std::size_t i = 0; i < at; ++i)
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) ++n;
    return n;
}

}  // namespace

// All that lasts between events. The platform is held by reference and must outlive the host, and
// the device's error handler refers to this object, so it must stay at one address.
struct Host::State {
    std::string app_id;
    WindowOptions options;
    // Emptied by initialize before the application is made, so it can run only once.
    std::optional<AppCreator> creator;
    Platform& platform;
    RendererFactory renderer_factory;

    // Collects input between frames; run_frame takes it as a whole.
    RawInput raw;
    std::shared_ptr<EventProxy> proxy;
    std::optional<DialogResult> dialog_result;  // delivered by the next frame

    // The configuration last put together for the surface; a resize changes only its width and
    // height.
    std::optional<gpu::SurfaceConfiguration> config;
    std::shared_ptr<gpu::Surface> surface;
    std::shared_ptr<gpu::Instance> instance;
    std::shared_ptr<Window> window;
    std::optional<WindowState> window_state;
    std::shared_ptr<RenderState> render_state;
    // Where frames are drawn when the surface takes copies: it keeps the last
    // frame, so a frame redraws only what changed and is then copied out.
    std::shared_ptr<gpu::Texture> canvas;
    // False for a new canvas, after a frame drawn straight to the surface and after a failed
    // acquire. The renderer's damage() is told, since changes against the last frame are then not
    // enough.
    bool canvas_holds_frame = false;
    // The window shows the canvas as last presented: nothing since (a resize,
    // an exposure, any other event of the window) may have spoilt it.
    bool window_holds_frame = false;
    // With a processor rasteriser, frames go into the window through this
    // rather than the surface: only their changed rectangles are sent.
    std::unique_ptr<WindowBlitter> blitter;
    // Set with the first frame that gets that far, so that a null blitter means "none" and the
    // window is not asked again.
    bool blitter_chosen = false;
    // What a frame read back for a blitter that offers no room of its own,
    // kept for the next frame's.
    std::vector<std::uint8_t> readback;

    // Must stay declared before repaint_at, which is initialised from it.
    Clock::time_point start;
    Clock::time_point repaint_at;
    // The last frame's start and the delay its output asked for: what input
    // arriving after it may bring the next frame forward to.
    Clock::time_point last_frame_start = Clock::time_point::min();
    Duration last_delay = Duration::seconds(60);
    Context context;
    std::unique_ptr<App> app;
    std::unique_ptr<AccessibilityAdapter> adapter;

    // In window pixels, not points: they are divided by the scale in force at the time of use and
    // so survive a change of scale.
    float cursor_x = 0, cursor_y = 0;
    bool pointer_inside = false;
    Modifiers modifiers;
    bool occluded = false;
    bool focused = true;
    // What the application asked for, kept while the focus is away; grab_applied is what the
    // window was last told.
    bool grab_wanted = false;
    bool grab_applied = false;
    // Empty until a frame has set a cursor, so the first frame always sets one.
    std::optional<CursorIcon> applied_cursor;
    GpuErrorLog gpu_errors;
    DiagnosticSink diagnostics = [](std::string_view line) {
        std::fwrite(line.data(), 1, line.size(), stderr);
        std::fputc('\n', stderr);
    };

    State(std::string id, WindowOptions o, AppCreator c, Platform& p, RendererFactory f)
        : app_id(std::move(id)),
          options(std::move(o)),
          creator(std::move(c)),
          platform(p),
          renderer_factory(std::move(f)),
          proxy(p.create_proxy()),
          start(p.now()),
          repaint_at(start) {}

    float ppp() const { return context.pixels_per_point(); }

    // Needs a window. Sizes use the window's own scale factor, not the context's pixels per point,
    // which the UI scale policy may change.
    WindowState compute_window_state() const {
        const PhysicalSize size = window->physical_size();
        const double scale = window->scale_factor();
        return WindowState{render_state,
                           points_from_pixels(size.width, scale),
                           points_from_pixels(size.height, scale),
                           window->maximized(),
                           window->fullscreen(),
                           window->minimized()};
    }

    // Shows the application the pending input outside a frame, for moments after which a frame may
    // not come soon or at all: close, loss of focus, a covered window.
    void call_hook() {
        if (app) app->raw_input_hook(context, raw);
    }

    // Input and window changes are drawn by the next due frame, brought
    // forward to the earliest the redraw rate allows.
    void input_arrived() {
        if (!window) return;
        repaint_at = input_repaint(repaint_at, last_frame_start, last_delay, platform.now());
        // When the time has already come, the redraw is asked for here; otherwise about_to_wait
        // does it once the time is reached.
        if (repaint_at <= platform.now()) window->request_redraw();
    }

    void apply_cursor_grab() {
        // The pointer is held only while the window has the focus. The wish stays, so the grab
        // comes back with the focus.
        const bool wanted = grab_wanted && focused;
        if (wanted == grab_applied) return;
        if (window) window->set_cursor_grab(wanted);  // a refusal is ignored
        // Noted even when the window refused, so that a refusal is not repeated with every frame.
        grab_applied = wanted;
    }

    // A shortcut puts its Copy, Cut or Paste before the key event of the same press: Ctrl+V gives
    // Paste and then V, and no text.
    void key_input(const WindowEvent::KeyboardInput& k) {
        const std::optional<Key> key = logical_to_key(k.key);
        if (k.pressed && modifiers.command) {
            if (!key) return;  // nothing at all: no key event, no text
            if (*key == Key::C) raw.events.push_back({Event::Copy{}});
            if (*key == Key::X) raw.events.push_back({Event::Cut{}});
            if (*key == Key::V) {
                // An empty or unreadable clipboard gives no Paste, but the key event still
                // follows.
                if (auto text = platform.clipboard_text(); text && !text->empty())
                    raw.events.push_back({Event::Paste{*text}});
            }
        }
        if (key) raw.events.push_back(Event::key(*key, k.pressed, modifiers, k.repeat));
        // One press can give both a key and a text event. The control character test keeps out
        // what Enter or Backspace may carry as text, and a release never gives any.
        if (k.pressed && !modifiers.alt && !modifiers.ctrl && !modifiers.command && k.text && !k.text->empty() &&
            !has_control_character(*k.text)) {
            raw.events.push_back({Event::Text{*k.text}});
        }
    }

    void ime(const WindowEvent::Ime& e) {
        ImeEvent out;
        switch (e.kind) {
            case WindowEvent::Ime::Kind::Enabled: out.kind = ImeEvent::Kind::Enabled; break;
            case WindowEvent::Ime::Kind::Commit:
                out.kind = ImeEvent::Kind::Commit;
                out.text = e.text;
                break;
            case WindowEvent::Ime::Kind::Disabled: out.kind = ImeEvent::Kind::Disabled; break;
            case WindowEvent::Ime::Kind::Preedit:
                out.kind = ImeEvent::Kind::Preedit;
                out.text = e.text;
                // The range comes in bytes and is passed on in characters: in "né" the bytes 1 to
                // 3 become 1 to 2. A reversed range or one that cuts a character is left out,
                // while the text is still delivered.
                if (e.byte_range) {
                    const auto [a, b] = *e.byte_range;
                    if (a <= b && char_boundary(e.text, a) && char_boundary(e.text, b))
                        out.cursor_range = std::pair{chars_before(e.text, a), chars_before(e.text, b)};
                }
                break;
        }
        raw.events.push_back({Event::Ime{out}});
    }
};

Host::Host(std::string app_id, WindowOptions options, AppCreator creator, Platform& platform,
           RendererFactory renderer_factory)
    : s_(std::make_unique<State>(std::move(app_id), std::move(options), std::move(creator), platform,
                                 std::move(renderer_factory))) {}

Host::~Host() {
    // The application goes first, then the screen-reader adapter, the GPU
    // objects and the window.
    s_->app.reset();
    s_->adapter.reset();
    s_->render_state.reset();
    // Holds its own share of render_state, so the reset above does not release the renderer by
    // itself.
    s_->window_state.reset();
    // The surface was made from the window's factory and by the instance, so it goes before both.
    s_->surface.reset();
    s_->instance.reset();
    s_->window.reset();
}

void Host::set_diagnostic_sink(DiagnosticSink sink) {
    // An empty sink is ignored, which keeps the current one.
    if (sink) s_->diagnostics = std::move(sink);
}
const GpuErrorLog& Host::gpu_errors() const { return s_->gpu_errors; }

const std::shared_ptr<Window>& Host::window() const { return s_->window; }
const Context& Host::context() const { return s_->context; }
const std::optional<WindowState>& Host::window_state() const { return s_->window_state; }
const RawInput& Host::pending_input() const { return s_->raw; }
Clock::time_point Host::repaint_at() const { return s_->repaint_at; }

void Host::resumed() {
    // A later resume finds the window and does nothing.
    if (s_->window) return;
    if (auto ok = initialize(); !ok) {
        error_ = ok.error();
        exit_ = true;
    }
}

// The window and the GPU objects stay in locals until every step that can fail is done. An early
// return destroys them and leaves the state without a window, so no frame can run on a half-built
// host.
std::expected<void, std::string> Host::initialize() {
    State& s = *s_;
    WindowAttributes attrs{s.options.title, s.options.inner_size, s.options.min_inner_size, s.options.maximized,
                           false,           paint_window_icon()};
    auto window = s.platform.create_window(attrs);
    if (!window) return std::unexpected(window.error());
    // The screen-reader adapter attaches while the window is still hidden.
    std::unique_ptr<AccessibilityAdapter> access =
        s.platform.create_accessibility_adapter(**window, {s.app_id, s.options.title}, s.proxy);
    auto instance = s.platform.create_gpu_instance(**window);
    if (!instance) return std::unexpected(instance.error());
    auto surface = (*instance)->create_surface((*window)->surface_factory());
    if (!surface) return std::unexpected(surface.error());

    const auto gpu_failed = [](const std::string& inner) {
        return std::unexpected("GPU initialization failed: " + inner);
    };
    auto adapter = (*instance)->request_adapter({gpu::PowerPreference::LowPower, false, surface->get()});
    // Both requests name the surface the adapter has to serve. If both fail, the message is that
    // of the second.
    if (!adapter) adapter = (*instance)->request_adapter({gpu::PowerPreference::LowPower, true, surface->get()});
    if (!adapter) return gpu_failed("No graphics adapter is available: " + adapter.error());

    auto formats = (*surface)->formats(**adapter);
    if (!formats || formats->empty()) return gpu_failed("The window exposes no supported graphics format.");
    // Takes the first format that is not sRGB, or simply the first if all are. With an sRGB format
    // the GPU would convert colours once more on writing. From {Bgra8UnormSrgb, Bgra8Unorm} this
    // picks the second.
    gpu::TextureFormat format = formats->front();
    for (auto f : *formats) {
        if (!gpu::is_srgb(f)) {
            format = f;
            break;
        }
    }

    auto dq = (*adapter)->request_device({"Davove 2 native graphics", (*adapter)->limits()});
    if (!dq) return gpu_failed("Unable to open the graphics device: " + dq.error());
    // The sink is looked up when an error occurs, so one set later is used from then on.
    dq->device->set_error_handler(
        [&s](const std::string& op, const std::string& message) { s.gpu_errors.record(op, message, s.diagnostics); });

    // The renderer must be made for the very format the surface is configured with below.
    auto renderer = s.renderer_factory ? s.renderer_factory(dq->device, dq->queue, format)
                                       : Renderer::create(dq->device, dq->queue, format);
    if (!renderer) return gpu_failed(renderer.error());
    // The program lays text out with the system faces the renderer draws; a test that brings its
    // own renderer keeps the context's fixed-metric fonts.
    if (!s.renderer_factory) s.context.set_fonts(std::make_shared<TextEngine>());

    auto render_state = std::make_shared<RenderState>();
    render_state->adapter = *adapter;
    render_state->device = dq->device;
    render_state->queue = dq->queue;
    // The application gets this same object through CreationContext, so the renderer sits behind a
    // lock; run_frame holds it for writing while it draws.
    render_state->renderer =
        std::make_shared<SharedLock<std::unique_ptr<Renderer>>>(LockRank::Renderer, std::move(*renderer));

    const PhysicalSize size = (*window)->physical_size();
    gpu::SurfaceConfiguration config;
    config.format = format;
    // A surface cannot be configured with a zero side, and a window may not have its size yet.
    config.width = std::max<std::uint32_t>(size.width, 1);
    config.height = std::max<std::uint32_t>(size.height, 1);
    if (auto ok = (*surface)->configure(*dq->device, config); !ok) return gpu_failed(ok.error());

    const double scale = (*window)->scale_factor();
    // Scale, policy and surface size are set before the creator runs, so an application that
    // measures while it is built gets usable values.
    if (scale > 0.0 && std::isfinite(scale)) s.context.set_native_pixels_per_point(static_cast<float>(scale));
    s.context.set_ui_scale_policy(UiScalePolicy::automatic());
    s.context.begin_ui_scale_surface(size.width, size.height);
    s.context.set_accessibility_active(true);

    if (!s.creator) return std::unexpected(std::string(kAlreadyInitialized));
    // Moved out and cleared before the call, so a creator that fails is not run a second time.
    AppCreator creator = std::move(*s.creator);
    s.creator.reset();
    auto app = creator(CreationContext{s.context, render_state});
    if (!app) return std::unexpected(app.error());
    s.app = std::move(*app);

    s.raw.max_texture_side = dq->device->limits().max_texture_dimension_2d;
    s.render_state = render_state;
    s.window = *window;
    s.window_state = s.compute_window_state();
    s.config = config;
    s.surface = *surface;
    s.instance = *instance;
    s.adapter = std::move(access);
    s.applied_cursor.reset();

    s.window->set_ime_allowed(true);
    // Shown only now, when the first frame requested below has everything it needs.
    s.window->set_visible(true);
    s.window->request_redraw();
    return {};
}

void Host::reconfigure_surface() {
    State& s = *s_;
    if (!s.window || !s.surface || !s.config || !s.window_state || !s.render_state) return;
    const PhysicalSize size = s.window->physical_size();
    // A minimised window can report no size; the old configuration stays until a later event
    // brings a real one.
    if (size.width == 0 || size.height == 0) return;
    s.config->width = size.width;
    s.config->height = size.height;
    // A failure is only logged and does not end the host.
    if (auto ok = s.surface->configure(*s.render_state->device, *s.config); !ok)
        s.gpu_errors.record("configure", ok.error(), s.diagnostics);
}

void Host::window_event(const WindowEvent& event) {
    State& s = *s_;
    // After these events the window may no longer show the last frame, so the next one must reach
    // it even if the renderer finds nothing changed.
    if (std::holds_alternative<WindowEvent::Resized>(event.value) ||
        std::holds_alternative<WindowEvent::ScaleFactorChanged>(event.value) ||
        std::holds_alternative<WindowEvent::Occluded>(event.value) ||
        std::holds_alternative<WindowEvent::Other>(event.value))
        s.window_holds_frame = false;
    std::visit(
        [&](const auto& e) {
            using T = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<T, WindowEvent::Resized>) {
                reconfigure_surface();
            } else if constexpr (std::is_same_v<T, WindowEvent::CloseRequested>) {
                // No frame follows, so the hook is the application's last look at the input before
                // exit_ ends the loop.
                s.raw.focused = false;
                s.call_hook();
                exit_ = true;
            } else if constexpr (std::is_same_v<T, WindowEvent::Focused>) {
                if (s.adapter) s.adapter->update_window_focus_state(e.focused);
                // Stored before apply_cursor_grab, which reads it to take or release the grab.
                s.focused = e.focused;
                s.apply_cursor_grab();
                s.raw.windows[0].focused = e.focused;
                s.raw.focused = e.focused;
                s.raw.events.push_back({Event::WindowFocused{e.focused}});
                if (!e.focused) s.call_hook();
            } else if constexpr (std::is_same_v<T, WindowEvent::KeyboardInput>) {
                s.key_input(e);
            } else if constexpr (std::is_same_v<T, WindowEvent::ModifiersChanged>) {
                // On this platform the command modifier is Control; the
                // macOS Command flag stays clear.
                s.modifiers = Modifiers{e.state.alt, e.state.control, e.state.shift, false, e.state.control};
                s.raw.modifiers = s.modifiers;
            } else if constexpr (std::is_same_v<T, WindowEvent::Ime>) {
                s.ime(e);
            } else if constexpr (std::is_same_v<T, WindowEvent::CursorMoved>) {
                // Button events carry no position, so a click is placed where the last move left
                // the pointer.
                s.cursor_x = e.x;
                s.cursor_y = e.y;
                s.pointer_inside = true;
                const float p = s.ppp();
                s.raw.events.push_back(Event::pointer_moved({e.x / p, e.y / p}));
            } else if constexpr (std::is_same_v<T, WindowEvent::CursorLeft>) {
                s.pointer_inside = false;
                s.raw.events.push_back({Event::PointerGone{}});
            } else if constexpr (std::is_same_v<T, WindowEvent::MouseWheel>) {
                Event::MouseWheel w;
                // Only pixel deltas depend on the scale. Line deltas count lines and pass through
                // unchanged, here and in run_frame's rescaling.
                if (e.pixels) {
                    const float p = s.ppp();
                    w.delta = {e.dx / p, e.dy / p};
                    w.unit = WheelUnit::Point;
                } else {
                    w.delta = {e.dx, e.dy};
                    w.unit = WheelUnit::Line;
                }
                w.phase = e.phase;
                w.modifiers = s.modifiers;
                s.raw.events.push_back({w});
            } else if constexpr (std::is_same_v<T, WindowEvent::MouseButton>) {
                // Other buttons have no counterpart to send. The cast relies on both enumerations
                // giving the remaining buttons the same values.
                if (e.button != MouseButtonCode::Other) {
                    const float p = s.ppp();
                    s.raw.events.push_back(Event::button({s.cursor_x / p, s.cursor_y / p},
                                                         static_cast<PointerButton>(e.button), e.pressed, s.modifiers));
                }
            } else if constexpr (std::is_same_v<T, WindowEvent::ScaleFactorChanged>) {
                // An unusable scale leaves the previous one in force; the surface is still
                // adjusted to the window's size.
                if (e.scale > 0.0 && std::isfinite(e.scale))
                    s.context.set_native_pixels_per_point(static_cast<float>(e.scale));
                reconfigure_surface();
            } else if constexpr (std::is_same_v<T, WindowEvent::Occluded>) {
                s.occluded = e.occluded;
                s.raw.windows[0].occluded = e.occluded;
                // A covered window draws no frames, so the hook is called now instead of with the
                // next one.
                if (e.occluded) s.call_hook();
            } else if constexpr (std::is_same_v<T, WindowEvent::RedrawRequested>) {
                // An error from a frame is final: run_loop leaves and returns it. Passing trouble
                // with the surface comes back as success with a new redraw request.
                if (auto ok = run_frame(); !ok) {
                    error_ = ok.error();
                    exit_ = true;
                }
            }
        },
        event.value);
    // The redraw itself must not count as input, or each frame would bring the next one forward
    // and the window would never rest.
    if (!std::holds_alternative<WindowEvent::RedrawRequested>(event.value)) s.input_arrived();
}

// Motion is collected for the next frame without bringing that frame forward.
void Host::device_event(const DeviceEvent& event) {
    State& s = *s_;
    const auto* m = std::get_if<DeviceEvent::MouseMotion>(&event.value);
    // Motion counts only with the focus, and then only while the pointer is grabbed or over the
    // window.
    if (m == nullptr || !s.focused || !(s.grab_applied || s.pointer_inside)) return;
    const Vec2 d{static_cast<float>(m->dx), static_cast<float>(m->dy)};
    if (!s.raw.events.empty()) {
        // Motions in a row become one event: (1, 0) and then (2, 1) give (3, 1). Only the last
        // event is looked at, so motion never moves across a click or a key.
        if (auto* last = std::get_if<Event::MouseMoved>(&s.raw.events.back().value)) {
            last->delta = last->delta + d;
            return;
        }
    }
    s.raw.events.push_back({Event::MouseMoved{d}});
}

void Host::user_event(const AccessEvent& event) {
    State& s = *s_;
    switch (event.kind) {
        case AccessEvent::Kind::InitialTreeRequested: s.context.set_accessibility_active(true); break;
        case AccessEvent::Kind::ActionRequested: {
            // Counts the actions already waiting; those over the limit are dropped, though a frame
            // is still asked for.
            const auto queued = std::count_if(s.raw.events.begin(), s.raw.events.end(), [](const Event& e) {
                return e.get_if<Event::AccessibilityAction>() != nullptr;
            });
            if (static_cast<std::size_t>(queued) < kMaxAccessibilityActionsPerFrame)
                s.raw.events.push_back({Event::AccessibilityAction{event.request}});
            break;
        }
        case AccessEvent::Kind::Deactivated: break;
    }
    s.input_arrived();
}

// Returns how long the loop may sleep. None means until the next event, for a window that is
// covered or has no size and so cannot be drawn.
std::optional<Clock::time_point> Host::about_to_wait() {
    State& s = *s_;
    if (s.occluded) return std::nullopt;
    if (s.window) {
        const PhysicalSize size = s.window->physical_size();
        if (size.width == 0 || size.height == 0) return std::nullopt;
    }
    const auto now = s.platform.now();
    if (s.window && now >= s.repaint_at) s.window->request_redraw();
    // At least a millisecond ahead: with repaint_at at 480 and now at 500 the answer is 501, not a
    // time already past that would make the loop spin.
    return std::max(s.repaint_at, now + std::chrono::milliseconds(1));
}

namespace {

// The canvas at the window's size and format, new (holding no frame) when
// it was not.
void keep_canvas(Host::State& s, gpu::Device& device, PhysicalSize size, gpu::TextureFormat format);

// Draws the frame into the damaged rectangles of the canvas.
void draw_canvas(gpu::CommandEncoder& encoder, Renderer& renderer, const std::shared_ptr<gpu::Texture>& canvas,
                 const std::vector<gpu::ScissorRect>& rects, PhysicalSize size) {
    if (rects.empty()) return;
    // A single rectangle over the whole canvas takes an ordinary pass, which clears and draws
    // everything; any other set goes to draw_damage, which leaves the rest of the canvas as it
    // was.
    if (rects.size() != 1 || rects[0] != gpu::ScissorRect{0, 0, size.width, size.height}) {
        renderer.draw_damage(encoder, canvas, rects);
        return;
    }
    auto pass = encoder.begin_render_pass({"Davove 2 native frame", canvas->create_view(), renderer.clear_color()});
    renderer.render(*pass);
    pass->end();
}

}  // namespace

// Runs one frame: input, application, output, upload, drawing, next due time. The returns before
// take() leave the input queued for a later frame; after it the input is used up, whether or not
// anything gets shown.
std::expected<void, std::string> Host::run_frame() {
    State& s = *s_;
    if (!s.window || s.occluded) return {};
    const PhysicalSize size = s.window->physical_size();
    if (size.width == 0 || size.height == 0) return {};
    // Taken before any work, so that the time the frame needs does not lengthen the period.
    const Clock::time_point frame_start = s.platform.now();

    // Waiting events were turned into points at this scale; the next call may change it for the
    // new surface size.
    const float p0 = s.context.pixels_per_point();
    s.context.begin_ui_scale_surface(size.width, size.height);
    const float p = s.context.pixels_per_point();
    RawInput raw = s.raw.take();
    // What take() leaves behind besides the viewport map is refilled below for
    // every frame; the largest texture side is given only once.
    s.raw.max_texture_side.reset();
    s.raw.time.reset();
    s.raw.screen_rect.reset();

    if (s.dialog_result) {
        raw.dialog_result = std::move(s.dialog_result);
        // Moving out of an optional leaves it holding a value, and PickFile is refused while it
        // does, so it must be cleared.
        s.dialog_result.reset();
    }

    // Keeps events on the same pixel when the scale changes: from 1 to 2, k is 0.5 and a move to
    // (100, 40) becomes (50, 20).
    if (positive_normal(p0) && positive_normal(p) && p0 != p) {
        const float k = p0 / p;
        for (Event& e : raw.events) {
            if (auto* m = std::get_if<Event::PointerMoved>(&e.value)) m->pos = {m->pos.x * k, m->pos.y * k};
            if (auto* b = std::get_if<Event::PointerButton>(&e.value)) b->pos = {b->pos.x * k, b->pos.y * k};
            if (auto* w = std::get_if<Event::MouseWheel>(&e.value); w && w->unit == WheelUnit::Point)
                w->delta = w->delta * k;
        }
    }
    // Ends the input with the pointer's place at the new scale, so that a pointer at rest is
    // hit-tested correctly after the layout has changed size.
    if (s.pointer_inside) raw.events.push_back(Event::pointer_moved({s.cursor_x / p, s.cursor_y / p}));

    // The window in points: 1920 by 1080 pixels at a scale of 1.5 are 1280 by 720.
    raw.screen_rect = Rect{{0, 0}, {static_cast<float>(size.width) / p, static_cast<float>(size.height) / p}};
    raw.time = std::chrono::duration<double>(s.platform.now() - s.start).count();
    raw.modifiers = s.modifiers;
    ViewportInfo& root = raw.windows[0];
    root.native_pixels_per_point = static_cast<float>(s.window->scale_factor());
    root.focused = raw.focused;
    root.minimized = s.window->minimized();
    root.visible = s.window->visible();
    root.occluded = s.occluded;

    if (!s.app || !s.window_state) return {};  // the input is dropped
    // Refreshed for each frame; logic and ui then get the same copy.
    s.window_state = s.compute_window_state();
    const WindowState ws = *s.window_state;
    // Called once the input is complete, so whatever the application changes in it is what run_ui
    // gets.
    s.app->raw_input_hook(s.context, raw);
    FrameOutput output = s.context.run_ui(
        std::move(raw), [&](const Context& ctx) { s.app->logic(ctx, ws); }, [&](Ui& ui) { s.app->ui(ui, ws); });
    // However the frame ends, its output's lists go back to the context.
    struct HandBack {
        // Declared before the renderer's lock and so destroyed after it: the lists go back once
        // the lock is released, and free_all can use them until the function ends.
        const Context& context;
        FrameOutput& output;
        ~HandBack() { context.reuse_output(std::move(output)); }
    } hand_back{s.context, output};

    // Comes before the lock, so a file dialog opened by a command does not keep others waiting for
    // the renderer.
    apply_output(output);

    auto guard = s.render_state->renderer->write();
    Renderer& renderer = **guard;
    // Uploads come before the draws that use them and before the exits below, so a frame that is
    // not shown does not lose its texture changes.
    for (const auto& [id, deltas] : output.textures_delta.set)
        for (const ImageDelta& d : deltas) renderer.update_texture_encoded(id, d);
    renderer.flush_indexed();
    // To be called after the last draw, since this frame's shapes may still use a texture that
    // goes away with it.
    const auto free_all = [&] {
        for (TextureId id : output.textures_delta.free) renderer.free_texture(id);
    };

    if (!s.surface) return std::unexpected(std::string(kSurfaceAbsent));
    if (s.render_state->device->lost()) {
        free_all();
        return std::unexpected(std::string(kDeviceLost));
    }
    // For frames that are finished or found unchanged. The retry paths below ask for a redraw
    // instead and leave the due time alone.
    const auto schedule_next = [&] {
        Duration delay = Duration::seconds(60);
        if (!output.viewport_outputs.empty()) delay = output.viewport_outputs.begin()->second.repaint_delay;
        s.repaint_at = next_repaint(s.repaint_at, frame_start, delay);
        s.last_frame_start = frame_start;
        s.last_delay = delay;
    };
    // Must come before damage() and the drawing, which work on the shapes handed over here.
    renderer.update_buffers(output.shapes, {size.width, size.height, p});
    if (!s.blitter_chosen) {
        s.blitter_chosen = true;
        // Without a configuration this is a format that fails the test below, so blit_frame can
        // count on s.config being set.
        const gpu::TextureFormat f = s.config ? s.config->format : gpu::TextureFormat::Rgba8Unorm;
        if (s.render_state->adapter && s.render_state->adapter->info().software &&
            (f == gpu::TextureFormat::Bgra8Unorm || f == gpu::TextureFormat::Bgra8UnormSrgb))
            s.blitter = s.window->blitter();
    }
    if (s.blitter) {
        blit_frame(renderer, size);
        free_all();
        schedule_next();
        return {};
    }
    // A surface that takes copies shows the kept canvas: when no pixel of it
    // would change and the window still shows it, there is nothing to send.
    std::optional<std::vector<gpu::ScissorRect>> damage;
    if (s.surface->takes_copies() && s.canvas && s.canvas_holds_frame && s.window_holds_frame &&
        s.canvas->width() == size.width && s.canvas->height() == size.height) {
        // Kept for the drawing below rather than asked for again, because the call also moves on
        // what the renderer compares the next frame with.
        damage = renderer.damage(true);
        if (damage->empty()) {
            free_all();
            schedule_next();
            return {};
        }
    }
    gpu::AcquireResult acquired = s.surface->acquire();
    // A frame not drawn leaves the canvas behind what the renderer compared.
    if (acquired.outcome != gpu::AcquireOutcome::Acquired && acquired.outcome != gpu::AcquireOutcome::Suboptimal)
        s.canvas_holds_frame = false;
    switch (acquired.outcome) {
        case gpu::AcquireOutcome::Acquired:
        case gpu::AcquireOutcome::Suboptimal: break;
        case gpu::AcquireOutcome::Timeout:
        case gpu::AcquireOutcome::Occluded:
            free_all();
            guard.unlock();
            // The application has already seen this frame's input; the new frame runs it again
            // with whatever has arrived since.
            s.window->request_redraw();
            return {};
        case gpu::AcquireOutcome::Outdated:
            free_all();
            guard.unlock();
            // The surface no longer fits the window and has to be configured again before the
            // retry can succeed.
            reconfigure_surface();
            s.window->request_redraw();
            return {};
        case gpu::AcquireOutcome::Lost: {
            free_all();
            guard.unlock();
            if (!s.instance) return std::unexpected(std::string(kInstanceAbsent));
            // The device is still good, so only the surface is made anew; it has to be configured
            // before anything can be acquired from it.
            auto surface = s.instance->create_surface(s.window->surface_factory());
            if (!surface) return std::unexpected(surface.error());
            s.surface = *surface;
            reconfigure_surface();
            s.window->request_redraw();
            return {};
        }
        case gpu::AcquireOutcome::Validation: free_all(); return std::unexpected(std::string(kSurfaceValidation));
        case gpu::AcquireOutcome::DeviceLost: free_all(); return std::unexpected(std::string(kDeviceLost));
    }

    auto& device = *s.render_state->device;
    auto encoder = device.create_command_encoder("");
    const std::shared_ptr<gpu::Texture>& target = acquired.texture.texture;
    // The canvas is copied as a whole, so the sizes must agree; during a resize the surface can
    // still be at the old one.
    if (s.surface->takes_copies() && target->width() == size.width && target->height() == size.height) {
        // Comes before damage() is asked, because a new canvas clears canvas_holds_frame, which
        // that call reads.
        keep_canvas(s, device, size, target->format());
        const std::vector<gpu::ScissorRect> rects =
            damage ? *std::move(damage) : renderer.damage(s.canvas_holds_frame);
        s.canvas_holds_frame = true;
        draw_canvas(*encoder, renderer, s.canvas, rects, size);
        // Copies all of it and not just the damage: the acquired texture may hold an older frame
        // or nothing.
        encoder->copy_texture(s.canvas, target);
    } else {
        // This frame bypasses the canvas, which is now out of date and must be redrawn in full
        // when next used.
        s.canvas_holds_frame = false;
        auto pass =
            encoder->begin_render_pass({"Davove 2 native frame", target->create_view(), renderer.clear_color()});
        renderer.render(*pass);
        pass->end();
    }
    std::vector<std::unique_ptr<gpu::CommandBuffer>> buffers;
    buffers.push_back(encoder->finish());
    s.render_state->queue->submit(std::move(buffers));
    s.surface->present(acquired.texture);
    s.window_holds_frame = true;
    ++presented_;
    free_all();
    schedule_next();
    return {};
}

namespace {

// The canvas is reused only while width, height and format all match.
void keep_canvas(Host::State& s, gpu::Device& device, PhysicalSize size, gpu::TextureFormat format) {
    if (s.canvas && s.canvas->width() == size.width && s.canvas->height() == size.height &&
        s.canvas->format() == format)
        return;
    s.canvas = device.create_texture({"native frame canvas", size.width, size.height, format,
                                      gpu::usage::kRenderAttachment | gpu::usage::kCopySrc | gpu::usage::kCopyDst});
    s.canvas_holds_frame = false;
}

}  // namespace

// The frame drawn into the canvas, and what changed of it (all of it when
// the window may no longer show the last) read back and put into the window.
void Host::blit_frame(Renderer& renderer, PhysicalSize size) {
    State& s = *s_;
    gpu::Device& device = *s.render_state->device;
    // As in run_frame, the canvas is settled before damage() reads canvas_holds_frame, and the
    // flag is set only after that.
    keep_canvas(s, device, size, s.config->format);
    const std::vector<gpu::ScissorRect> rects = renderer.damage(s.canvas_holds_frame);
    s.canvas_holds_frame = true;
    if (!rects.empty()) {
        auto encoder = device.create_command_encoder("");
        draw_canvas(*encoder, renderer, s.canvas, rects, size);
        std::vector<std::unique_ptr<gpu::CommandBuffer>> buffers;
        buffers.push_back(encoder->finish());
        s.render_state->queue->submit(std::move(buffers));
    }
    const gpu::ScissorRect whole{0, 0, size.width, size.height};
    // What is drawn and what is sent can differ: if the window was spoilt while nothing changed,
    // rects is empty but the whole canvas is still sent.
    const std::span<const gpu::ScissorRect> sent = s.window_holds_frame ? std::span(rects) : std::span(&whole, 1);
    // The window already shows this frame, so it does not count as presented.
    if (sent.empty()) return;
    std::size_t bytes = 0;
    // Four bytes a pixel, multiplied as size_t so that large areas do not overflow 32 bits. A full
    // 1920 by 1080 window takes 8,294,400 bytes.
    for (const gpu::ScissorRect& r : sent) bytes += std::size_t{r.width} * r.height * 4;
    std::span<std::uint8_t> pixels = s.blitter->room(bytes);
    // Room of any other size is not used; the host's own buffer steps in and keeps its memory from
    // frame to frame.
    if (pixels.size() != bytes) {
        s.readback.resize(bytes);
        pixels = s.readback;
    }
    if (!s.render_state->queue->read_texture_rects_into(s.canvas, sent, pixels)) {
        s.window_holds_frame = false;  // sent whole once it can be read
        return;
    }
    std::size_t at = 0;
    // The rectangles lie one after another in the order of `sent`: after one of 10 by 2 pixels,
    // which takes 80 bytes, the next starts at 80.
    for (const gpu::ScissorRect& r : sent) {
        s.blitter->put(pixels.data() + at, r.x, r.y, r.width, r.height);
        at += std::size_t{r.width} * r.height * 4;
    }
    s.blitter->flush();
    s.window_holds_frame = true;
    ++presented_;
}

void Host::apply_output(const FrameOutput& output) {
    State& s = *s_;
    // The window is told only of changes, not with every frame.
    if (s.applied_cursor != output.cursor) {
        const auto v = static_cast<std::uint8_t>(output.cursor);
        // The values 0 to 3 are passed on as icon numbers; any other cursor hides the pointer.
        if (v <= 3) {
            s.window->set_cursor_icon(v);
            s.window->set_cursor_visible(true);
        } else {
            s.window->set_cursor_visible(false);
        }
        s.applied_cursor = output.cursor;
    }
    // Empty text means that nothing was copied, and the clipboard keeps what it has.
    if (!output.copied_text.empty()) s.platform.set_clipboard_text(output.copied_text);
    if (s.adapter && output.accessibility_update) {
        // Node bounds are in points; the root's transform turns them into the window's pixels.
        const auto [x, y] = s.window->screen_position();
        const PhysicalSize size = s.window->physical_size();
        s.adapter->update_if_active(*output.accessibility_update,
                                    {x, y, static_cast<double>(s.ppp()), size.width, size.height});
    }

    if (!output.viewport_outputs.empty()) {
        // Only the first viewport's commands are carried out, in the order given.
        for (const ViewportCommand& c : output.viewport_outputs.begin()->second.commands) {
            std::visit(
                [&](const auto& cmd) {
                    using T = std::decay_t<decltype(cmd)>;
                    if constexpr (std::is_same_v<T, ViewportCommand::Close>) {
                        exit_ = true;
                    } else if constexpr (std::is_same_v<T, ViewportCommand::Title>) {
                        s.window->set_title(cmd.title);
                        if (s.adapter) s.adapter->set_window_title(cmd.title);
                    } else if constexpr (std::is_same_v<T, ViewportCommand::InnerSize>) {
                        s.window->set_inner_size(cmd.size);
                    } else if constexpr (std::is_same_v<T, ViewportCommand::Fullscreen>) {
                        s.window->set_fullscreen(cmd.on);
                    } else if constexpr (std::is_same_v<T, ViewportCommand::PickFile>) {
                        // Leaves only this command's handler; the commands after it are still
                        // carried out.
                        if (s.dialog_result) return;  // one result pending at most
                        // The result is there when the call returns, but waits for the next frame,
                        // as this one has already run the application.
                        s.dialog_result = s.platform.pick(
                            {false, cmd.title, cmd.filter_name, cmd.extensions, cmd.start_folder}, *s.window);
                    } else if constexpr (std::is_same_v<T, ViewportCommand::PickFolder>) {
                        if (s.dialog_result) return;
                        s.dialog_result = s.platform.pick({true, cmd.title, {}, {}, cmd.start_folder}, *s.window);
                    } else if constexpr (std::is_same_v<T, ViewportCommand::CursorGrab>) {
                        s.grab_wanted = cmd.on;
                    }
                },
                c.value);
        }
    }
    // After all commands, so turning the grab on and off within one frame never reaches the
    // window.
    s.apply_cursor_grab();
}

// Runs until the host asks to exit. A failed start sets that request too, so the loop is skipped
// and the error returned below.
[[nodiscard]] std::expected<void, std::string> run_loop(Host& host, Platform& platform) {
    host.resumed();
    while (!host.exit_requested()) {
        // Takes everything that is waiting before any drawing, so a burst of events shares one
        // frame.
        while (auto e = platform.poll()) {
            if (const auto* w = std::get_if<WindowEvent>(&e->value)) host.window_event(*w);
            if (const auto* d = std::get_if<DeviceEvent>(&e->value)) host.device_event(*d);
            if (const auto* a = std::get_if<AccessEvent>(&e->value)) host.user_event(*a);
            // Events behind a close request are not delivered.
            if (host.exit_requested()) break;
        }
        if (host.exit_requested()) break;
        const auto deadline = host.about_to_wait();
        // Taking the request clears it, so several requests since the last frame lead to a single
        // one.
        if (platform.take_redraw_request()) {
            host.window_event({WindowEvent::RedrawRequested{}});
            // Back to the events without waiting, since more may have come while the frame was
            // drawn.
            continue;
        }
        platform.wait(deadline);
    }
    if (host.error()) return std::unexpected(*host.error());
    return {};
}

}  // namespace kx::ui::native
