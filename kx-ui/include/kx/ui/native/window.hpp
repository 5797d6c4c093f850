// The window and event-loop layer the native host is written against: one
// window, its events in the host's own terms, the clipboard, the modal pickers
// and the loop's clock and waiting. SDL2 implements it for the program
// (sdl_platform.hpp); tests script it.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "kx/ui/gpu/gpu.hpp"
#include "kx/ui/native/accessibility_adapter.hpp"
#include "kx/ui/paint/geometry.hpp"

namespace kx::ui::native {

using Clock = std::chrono::steady_clock;

struct PhysicalSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    friend constexpr bool operator==(const PhysicalSize&, const PhysicalSize&) = default;
};

// The named keys the host maps; everything else arrives as a character, as
// unidentified or as a dead key.
enum class NamedKey : std::uint8_t {
    ArrowDown,
    ArrowLeft,
    ArrowRight,
    ArrowUp,
    Escape,
    Tab,
    Enter,
    Space,
    End,
    Home,
    PageDown,
    PageUp,
    Backspace,
    Delete,
    Insert,
    F1,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    F11,
    F12,
    F13,
    F14,
    F15,
    F16,
    F17,
    F18,
    F19,
    F20,
    F21,
    F22,
    F23,
    F24,
    Other,
};

struct LogicalKey {
    struct Named {
        NamedKey key = NamedKey::Other;
    };
    struct Character {
        std::string text;
    };
    struct Unidentified {};
    struct Dead {};
    std::variant<Named, Character, Unidentified, Dead> value;
};

struct ModifierState {
    bool alt = false, control = false, shift = false, super = false;
    friend constexpr bool operator==(const ModifierState&, const ModifierState&) = default;
};

enum class MouseButtonCode : std::uint8_t { Left, Right, Middle, Back, Forward, Other };

struct WindowEvent {
    struct Resized {
        PhysicalSize size;
    };
    struct CloseRequested {};
    struct Focused {
        bool focused = true;
    };
    struct KeyboardInput {
        LogicalKey key;
        bool pressed = true;
        bool repeat = false;
        std::optional<std::string> text;  // what the key types, if anything
    };
    struct ModifiersChanged {
        ModifierState state;
    };
    struct Ime {
        enum class Kind : std::uint8_t { Enabled, Preedit, Commit, Disabled };
        Kind kind = Kind::Enabled;
        std::string text;
        std::optional<std::pair<std::size_t, std::size_t>> byte_range;  // preedit cursor, bytes
    };
    struct CursorMoved {
        float x = 0, y = 0;
    };  // physical pixels
    struct CursorLeft {};
    struct MouseWheel {
        bool pixels = false;  // a pixel delta; otherwise line counts
        float dx = 0, dy = 0;
        std::uint8_t phase = 0;
    };
    struct MouseButton {
        MouseButtonCode button = MouseButtonCode::Left;
        bool pressed = true;
    };
    struct ScaleFactorChanged {
        double scale = 1.0;
    };
    struct Occluded {
        bool occluded = true;
    };
    struct RedrawRequested {};
    struct Other {};

    std::variant<Resized, CloseRequested, Focused, KeyboardInput, ModifiersChanged, Ime, CursorMoved, CursorLeft,
                 MouseWheel, MouseButton, ScaleFactorChanged, Occluded, RedrawRequested, Other>
        value;
};

struct DeviceEvent {
    struct MouseMotion {
        double dx = 0, dy = 0;
    };
    struct Other {};
    std::variant<MouseMotion, Other> value;
};

struct WindowAttributes {
    std::string title;
    Vec2 inner_size;      // points
    Vec2 min_inner_size;  // points
    bool maximized = false;
    bool visible = false;
    std::vector<std::uint8_t> icon_rgba;  // 64 x 64, empty for none
};

