// The action controls of the match page: the compact weapon palette,
// "Select next kelbo", the turn actions relabelled for the selected weapon
// and the rope, and "Pause"/"Resume". Each control sends one HUD action
// through the runtime, which applies it or says why not.
#pragma once

#include <string_view>
#include <vector>

#include "kx/client/hotseat_match/runtime/hotseat_action.hpp"

namespace kx::ui {
class Ui;
}
namespace kx::client::hotseat_match::runtime {
struct MatchHud;
}
namespace kx::client::match_ui {
struct MatchPageView;
}

namespace kx::client::match_ui {

// One shown turn action: its label for the frame and the action it sends,
// whatever the label reads.
struct TurnAction {
    std::string_view label;
    hotseat_match::runtime::HotseatAction action;
    bool operator==(const TurnAction&) const = default;
};

// The turn actions the HUD model shows, in table order, relabelled.
std::vector<TurnAction> turn_actions(const hotseat_match::runtime::MatchHud& hud);

// Sends one action while the match is live: the action status becomes
// empty or the refusal's text, then the match audio pump runs.
void send_hud_action(MatchPageView& view, const hotseat_match::runtime::HotseatAction& action, bool live);

// The controls in `ui` (a child the page disables while halted or while
// the match menu is open).
void draw_action_controls(MatchPageView& view, ui::Ui& ui, const hotseat_match::runtime::MatchHud& hud,
                          bool live);

}  // namespace kx::client::match_ui
