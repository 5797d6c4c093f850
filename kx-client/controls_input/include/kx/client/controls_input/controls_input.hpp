// The game controls and the controls pass that runs over each frame's raw
// input before any widget sees it: the applied and draft bindings with their
// lookups, the gameplay input state of the running match, the controller and
// its menu navigation, and the capture of a new input for a gameplay control
// or a classic shortcut.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kx/client/hotseat_match/runtime/hotseat_action.hpp"
#include "kx/client/match_runtime/match_input.hpp"
#include "kx/platform/controller.hpp"
#include "kx/sim/cheat_codes.hpp"
#include "kx/ui/id.hpp"
#include "kx/ui/input.hpp"

namespace kx::ui {
class Ui;
}

namespace kx::client::hotseat_match::runtime {
struct MatchHud;
}

namespace kx::client::desktop {

class HotseatRuntime;
struct ControlsState;

enum class InputKind : std::uint8_t { Key = 0, Mouse = 1, Controller = 2 };

// One physical input: a key of the toolkit's enumeration, a pointer button
// number or a controller button code.
struct Binding {
    InputKind kind = InputKind::Key;
    std::uint8_t code = 0;
    bool operator==(const Binding&) const = default;
};

// Controller button codes.
namespace pad {
using namespace platform::pad_button;
}

inline constexpr std::uint8_t kUnbound = 255;
inline constexpr std::size_t kGameplayControlCount = 14;
inline constexpr std::size_t kShortcutCount = 26;

// The shortcuts the controls pass acts on itself.
namespace shortcut {
inline constexpr std::uint8_t kNextKelbo = 17, kJump = 18, kDirectionLeft = 19, kDirectionRight = 20, kWeaponPanel = 21,
                              kCenterKelbo = 22, kKelboLabels = 23, kChat = 24, kVisualDetail = 25;
}
// Why the visual detail shortcut takes no input: every match starts at the
// full detail level, and only the match's own detail choice changes it.
inline constexpr const char* kVisualDetailFixedText = "Visual detail is fixed at the maximum.";

// The bindings in force or being edited; 255 is unbound in every code field.
struct GameControls {
    std::uint8_t classic = 0;
    std::array<std::uint8_t, kGameplayControlCount> controller_enabled{};
    std::uint8_t mouse_aims = 0;
    std::uint8_t wheel_selects = 0;
    std::uint8_t edge_pan = 0;
    std::array<std::uint8_t, kShortcutCount> shortcut_mouse = unbound<kShortcutCount>();
    std::array<std::uint8_t, kShortcutCount> shortcut_controller = unbound<kShortcutCount>();
    std::array<std::uint8_t, kShortcutCount> shortcut_key = unbound<kShortcutCount>();
    std::array<std::uint8_t, kGameplayControlCount> control_mouse = unbound<kGameplayControlCount>();
    std::array<std::uint8_t, kGameplayControlCount> control_controller = unbound<kGameplayControlCount>();
    std::array<std::uint8_t, kGameplayControlCount> control_key = unbound<kGameplayControlCount>();
    std::array<std::uint8_t, kGameplayControlCount> control_key2 = unbound<kGameplayControlCount>();

    bool operator==(const GameControls&) const = default;
    bool any_mouse_option() const { return mouse_aims != 0 || wheel_selects != 0 || edge_pan != 0; }

    // The gameplay control bound to an input: either key, the mouse column, or
    // the controller column where that control's controller flag is set.
    std::optional<std::uint8_t> control_for(Binding input) const;
    // The classic shortcut bound to an input, from the column of its kind.
    std::optional<std::uint8_t> shortcut_for(Binding input) const;
    // Binding slot 1 sets the second key; the others the column of the input's
    // kind, a controller input with its enable flag.
    void set_control(std::uint8_t control, std::uint8_t slot, Binding input);
    void set_shortcut(std::uint8_t index, Binding input);

private:
    template <std::size_t N>
    static constexpr std::array<std::uint8_t, N> unbound() {
        std::array<std::uint8_t, N> a{};
        a.fill(kUnbound);
        return a;
    }
};

// Why an input may not become a gameplay control's or a shortcut's binding in
// `draft`, or none when it may.
std::optional<std::string> binding_refusal(const GameControls& draft, std::uint8_t control, Binding input);
std::optional<std::string> shortcut_refusal(const GameControls& draft, std::uint8_t index, Binding input);
// Assigns a key, mouse button or controller button (which also switches the
// control's controller binding on), or a second key, to a control; the
// refusal text, and the profile unchanged, when it may not.
std::optional<std::string> assign_control_binding(GameControls& profile, std::uint8_t control, InputKind kind,
                                                  std::uint8_t code);
std::optional<std::string> assign_control_second_key(GameControls& profile, std::uint8_t control, std::uint8_t key);

// Why the controller is not opened when the layer runs but no pad is there.
inline constexpr const char* kNoControllerText = "no controller is connected";
// The controller status when it could not be opened, for `why`.
std::string controller_unavailable_text(std::string_view why);

// One controller event of a frame, as the controller layer hands it out.
using GamepadEvent = platform::GamepadEvent;

enum class MenuAction : std::uint8_t { Down = 0, Up = 1, Activate = 2, Back = 3, Left = 4, Right = 5 };

// Controller navigation of the menus: directions that repeat while held, and
// the accept and back buttons, queued as menu actions for one pad at a time.
struct MenuController {
    static constexpr std::size_t kQueue = 16;
    static constexpr std::uint8_t kNone = 255;
    std::optional<std::uintptr_t> active;
    std::deque<MenuAction> queue;
    std::uint8_t held = kNone;  // the repeat slot
    std::uint16_t counter = 0;  // its repeat timer
    std::uint16_t pressed = 0;  // by button code
    std::int8_t stick = 0;

