// The Online screen's face in a game lobby: the lobby card with the online
// lobby page inside it and at most one overlay card on top ("Connecting…",
// "Game password", "Starting the match…", "Leave the game?"), and the
// application of the card's actions after drawing.
#pragma once

#include <cstdint>
#include <string>

#include "kx/client/online/online_shell.hpp"
#include "kx/ui/paint/geometry.hpp"

namespace kx::client::menu {
struct MenuFrame;
}

namespace kx::client::online {

// Which overlay card the lobby card shows.
enum class LobbyCard : std::uint8_t { None, Connecting, Password, Starting, LeaveConfirm };

LobbyCard lobby_overlay_card(const LobbyFace& face, bool leave_confirm_open);
// "H:MM:SS" with the hours unpadded.
std::string elapsed_clock(std::uint64_t seconds);

void draw_lobby_face(OnlineShell& shell, menu::MenuFrame& frame, ui::Rect rect);

}  // namespace kx::client::online