// Puts pixels straight into a window, for a frame drawn by a processor
// rasteriser: only the rectangles that changed travel to the window system.
class WindowBlitter {
public:
    virtual ~WindowBlitter() = default;
    // Rows of `width` × `height` pixels (4 bytes each, blue, green, red,
    // unused) put at (x, y) of the window.
    virtual void put(const std::uint8_t* pixels, std::uint32_t x, std::uint32_t y, std::uint32_t width,
                     std::uint32_t height) = 0;
    // Room for `bytes` of pixels that the window system reads in place, for
    // the next frame's `put`s to point into (none where it offers no such
    // room: the caller then keeps the pixels). Valid until the next call;
    // the pixels put from it before are then no longer needed.
    virtual std::span<std::uint8_t> room(std::size_t) { return {}; }
    // Sends what was put.
    virtual void flush() = 0;
};

class Window {
public:
    virtual ~Window() = default;
    virtual PhysicalSize physical_size() const = 0;  // 0 x 0 while minimised
    virtual double scale_factor() const = 0;
    virtual bool maximized() const = 0;
    virtual bool fullscreen() const = 0;
    virtual bool minimized() const = 0;
    virtual bool visible() const = 0;
    // Where the content's top-left corner is on the screen, in physical pixels.
    virtual std::pair<int, int> screen_position() const { return {0, 0}; }

    virtual void set_title(const std::string& title) = 0;
    virtual void set_inner_size(Vec2 points) = 0;
    // Borderless on the window's current monitor; never a mode change.
    virtual void set_fullscreen(bool on) = 0;
    // 0 arrow, 1 I-beam, 2 move, 3 busy.
    virtual void set_cursor_icon(std::uint8_t icon) = 0;
    virtual void set_cursor_visible(bool visible) = 0;
    // False when the window layer refuses confinement.
    virtual bool set_cursor_grab(bool confined) = 0;
    virtual void set_ime_allowed(bool allowed) = 0;
    virtual void set_visible(bool visible) = 0;
    virtual void request_redraw() = 0;

    // Instance extensions the GPU needs to present to this window, and the
    // factory that makes its surface.
    virtual std::vector<std::string> gpu_instance_extensions() const = 0;
    virtual gpu::SurfaceFactory surface_factory() = 0;
    // A way to put pixels straight into the window, where the window system
    // offers one that takes this program's pixel layout; else none.
    virtual std::unique_ptr<WindowBlitter> blitter() { return nullptr; }
};

struct PickRequest {
    bool folder = false;
    std::string title;
    std::string filter_name;
    std::vector<std::string> extensions;
    std::optional<std::string> start_folder;
};

// One thing the loop delivers; an AccessEvent is a user event sent through
// the loop's proxy.
struct LoopEvent {
    std::variant<WindowEvent, DeviceEvent, AccessEvent> value;
};

class Platform {
public:
    virtual ~Platform() = default;
    [[nodiscard]] virtual std::expected<std::shared_ptr<Window>, std::string> create_window(
        const WindowAttributes& attributes) = 0;
    virtual Clock::time_point now() const = 0;
    // The next pending event without waiting, or none.
    virtual std::optional<LoopEvent> poll() = 0;
    // Blocks until an event is pending or the deadline passes (none: no limit).
    virtual void wait(std::optional<Clock::time_point> deadline) = 0;
    // True once since the window asked for a redraw.
    virtual bool take_redraw_request() = 0;

    virtual std::optional<std::string> clipboard_text() = 0;
    virtual void set_clipboard_text(const std::string& text) = 0;
    // Runs a modal picker: the chosen path, or none when cancelled or when no
    // picker could start, which the answer then says.
    virtual DialogResult pick(const PickRequest& request, Window& parent) = 0;
    // The loop's wake-up handle, for the accessibility adapter.
    virtual std::shared_ptr<EventProxy> create_proxy() = 0;
    // The screen-reader adapter for the window, or none where the desktop
    // offers no accessibility bus.
    virtual std::unique_ptr<AccessibilityAdapter> create_accessibility_adapter(Window&, const AdapterSetup&,
                                                                               std::shared_ptr<EventProxy>) {
        return nullptr;
    }
    // The GPU instance for presenting to the window.
    [[nodiscard]] virtual std::expected<std::shared_ptr<gpu::Instance>, std::string> create_gpu_instance(
        Window& window) = 0;
};

}  // namespace kx::ui::native