    void reset() { *this = MenuController{}; }
    // Every button and the stick's Y axis (code 0) of the active pad; the
    // first pad heard becomes the active one until it goes.
    void handle(const GamepadEvent& event, bool enabled);
    // One focused frame: the held direction repeats on its 20th frame, then on
    // every 5th, each time only into an empty queue.
    void count_frame();

private:
    void push(MenuAction action);
    void clear_repeat() {
        held = kNone;
        counter = 0;
    }
};

// The running match's input context for a frame: its two words (the second
// its key, whose change lets every held control go) and its mode, 0 full
// control, 1 restricted to "Pause" and shortcuts 21 to 25.
struct GameplayContext {
    std::uint64_t first = 0;
    std::uint64_t key = 0;
    std::uint8_t mode = 0;
    bool operator==(const GameplayContext&) const = default;
};

// What the match view tells gameplay input about the pointer this frame.
struct PointerFacts {
    static constexpr std::int32_t kNone = 2;
    std::int32_t kind = kNone;  // bit 0: the pointer may aim
    std::int32_t aim_offset = 0;
    bool over_world = false;
    bool over_interface = false;
    bool walk_gate = false;  // walking toward the pointer needs a click
    bool key_aim = false;    // W and S aim while the mouse plays
    std::int8_t walk = 0;
    bool present() const { return kind != kNone; }
};

// The match's inputs as one session sees them, kept across frames.
struct GameplayInputState {
    static constexpr std::size_t kFrameLimit = 64;
    struct ModeMapped {
        Binding input;
        std::uint8_t control = 0;
    };
    std::optional<std::uint64_t> owner;
    GameControls profile;
    std::vector<Binding> held;
    std::vector<ModeMapped> mode_mapped;
    std::array<bool, kGameplayControlCount> held_controls{};
    std::int8_t stick_x = 0;
    std::int8_t stick_y = 0;
    std::optional<std::uintptr_t> active_pad;
    std::vector<std::uint8_t> interface_buttons;
    float wheel = 0.0f;
    // Mouse walking: armed by motion over the world, the walk press the
    // pointer is sending, a click-walk and the release it swallows.
    bool walk_armed = false;
    bool pointer_sending = false;
    bool click_walk = false;
    bool swallow_release = false;
    std::int8_t walk_direction = 0;
    std::int8_t aim_direction = 0;
    // The previous frame's context and flags.
    bool had_context = false;
    std::uint64_t last_key = 0;
    bool was_active = false;
    bool was_focused = true;
    std::uint8_t last_mode = 0;
    bool pending_cancel = false;
    std::uint64_t identity = 0;
    PointerFacts pointer;
    std::uint8_t binding_capture = kUnbound;
    std::uint8_t shortcut_capture = kUnbound;
    bool weapon_panel_open = false;
    bool chat_open = false;
    std::vector<GamepadEvent> pad_events;
    std::vector<std::uint8_t> chat_keys;  // 0 text, 1 Backspace, 2 Enter, 3 chat draft, 4 Left, 5 Right, ...
    std::string notice;                   // the last gameplay-input message
};

// An open controller.
class Gamepad {
public:
    virtual ~Gamepad() = default;
    virtual std::vector<GamepadEvent> poll_events(bool window_focused) = 0;
    // Presses made before now are delivered only as releases.
    virtual void ignore_before_now() = 0;
    // The controller belongs to the PlayStation family.
    virtual bool playstation(std::uintptr_t /*pad*/) const { return false; }
};

// The controls' own services: the saved-controls file and its store, the
// controller device, the gathering of bound inputs into commands, the
// bindings page, the chat's draft admission and the match music. The base
// reads and saves "gameplay-controls.conf", opens no controller, gathers
// nothing, and its bindings page is the game controls page.
// The shell's side of the controls as their panels and services see it: the
// controls state, the running match (its runtime, none without one, and its
// session), whether the match page takes the match's input now, the match
// notice, the user storage folder with the game data it stays outside of,
// and the shell's match audio pump (`DesktopShell::controls_shell`).
struct ControlsShell {
    ControlsState& controls;
    std::string& match_notice;
    const std::expected<std::filesystem::path, std::string>& storage;
    HotseatRuntime* runtime = nullptr;
    std::optional<std::uint64_t> session{};
    bool takes_input = false;
    std::function<std::vector<std::filesystem::path>()> data_roots;
    std::function<void()> play_music_track;
};

class ControlsServices {
public:
    virtual ~ControlsServices() = default;
    // Reads the saved controls into `applied`; the notice it posts, if any.
    virtual std::optional<std::string> load_saved_controls(const ControlsShell& shell, GameControls& applied);
    [[nodiscard]] virtual std::expected<void, std::string> save_controls(const std::filesystem::path& folder,
                                                                         const GameControls& applied);
    [[nodiscard]] virtual std::expected<std::unique_ptr<Gamepad>, std::string> open_gamepad();
    // The frame's gameplay commands; the events gameplay used leave `raw`.
    virtual std::vector<InputCommand> gather_gameplay_commands(GameplayInputState& state, ui::RawInput& raw,
                                                               const std::optional<GameplayContext>& context,
                                                               bool wanted);
    // A chat draft made by a shortcut, cleaned and bounded for the chat editor.
    virtual std::string admit_chat_draft(std::string draft);
    // Runs the shell's match audio pump after an action of the match pages.
    virtual void play_music_track(const ControlsShell& shell);
    // The running match's weapon palette drawn into the classic weapon panel
    // over the match area `area`; the slot the player chose this frame, if any.
    virtual std::optional<std::uint8_t> match_weapon_palette(const ControlsShell& shell, ui::Ui& panel, ui::Rect area,
                                                             const std::vector<PaletteEntry>& entries,
                                                             std::uint32_t fraction);
    // The chat editor's typing sound (0 or 1) for the frame's editing keys,
    // or none.
    virtual std::optional<std::uint8_t> chat_editor_cue(const std::vector<std::uint8_t>& keys, bool grew,
                                                        bool shrank);
    // The match page's compact weapon palette at a 16.16 scale, in the
    // page's flow: the weapon the player picked in it this frame, if any.
    virtual std::optional<hotseat_match::runtime::HotseatAction> compact_weapon_palette(
        const ControlsShell& shell, ui::Ui& ui, const hotseat_match::runtime::MatchHud& hud, std::uint32_t scale);
};

// The four binding buttons of an action row, as the capture numbers its slot;
// a shortcut row has Key, Mouse and Pad.
enum class BindingSlot : std::uint8_t { Key = 0, AltKey = 1, Mouse = 2, Pad = 3 };

// A capture requested by the bindings page: the slot (255 none; 0 first key,
// 1 second key, 2 mouse, 3 controller) or kind (255 none; 0 keyboard, 1 or 2
// mouse, 3 controller), the control or shortcut index and the capturing widget.
struct InputCapture {
    std::uint8_t slot = kUnbound;
    std::uint8_t index = 0;
    ui::Id widget = ui::Id::from_value(1);
    bool active() const { return slot != kUnbound; }
};

// The default profile (game_bindings.hpp): the shell starts with it.
GameControls modern_game_controls();

// What the controls pass keeps on the shell between frames.
struct ControlsState {
    GameControls applied = modern_game_controls();
    GameControls draft = modern_game_controls();
    GameplayInputState input;
    bool chat_editor_active = false;
    bool panel_keys_mode = false;
    bool just_opened = false;
    std::optional<ui::Id> control_kelbo;
    bool bindings_engaged = false;
    bool bindings_always_engaged = false;
    bool controls_window_open = false;
    bool menu_navigation_allowed = true;
    bool resynchronise = false;
    bool saved_loaded = false;
    bool draft_reload = false;
    InputCapture binding;
    InputCapture shortcut;
    // Ends a binding and a shortcut capture, if either is waiting.
    void end_captures() {
        binding.slot = kUnbound;
        shortcut.slot = kUnbound;
    }
    std::unique_ptr<Gamepad> gamepad;
    bool reopen_requested = false;
    MenuController menu_controller;
    std::optional<std::uintptr_t> gameplay_controller;
    std::optional<std::optional<GameplayContext>> last_context;
    bool last_gameplay = false;
    bool last_capture = false;
    bool last_world_view = false;
    // The match view's world-pointer options, as this frame decided them.
    WorldPointerOptions pointer;
    std::optional<ui::Pos2> pointer_latest;  // the last pointer position the raw input named
    // The chat line a chat shortcut filled, and its revision.
    std::string chat_draft;
    std::uint64_t chat_draft_revision = 0;
    // The classic chat panel's slide (16.16, 65536 fully shown), its typing
    // glow in ticks, and the last committed match tick it has seen.
    std::uint32_t chat_slide = 0;
    std::uint8_t typing_glow = 0;
    std::optional<std::uint64_t> chat_tick;
    sim::CheatTyping cheat;
    std::shared_ptr<ControlsServices> services = std::make_shared<ControlsServices>();
};

// Releases every gameplay input held in the running match, for when bindings
// or the input routing change under the player's fingers: the gathering of an
// empty frame under the reset request releases what was held, and a refused
// submission leaves the request set so the release is tried again.
void release_gameplay_input(const ControlsShell& shell);

}  // namespace kx::client::desktop
