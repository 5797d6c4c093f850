// The controls pass: it runs first in every frame, over the raw input, and
// owns the bindings, the controller and the captures of new bindings.
#include "kx/client/controls_input/controls_input.hpp"

#include <algorithm>
#include <cmath>

#include "kx/client/controls_input/classic_ui.hpp"
#include "kx/client/controls_input/controls_pass.hpp"
#include "kx/client/controls_input/gameplay_input.hpp"
#include "kx/client/match_runtime/hotseat_runtime.hpp"
#include "kx/client/network_chat/chat_box.hpp"
#include "kx/client/viewer/world_pointer.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/context/typed_values.hpp"
#include "kx/ui/viewport_command.hpp"

namespace kx::client::desktop {

namespace {

// Bindings keep a key as one byte, the same code that the saved key columns use.
constexpr std::uint8_t code_of(ui::Key key) { return static_cast<std::uint8_t>(key.value()); }
constexpr Binding key_input(ui::Key key) { return {InputKind::Key, code_of(key)}; }

// Returns the index of the first match. Unbound entries hold kUnbound, so callers should pass the
// code of a real input; kUnbound itself would match the first empty entry.
std::optional<std::uint8_t> find_code(const auto& column, std::uint8_t code) {
    for (std::size_t i = 0; i < column.size(); ++i) {
        if (column[i] == code) return static_cast<std::uint8_t>(i);
    }
    return std::nullopt;
}

bool is(Binding input, ui::Key key) { return input == key_input(key); }
bool is_select(Binding input) { return input == Binding{InputKind::Controller, pad::kSelect}; }

// Adds the press and the release together, so the interface sees a complete keystroke and no
// synthetic key stays down into the next frame.
void push_key(ui::RawInput& raw, ui::Key key, ui::Modifiers modifiers = {}) {
    raw.events.push_back(ui::Event::key(key, true, modifiers));
    raw.events.push_back(ui::Event::key(key, false, modifiers));
}

// A focus loss anywhere in this frame's events wins, even if the focus came back later in the same
// frame. Otherwise both the global flag and the entry for window 0 must agree; a missing entry or
// an unset flag there counts as focused.
bool window_focused(const ui::RawInput& raw) {
    for (const ui::Event& e : raw.events) {
        const auto* f = e.get_if<ui::Event::WindowFocused>();
        if (f != nullptr && !f->focused) return false;
    }
    auto it = raw.windows.find(0);
    return raw.focused && (it == raw.windows.end() || it->second.focused.value_or(true));
}

// Used when the gameplay controller changes or is reopened: inputs held on the former pad would
// otherwise wait for a release that may not come.
void forget_controller_inputs(std::vector<Binding>& held) {
    std::erase_if(held, [](const Binding& g) { return g.kind == InputKind::Controller; });
}

}  // namespace

// ---- bindings ----

std::optional<std::uint8_t> GameControls::control_for(Binding input) const {
    // The lowest action wins if several hold the same input. Keys match in either of the two key
    // slots. A controller binding counts only while it is enabled, so the button of a switched-off
    // binding is free for another action.
    switch (input.kind) {
        case InputKind::Key:
            for (std::size_t i = 0; i < kGameplayControlCount; ++i) {
                if (control_key[i] == input.code || control_key2[i] == input.code) return static_cast<std::uint8_t>(i);
            }
            return std::nullopt;
        case InputKind::Mouse: return find_code(control_mouse, input.code);
        case InputKind::Controller:
            for (std::size_t i = 0; i < kGameplayControlCount; ++i) {
                if (controller_enabled[i] == 1 && control_controller[i] == input.code)
                    return static_cast<std::uint8_t>(i);
            }
            return std::nullopt;
    }
    return std::nullopt;
}

std::optional<std::uint8_t> GameControls::shortcut_for(Binding input) const {
    // Shortcuts have one column per kind of input and no enabled flag; an entry is out of use when
    // it holds kUnbound.
    switch (input.kind) {
        case InputKind::Key: return find_code(shortcut_key, input.code);
        case InputKind::Mouse: return find_code(shortcut_mouse, input.code);
        case InputKind::Controller: return find_code(shortcut_controller, input.code);
    }
    return std::nullopt;
}

// The slot matters for keys only, where 1 selects the second key and anything else the first.
// Nothing is checked for conflicts here, so callers ask binding_refusal before. An index out of
// range is ignored.
void GameControls::set_control(std::uint8_t control, std::uint8_t slot, Binding input) {
    if (control >= kGameplayControlCount) return;
    switch (input.kind) {
        case InputKind::Key: (slot == 1 ? control_key2 : control_key)[control] = input.code; break;
        case InputKind::Mouse: control_mouse[control] = input.code; break;
        case InputKind::Controller:
            control_controller[control] = input.code;
            // A newly chosen button switches the binding on again; without this, control_for would
            // go on skipping it.
            controller_enabled[control] = 1;
            break;
    }
}

void GameControls::set_shortcut(std::uint8_t index, Binding input) {
    if (index >= kShortcutCount) return;
    switch (input.kind) {
        case InputKind::Key: shortcut_key[index] = input.code; break;
        case InputKind::Mouse: shortcut_mouse[index] = input.code; break;
        case InputKind::Controller: shortcut_controller[index] = input.code; break;
    }
}

// Returns the reason for a refusal, or nothing when the input may be bound. The reserved inputs
// are tested first, so their message wins over a conflict. Enter passes for control 2 alone.
std::optional<std::string> binding_refusal(const GameControls& draft, std::uint8_t control, Binding input) {
    if (is_select(input)) return "Controller Select is reserved for canceling capture.";
    if (is(input, ui::Key::Escape) || is(input, ui::Key::Tab) || (is(input, ui::Key::Enter) && control != 2)) {
        return "Escape, Tab and Enter are reserved for navigation.";
    }
    // The control's own other slot does not conflict: rebinding moves it.
    if (auto other = draft.control_for(input); other && *other != control) {
        return "That input is assigned to another action.";
    }
    if (draft.shortcut_for(input)) return "That input is assigned to a classic shortcut.";
    return std::nullopt;
}

// The gameplay conflict comes first, so a key that an action already uses is reported that way
// even for the fixed shortcut. Tab and Enter each have one shortcut that may take them. Choosing
// the input a shortcut already has is accepted.
std::optional<std::string> shortcut_refusal(const GameControls& draft, std::uint8_t index, Binding input) {
    if (draft.control_for(input)) return "That input is assigned to a gameplay control.";
    if (index == shortcut::kVisualDetail) return kVisualDetailFixedText;
    if (is_select(input) || is(input, ui::Key::Escape)) {
        return "Escape and controller Select remain navigation/cancel controls.";
    }
    if (is(input, ui::Key::Tab) && index != shortcut::kNextKelbo) {
        return "Tab is reserved for navigation or selecting a kelbo.";
    }
    if (is(input, ui::Key::Enter) && index != shortcut::kJump) {
        return "Return is reserved for jump, attached use or navigation.";
    }
    if (auto other = draft.shortcut_for(input); other && *other != index) {
        return "That input is assigned to another shortcut.";
    }
    return std::nullopt;
}

// Changes the profile only when nothing is refused; an empty result means success. It writes key
// slot 0, while assign_control_second_key does the same for slot 1.
std::optional<std::string> assign_control_binding(GameControls& profile, std::uint8_t control, InputKind kind,
                                                  std::uint8_t code) {
    if (control >= kGameplayControlCount) return "That input is assigned to another action.";
    if (auto refused = binding_refusal(profile, control, {kind, code})) return refused;
    profile.set_control(control, 0, {kind, code});
    return std::nullopt;
}

std::optional<std::string> assign_control_second_key(GameControls& profile, std::uint8_t control, std::uint8_t key) {
    if (control >= kGameplayControlCount) return "That input is assigned to another action.";
    if (auto refused = binding_refusal(profile, control, {InputKind::Key, key})) return refused;
    profile.set_control(control, 1, {InputKind::Key, key});
    return std::nullopt;
}

// ---- menu controller ----

void MenuController::push(MenuAction action) {
    // When the queue is full the new action is dropped and the older ones keep their order.
    if (queue.size() < kQueue) queue.push_back(action);
}

// Turns pad events into queued menu actions, which navigate_menus takes out one per frame. One pad
// at a time is followed, and a direction that stays down is remembered in held so that count_frame
// can repeat it.
void MenuController::handle(const GamepadEvent& event, bool enabled) {
    if (!enabled) {
        queue.clear();
        clear_repeat();
        return;
    }
    if (event.kind == GamepadEvent::Kind::Disconnected) {
        // Losing another pad changes nothing. Losing the active one frees the place, so the next
        // pad with a clear input can take it.
        if (active == event.pad) {
            active.reset();
            queue.clear();
            clear_repeat();
        }
        return;
    }
    // Rules out NaN, infinities and values beyond the unit range before any threshold is compared.
    const bool stick_usable = std::isfinite(event.value) && std::fabs(event.value) <= 1.0f;
    if (!active) {
        // A pad becomes active by a button press or a firm tilt of at least 0.6. A release or
        // slight stick drift does not claim the menus.
        const bool first = (event.kind == GamepadEvent::Kind::Button && event.pressed) ||
                           (event.kind == GamepadEvent::Kind::Axis && stick_usable && std::fabs(event.value) >= 0.6f);
        if (!first) return;
        active = event.pad;
    }
    if (event.pad != *active) return;
    // Every code other than down, up and left comes out as Right, so handle relies on its caller
    // to pass on menu buttons only; read_controller_events does that filtering.
    auto repeating = [](std::uint8_t code) {
        switch (code) {
            case pad::kDown: return MenuAction::Down;
            case pad::kUp: return MenuAction::Up;
            case pad::kLeft: return MenuAction::Left;
            default: return MenuAction::Right;
        }
    };
    // The action is queued at once and the counter restarts, so each new direction waits the full
    // delay before it repeats.
    auto hold = [&](MenuAction action) {
        held = static_cast<std::uint8_t>(action);
        counter = 0;
        push(action);
    };
    if (event.kind == GamepadEvent::Kind::Button) {
        // pressed is a 16-bit mask with one bit per button, so a code of 16 or more has no place
        // in it.
        if (event.code >= 16) return;
        const auto bit = static_cast<std::uint16_t>(1u << event.code);
        const bool accept_or_back = event.code == pad::kSouth || event.code == pad::kEast;
        if (!event.pressed) {
            pressed = static_cast<std::uint16_t>(pressed & ~bit);
            // The repeat stops only if the released button is the one repeating. With Down pressed
            // and then Right, held is Right, and letting go of Down leaves Right running.
            if (!accept_or_back && held == static_cast<std::uint8_t>(repeating(event.code))) clear_repeat();
            return;
        }
        // A second press without a release between them is ignored, so it neither queues another
        // action nor restarts the delay.
        if ((pressed & bit) != 0) return;
        pressed = static_cast<std::uint16_t>(pressed | bit);
        if (event.code == pad::kSouth)
            push(MenuAction::Activate);
        else if (event.code == pad::kEast)
            push(MenuAction::Back);
        else
            hold(repeating(event.code));
        return;
    }
    if (event.kind != GamepadEvent::Kind::Axis || !stick_usable) return;
    // The gap between 0.6 and 0.25 keeps a wavering stick from firing repeatedly. The values 0.7,
    // 0.5, 0.65 queue Up once, because stick is still 1 at the third; only after a value such as
    // 0.2 can Up be queued by the stick again.
    if (event.value >= 0.6f) {
        if (std::exchange(stick, std::int8_t{1}) != 1) hold(MenuAction::Up);
    } else if (event.value <= -0.6f) {
        if (std::exchange(stick, std::int8_t{-1}) != -1) hold(MenuAction::Down);
    } else if (std::fabs(event.value) <= 0.25f) {
        if (std::exchange(stick, std::int8_t{0}) != 0) clear_repeat();
    }
}

// Called once per frame by navigate_menus. A held direction repeats when the counter reaches 20,
// then at 25, 30 and so on.
void MenuController::count_frame() {
    if (held == kNone) return;
    if (counter < 65535) ++counter;
    // Waiting for an empty queue keeps repeats from piling up and running on after the direction
    // is let go.
    if (counter >= 20 && counter % 5 == 0 && queue.empty()) queue.push_back(static_cast<MenuAction>(held));
}

// ---- services ----

// Characters the chat can carry: no control characters, and each one must
// have a Windows-1252 byte; at most 70 of them.
std::string ControlsServices::admit_chat_draft(std::string draft) { return network_chat::admit_chat_draft(draft); }

void ControlsServices::play_music_track(const ControlsShell& shell) { shell.play_music_track(); }

namespace {

// The controller layer behind the shell's controller.
class SdlGamepad final : public Gamepad {
public:
    explicit SdlGamepad(platform::GamepadInput input) : input_(std::move(input)) {}
    std::vector<GamepadEvent> poll_events(bool window_focused) override {
        // The && stops early when the window is not focused, so the flag is left standing and is
        // used up by the first focused poll. A poll without focus passes false in any case.
        return input_.poll_events(window_focused && !std::exchange(refuse_next_, false));
    }
    // The next poll refuses, which moves the ignore instant to then.
    void ignore_before_now() override { refuse_next_ = true; }
    bool playstation(std::uintptr_t pad) const override {
        return input_.kind(pad) == platform::PadKind{platform::PadKind::PlayStation};
    }

private:
    // Owned by the wrapper, so destroying the Gamepad also destroys the platform input it holds.
    platform::GamepadInput input_;
    bool refuse_next_ = false;
};

}  // namespace

std::expected<std::unique_ptr<Gamepad>, std::string> ControlsServices::open_gamepad() {
    auto opened = platform::GamepadInput::open();
    // The error text is passed up unchanged; reopen_controller wraps it with
    // controller_unavailable_text.
    if (!opened) return std::unexpected(std::move(opened.error()));
    // Without a pad the controller stays closed and says so; "Look again"
    // opens it once one is plugged in.
    if (opened->connected() == 0) return std::unexpected(std::string(kNoControllerText));
    return std::make_unique<SdlGamepad>(std::move(*opened));
}

std::vector<InputCommand> ControlsServices::gather_gameplay_commands(GameplayInputState& state, ui::RawInput& raw,
                                                                     const std::optional<GameplayContext>& context,
                                                                     bool wanted) {
    std::vector<InputCommand> out;
    // The desktop:: qualifier is needed: inside this member an unqualified call would find the
    // member of the same name and hide the free function.
    desktop::gather_gameplay_commands(out, state, raw, context, wanted);
    return out;
}

// ---- the pass ----

namespace {

// The running match's input context, keyed by its session.
std::optional<GameplayContext> gameplay_context(std::optional<std::uint8_t> mode, std::uint64_t session) {
    // No mode means no running match to take input, and the empty context tells the gathering so.
    // The session number fills both leading fields, so a new session gives a context that compares
    // as different.
    if (!mode) return std::nullopt;
    return GameplayContext{session, session, *mode};
}

// An empty frame through the gathering with gameplay not wanted: whatever is
// held is let go with a cancel. False when the match refused it.
bool submit_release(ControlsState& c, HotseatRuntime* runtime, std::optional<std::uint64_t> session) {
    // A runtime must come with a session, because session is dereferenced whenever runtime is set.
    const auto context = runtime ? gameplay_context(runtime->input_context(), *session) : std::nullopt;
    // Set before the gathering, which runs on the same c.input and turns it into the cancel. The
    // empty RawInput keeps the frame's real events out of this extra call.
    c.input.pending_cancel = true;
    ui::RawInput empty;
    const std::vector<InputCommand> releases = c.services->gather_gameplay_commands(c.input, empty, context, false);
    // The gathering has already run by now, so the input state is brought up to date even when
    // there is no match to receive the commands.
    if (runtime == nullptr) return true;
    for (const InputCommand& command : releases) {
        if (!runtime->submit_input(command)) return false;
    }
    return true;
}

}  // namespace

// The result of submit_release can be dropped because resynchronise is already set: the next
// send_frame_commands raises another cancel whether or not this one was accepted.
void release_held_inputs(ControlsState& c, HotseatRuntime* runtime, std::optional<std::uint64_t> session) {
    c.bindings_engaged = false;
    c.resynchronise = true;
    (void)submit_release(c, runtime, session);
}

void release_gameplay_input(const ControlsShell& shell) {
    ControlsState& c = shell.controls;
    c.bindings_engaged = false;
    c.resynchronise = true;
    if (!submit_release(c, shell.runtime, shell.session)) c.resynchronise = true;
    // Cleared after the submission, since the gathering works from this same input state.
    // release_held_inputs leaves the list alone.
    c.input.held.clear();
}

namespace {

// With cancelled false and no inputs the capture is still waiting. More than one input is kept on
// purpose, so that run_captures can refuse the combination.
struct Captured {
    bool cancelled = false;
    std::vector<Binding> inputs;
};

// One frame of a capture over the raw events and the frame's controller
// events: what it captured, or that it was cancelled.
Captured capture_frame(ControlsState& c, const InputCapture& capture, bool keyboard, bool mouse, bool controller,
                       ui::RawInput& raw, bool focused, std::optional<ui::Id> focus) {
    Captured out;
    // A capture lives only while the window has focus and the widget that started it keeps the
    // interface focus; losing either cancels it in the same frame.
    if (!focused || focus != capture.widget) out.cancelled = true;
    CaptureState got;
    got.keyboard = keyboard;
    got.mouse = mouse;
    // Both filters see every event, including those about to be removed. Clipboard, text and IME
    // events go even when the first filter would keep them, so the key being captured does not
    // also type or paste something.
    std::erase_if(raw.events, [&](const ui::Event& e) {
        const bool keep = capture_single_filter(e, got, c.input);
        capture_held_filter(e, c.input);
        if (!keep) return true;
        return e.get_if<ui::Event::Copy>() || e.get_if<ui::Event::Cut>() || e.get_if<ui::Event::Paste>() ||
               e.get_if<ui::Event::Text>() || e.get_if<ui::Event::Ime>();
    });
    if (got.cancelled) out.cancelled = true;
    if (got.captured) out.inputs.push_back(*got.captured);
    // The same input is added a second time simply to make the count exceed one; run_captures then
    // answers "Use one input at a time." It relies on captured being set whenever several is.
    if (got.several) out.inputs.push_back(*got.captured);
    for (const GamepadEvent& e : c.input.pad_events) {
        if (e.kind == GamepadEvent::Kind::Disconnected) out.cancelled = true;
        if (e.kind != GamepadEvent::Kind::Button || !e.pressed) continue;
        // Select cancels every capture, including keyboard and mouse ones. Other buttons are
        // collected only when the capture asks for a controller input and are otherwise passed
        // over.
        if (e.code == pad::kSelect)
            out.cancelled = true;
        else if (controller)
            out.inputs.push_back({InputKind::Controller, e.code});
    }
    return out;
}

// Typed text and Backspace go to the cheat-word matcher; while a word is
// open its letters do not reach the bindings as keys. The completed words,
// in typing order.
std::vector<std::uint8_t> cheat_words(sim::CheatTyping& typing, ui::RawInput& raw) {
    std::vector<std::uint8_t> words;
    // The matcher returns 0 while no word is complete, so 0 is not a word number.
    auto push = [&](std::uint8_t byte) {
        if (const std::uint8_t word = typing.push(byte); word != 0) words.push_back(word);
    };
    std::erase_if(raw.events, [&](const ui::Event& e) {
        if (const auto* t = e.get_if<ui::Event::Text>()) {
            // Text is fed byte by byte, so a character outside ASCII reaches the matcher as
            // several bytes. The text event itself stays in the frame.
            for (char ch : t->text) push(static_cast<std::uint8_t>(ch));
            return false;
        }
        const auto* k = e.get_if<ui::Event::KeyEvent>();
        if (k == nullptr || !k->pressed) return false;
        if (k->key == ui::Key::Backspace) {
            push(sim::kCheatSubmit);
            return false;
        }
        // Only presses of A to Z are removed, and only once more than one character is in an open
        // word. The first letters of a word therefore still act as bound keys, and releases always
        // pass.
        return k->key >= ui::Key::A && k->key <= ui::Key::Z && typing.length() > 1 && typing.word_open();
    });
    return words;
}

// What the match view published about the pointer this frame. The view
// says where the pointer may aim and which way it would turn the kelbo;
// walking toward it always takes a click, and W and S keep their bindings.
PointerFacts pointer_facts(const ui::Context& ctx) {
    PointerFacts facts;
    // Without a published pointer the default facts are returned, so the fixed values below apply
    // only when a view has reported.
    const auto latest = viewer::WorldPointer::latest(ctx);
    if (!latest) return facts;
    facts.kind = latest->aim_changed != 0 ? 1 : 0;
    facts.aim_offset = latest->aim_steps;
    facts.over_world = latest->over_world != 0;
    facts.over_interface = false;
    facts.walk_gate = true;
    facts.key_aim = false;
    facts.walk = latest->facing;
    return facts;
}

}  // namespace

void load_saved_controls_once(ControlsState& c, const std::function<std::optional<std::string>(GameControls&)>& load) {
    // The flag is set before the load runs, so a failed load is not tried again in later frames.
    if (std::exchange(c.saved_loaded, true)) return;
    if (auto notice = load(c.applied)) c.input.notice = *notice;
    // Copied whatever the load did, so the editor starts from the bindings in force, be they
    // restored or default.
    c.draft = c.applied;
}

void publish_classic_flag(const ui::Context& ctx, const ControlsState& c) {
    ctx.with_typed_values([&](ui::TypedValues& values) {
        // Readers find the value by an id made from this text, so the text must match theirs
        // exactly.
        values.set_temp_bool(ui::Id::from_text("classic129-controls"), c.applied.classic != 0);
    });
}

void start_session_input(ControlsPass& pass) {
    ControlsState& c = pass.controls;
    GameplayInputState& in = c.input;
    // A change of session, to another one or to none, replaces the whole input state so that
    // nothing held or queued passes from one match to the next. The notice is moved out and back
    // because it is meant for the player. Storing the owner keeps the reset to one frame.
    if (pass.session != in.owner) {
        std::string notice = std::move(in.notice);
        in = GameplayInputState{};
        in.notice = std::move(notice);
        in.owner = pass.session;
        c.end_captures();
    }
}

void close_panels_and_type_chat(ControlsPass& pass, const ui::Context& ctx, ui::RawInput& raw) {
    ControlsState& c = pass.controls;
    GameplayInputState& in = c.input;
    HotseatRuntime* runtime = pass.runtime;
    if (in.weapon_panel_open || in.chat_open) {
        // The chat keys are noted before the shortcut filter below runs, because that filter may
        // remove the events they are read from.
        if (in.chat_open && runtime != nullptr && runtime->chat_available() && c.chat_editor_active) {
            for (const ui::Event& e : raw.events) {
                std::optional<std::uint8_t> code;
                // chat_keys holds codes: 0 for entered text, 1 and 2 for Backspace and Enter, 4 to
                // 8 for the movement and delete keys below. Code 3 is added further down when a
                // whole line replaces the draft.
                if (e.get_if<ui::Event::Text>() || e.get_if<ui::Event::Paste>()) code = 0;
                if (const auto* ime = e.get_if<ui::Event::Ime>(); ime && ime->ime.kind == ui::ImeEvent::Kind::Commit) {
                    code = 0;
                }
                if (const auto* k = e.get_if<ui::Event::KeyEvent>(); k && k->pressed) {
                    switch (k->key) {
                        case ui::Key::Backspace: code = 1; break;
                        case ui::Key::Enter: code = 2; break;
                        case ui::Key::ArrowLeft: code = 4; break;
                        case ui::Key::ArrowRight: code = 5; break;
                        case ui::Key::Delete: code = 6; break;
                        case ui::Key::Home: code = 7; break;
                        case ui::Key::End: code = 8; break;
                        default: break;
                    }
                }
                // The list is capped at kFrameLimit, and codes beyond it are dropped.
                if (code && in.chat_keys.size() < GameplayInputState::kFrameLimit) in.chat_keys.push_back(*code);
            }
        }
        ShellShortcutState shortcuts;
        shortcuts.profile = &c.applied;
        shortcuts.runtime = runtime;
        shortcuts.chat_mode = in.chat_open && runtime != nullptr && runtime->chat_available();
        shortcuts.weapon_panel_open = in.weapon_panel_open;
        shortcuts.chat_open = in.chat_open;
        shortcuts.chat_tab = c.panel_keys_mode;
        // The filter returns true for events to keep and records its findings in shortcuts as it
        // goes. chat_tab goes in as panel_keys_mode and is copied back afterwards, so the loop
        // over the events has to finish first.
        std::erase_if(raw.events, [&](const ui::Event& e) { return !shell_shortcut_filter(shortcuts, e); });
        c.panel_keys_mode = shortcuts.chat_tab;
        // A machine's chat line fills the draft.
        for (std::string& text : shortcuts.chat_texts) {
            // Each line replaces the draft, so with several in one frame the last one stays. The
            // revision still rises for each.
            c.chat_draft = c.services->admit_chat_draft(std::move(text));
            ++c.chat_draft_revision;
            c.just_opened = true;
            if (in.chat_keys.size() < GameplayInputState::kFrameLimit) in.chat_keys.push_back(3);
        }
        const bool close = shortcuts.handled;
        // Closing also throws away the chat keys gathered above in this frame and releases what
        // the match believes is held. The focus is cleared only if it sits on control_kelbo, so
        // another focused widget keeps it.
        if (close) {
            in.weapon_panel_open = false;
            in.chat_open = false;
            in.chat_keys.clear();
            c.chat_editor_active = false;
            release_held_inputs(c, runtime, pass.session);
            if (c.control_kelbo && ctx.focused() == c.control_kelbo) ctx.set_focus(std::nullopt);
        }
    }
}

void drop_unapplied_edits(ControlsPass& pass) {
    ControlsState& c = pass.controls;
    // While the settings page is shown the flag is merely raised. On the first frame after it
    // closes, the draft goes back to the applied set and captures end. Bindings that were applied
    // are not lost, since draft and applied are equal then.
    if (pass.settings_page) {
        c.draft_reload = true;
    } else if (std::exchange(c.draft_reload, false)) {
        c.draft = c.applied;
        c.end_captures();
    }
    // An empty context means that gameplay input has nowhere to go this frame. engage_bindings,
    // update_pointer_options and decide_controller_gameplay read it, so it must be filled before
    // they run.
    pass.context = pass.runtime != nullptr && pass.match_page && !pass.input_closed && !pass.settings_page
                       ? gameplay_context(pass.runtime->input_context(), *pass.session)
                       : std::nullopt;
}

void engage_bindings(ControlsPass& pass, const ui::Context& ctx, bool menu_open) {
    ControlsState& c = pass.controls;
    GameplayInputState& in = c.input;
    const std::optional<GameplayContext>& context = pass.context;
    pass.focus = ctx.focused();
    const std::optional<ui::Id>& focus = pass.focus;
    // Once the id of the control widget is known, the focus must be exactly there. Before that,
    // having no focus at all counts.
    pass.kelbo_focused = c.control_kelbo ? focus == c.control_kelbo : !focus.has_value();
    pass.menu_open = menu_open;
    // With bindings always engaged the flag is worked out afresh each frame. In the other mode
    // this function can only switch it off, when the context or the focus is lost.
    if (c.bindings_always_engaged) {
        c.bindings_engaged =
            context && !menu_open && !ctx.text_edit_focused() && (!in.weapon_panel_open || c.panel_keys_mode);
    } else if (!(context && pass.kelbo_focused)) {
        c.bindings_engaged = false;
    }
}

void update_pointer_options(ControlsPass& pass, const ui::Context& ctx, const ui::RawInput& raw) {
    ControlsState& c = pass.controls;
    GameplayInputState& in = c.input;
    const bool match_view = pass.match_page && !pass.menu_open && !c.controls_window_open;
    const bool world_view = match_view && pass.context && pass.context->mode == 0;
    const bool panels_closed = !in.chat_open && !in.weapon_panel_open;
    // The events are taken in order, so the last one decides: a move followed by the pointer
    // leaving ends with no position.
    for (const ui::Event& e : raw.events) {
        if (const auto* m = e.get_if<ui::Event::PointerMoved>()) c.pointer_latest = m->pos;
        if (e.get_if<ui::Event::PointerGone>()) c.pointer_latest.reset();
    }
    // The mouse camera needs every mouse option off, while show_pointer needs at least one on, so
    // the two are never true together.
    c.pointer.mouse_camera = world_view && !c.applied.any_mouse_option() && panels_closed;
    // The grab command is sent only when world_view changes, with true on entering and false on
    // leaving. Opening a panel does not change world_view and so sends nothing.
    if (world_view != std::exchange(c.last_world_view, world_view)) {
        ctx.send_viewport_cmd({ui::ViewportCommand::CursorGrab{world_view}});
    }
    c.pointer.show_pointer = c.applied.any_mouse_option() && match_view && panels_closed;
    c.pointer.edge_pan = c.applied.edge_pan != 0 && match_view && panels_closed;
    if (pass.runtime != nullptr) pass.runtime->world_pointer(c.pointer_latest, c.pointer);
}

void decide_controller_gameplay(ControlsPass& pass) {
    ControlsState& c = pass.controls;
    GameplayInputState& in = c.input;
    const std::optional<GameplayContext>& context = pass.context;
    // There are two ways into gameplay: engaged bindings with the focus in place, or an open
    // weapon panel that is being worked with keys. An open chat, menu or controls window rules out
    // both.
    const bool gameplay = context && !c.controls_window_open && !in.chat_open && !pass.menu_open &&
                          ((c.bindings_engaged && (c.bindings_always_engaged || pass.kelbo_focused)) ||
                           (in.weapon_panel_open && c.panel_keys_mode));
    pass.gameplay = gameplay;
    c.menu_navigation_allowed = !gameplay || in.weapon_panel_open;
    // On the frame gameplay begins, the pad that was steering the menus becomes the gameplay pad.
    // If that is a change, controller inputs held on the former pad are forgotten and a cancel is
    // requested. The test needs last_gameplay from the previous frame, so that is updated at the
    // end.
    if (gameplay && !c.last_gameplay && c.menu_controller.active != c.gameplay_controller) {
        c.resynchronise = true;
        c.gameplay_controller = c.menu_controller.active;
        forget_controller_inputs(in.held);
    }
    // Starts equal to gameplay each frame; leave_bindings_on_select can still withdraw it.
    pass.consume = gameplay;

    const bool capture = c.binding.active() || c.shortcut.active();
    pass.capture = capture;
    // last_context is an optional around an optional context: an empty outer one means that no
    // frame has been recorded yet, which counts as a change.
    const bool changed =
        !c.last_context || *c.last_context != context || c.last_gameplay != gameplay || c.last_capture != capture;
    // Input from before a switch belongs to the former mode. Without this, the press that
    // confirmed a menu entry could also act in the match.
    if (changed && c.gamepad) c.gamepad->ignore_before_now();
    c.last_context = context;
    c.last_capture = capture;
    c.last_gameplay = gameplay;
}

std::optional<std::string> reopen_controller(ControlsPass& pass) {
    ControlsState& c = pass.controls;
    GameplayInputState& in = c.input;
    // The request is used up here, so a failed attempt is not repeated each frame.
    if (!std::exchange(c.reopen_requested, false)) return std::nullopt;
    c.resynchronise = true;
    c.gameplay_controller.reset();
    forget_controller_inputs(in.held);
    in.pad_events.clear();
    // Makes the next decide_controller_gameplay treat gameplay as newly begun, so that it can
    // adopt a pad again.
    c.last_gameplay = false;
    // The old controller is destroyed before a new one is opened. If opening fails, gamepad stays
    // empty and read_controller_events skips polling.
    c.gamepad.reset();
    c.menu_controller.reset();
    if (auto opened = c.services->open_gamepad()) {
        c.gamepad = std::move(*opened);
        return "Controller ready: D-pad/stick moves focus, South activates, East goes Back.";
    } else {
        return controller_unavailable_text(opened.error());
    }
}

std::string controller_unavailable_text(std::string_view why) {
    // The text adds its own full stop after the reason, so why should come without one.
    return "Controller unavailable: " + std::string(why) + ". Retry in Settings.";
}

void read_controller_events(ControlsPass& pass, ui::RawInput& raw, bool modern_menus, std::uint8_t& prompt_glyphs,
                            bool& controller_activity) {
    ControlsState& c = pass.controls;
    GameplayInputState& in = c.input;
    pass.focused = window_focused(raw);
    pass.modern = modern_menus && !pass.match_page;
    const bool modern = pass.modern;
    // Emptied even when no controller is open, so that events from the last frame are not acted on
    // twice.
    in.pad_events.clear();
    if (c.gamepad) {
        const std::vector<GamepadEvent> events = c.gamepad->poll_events(pass.focused);
        for (const GamepadEvent& e : events) {
            // Anything that is not an axis event counts as activity, releases included, whereas an
            // axis needs a firm tilt of 0.6. The flag is only ever raised here; clearing it is
            // left to the caller.
            if (e.kind != GamepadEvent::Kind::Axis || (std::isfinite(e.value) && std::fabs(e.value) >= 0.6f) ||
                e.pressed) {
                controller_activity = true;
            }
        }
        // The menu pad has precedence over the gameplay pad. While neither is set, a button from
        // any pad can close a panel.
        const std::optional<std::uint32_t> in_use =
            c.menu_controller.active ? c.menu_controller.active : c.gameplay_controller;
        for (const GamepadEvent& e : events) {
            if (in.weapon_panel_open || in.chat_open) {
                if (e.kind == GamepadEvent::Kind::Axis) c.panel_keys_mode = false;
                if (e.kind == GamepadEvent::Kind::Button && (!in_use || *in_use == e.pad)) {
                    const auto s = c.applied.shortcut_for({InputKind::Controller, e.code});
                    // Select closes either panel, and the shortcut button of a panel closes that
                    // panel. A shortcut lookup that finds nothing compares unequal to both.
                    const bool closes = e.code == pad::kSelect ||
                                        (s == shortcut::kWeaponPanel && in.weapon_panel_open) ||
                                        (s == shortcut::kChat && in.chat_open);
                    if (closes) {
                        if (e.pressed) {
                            in.weapon_panel_open = false;
                            in.chat_open = false;
                            in.chat_keys.clear();
                            release_held_inputs(c, pass.runtime, pass.session);
                        }
                        // Skips the rest for this event, so the press that closes a panel does not
                        // also reach the menus as an action or the match as a command. A release
                        // of such a button is swallowed too while a panel is open.
                        continue;
                    }
                    if (e.pressed) c.panel_keys_mode = false;
                }
            }
            const bool press = e.kind == GamepadEvent::Kind::Button && e.pressed;
            if (modern && (press || (e.kind == GamepadEvent::Kind::Axis && std::fabs(e.value) >= 0.5f))) {
                // The prompts follow the pad used last: 3 for a PlayStation pad, 2 for the others.
                // The buttons below are turned into the keys that the menus listen for.
                prompt_glyphs = c.gamepad->playstation(e.pad) ? 3 : 2;
                if (press && (e.code == pad::kNorth || e.code == pad::kStart)) push_key(raw, ui::Key::F1);
                if (press && e.code == pad::kWest) push_key(raw, ui::Key::X);
                if (press && e.code == pad::kLeftShoulder) push_key(raw, ui::Key::Q);
                if (press && e.code == pad::kRightShoulder) push_key(raw, ui::Key::E);
            }
            if (in.pad_events.size() < GameplayInputState::kFrameLimit) {
                in.pad_events.push_back(e);
            } else {
                // A dropped event might have been a release, so a cancel is requested to keep the
                // button from staying held.
                c.resynchronise = true;
            }
            // The menu controller gets only buttons up to pad::kRight and the vertical axis.
            // Disconnects are passed on as well, so that it can let go of its pad.
            const bool menu_button = e.kind == GamepadEvent::Kind::Button && e.code <= pad::kRight;
            const bool menu_axis = e.kind == GamepadEvent::Kind::Axis && e.code == platform::pad_axis::kY;
            if (menu_button || menu_axis || e.kind == GamepadEvent::Kind::Disconnected)
                c.menu_controller.handle(e, pass.focused);
        }
    }
}

// Feeds queued menu actions into the frame as keystrokes. The result is true only when a preview
// capture was running and Back was among the queued actions.
bool navigate_menus(ControlsPass& pass, ui::RawInput& raw, bool preview_capturing) {
    ControlsState& c = pass.controls;
    bool cancelled = false;
    MenuController& mc = c.menu_controller;
    if (!pass.capture && c.menu_navigation_allowed) {
        if (pass.focused) {
            // Counted before the queue is read, so a repeat that falls due is carried out in this
            // same frame.
            mc.count_frame();
            if (!preview_capturing) {
                if (!mc.queue.empty()) {
                    // One action is taken per frame, which gives the interface a frame to move its
                    // focus before the next one arrives.
                    const MenuAction action = mc.queue.front();
                    mc.queue.pop_front();
                    switch (action) {
                        // Older pages are walked with Tab and Shift+Tab, modern ones with the
                        // arrow keys.
                        case MenuAction::Down: push_key(raw, pass.modern ? ui::Key::ArrowDown : ui::Key::Tab); break;
                        case MenuAction::Up:
                            if (pass.modern)
                                push_key(raw, ui::Key::ArrowUp);
                            else
                                push_key(raw, ui::Key::Tab, ui::Modifiers::shift_only());
                            break;
                        case MenuAction::Activate: push_key(raw, ui::Key::Enter); break;
                        case MenuAction::Back: push_key(raw, ui::Key::Escape); break;
                        case MenuAction::Left: push_key(raw, ui::Key::ArrowLeft); break;
                        case MenuAction::Right: push_key(raw, ui::Key::ArrowRight); break;
                    }
                }
            } else {
                // A running preview capture takes the menus over: all queued actions are
                // discarded, and Back alone has an effect, as the cancel.
                const bool back = std::find(mc.queue.begin(), mc.queue.end(), MenuAction::Back) != mc.queue.end();
                mc.queue.clear();
                cancelled = back;
            }
        } else {
            // Without focus the release of a held direction may go unseen, so the repeat is
            // stopped here.
            mc.held = MenuController::kNone;
            mc.counter = 0;
            mc.queue.clear();
        }
    } else {
        // Actions queued while the menus are shut out are discarded, so they do not run when the
        // menus return.
        mc.queue.clear();
    }

    return cancelled;
}

void leave_bindings_on_select(ControlsPass& pass, const ui::Context& ctx) {
    ControlsState& c = pass.controls;
    GameplayInputState& in = c.input;
    // Does nothing when bindings are always engaged, since engage_bindings would switch them on
    // again in the next frame.
    if ((c.bindings_engaged || (in.weapon_panel_open && c.panel_keys_mode)) && !c.bindings_always_engaged) {
        const bool select = std::any_of(in.pad_events.begin(), in.pad_events.end(), [&](const GamepadEvent& e) {
            // Once a gameplay pad is chosen, Select on another pad does not count.
            return e.kind == GamepadEvent::Kind::Button && e.pressed && e.code == pad::kSelect &&
                   (!c.gameplay_controller || *c.gameplay_controller == e.pad);
        });
        if (select) {
            if (c.control_kelbo && ctx.focused() == c.control_kelbo) ctx.set_focus(std::nullopt);
            c.bindings_engaged = false;
            c.menu_navigation_allowed = true;
            // Takes effect in this same frame: send_frame_commands then gathers with gameplay not
            // wanted.
            pass.consume = false;
        }
    }
}

void run_captures(ControlsPass& pass, ui::RawInput& raw) {
    ControlsState& c = pass.controls;
    GameplayInputState& in = c.input;
    // Shared by both kinds of capture. Success, refusal and cancel all leave a notice and end the
    // request; only a frame without any input keeps it waiting.
    auto finish = [&](InputCapture& request, bool binding, const Captured& got) {
        const char* cancel =
            binding ? "Binding capture canceled. Controls retained." : "Shortcut capture canceled. Controls retained.";
        std::optional<std::string> outcome;
        if (got.cancelled) {
            outcome = cancel;
        } else if (got.inputs.size() > 1) {
            outcome = "Use one input at a time. Controls retained.";
        } else if (got.inputs.size() == 1) {
            const Binding input = got.inputs.front();
            if (binding && request.slot == 1) {
                // Only the code is passed on, which is enough because slot 1 captures the keyboard
                // alone, so the input is a key.
                outcome = assign_control_second_key(c.draft, request.index, input.code);
            } else if (binding) {
                outcome = assign_control_binding(c.draft, request.index, input.kind, input.code);
            } else {
                // The change goes into the draft. It comes into force when apply_game_controls
                // copies the draft, which is what the success message asks for.
                outcome = shortcut_refusal(c.draft, request.index, input);
                if (!outcome) c.draft.set_shortcut(request.index, input);
            }
            if (!outcome) {
                outcome = binding ? "Binding selected. Apply controls to use it."
                                  : "Shortcut selected. Apply controls to use it.";
            }
        }
        if (!outcome) return;
        in.notice = *outcome;
        request.slot = kUnbound;
    };
    if (c.binding.active()) {
        // For an action, slots 0 and 1 are its two keys, 2 is the mouse and 3 the controller. For
        // a shortcut, 0 is the key, 1 and 2 both take the mouse, and 3 the controller.
        const std::uint8_t slot = c.binding.slot;
        finish(c.binding, true,
               capture_frame(c, c.binding, slot <= 1, slot == 2, slot == 3, raw, pass.focused, pass.focus));
    }
    if (c.shortcut.active()) {
        const std::uint8_t kind = c.shortcut.slot;
        finish(
            c.shortcut, false,
            capture_frame(c, c.shortcut, kind == 0, kind == 1 || kind == 2, kind == 3, raw, pass.focused, pass.focus));
    }

    // Cleared after the captures have read the events, so that with the weapon panel open the
    // gathering gets no controller input.
    if (in.weapon_panel_open) in.pad_events.clear();
}

void send_cheat_words(ControlsPass& pass, ui::RawInput& raw, std::string& match_notice,
                      const std::function<void()>& play_music_track) {
    ControlsState& c = pass.controls;
    HotseatRuntime* runtime = pass.runtime;
    const bool consuming = pass.consume && !pass.capture;
    if (consuming && runtime != nullptr && pass.match_page && !pass.input_closed && runtime->cheat_words_accepted()) {
        // Letters of an open word are taken out of raw here, so this has to run before
        // send_frame_commands reads the bindings from it. When the match does not accept words,
        // the letters stay ordinary keys.
        for (std::uint8_t word : cheat_words(c.cheat, raw)) {
            // An action that returns no text empties the notice, so an older message does not stay
            // on screen.
            match_notice = runtime->action({MatchAction::Kind::CheatWord, word}).value_or(std::string());
            play_music_track();
        }
    }
}

void send_frame_commands(ControlsPass& pass, const ui::Context& ctx, ui::RawInput& raw) {
    ControlsState& c = pass.controls;
    GameplayInputState& in = c.input;
    HotseatRuntime* runtime = pass.runtime;
    const bool consuming = pass.consume && !pass.capture;
    // The gathering sees the bindings, pointer and capture slots through the input state, so they
    // are copied in before it is called.
    in.profile = c.applied;
    in.pointer = pointer_facts(ctx);
    in.binding_capture = c.binding.slot;
    in.shortcut_capture = c.shortcut.slot;
    // The flag is taken down before the commands are sent, because a refusal below raises it again
    // and that has to last until the next frame.
    if (std::exchange(c.resynchronise, false)) in.pending_cancel = true;
    const std::vector<InputCommand> commands = c.services->gather_gameplay_commands(in, raw, pass.context, consuming);
    for (InputCommand command : commands) {
        bool desktop_shortcut = false;
        // In a classic match that can take the direction, presses of codes 0 and 1 are rewritten
        // as the left and right direction shortcuts with the same identity. The command is a copy,
        // so the gathered list is unchanged.
        if (c.applied.classic != 0 && runtime != nullptr && runtime->classic_direction_available(command)) {
            if (command.kind == InputCommand::Kind::Shortcut) desktop_shortcut = true;
            if (command.kind == InputCommand::Kind::Press && command.code <= 1) {
                command = {InputCommand::Kind::Shortcut,
                           command.code == 0 ? shortcut::kDirectionLeft : shortcut::kDirectionRight, command.identity};
                desktop_shortcut = true;
            }
        }
        if (!desktop_shortcut) {
            // Code 9 is treated as fire, both pressed and released, together with the classic
            // charge.
            const bool fire =
                command.kind == InputCommand::Kind::ClassicCharge ||
                ((command.kind == InputCommand::Kind::Press || command.kind == InputCommand::Kind::Release) &&
                 command.code == 9);
            // Firing is held back while the weapon panel is open: everything held is released and
            // the remaining commands of the frame are dropped.
            if (in.weapon_panel_open && fire) {
                release_held_inputs(c, runtime, pass.session);
                break;
            }
            const bool rope_control = command.kind == InputCommand::Kind::Press &&
                                      (command.code == 4 || command.code == 5 || command.code == 9);
            if (rope_control && pass.match_page && runtime != nullptr && c.applied.any_mouse_option()) {
                // Runs before the command itself is submitted, so the spent rope is dealt with
                // first and the press then meets the new state.
                if (auto capability = runtime->spent_rope()) {
                    (void)runtime->action({MatchAction::Kind::Capability, *capability});
                }
            }
            if (command.kind != InputCommand::Kind::Shortcut) {
                if (runtime == nullptr) break;
                if (!runtime->submit_input(command)) {
                    // Once a command is refused the later ones are not sent, and the next frame
                    // starts with a cancel instead of carrying on from a broken sequence.
                    c.resynchronise = true;
                    break;
                }
                continue;
            }
        }
        // Shortcuts that act on the desktop.
        const std::uint8_t s = command.code;
        // Shortcuts up to kDirectionRight belong to the match and are submitted like other
        // commands; this relies on the numbering of the shortcut constants. The later ones are
        // handled here on the desktop.
        if (s <= shortcut::kDirectionRight) {
            if (runtime == nullptr) break;
            if (!runtime->submit_input(command)) {
                c.resynchronise = true;
                break;
            }
        } else if (s == shortcut::kWeaponPanel || (s == shortcut::kChat && runtime && runtime->chat_available())) {
            // Held inputs are released before the panel opens, since their releases may no longer
            // reach the match afterwards. Opening one panel closes the other.
            release_held_inputs(c, runtime, pass.session);
            if (s == shortcut::kWeaponPanel) {
                in.weapon_panel_open = !in.weapon_panel_open;
                in.chat_open = false;
            } else {
                in.chat_open = !in.chat_open;
                in.weapon_panel_open = false;
            }
            in.chat_keys.clear();
            c.just_opened = true;
            c.panel_keys_mode = true;
            // The key that opened the panel can also have produced a text event; removing it keeps
            // that letter out of the chat line.
            std::erase_if(raw.events, [](const ui::Event& e) { return e.get_if<ui::Event::Text>() != nullptr; });
            break;
        } else if (s == shortcut::kCenterKelbo || s == shortcut::kVisualDetail) {
            if (runtime == nullptr) {
                in.notice = "There is no active match view.";
            } else {
                // An empty answer clears the notice, while a returned text replaces it.
                in.notice = runtime->classic_view(s).value_or(std::string());
            }
        } else if (s == shortcut::kKelboLabels) {
            ctx.with_typed_values([&](ui::TypedValues& values) {
                const ui::Id key = ui::Id::from_text("classic129-label-detail");
                const auto old = values.get_value<std::uint8_t>(key);
                // Steps through three levels: a missing value becomes 1, then 1 becomes 2, 2
                // becomes 0 and 0 becomes 1 again.
                values.insert_value<std::uint8_t>(key, old ? static_cast<std::uint8_t>((*old + 1) % 3) : 1);
            });
        }
    }
}

}  // namespace kx::client::desktop
