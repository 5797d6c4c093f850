// The lobby's Game settings panel: the host edits the game's name, teams
// allowed, teams per player, password and victories in place (each edit a
// new settings draft); everybody else reads the same values, with the turn
// time, round time and starting energy of the Setup's option scheme.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "kx/client/game_lobby/lobby_view.hpp"
#include "kx/client/online/lobby/panel_acts.hpp"
#include "kx/client/online/online_screen.hpp"
#include "kx/client/online/online_shell.hpp"
#include "kx/ui/id.hpp"
#include "kx/ui/paint/geometry.hpp"

namespace kx::client::menu {
struct MenuFrame;
}

namespace kx::client::online::lobby {

inline constexpr std::string_view kFixedVictoriesLabel = "Victories required (fixed until the series ends)";

// A text field row with its label at the left; whether the text changed.
bool lobby_labelled_field(OnlineShell& shell, menu::MenuFrame& frame, ui::Rect row, ui::Id id, std::string_view label,
                          std::string_view hint, OnlineSlot slot, std::size_t max_chars);

// Row k of n rows in a content rectangle: its top and its height.
struct SettingsRow {
    float top = 0.0f;
    float height = 0.0f;
};
SettingsRow settings_row(ui::Rect content, std::size_t k, std::size_t n, float u);

// The panel's derived texts of the Setup (none: "—" each).
struct SetupRuleTexts {
    std::string revivo;
    std::string turn_time;
    std::string round_time;
    std::string starting_energy;
};
SetupRuleTexts setup_rule_texts(const network_lobby::NetworkSetup* setup, std::size_t slot_count);

void settings_panel(OnlineShell& shell, menu::MenuFrame& frame, ui::Rect content, const game_lobby::LobbyView& view,
                    std::vector<PanelAct>& acts);

}  // namespace kx::client::online::lobby
