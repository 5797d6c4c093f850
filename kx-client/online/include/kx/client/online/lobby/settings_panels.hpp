// The lobby page's Landscape and Game settings panels, each drawn into the
// content of its titled panel. The page calls them from one place.
#pragma once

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

namespace kx::client::online::lobby {

void lobby_landscape_panel(OnlineShell& shell, menu::MenuFrame& frame, ui::Rect content,
                           const game_lobby::LobbyView& view, std::vector<Act>& acts);
void lobby_settings_panel(OnlineShell& shell, menu::MenuFrame& frame, ui::Rect content,
                          const game_lobby::LobbyView& view, std::vector<Act>& acts);

}  // namespace kx::client::online::lobby
