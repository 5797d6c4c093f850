// Gameplay input: the frame's raw events and pad events through the controls
// profile into the running match's commands, with the mouse's walking and
// aiming, the controller stick, and the limits that keep a frame bounded.
#include "kx/client/controls_input/gameplay_input.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "kx/client/match_runtime/hotseat_runtime.hpp"

namespace kx::client::desktop {

namespace {

using Kind = InputCommand::Kind;

// These codes index held_controls and travel in the commands, so a value changed here must still
// match the profile's control numbers.
constexpr std::uint8_t kWalkLeft = 0, kWalkRight = 1, kJump = 2, kAimUp = 4, kAimDown = 5, kFire = 9, kPause = 11;
constexpr std::uint8_t kJumpShortcut = 18, kNextKelboShortcut = 17;

constexpr std::uint8_t key_code(ui::Key key) { return static_cast<std::uint8_t>(key.value()); }

// The frame's list takes one more than its bound, so an overflow is seen.
void push(std::vector<InputCommand>& out, Kind kind, std::uint8_t code) {
    // Further commands are dropped without a sign, and a caller may still set its held flag;
    // gather_gameplay_commands settles both by replacing an overfull list and clearing the flags.
    if (out.size() <= GameplayInputState::kFrameLimit) out.push_back({kind, code, 0});
}

// Controls that stay down until let go. The others, such as jump, act once at the press and never
// keep a held flag, so their release sends nothing.
bool held_kind(std::uint8_t control) {
    return control == kWalkLeft || control == kWalkRight || control == kAimUp || control == kAimDown ||
           control == kFire;
}

// The pointer reaches into state.mode_mapped, so copy what is needed before that list is changed.
const GameplayInputState::ModeMapped* mode_mapped(const GameplayInputState& state, Binding input) {
    for (const auto& m : state.mode_mapped) {
        if (m.input == input) return &m;
    }
    return nullptr;
}

// The control an input holds now: its mode-mapped one, else its binding.
std::optional<std::uint8_t> held_control(const GameplayInputState& state, Binding input) {
    if (const auto* m = mode_mapped(state, input)) return m->control;
    return state.profile.control_for(input);
}

// Resets only the mouse's walking; it sends nothing and leaves held_controls alone, so the caller
// clears those flags itself.
void clear_walk(GameplayInputState& state) {
    state.walk_armed = false;
    state.pointer_sending = false;
    state.click_walk = false;
    state.walk_direction = 0;
}

// Lets go of a control a stick or the mouse held, unless something else
// still holds it: a release while acting in full control, else a cancel.
void let_go(GameplayInputState& state, std::optional<std::uint8_t> control, bool acting, bool restricted,
            std::vector<InputCommand>& out) {
    // The caller must store the new stick or walk direction first. With the old one still in
    // place, control_still_held would find the control held and nothing would be let go.
    if (!control || !state.held_controls[*control] || control_still_held(state, *control)) return;
    push(out, acting && !restricted ? Kind::Release : Kind::Cancel, *control);
    state.held_controls[*control] = false;
}

void hold(GameplayInputState& state, std::uint8_t control, bool acting, bool restricted,
          std::vector<InputCommand>& out) {
    // A control already held by another input gets no second Press. When not acting or restricted,
    // neither the command nor the flag is set.
    if (!acting || restricted || state.held_controls[control]) return;
    push(out, Kind::Press, control);
    state.held_controls[control] = true;
}

// Negative x is left, and positive y is up.
std::optional<std::uint8_t> stick_control(bool x_axis, std::int8_t direction) {
    if (direction == 0) return std::nullopt;
    if (x_axis) return direction < 0 ? kWalkLeft : kWalkRight;
    return direction > 0 ? kAimUp : kAimDown;
}

std::optional<std::uint8_t> walk_control(std::int8_t direction) {
    if (direction == 0) return std::nullopt;
    return direction < 0 ? kWalkLeft : kWalkRight;
}

// One focus loss among the events makes the whole frame unfocused, even if focus returns later in
// the same frame. A window entry that is missing, or does not know its focus, counts as focused.
bool focused_frame(const ui::RawInput& raw) {
    for (const ui::Event& e : raw.events) {
        const auto* f = e.get_if<ui::Event::WindowFocused>();
        if (f != nullptr && !f->focused) return false;
    }
    const auto it = raw.windows.find(0);
    return raw.focused && (it == raw.windows.end() || it->second.focused.value_or(true));
}

// Shift is left out because key_filter judges it apart: it is needed to type a plus on many
// layouts.
bool other_modifiers(const ui::Modifiers& m) { return m.alt || m.ctrl || m.mac_cmd || m.command; }

// Tests active, not acting, so in the first frame after a change a bound input is kept from the
// interface although it presses nothing in the match.
bool consumes(const GameplayInputState& state, const GameplayFrame& frame, Binding input) {
    return frame.active && (held_control(state, input) || state.profile.shortcut_for(input));
}

// As with the other filters, true leaves the event for the interface and false takes it out of the
// frame.
bool key_filter(GameplayInputState& state, const ui::Event::KeyEvent& k, const GameplayFrame& frame,
                std::vector<InputCommand>& out) {
    // With the weapon panel open Tab stays with the interface. It still passes through as not
    // acting, which keeps the held list right and presses nothing.
    if (k.key == ui::Key::Tab && state.weapon_panel_open) {
        apply_gameplay_input(state, InputKind::Key, key_code(k.key), k.pressed, false, frame.restricted, out);
        return true;
    }
    const bool others = other_modifiers(k.modifiers);
    // Plus and Equals are usually one physical key, so both count as Plus and a binding works with
    // or without Shift.
    const bool plus = (k.key == ui::Key::Plus || k.key == ui::Key::Equals) && !others;
    ui::Key key = plus ? ui::Key(ui::Key::Plus) : k.key;
    const Binding keyboard_plus{InputKind::Key, key_code(ui::Key::Plus)};
    // If Control goes down between press and release, the Equals release no longer counts as a
    // plus. Without this mapping the Plus entry would stay in the held list after the key is up.
    if (k.key == ui::Key::Equals && !k.pressed && others &&
        std::find(state.held.begin(), state.held.end(), keyboard_plus) != state.held.end()) {
        key = ui::Key::Plus;
    }
    const bool blocked = others || (k.modifiers.shift && !plus);
    // Not acting also changes a release: a fire key let go while Control is down sends Cancel
    // instead of Release.
    const bool acting = frame.acting && !blocked && !k.repeat;
    const Binding input{InputKind::Key, key_code(key)};
    // A key with a modifier stays for the interface's own shortcuts.
    const bool consumed = !blocked && consumes(state, frame, input);
    apply_gameplay_input(state, InputKind::Key, input.code, k.pressed, acting, frame.restricted, out);
    return !consumed;
}

bool button_filter(GameplayInputState& state, const ui::Event::PointerButton& b, const GameplayFrame& frame,
                   std::vector<InputCommand>& out) {
    const auto code = static_cast<std::uint8_t>(b.button);
    const bool primary = b.button == ui::PointerButton::Primary;
    const PointerFacts& p = state.pointer;
    // The release of a click that began a walk was never entered as held, so it is dropped here,
    // whatever the frame's state is by then.
    if (!b.pressed && primary && state.swallow_release) {
        state.swallow_release = false;
        return false;
    }
    if (b.pressed && primary && frame.acting && state.profile.mouse_aims != 0 && !state.click_walk && p.present() &&
        p.over_world && !state.weapon_panel_open && !p.over_interface && p.walk != 0 && p.walk_gate) {
        // No command is sent yet: mouse_walk_and_aim runs after the events and sends the Press,
        // since click_walk lifts the walk gate there.
        state.click_walk = true;
        state.swallow_release = true;
        state.walk_armed = true;
        return false;
    }
    auto& interface = state.interface_buttons;
    // A press that belongs to the interface is remembered, so that its release goes there too even
    // if the pointer has moved over the world meanwhile. Such a button never enters the held list.
    if (b.pressed && p.present() && (!p.over_world || state.weapon_panel_open || (primary && p.over_interface))) {
        if (std::find(interface.begin(), interface.end(), code) == interface.end()) interface.push_back(code);
        return true;
    }
    if (!b.pressed) {
        if (auto it = std::find(interface.begin(), interface.end(), code); it != interface.end()) {
            interface.erase(it);
            return true;
        }
    }
    const Binding input{InputKind::Mouse, code};
    const bool consumed = consumes(state, frame, input);
    // Any modifier, Shift included, stops a button press from acting; its release then sends
    // Cancel.
    apply_gameplay_input(state, InputKind::Mouse, code, b.pressed, frame.acting && !b.modifiers.any(),
                         frame.restricted, out);
    return !consumed;
}

bool wheel_filter(GameplayInputState& state, const ui::Event::MouseWheel& w, const GameplayFrame& frame,
                  std::vector<InputCommand>& out) {
    const PointerFacts& p = state.pointer;
    if (!frame.active || state.profile.wheel_selects == 0 || w.modifiers.any() || !p.present() || !p.over_world)
        return true;
    // The sign is dropped, so both wheel directions step the same way.
    const float size = std::fabs(w.delta.y);
    // Fifty points make one step; other units count as they are. Two point events of 30 add up to
    // 0.6 and then 1.2, which sends one shortcut.
    state.wheel += w.unit == ui::WheelUnit::Point ? size / 50.0f : size;
    if (state.wheel >= 1.0f) {
        // The excess is dropped, so one event of 150 points, a size of 3, still gives a single
        // shortcut. The sum is also reset when the frame may not send it.
        state.wheel = 0.0f;
        if (frame.acting && !frame.restricted) push(out, Kind::Shortcut, kNextKelboShortcut);
    }
    return false;
}

void controller_event(GameplayInputState& state, const GamepadEvent& e, const GameplayFrame& frame,
                      std::vector<InputCommand>& out) {
    switch (e.kind) {
        case GamepadEvent::Kind::Button:
            // The first pad to press a button becomes the active one, and other pads are ignored
            // until it disconnects.
            if (!state.active_pad && e.pressed) state.active_pad = e.pad;
            if (state.active_pad != e.pad) return;
            apply_gameplay_input(state, InputKind::Controller, e.code, e.pressed, frame.acting, frame.restricted,
                                 out);
            return;
        case GamepadEvent::Kind::Axis: {
            const float size = std::fabs(e.value);
            // The finite test is needed beside the range test, since a NaN compares false with
            // everything and would pass the latter.
            if (!std::isfinite(e.value) || size > 1.0f) return;
            if (!state.active_pad && size >= 0.6f) state.active_pad = e.pad;
            if (state.active_pad != e.pad || e.code > 1) return;
            const bool x_axis = e.code == platform::pad_axis::kX;
            std::int8_t& direction = x_axis ? state.stick_x : state.stick_y;
            const std::int8_t old = direction;
            // Between 0.25 and 0.6 the old direction stays, so a stick resting near the threshold
            // does not flicker. Values of 0.7, 0.4 and 0.2 give 1, 1 and 0.
            std::int8_t next = old;
            if (e.value >= 0.6f) next = 1;
            else if (e.value <= -0.6f) next = -1;
            else if (size <= 0.25f) next = 0;
            if (next == old) return;
            // Stored before let_go, which reads it through control_still_held. On a reversal the
            // old side is let go before the new one is pressed.
            direction = next;
            let_go(state, stick_control(x_axis, old), frame.acting, frame.restricted, out);
            if (next != 0) {
                // The stick takes over from an idle mouse, which must move again before it can
                // walk. A mouse already walking stays armed, though mouse_walk_and_aim yields to
                // any sideways stick.
                if (!state.pointer_sending) state.walk_armed = false;
                hold(state, *stick_control(x_axis, next), frame.acting, frame.restricted, out);
            }
            return;
        }
        case GamepadEvent::Kind::Disconnected: {
            if (!state.active_pad || *state.active_pad != e.pad) return;
            state.active_pad.reset();
            state.stick_x = 0;
            state.stick_y = 0;
            // A pad that is gone sends no releases, so its inputs would stay in the lists for
            // good.
            std::erase_if(state.held, [](const Binding& b) { return b.kind == InputKind::Controller; });
            std::erase_if(state.mode_mapped, [](const auto& m) { return m.input.kind == InputKind::Controller; });
            const bool any_held = std::ranges::any_of(state.held_controls, [](bool h) { return h; });
            // One Cancel covers all that was held, the keyboard's controls included, as every flag
            // is cleared below. A key still down must be pressed anew to act.
            if (frame.active || any_held) push(out, Kind::Cancel, 0);
            state.held_controls.fill(false);
            clear_walk(state);
            state.aim_direction = 0;
            state.notice = kDisconnectText;
            return;
        }
    }
}

void mouse_walk_and_aim(GameplayInputState& state, const GameplayFrame& frame, std::vector<InputCommand>& out) {
    // Flags can be cleared without touching walk_direction, as on an overflow. Forgetting the
    // direction here makes a continued walk count as a change below, so its Press is sent again.
    if (!state.held_controls[kWalkLeft] && !state.held_controls[kWalkRight]) state.walk_direction = 0;
    const PointerFacts& p = state.pointer;
    std::int8_t walk = 0;
    std::int8_t aim = 0;
    if (p.present() && state.profile.mouse_aims != 0 && state.walk_armed && p.over_world && frame.acting &&
        !frame.restricted && state.stick_x == 0) {
        // Any held key, button or pad input that walks takes precedence over the mouse.
        const bool key_walks = std::ranges::any_of(state.held, [&](const Binding& b) {
            const auto c = held_control(state, b);
            return c == kWalkLeft || c == kWalkRight;
        });
        if (!key_walks) {
            // A gated walk needs a click first; without the gate the pointer's side alone is
            // enough.
            walk = p.walk_gate && !state.click_walk ? 0 : p.walk;
            // The mouse aims only while it does not walk. Offsets from -1 to 1 aim nowhere; -3
            // gives -1. The product is taken in 64 bits so a large offset cannot overflow it.
            if (walk == 0 && (p.kind & 1) != 0) {
                const std::int32_t previous = state.aim_direction;
                if (std::int64_t{p.aim_offset} * previous >= 2) aim = static_cast<std::int8_t>(previous);
                else if (p.aim_offset <= -2) aim = -1;
                else if (p.aim_offset >= 2) aim = 1;
            }
        }
    }
    if (walk != state.walk_direction) {
        const std::int8_t old = state.walk_direction;
        // Updated before let_go, which would otherwise see the old direction as still holding its
        // control.
        state.walk_direction = walk;
        state.pointer_sending = walk != 0;
        let_go(state, walk_control(old), frame.acting, frame.restricted, out);
        if (walk != 0) hold(state, *walk_control(walk), frame.acting, frame.restricted, out);
    }
    // Once the walk ends its click is used up, and a gated walk needs a new one.
    if (state.walk_direction == 0) {
        state.click_walk = false;
        state.pointer_sending = false;
    }
    if (aim != state.aim_direction) {
        state.aim_direction = aim;
        // The direction travels as an unsigned byte, so -1 is sent as 255. When not acting, aim is
        // 0 by the tests above and the Cancel carries 0.
        push(out, frame.acting ? Kind::MouseAim : Kind::Cancel, static_cast<std::uint8_t>(aim));
    }
}

// Compares with what the previous frame left in state, so it must run before
// gather_gameplay_commands stores the new values.
GameplayFrame frame_flags(GameplayInputState& state, const ui::RawInput& raw,
                          const std::optional<GameplayContext>& context, bool wanted) {
    GameplayFrame f;
    f.focused = focused_frame(raw);
    const bool capture_open = state.binding_capture != kUnbound || state.shortcut_capture != kUnbound;
    f.active = wanted && f.focused && !capture_open && context.has_value();
    const std::uint8_t mode = context ? context->mode : 0;
    // A frame with a change is active but not acting. A key pressed in it joins the held list, is
    // no longer fresh in the next frame, and so does not act until pressed again.
    f.changed = context.has_value() != state.had_context || (context && context->key != state.last_key) ||
                f.active != state.was_active || mode != state.last_mode;
    f.acting = f.active && !f.changed;
    // Having no context counts as restricted, the same as mode 1.
    f.restricted = !context || context->mode == 1;
    return f;
}

}  // namespace

// Walking may be held by inputs, the stick or the mouse, aiming by inputs or the stick, and the
// rest by inputs alone.
bool control_still_held(const GameplayInputState& state, std::uint8_t control) {
    for (const Binding& b : state.held) {
        if (held_control(state, b) == control) return true;
    }
    switch (control) {
        case kWalkLeft: return state.stick_x == -1 || state.walk_direction == -1;
        case kWalkRight: return state.stick_x == 1 || state.walk_direction == 1;
        case kAimUp: return state.stick_y == 1;
        case kAimDown: return state.stick_y == -1;
        default: return false;
    }
}

void apply_gameplay_input(GameplayInputState& state, InputKind kind, std::uint8_t code, bool pressed, bool acting,
                          bool restricted, std::vector<InputCommand>& out) {
    const Binding input{kind, code};
    // The held list.
    const auto it = std::find(state.held.begin(), state.held.end(), input);
    // Key repeats are not fresh, because the first press is already listed. The push may
    // invalidate the iterator, but the erase below runs only for a release, when nothing was
    // pushed.
    const bool fresh = pressed && it == state.held.end();
    if (fresh) state.held.push_back(input);
    if (!pressed && it != state.held.end()) state.held.erase(it);

    // The control: one a mode rule chose at press time, W and S aiming while
    // the mouse plays, or the binding.
    std::optional<std::uint8_t> control;
    if (const auto* m = mode_mapped(state, input)) {
        // Copied before the erase, which destroys the entry m points to.
        control = m->control;
        if (!pressed) std::erase_if(state.mode_mapped, [&](const auto& e) { return e.input == input; });
    } else if (fresh && kind == InputKind::Key && state.profile.any_mouse_option() && state.pointer.present() &&
               state.pointer.key_aim && (code == key_code(ui::Key::W) || code == key_code(ui::Key::S))) {
        control = code == key_code(ui::Key::W) ? kAimUp : kAimDown;
        // Remembered until the release: if W starts aiming and the pointer then leaves, letting W
        // go still ends kAimUp and not W's own binding.
        state.mode_mapped.push_back({input, *control});
    } else {
        control = state.profile.control_for(input);
    }

    if (!control) {
        // Shortcuts act once, on a fresh press, and have no release.
        if (!fresh || !acting) return;
        const auto s = state.profile.shortcut_for(input);
        // Shortcuts 21 to 25 pass even while restricted; the others need full control.
        if (s && (!restricted || (*s >= 21 && *s <= 25))) push(out, Kind::Shortcut, *s);
        return;
    }
    const std::uint8_t c = *control;
    const bool classic = state.profile.classic != 0;
    if (!pressed) {
        // Another input holding the control keeps it down, and its flag with it.
        if (!state.held_controls[c] || control_still_held(state, c)) return;
        // Only a release in full control counts as one; otherwise the control is cancelled.
        // Classic fire sends a charge instead, 1 at the press and 0 here.
        if (restricted || !acting) push(out, Kind::Cancel, c);
        else if (classic && c == kFire) push(out, Kind::ClassicCharge, 0);
        else push(out, Kind::Release, c);
        state.held_controls[c] = false;
        return;
    }
    // Walking or aiming by key or button disarms the mouse until it next moves over the world,
    // unless the mouse is walking at this moment.
    if ((c == kWalkLeft || c == kWalkRight || c == kAimUp || c == kAimDown) && !state.pointer_sending)
        state.walk_armed = false;
    // While restricted only pause gets through. The held flag keeps a second input on the same
    // control from pressing it twice.
    if (fresh && acting && !(restricted && c != kPause) && !state.held_controls[c]) {
        if (classic && c == kFire) push(out, Kind::ClassicCharge, 1);
        else if (classic && c == kJump) push(out, Kind::Shortcut, kJumpShortcut);
        else push(out, Kind::Press, c);
    }
    // Set even if no Press was sent, so that the release is still followed by a Release or Cancel.
    state.held_controls[c] = held_kind(c);
}

bool gameplay_event_filter(GameplayInputState& state, const ui::Event& event, const GameplayFrame& frame,
                           std::vector<InputCommand>& out) {
    if (event.get_if<ui::Event::MouseMoved>() != nullptr) {
        if (state.pointer.present() && state.pointer.over_world) state.walk_armed = true;
        return true;
    }
    if (const auto* k = event.get_if<ui::Event::KeyEvent>()) return key_filter(state, *k, frame, out);
    if (const auto* b = event.get_if<ui::Event::PointerButton>()) return button_filter(state, *b, frame, out);
    if (const auto* w = event.get_if<ui::Event::MouseWheel>()) return wheel_filter(state, *w, frame, out);
    return true;
}

void gather_gameplay_commands(std::vector<InputCommand>& out, GameplayInputState& state, ui::RawInput& raw,
                              const std::optional<GameplayContext>& context, bool wanted) {
    out.clear();
    out.reserve(GameplayInputState::kFrameLimit + 1);
    const GameplayFrame frame = frame_flags(state, raw, context, wanted);

    // Cancel on a change of focus, context or routing.
    const bool lost_focus = state.was_focused && !frame.focused;
    const bool any_held = std::ranges::any_of(state.held_controls, [](bool h) { return h; });
    // Sent ahead of the frame's own commands, and only if something is held or aimed. The held
    // list is kept, so keys that stay down do not act again by themselves.
    if ((lost_focus || frame.changed || state.pending_cancel) && (any_held || state.aim_direction != 0)) {
        push(out, Kind::Cancel, 0);
        state.held_controls.fill(false);
        clear_walk(state);
        state.aim_direction = 0;
    }
    state.pending_cancel = false;
    state.had_context = context.has_value();
    state.last_key = context ? context->key : 0;
    state.was_active = frame.active;
    state.was_focused = frame.focused;
    state.last_mode = context ? context->mode : 0;

    // The raw events, then the pad's, then the mouse.
    std::erase_if(raw.events, [&](const ui::Event& e) { return !gameplay_event_filter(state, e, frame, out); });
    // The pad's list is emptied even when the frame cannot act, so old events never play later.
    for (const GamepadEvent& e : std::exchange(state.pad_events, {})) controller_event(state, e, frame, out);
    // Runs last because it needs the keys and the stick as this frame's events left them.
    mouse_walk_and_aim(state, frame, out);

    if (out.size() > GameplayInputState::kFrameLimit) {
        // A partial list could leave a control pressed without its release, so the whole frame
        // gives way to one Cancel.
        out.assign(1, {Kind::Cancel, 0, 0});
        state.held_controls.fill(false);
        state.aim_direction = 0;
        state.notice = kBurstText;
    }
    // The events above were still tracked, but their commands go nowhere and use up no identities.
    if (!context) {
        out.clear();
        return;
    }
    for (std::size_t i = 0; i < out.size(); ++i) {
        // Identities rise by one across frames and never wrap. With one number left and three
        // commands, the first takes it and the other two are cut off.
        if (state.identity == std::numeric_limits<std::uint64_t>::max()) {
            state.held_controls.fill(false);
            state.aim_direction = 0;
            state.notice = kIdentityText;
            out.resize(i);
            break;
        }
        out[i].identity = ++state.identity;
    }
}

// Keeps the held list right while a capture has the input; it sends no commands and lets every
// event through.
bool capture_held_filter(const ui::Event& event, GameplayInputState& state) {
    std::optional<Binding> input;
    bool pressed = false;
    if (const auto* k = event.get_if<ui::Event::KeyEvent>()) {
        input = Binding{InputKind::Key, key_code(k->key)};
        pressed = k->pressed;
    } else if (const auto* b = event.get_if<ui::Event::PointerButton>()) {
        input = Binding{InputKind::Mouse, static_cast<std::uint8_t>(b->button)};
        pressed = b->pressed;
    }
    if (!input) return true;
    const auto it = std::find(state.held.begin(), state.held.end(), *input);
    if (pressed && it == state.held.end()) state.held.push_back(*input);
    if (!pressed && it != state.held.end()) state.held.erase(it);
    return true;
}

// Must see a press before capture_held_filter does, which would list the input as held and so no
// longer fresh.
bool capture_single_filter(const ui::Event& event, CaptureState& capture, const GameplayInputState& state) {
    std::optional<Binding> input;
    bool pressed = false;
    bool modifiers = false;
    bool wanted = false;
    if (const auto* k = event.get_if<ui::Event::KeyEvent>()) {
        pressed = k->pressed;
        modifiers = k->modifiers.any();
        wanted = capture.keyboard;
        input = Binding{InputKind::Key, key_code(k->key)};
        // Escape cancels a mouse capture too, and with any modifiers; it can never be captured
        // itself.
        if (pressed && k->key == ui::Key::Escape) capture.cancelled = true;
    } else if (const auto* b = event.get_if<ui::Event::PointerButton>()) {
        pressed = b->pressed;
        modifiers = b->modifiers.any();
        wanted = capture.mouse;
        input = Binding{InputKind::Mouse, static_cast<std::uint8_t>(b->button)};
    }
    if (!input || !pressed) return true;
    // An input already down when the capture began is not taken, nor are its repeats.
    const bool fresh = std::find(state.held.begin(), state.held.end(), *input) == state.held.end();
    const bool escape = input->kind == InputKind::Key && input->code == key_code(ui::Key::Escape);
    if (fresh && wanted && !modifiers && !escape) {
        Binding got = *input;
        // Stored as Plus because key_filter looks up Equals under that key.
        if (got.kind == InputKind::Key && got.code == key_code(ui::Key::Equals)) got.code = key_code(ui::Key::Plus);
        // The first input is kept; a further one only sets several.
        if (capture.captured)
            capture.several = true;
        else
            capture.captured = got;
    }
    // A click while a key is captured stays for the page, so a click
    // elsewhere ends the capture there.
    return input->kind == InputKind::Mouse && !capture.mouse;
}

bool shell_shortcut_filter(ShellShortcutState& state, const ui::Event& event) {
    // A shortcut counts only if the panel it belongs to is open.
    auto closes = [&](std::optional<std::uint8_t> s) {
        return s && ((*s == shortcut::kWeaponPanel && state.weapon_panel_open) ||
                     (*s == shortcut::kChat && state.chat_open));
    };
    if (const auto* k = event.get_if<ui::Event::KeyEvent>()) {
        if (state.chat_mode && state.runtime != nullptr && k->key >= ui::Key::F1 && k->key <= ui::Key::F12) {
            if (k->pressed) {
                // Relies on the function keys having consecutive values: F1 gives 1 and F3 gives
                // 3.
                const auto machine = static_cast<std::uint8_t>(k->key.value() - ui::Key::F1 + 1);
                // With Control the match uses the line itself.
                std::optional<std::string> text = state.runtime->chat_shortcut(machine, k->modifiers.ctrl);
                if (text && !k->modifiers.ctrl) state.chat_texts.push_back(std::move(*text));
            }
            // Releases are taken as well, so the interface never sees half of a function key's
            // press.
            return false;
        }
        if (k->pressed && k->key == ui::Key::Tab) state.chat_tab = false;
        if (!k->pressed || k->repeat || k->modifiers.any()) return true;
        // Escape is handled whether or not a panel is open. For other keys, and for buttons below,
        // state.profile must be set.
        if (k->key == ui::Key::Escape || closes(state.profile->shortcut_for({InputKind::Key, key_code(k->key)}))) {
            state.handled = true;
            return false;
        }
        return true;
    }
    if (const auto* b = event.get_if<ui::Event::PointerButton>()) {
        if (!b->pressed || b->modifiers.any()) return true;
        if (closes(state.profile->shortcut_for({InputKind::Mouse, static_cast<std::uint8_t>(b->button)}))) {
            state.handled = true;
            return false;
        }
        return true;
    }
    if (event.get_if<ui::Event::AccessibilityAction>() != nullptr) state.chat_tab = false;
    return true;
}

}  // namespace kx::client::desktop
