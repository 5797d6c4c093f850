// The rules a set of game controls must keep before play may use it, and the
// three standard sets: the one in force when nothing was saved, and the
// modern and classic presets of the controls page.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "kx/client/controls_input/controls_input.hpp"

namespace kx::client::desktop {

// The set in force when no controls file was read.
GameControls initial_game_controls();
// The presets of "Modern game controls" (also "Default game controls") and
// "Classic game controls".
GameControls modern_game_controls();
GameControls classic_game_controls();

// None when the set may be used, otherwise the text of the first rule it
// breaks, checked in the actions' then the shortcuts' order.
std::optional<std::string> validate_bindings(const GameControls& set);

// Every field equal: the controls pages show edits as pending while the edited
// set differs from the applied one.
inline bool bindings_equal(const GameControls& a, const GameControls& b) { return a == b; }

// The parsed key when the text is its canonical name, byte for byte ("A",
// not "a"); otherwise none.
std::optional<ui::Key> canonical_key(std::optional<ui::Key> parsed, std::string_view text);

// The labels of the 14 actions and the 26 shortcuts.
std::string_view binding_label(std::size_t action);
std::string shortcut_label(std::size_t shortcut);

// The names the saved file gives inputs: the 89 keys in the toolkit's order,
// the 5 pointer buttons and the 14 controller buttons.
extern const std::array<std::string_view, 89> kKeyNames;
extern const std::array<std::string_view, 5> kPointerButtonNames;
extern const std::array<std::string_view, 14> kPadButtonNames;

}  // namespace kx::client::desktop
