// Folding the host's raw input into the frame's input state, key consumption,
// and the key-name table used by the saved control bindings.
#include "kx/ui/input.hpp"

#include <algorithm>
#include <array>

namespace kx::ui {
namespace {

// Turns the host's RawInput into the InputState of one frame and maps keys to names and back. take
// drains a RawInput, and begin_frame resets the per-frame values and replays the events in order
// over the pointer, keys and buttons held from the frame before. count_and_consume_key then
// removes presses from events, so a later caller no longer finds them, while raw keeps the full
// list until clear_transient. This table is indexed by Key::Value, so its order must follow that
// enum: name reads it by index, and from_name casts the index back to a key.
constexpr std::array<std::string_view, Key::kCount> kKeyNames = {
    "ArrowDown",   "ArrowLeft",
    "ArrowRight",  "ArrowUp",
    "Escape",      "Tab",
    "Backspace",   "Enter",
    "Space",       "Insert",
    "Delete",      "Home",
    "End",         "PageUp",
    "PageDown",    "Copy",
    "Cut",         "Paste",
    "Colon",       "Comma",
    "Backslash",   "Slash",
    "Pipe",        "Questionmark",
    "OpenBracket", "CloseBracket",
    "Backtick",    "Minus",
    "Period",      "Plus",
    "Equals",      "Semicolon",
    "Quote",       "0",
    "1",           "2",
    "3",           "4",
    "5",           "6",
    "7",           "8",
    "9",           "A",
    "B",           "C",
    "D",           "E",
    "F",           "G",
    "H",           "I",
    "J",           "K",
    "L",           "M",
    "N",           "O",
    "P",           "Q",
    "R",           "S",
    "T",           "U",
    "V",           "W",
    "X",           "Y",
    "Z",           "F1",
    "F2",          "F3",
    "F4",          "F5",
    "F6",          "F7",
    "F8",          "F9",
    "F10",         "F11",
    "F12",         "F13",
    "F14",         "F15",
    "F16",         "F17",
    "F18",         "F19",
    "F20",
};

// A second spelling accepted by from_name only; name returns the spelling in kKeyNames, so an
// alias that is read and written back changes its form, as "Return" becomes "Enter".
struct Alias {
    std::string_view text;
    Key::Value key;
};
constexpr Alias kAliases[] = {
    {"Up", Key::ArrowUp},   {"Down", Key::ArrowDown}, {"Left", Key::ArrowLeft}, {"Right", Key::ArrowRight},
    {"Return", Key::Enter}, {"'", Key::Quote},        {"+", Key::Plus},         {",", Key::Comma},
    {"-", Key::Minus},      {".", Key::Period},       {"/", Key::Slash},        {":", Key::Colon},
    {";", Key::Semicolon},  {"=", Key::Equals},       {"?", Key::Questionmark}, {"[", Key::OpenBracket},
    {"\\", Key::Backslash}, {"]", Key::CloseBracket}, {"`", Key::Backtick},     {"|", Key::Pipe},
};

// Folds ASCII letters alone and ignores the locale, so a saved binding matches the same way on
// every machine.
char fold_letter(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool key_name_matches(std::string_view name, std::string_view text) {
    if (name.size() != text.size()) return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (fold_letter(name[i]) != fold_letter(text[i])) return false;
    }
    return true;
}

bool modifiers_match(const Modifiers& e, const Modifiers& w) {
    // Alt and shift must agree exactly. The command-like modifiers are looser: if none is wanted,
    // none may be held, otherwise the wanted ones must be held and extra ones are tolerated.
    // Wanting command alone therefore matches an event that has both ctrl and command set.
    if (e.alt != w.alt || e.shift != w.shift) return false;
    if (!w.ctrl && !w.mac_cmd && !w.command) return !e.ctrl && !e.mac_cmd && !e.command;
    return (!w.ctrl || e.ctrl) && (!w.mac_cmd || e.mac_cmd) && (!w.command || e.command);
}

}  // namespace

std::string_view Key::name() const { return kKeyNames[value_]; }

std::optional<Key> Key::from_name(std::string_view text) {
    // The full names are tried first and without regard to case, so "escape" finds Escape. The
    // aliases after them are compared exactly, so "up" finds nothing although "Up" does.
    for (std::size_t i = 0; i < kKeyNames.size(); ++i) {
        if (key_name_matches(kKeyNames[i], text)) return Key(static_cast<Value>(i));
    }
    for (const Alias& a : kAliases) {
        if (a.text == text) return Key(a.key);
    }
    return std::nullopt;
}

RawInput RawInput::take() {
    RawInput out = *this;
    // The events are moved out, and the explicit clear and reset leave the source with neither
    // events nor a dialog result, so the next take cannot deliver them twice. The other fields
    // stay in the source and serve the next frame as well.
    out.events = std::move(events);
    events.clear();
    out.dialog_result = std::move(dialog_result);
    dialog_result.reset();
    return out;
}

void InputState::begin_frame(RawInput r) {
    prev_pointer = pointer;
    buttons_pressed = 0;
    buttons_released = 0;
    pointer_motion = {};
    modifiers = r.modifiers;
    focused = r.focused;
    events = r.events;
    scroll_delta = {};
    raw_scroll_delta = {};
    predicted_dt = r.predicted_dt;
    // Without a host clock the time advances by the predicted step, which is why predicted_dt is
    // assigned first: 10.0 with a step of 0.25 becomes 10.25.
    time = r.time ? *r.time : time + static_cast<double>(predicted_dt);
    // An absent rectangle keeps the last known one. It must be set before the events are replayed,
    // because page scrolling reads its height.
    if (r.screen_rect) screen_rect = *r.screen_rect;
    if (r.max_texture_side) max_texture_side = *r.max_texture_side;
    dialog_result = r.dialog_result;

    for (const Event& ev : events) {
        std::visit(
            [&](const auto& e) {
                using T = std::decay_t<decltype(e)>;
                if constexpr (std::is_same_v<T, Event::KeyEvent>) {
                    // Each key or button event brings its own modifiers, which replace the frame's
                    // value, so after the loop modifiers holds the state of the last event that
                    // carried any.
                    modifiers = e.modifiers;
                    if (e.pressed) {
                        keys_down.insert(e.key);
                    } else {
                        keys_down.erase(e.key);
                    }
                } else if constexpr (std::is_same_v<T, Event::Modifiers>) {
                    modifiers = e.modifiers;
                } else if constexpr (std::is_same_v<T, Event::PointerMoved>) {
                    pointer = e.pos;
                } else if constexpr (std::is_same_v<T, Event::PointerGone>) {
                    pointer.reset();
                } else if constexpr (std::is_same_v<T, Event::MouseMoved>) {
                    pointer_motion = pointer_motion + e.delta;
                } else if constexpr (std::is_same_v<T, Event::PointerButton>) {
                    pointer = e.pos;
                    modifiers = e.modifiers;
                    const std::uint8_t bit = button_bit(e.button);
                    if (e.pressed) {
                        // buttons_down lasts across frames, while buttons_pressed and
                        // buttons_released collect what happened in this one. A press and release
                        // within one frame leaves buttons_down clear but both other bits set, so a
                        // quick click is not lost.
                        buttons_down |= bit;
                        buttons_pressed |= bit;
                    } else {
                        buttons_down &= static_cast<std::uint8_t>(~bit);
                        buttons_released |= bit;
                    }
                } else if constexpr (std::is_same_v<T, Event::MouseWheel>) {
                    // Wheel steps are brought to one unit: a line counts as 24 and a page as the
                    // screen height, so a delta of 2 lines scrolls by 48.
                    float factor = 1.0f;
                    if (e.unit == WheelUnit::Line) factor = 24.0f;
                    if (e.unit == WheelUnit::Page) factor = screen_rect.height();
                    scroll_delta = scroll_delta + e.delta * factor;
                    raw_scroll_delta = raw_scroll_delta + e.delta * factor;
                } else if constexpr (std::is_same_v<T, Event::WindowFocused>) {
                    focused = e.focused;
                    if (!e.focused) {
                        // Releases may go to another window once the focus is lost, so held keys
                        // and buttons are dropped here instead of staying down.
                        keys_down.clear();
                        buttons_down = 0;
                    }
                }
            },
            ev.value);
    }
    // Repeated after the loop because the host can report a missing focus without an event, and
    // because a press that follows the focus loss in the same list would have been added again.
    if (!focused) {
        keys_down.clear();
        buttons_down = 0;
    }
    // Moved last, since the event loop runs over the copy in events and the fields of r are read
    // above.
    raw = std::move(r);
}

std::uint32_t InputState::count_and_consume_key(Modifiers wanted, Key key) {
    std::uint32_t count = 0;
    std::erase_if(events, [&](const Event& ev) {
        const auto* k = ev.get_if<Event::KeyEvent>();
        // Releases stay in the list, and so do presses with other modifiers. keys_down is not
        // touched, so a consumed key still counts as held.
        if (k == nullptr || !k->pressed || k->key != key || !modifiers_match(k->modifiers, wanted)) return false;
        ++count;
        return true;
    });
    return count;
}

void InputState::clear_transient() {
    events.clear();
    raw.events.clear();
    buttons_pressed = 0;
    buttons_released = 0;
    // Makes the pointer appear unmoved. Held keys and buttons and the pointer position are kept,
    // because they outlast a frame.
    prev_pointer = pointer;
    scroll_delta = {};
    raw_scroll_delta = {};
}

}  // namespace kx::ui
