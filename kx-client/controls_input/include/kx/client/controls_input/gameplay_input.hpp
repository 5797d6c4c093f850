// Gameplay input: once a frame the keys, pointer buttons, wheel and pad
// events become the running match's input commands. Each input is looked up
// in the controls profile; a control is pressed and later released (its
// release waits for the last input holding it), a classic shortcut fires
// once. The events gameplay uses leave the frame, so the interface does not
// also react to them. Also the two filters of a binding capture.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kx/client/controls_input/controls_input.hpp"

namespace kx::client::desktop {

class HotseatRuntime;

// The flags one frame is judged by.
struct GameplayFrame {
    bool focused = false;
    bool active = false;
    bool changed = false;
    bool acting = false;
    bool restricted = true;
};

inline constexpr const char* kBurstText = "Input burst exceeded the command limit. Controls canceled; press again.";
inline constexpr const char* kIdentityText = "Input command identity is exhausted. Return to setup.";
inline constexpr const char* kDisconnectText =
    "Controller disconnected. Keyboard/mouse remain available; reconnect or Retry controller input in Settings.";

// Fills `out` with the frame's commands, stamped with their identities, and
// removes the events gameplay consumed from `raw`. Nothing without a context.
void gather_gameplay_commands(std::vector<InputCommand>& out, GameplayInputState& state, ui::RawInput& raw,
                              const std::optional<GameplayContext>& context, bool wanted);

// One input going down (again, for a repeat) or up; appends at most one command.
void apply_gameplay_input(GameplayInputState& state, InputKind kind, std::uint8_t code, bool pressed, bool acting,
                          bool restricted, std::vector<InputCommand>& out);

// Whether another held input, a stick direction or the mouse walk still
// holds the control.
bool control_still_held(const GameplayInputState& state, std::uint8_t control);

// Applies one raw event; true when it stays for the interface.
bool gameplay_event_filter(GameplayInputState& state, const ui::Event& event, const GameplayFrame& frame,
                           std::vector<InputCommand>& out);

// A binding capture of the controls page over one frame's events.
struct CaptureState {
    bool keyboard = false;  // the key and second-key columns
    bool mouse = false;     // the mouse column
    bool cancelled = false;
    bool several = false;
    std::optional<Binding> captured;
};

// Keeps the gameplay held list in step with every key and pointer button, so
// a captured input does not act on gameplay when it is let go. Keeps all.
bool capture_held_filter(const ui::Event& event, GameplayInputState& state);
// Escape cancels; the first new press without modifiers of the captured kind
// is the capture (Equals as Plus), a second marks several. Key presses are
// consumed, and pointer presses while the mouse column is captured; the rest
// stays. Runs before `capture_held_filter` on an event.
bool capture_single_filter(const ui::Event& event, CaptureState& capture, const GameplayInputState& state);

// The shell's own shortcuts while the weapon panel or the chat is open:
// F1 to F12 ask the match for its chat lines in the chat-shortcut mode,
// Tab leaves the panel's keys mode, and Escape or the panel's own shortcut
// (21 for the weapon panel, 24 for the chat) closes it.
struct ShellShortcutState {
    const GameControls* profile = nullptr;
    HotseatRuntime* runtime = nullptr;
    bool chat_mode = false;
    bool weapon_panel_open = false;
    bool chat_open = false;
    bool chat_tab = false;
    bool handled = false;
    std::vector<std::string> chat_texts;  // each replaces the chat draft, in order
};
// True when the event stays for the interface.
bool shell_shortcut_filter(ShellShortcutState& state, const ui::Event& event);

}  // namespace kx::client::desktop
