// The standard sets and the rules of the game controls.
#include "kx/client/controls_input/game_bindings.hpp"

#include <fmt/format.h>

namespace kx::client::desktop {

namespace {

using ui::Key;

// The narrowing to one byte lets keys, mouse buttons and controller buttons share the same array
// type, so one search routine serves every column.
constexpr std::uint8_t k(Key::Value key) { return static_cast<std::uint8_t>(key); }

// The position in this table is the action number used throughout: 2 is the jump, 7 the next
// weapon, 12 and 13 the bounces. Reordering it means reordering kPadColumn, the key lists of the
// three sets and every literal action index along with it.
constexpr std::array<std::string_view, kGameplayControlCount> kBindingLabels{
    "Walk left", "Walk right",      "Jump",          "Vertical jump / backflip", "Aim up",    "Aim down",
    "Previous weapon", "Next weapon", "Change fuse", "Charge / fire",            "Skip turn", "Pause",
    "Low bounce",      "High bounce"};

// The controller buttons of every standard set; the bounce actions share West
// with their controller bindings switched off.
constexpr std::array<std::uint8_t, kGameplayControlCount> kPadColumn{
    pad::kLeft, pad::kRight, pad::kSouth, pad::kEast, pad::kUp, pad::kDown, pad::kLeftShoulder, pad::kRightShoulder,
    10 /* LeftTrigger */, 11 /* RightTrigger */, pad::kNorth, pad::kStart, pad::kWest, pad::kWest};

// Expects the keys in action order. Fields not assigned here keep what GameControls gives them,
// and callers add mouse buttons, second keys and shortcuts afterwards.
GameControls base_set(const std::array<std::uint8_t, kGameplayControlCount>& keys) {
    GameControls set;
    set.control_key = keys;
    set.control_controller = kPadColumn;
    set.controller_enabled.fill(1);
    // With both bounces enabled on West, the search for action 13 would stop at 12 and
    // check_action would refuse the set.
    set.controller_enabled[12] = 0;
    set.controller_enabled[13] = 0;
    return set;
}

constexpr std::uint8_t kPrimary = 0, kSecondary = 1, kMiddle = 2;

// Fills the shortcut side of the modern and classic sets. Any key or button placed here is closed
// to the actions, because check_action refuses an input that a shortcut also holds.
void preset_shortcuts(GameControls& set) {
    // Relies on the digit keys having consecutive codes: slot 0 gets Num1 and slot 4 gets Num1 +
    // 4.
    for (std::uint8_t n = 0; n < 5; ++n) set.shortcut_key[n] = static_cast<std::uint8_t>(k(Key::Num1) + n);
    // Slots 5 to 16 take F1 to F12 in the same way, matching the ranges that shortcut_label turns
    // into text.
    for (std::uint8_t n = 0; n < 12; ++n) set.shortcut_key[5 + n] = static_cast<std::uint8_t>(k(Key::F1) + n);
    set.shortcut_key[shortcut::kNextKelbo] = k(Key::Tab);
    set.shortcut_key[shortcut::kJump] = k(Key::Enter);
    set.shortcut_mouse[shortcut::kWeaponPanel] = kSecondary;
    set.shortcut_key[shortcut::kCenterKelbo] = k(Key::Home);
    set.shortcut_key[shortcut::kKelboLabels] = k(Key::Delete);
    set.shortcut_key[shortcut::kChat] = k(Key::Backtick);
    set.classic = 1;
}

// Enter is let through for action 2, the jump, while Escape and Tab are refused for every action.
bool key_reserved_for_action(std::uint8_t key, std::size_t action) {
    return key == k(Key::Escape) || key == k(Key::Tab) || (key == k(Key::Enter) && action != 2);
}

// The lowest-numbered index of `column` (and `second`, when given) holding
// `code`, or none.
template <std::size_t N>
std::optional<std::size_t> lowest(const std::array<std::uint8_t, N>& column, std::uint8_t code,
                                  const std::array<std::uint8_t, N>* second = nullptr) {
    // Scanning upwards is what makes duplicates visible. If actions 0 and 5 hold the same key, the
    // result for 5 is 0, which differs from 5, so the later one is reported.
    for (std::size_t i = 0; i < N; ++i) {
        if (column[i] == code || (second && (*second)[i] == code)) return i;
    }
    return std::nullopt;
}

// Disabled entries are passed over, so actions may store the same button as long as no more than
// one of them is enabled.
std::optional<std::size_t> lowest_pad_action(const GameControls& set, std::uint8_t code) {
    for (std::size_t i = 0; i < kGameplayControlCount; ++i) {
        if (set.controller_enabled[i] == 1 && set.control_controller[i] == code) return i;
    }
    return std::nullopt;
}

constexpr const char* kReservedNavigation = "Escape, Tab and Enter are reserved for navigation.";
constexpr const char* kOtherAction = "That input is assigned to another action.";
constexpr const char* kClassicShortcut = "That input is assigned to a classic shortcut.";
constexpr const char* kGameplayControl = "That input is assigned to a gameplay control.";

// The key must already be stored in the set under this action. An empty search result compares
// unequal to any action number, so a key that is merely proposed would be refused as belonging to
// another action.
std::optional<std::string> check_action_key(const GameControls& set, std::size_t action, std::uint8_t key) {
    if (key_reserved_for_action(key, action)) return kReservedNavigation;
    // Both key columns are searched together, so a second key also clashes with another action's
    // first key. The same key in both columns of one action passes, as the index found is its own.
    if (lowest(set.control_key, key, &set.control_key2) != action) return kOtherAction;
    if (lowest(set.shortcut_key, key)) return kClassicShortcut;
    return std::nullopt;
}

// Returns the first failure, going through keys, then controller, then mouse. The first key is
// checked whatever it holds, while the second key and the mouse button are skipped when they are
// kUnbound.
std::optional<std::string> check_action(const GameControls& set, std::size_t action) {
    if (auto failure = check_action_key(set, action, set.control_key[action])) return failure;
    if (set.control_key2[action] != kUnbound) {
        if (auto failure = check_action_key(set, action, set.control_key2[action])) return failure;
    }
    if (set.controller_enabled[action] == 1) {
        const std::uint8_t button = set.control_controller[action];
        if (button == pad::kSelect) return "Controller Select is reserved for canceling capture.";
        if (lowest_pad_action(set, button) != action) return kOtherAction;
        if (lowest(set.shortcut_controller, button)) return kClassicShortcut;
    }
    // The test is against kUnbound and not zero, because code 0 is the primary mouse button.
    if (const std::uint8_t button = set.control_mouse[action]; button != kUnbound) {
        if (lowest(set.control_mouse, button) != action) return kOtherAction;
        if (lowest(set.shortcut_mouse, button)) return kClassicShortcut;
    }
    return std::nullopt;
}

// The caller must leave out kUnbound codes. Shortcuts without an input all hold that value and
// would be taken for duplicates of each other.
std::optional<std::string> check_shortcut_input(const GameControls& set, std::size_t index, InputKind kind,
                                                std::uint8_t code) {
    // Any match counts as a clash here, whatever its index, since actions and shortcuts are
    // numbered separately.
    const bool action_uses = kind == InputKind::Key          ? lowest(set.control_key, code, &set.control_key2).has_value()
                             : kind == InputKind::Mouse      ? lowest(set.control_mouse, code).has_value()
                                                             : lowest_pad_action(set, code).has_value();
    // This slot accepts no input at all: both outcomes are failures, so it passes validation by
    // staying unbound.
    if (index == shortcut::kVisualDetail) {
        return action_uses ? kGameplayControl : kVisualDetailFixedText;
    }
    if (action_uses) return kGameplayControl;
    if ((kind == InputKind::Key && code == k(Key::Escape)) || (kind == InputKind::Controller && code == pad::kSelect)) {
        return "Escape and controller Select remain navigation/cancel controls.";
    }
    if (kind == InputKind::Key && code == k(Key::Tab) && index != shortcut::kNextKelbo) {
        return "Tab is reserved for navigation or selecting a kelbo.";
    }
    if (kind == InputKind::Key && code == k(Key::Enter) && index != shortcut::kJump) {
        return "Return is reserved for jump, attached use or navigation.";
    }
    const auto& column = kind == InputKind::Key     ? set.shortcut_key
                         : kind == InputKind::Mouse ? set.shortcut_mouse
                                                    : set.shortcut_controller;
    // Duplicates are looked for within one device. If shortcuts 2 and 7 hold the same key, 2
    // passes and 7 is refused because the search returns 2.
    if (lowest(column, code) != index) return "That input is assigned to another shortcut.";
    return std::nullopt;
}

}  // namespace

// The size is fixed at 89. A surplus name fails to compile, but a missing one would leave an empty
// entry at the end without any error.
const std::array<std::string_view, 89> kKeyNames{
    "ArrowDown", "ArrowLeft", "ArrowRight", "ArrowUp", "Escape",    "Tab",       "Backspace",   "Enter",
    "Space",     "Insert",    "Delete",     "Home",    "End",       "PageUp",    "PageDown",    "Copy",
    "Cut",       "Paste",     "Colon",      "Comma",   "Backslash", "Slash",     "Pipe",        "Questionmark",
    "OpenBracket", "CloseBracket", "Backtick", "Minus", "Period",   "Plus",      "Equals",      "Semicolon",
    "Quote",     "0",         "1",          "2",       "3",         "4",         "5",           "6",
    "7",         "8",         "9",          "A",       "B",         "C",         "D",           "E",
    "F",         "G",         "H",          "I",       "J",         "K",         "L",           "M",
    "N",         "O",         "P",          "Q",       "R",         "S",         "T",           "U",
    "V",         "W",         "X",          "Y",       "Z",         "F1",        "F2",          "F3",
    "F4",        "F5",        "F6",         "F7",      "F8",        "F9",        "F10",         "F11",
    "F12",       "F13",       "F14",        "F15",     "F16",       "F17",       "F18",         "F19",
    "F20"};
// The first three positions agree with kPrimary, kSecondary and kMiddle.
const std::array<std::string_view, 5> kPointerButtonNames{"Primary", "Secondary", "Middle", "Extra1", "Extra2"};
// LeftTrigger and RightTrigger stand at positions 10 and 11, the literal codes used in kPadColumn.
const std::array<std::string_view, 14> kPadButtonNames{
    "Down", "Up", "South", "East", "Left", "Right", "North", "West", "LeftShoulder", "RightShoulder",
    "LeftTrigger", "RightTrigger", "Start", "Select"};

// Adds no shortcuts, which leaves the secondary mouse button free for action 7, the next weapon.
GameControls initial_game_controls() {
    GameControls set = base_set({k(Key::A), k(Key::D), k(Key::W), k(Key::S), k(Key::ArrowUp), k(Key::ArrowDown),
                                 k(Key::Q), k(Key::E), k(Key::F), k(Key::Space), k(Key::X), k(Key::P), k(Key::Minus),
                                 k(Key::Plus)});
    set.control_mouse[7] = kSecondary;
    set.control_mouse[8] = kMiddle;
    set.control_mouse[9] = kPrimary;
    return set;
}

// Arrow keys walk, with A, D and S as second keys for actions 0, 1 and 3. Action 7 gets no mouse
// button here, since preset_shortcuts puts the secondary one on the weapon panel and sharing it
// would fail validation.
GameControls modern_game_controls() {
    GameControls set = base_set({k(Key::ArrowLeft), k(Key::ArrowRight), k(Key::W), k(Key::Backspace),
                                 k(Key::ArrowUp), k(Key::ArrowDown), k(Key::Q), k(Key::E), k(Key::F), k(Key::Space),
                                 k(Key::X), k(Key::P), k(Key::Minus), k(Key::Plus)});
    set.control_key2[0] = k(Key::A);
    set.control_key2[1] = k(Key::D);
    set.control_key2[3] = k(Key::S);
    set.control_mouse[8] = kMiddle;
    set.control_mouse[9] = kPrimary;
    preset_shortcuts(set);
    set.mouse_aims = 1;
    set.wheel_selects = 1;
    set.edge_pan = 1;
    return set;
}

// Has the same first keys and shortcuts as the modern set, but assigns no second keys or mouse
// buttons and does not turn on mouse aiming, wheel selection or edge panning.
GameControls classic_game_controls() {
    GameControls set = base_set({k(Key::ArrowLeft), k(Key::ArrowRight), k(Key::W), k(Key::Backspace),
                                 k(Key::ArrowUp), k(Key::ArrowDown), k(Key::Q), k(Key::E), k(Key::F), k(Key::Space),
                                 k(Key::X), k(Key::P), k(Key::Minus), k(Key::Plus)});
    preset_shortcuts(set);
    return set;
}

// An empty result means the set is accepted; otherwise the text describes the first failure.
// Actions go first, so an input shared by an action and a shortcut is reported from the action's
// side: a middle button held by action 8 and a shortcut gives the classic shortcut message.
std::optional<std::string> validate_bindings(const GameControls& set) {
    for (std::size_t action = 0; action < kGameplayControlCount; ++action) {
        if (auto failure = check_action(set, action)) return failure;
    }
    for (std::size_t index = 0; index < kShortcutCount; ++index) {
        const std::array<std::pair<InputKind, std::uint8_t>, 3> inputs{
            {{InputKind::Key, set.shortcut_key[index]},
             {InputKind::Mouse, set.shortcut_mouse[index]},
             {InputKind::Controller, set.shortcut_controller[index]}}};
        for (const auto& [kind, code] : inputs) {
            if (code == kUnbound) continue;
            if (auto failure = check_shortcut_input(set, index, kind, code)) return failure;
        }
    }
    return std::nullopt;
}

// Accepts a parsed key when the text is exactly the key's own name, so another spelling that the
// parser understood is still refused.
std::optional<ui::Key> canonical_key(std::optional<ui::Key> parsed, std::string_view text) {
    // The empty case has to be tested first, as the name is read through the optional.
    if (!parsed || parsed->name() != text) return std::nullopt;
    return parsed;
}

// An action number past the table gives an empty view, not an error.
std::string_view binding_label(std::size_t action) {
    return action < kBindingLabels.size() ? kBindingLabels[action] : std::string_view{};
}

// The early returns keep the subtractions from wrapping: index 5 gives F1, 16 gives F12, and 17
// reads the first entry of kRest.
std::string shortcut_label(std::size_t index) {
    if (index < 5) return fmt::format("Number {}: fuse / animal count", index + 1);
    if (index < 17) return fmt::format("Next weapon in F{} category", index - 4);
    constexpr std::array<std::string_view, 9> kRest{"Select next kelbo",
                                                   "Jump / use attached secondary weapon",
                                                   "Girder rotation / strike direction left",
                                                   "Girder rotation / strike direction right",
                                                   "Open / close weapon panel",
                                                   "Center active kelbo",
                                                   "Cycle kelbo labels",
                                                   "Open / close chat",
                                                   "Cycle visual detail"};
    // The nine entries cover indexes 17 to 25, so raising kShortcutCount above 26 requires more
    // labels here, or the read would run past the array.
    return index < kShortcutCount ? std::string(kRest[index - 17]) : std::string{};
}

}  // namespace kx::client::desktop
