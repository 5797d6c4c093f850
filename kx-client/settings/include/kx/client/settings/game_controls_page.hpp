// The game controls page: every action binding, the mouse-play switches and
// the classic shortcuts of the edited set, with the presets, the clears, the
// selection of a binding for capture, and apply and cancel. It edits only the
// edited set until the player applies it; the host saves what was applied.
#pragma once

#include <cstdint>
#include <string>

#include "kx/client/controls_input/controls_input.hpp"

namespace kx::ui {
class Ui;
}

namespace kx::client::desktop {

// The word a capture prompt names a slot by.
std::string_view binding_slot_name(BindingSlot slot);

// The identity of an action row's binding button and of a shortcut row's.
ui::Id game_controls_action_button(std::uint8_t action, BindingSlot slot);
ui::Id game_controls_shortcut_button(std::uint8_t shortcut, BindingSlot slot);
// The UI memory key of the "Classic shortcuts" section's open state.
ui::Id game_controls_shortcuts_section();

// Draws the page over the controls state; true in the frame the player
// applied the edited set and it passed the rules.
bool draw_game_controls_page(ControlsState& controls, ui::Ui& ui);

struct ControlsPanelView;

// The game controls group of the match's control window and the settings
// page: the controller status with its retry, the bindings page, and the
// save of what the bindings page applied, its outcome in the controls notice.
void controls_panel(const ControlsPanelView& view, ui::Ui& ui);

}  // namespace kx::client::desktop
