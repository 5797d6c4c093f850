// The lobby page's Teams panel: the Setup's team slots to take or give up,
// and for a joiner the team picker over its own pool with Add my team and
// Remove my team.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "kx/client/game_lobby/lobby_view.hpp"
#include "kx/client/online/lobby/lobby_act.hpp"
#include "kx/ui/paint/geometry.hpp"

namespace kx::client::menu {
struct MenuFrame;
}

namespace kx::client::online {
struct OnlineShell;
}

namespace kx::client::online::lobby::teams {

// "Open · choose to play", "Computer", "You · choose to give up", the
// owner's name, or "Player N" for an owner who left.
std::string slot_status_line(const game_lobby::LobbyView& view, const game_lobby::TeamRow& row);
// The picker's pool index: the stored one, limited to the last pool team.
std::size_t picked_team(const game_lobby::LobbyView& view, std::size_t stored);
// "No teams", or the picked team's name with " · in game" or " · offered".
std::string picker_value(const game_lobby::LobbyView& view, std::size_t stored);
// How many pool teams the joiner may offer: the room's teams per player,
// or 1 while the room's settings are unknown.
std::size_t offer_limit(const game_lobby::LobbyView& view);

void teams_panel(OnlineShell& shell, menu::MenuFrame& frame, ui::Rect content, const game_lobby::LobbyView& view,
                 std::vector<Act>& acts);

}  // namespace kx::client::online::lobby::teams
