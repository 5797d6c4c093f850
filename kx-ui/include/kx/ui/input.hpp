// The frame's input: what the host gathered between two frames (RawInput) and
// the state widgets read under the context's input lock (InputState), with the
// key enumeration whose names are also the saved form of control bindings.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "kx/ui/id.hpp"
#include "kx/ui/paint/geometry.hpp"

namespace kx::ui {

struct Modifiers {
    bool alt = false;
    bool ctrl = false;
    bool shift = false;
    bool mac_cmd = false;
    bool command = false;

    friend constexpr bool operator==(const Modifiers&, const Modifiers&) = default;
    static constexpr Modifiers none() { return {}; }
    static constexpr Modifiers shift_only() { return {false, false, true, false, false}; }
    constexpr bool any() const { return alt || ctrl || shift || mac_cmd || command; }
};

enum class PointerButton : std::uint8_t { Primary = 0, Secondary = 1, Middle = 2, Back = 3, Forward = 4 };

// Bit of a button in the input state's one-byte button sets; none above Forward.
constexpr std::uint8_t button_bit(PointerButton b) {
    const auto v = static_cast<std::uint8_t>(b);
    return v <= 4 ? static_cast<std::uint8_t>(1u << v) : 0;
}

enum class WheelUnit : std::uint8_t { Point = 0, Line = 1, Page = 2 };

// The toolkit's keys, numbered 0 to 88 in table order. A class around the
// enumeration so that the key carries its name operations.
class Key {
public:
    enum Value : std::uint8_t {
        ArrowDown,
        ArrowLeft,
        ArrowRight,
        ArrowUp,
        Escape,
        Tab,
        Backspace,
        Enter,
        Space,
        Insert,
        Delete,
        Home,
        End,
        PageUp,
        PageDown,
        Copy,
        Cut,
        Paste,
        Colon,
        Comma,
        Backslash,
        Slash,
        Pipe,
        Questionmark,
        OpenBracket,
        CloseBracket,
        Backtick,
        Minus,
        Period,
        Plus,
        Equals,
        Semicolon,
        Quote,
        Num0,
        Num1,
        Num2,
        Num3,
        Num4,
        Num5,
        Num6,
        Num7,
        Num8,
        Num9,
        A,
        B,
        C,
        D,
        E,
        F,
        G,
        H,
        I,
        J,
        K,
        L,
        M,
        N,
        O,
        P,
        Q,
        R,
        S,
        T,
        U,
        V,
        W,
        X,
        Y,
        Z,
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
    };
    static constexpr std::size_t kCount = 89;

    constexpr Key(Value v) : value_(v) {}  // NOLINT: implicit on purpose
    // A key from its number; none past F20.
    static constexpr std::optional<Key> from_u8(std::uint8_t v) {
        if (v >= kCount) return std::nullopt;
        return Key(static_cast<Value>(v));
    }

    constexpr Value value() const { return value_; }
    constexpr operator Value() const { return value_; }  // NOLINT: lets keys be switched on

    // The key's text form, as the key table names it.
    std::string_view name() const;
    // Name match (letters without regard to ASCII case), then the exact aliases
    // ("Up", "Return", single punctuation characters); otherwise none.
    static std::optional<Key> from_name(std::string_view text);

private:
    Value value_;
};

// The screen reader's action numbers as requests carry them.
namespace action {
inline constexpr std::uint32_t kClick = 0;
inline constexpr std::uint32_t kFocus = 1;
inline constexpr std::uint32_t kDecrement = 6;
inline constexpr std::uint32_t kIncrement = 7;
inline constexpr std::uint32_t kScrollIntoView = 17;
inline constexpr std::uint32_t kSetTextSelection = 18;
inline constexpr std::uint32_t kSetValue = 20;
inline constexpr std::uint32_t kShowContextMenu = 23;
}  // namespace action

struct TextSelectionData {
    Id anchor_node = Id::from_value(1);
    std::uint64_t anchor_char = 0;
    Id focus_node = Id::from_value(1);
    std::uint64_t focus_char = 0;
    friend bool operator==(const TextSelectionData&, const TextSelectionData&) = default;
};

struct AccessibilityRequest {
    Id target = Id::from_value(1);
    std::uint32_t action = action::kClick;
    std::variant<std::monostate, double, std::string, TextSelectionData> data;
    friend bool operator==(const AccessibilityRequest&, const AccessibilityRequest&) = default;
};

struct ImeEvent {
    enum class Kind : std::uint8_t { Enabled, Preedit, Commit, Disabled };
    Kind kind = Kind::Enabled;
    std::string text;
    std::optional<std::pair<std::uint64_t, std::uint64_t>> cursor_range;  // characters, preedit only
    friend bool operator==(const ImeEvent&, const ImeEvent&) = default;
};

struct Event {
    struct Copy {};
    struct Cut {};
    struct Paste {
        std::string text;
    };
    struct Text {
        std::string text;
    };
    struct KeyEvent {
        ui::Key key = ui::Key::Enter;
        bool pressed = true;
        bool repeat = false;
        ui::Modifiers modifiers;
    };
    struct Modifiers {
        ui::Modifiers modifiers;
    };
    struct PointerMoved {
        Pos2 pos;
    };
    struct PointerGone {};
    struct MouseMoved {
        Vec2 delta;
    };
    struct PointerButton {
        Pos2 pos;
        ui::PointerButton button = ui::PointerButton::Primary;
        bool pressed = true;
        ui::Modifiers modifiers;
    };
    struct MouseWheel {
        Vec2 delta;
        WheelUnit unit = WheelUnit::Point;
        std::uint8_t phase = 0;
        ui::Modifiers modifiers;
    };
    struct WindowFocused {
        bool focused = true;
    };
    struct Ime {
        ImeEvent ime;
    };
    struct AccessibilityAction {
        AccessibilityRequest request;
    };

    using Variant = std::variant<Copy, Cut, Paste, Text, KeyEvent, Modifiers, PointerMoved, PointerGone, MouseMoved,
                                 PointerButton, MouseWheel, WindowFocused, Ime, AccessibilityAction>;
    Variant value;

    // Shorthands tests and hosts build events with.
    static Event key(ui::Key k, bool pressed, ui::Modifiers m = {}, bool repeat = false) {
        return {KeyEvent{k, pressed, repeat, m}};
    }
    static Event pointer_moved(Pos2 p) { return {PointerMoved{p}}; }
    static Event button(Pos2 p, ui::PointerButton b, bool pressed, ui::Modifiers m = {}) {
        return {PointerButton{p, b, pressed, m}};
    }
    static Event accessibility(Id target, std::uint32_t action_code) {
        return {AccessibilityAction{{target, action_code, {}}}};
    }
    template <class T>
    const T* get_if() const {
        return std::get_if<T>(&value);
    }
};

struct ViewportInfo {
    std::optional<float> native_pixels_per_point;
    std::optional<bool> focused;
    std::optional<bool> minimized;
    std::optional<bool> visible;
    std::optional<bool> occluded;
};

// The answer of a file or folder dialog: finished with or without a path.
// A picker's answer: the chosen path, or none. With no path, `unavailable`
// says why no picker could open at all; absent, the user cancelled.
struct DialogResult {
    std::optional<std::string> path;
    std::optional<std::string> unavailable = std::nullopt;
};

struct RawInput {
    std::optional<double> time;
    std::vector<Event> events;
    std::optional<Rect> screen_rect;
    float predicted_dt = 1.0f / 60.0f;
    Modifiers modifiers;
    bool focused = true;
    std::map<std::uint64_t, ViewportInfo> windows{{0, ViewportInfo{}}};
    // Carried for the host and pages, not read by the core widgets.
    std::optional<std::uint64_t> max_texture_side;
    std::optional<DialogResult> dialog_result;

    // Moves the events and the dialog result out; the state-like fields stay.
    RawInput take();
};

class InputState {
public:
    RawInput raw;
    std::vector<Event> events;
    std::set<Key> keys_down;
    Vec2 scroll_delta;
    Vec2 raw_scroll_delta;
    double time = 0.0;
    Rect screen_rect{{0, 0}, {10000, 10000}};
    std::optional<Pos2> pointer;
    std::optional<Pos2> prev_pointer;
    Vec2 pointer_motion;
    std::uint8_t buttons_down = 0;
    std::uint8_t buttons_pressed = 0;
    std::uint8_t buttons_released = 0;
    float predicted_dt = 1.0f / 60.0f;
    Modifiers modifiers;
    bool focused = true;
    std::uint64_t max_texture_side = 16384;
    std::optional<DialogResult> dialog_result;

    void begin_frame(RawInput raw_input);

    // Removes every press (repeats included) of `key` whose modifiers match
    // `wanted` and returns how many there were.
    std::uint32_t count_and_consume_key(Modifiers wanted, Key key);

    bool button_down(PointerButton b) const { return (buttons_down & button_bit(b)) != 0; }
    bool button_pressed(PointerButton b) const { return (buttons_pressed & button_bit(b)) != 0; }
    bool button_released(PointerButton b) const { return (buttons_released & button_bit(b)) != 0; }
    bool key_down(Key k) const { return keys_down.contains(k); }

    // Empties the event lists and the per-frame pointer and wheel fields, so
    // that widgets later in the pass see no clicks, keys or wheel motion.
    void clear_transient();
};

}  // namespace kx::ui
