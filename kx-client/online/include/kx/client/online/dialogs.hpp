// The dialogs over the Online screen's browser frame: the new-name dialog a
// host's refusal of the name opens, the room password dialog, and the open
// overlay (the create-game and create-room dialogs, and the room and
// servers dialogs of their own files).
#pragma once

#include <string_view>

#include "kx/client/online/online_shell.hpp"
#include "kx/ui/paint/color.hpp"
#include "kx/ui/paint/geometry.hpp"

namespace kx::ui {
class Painter;
}
namespace kx::client::menu {
struct MenuFrame;
}

namespace kx::client::online {

inline constexpr std::string_view kRoomDefaultHint = "Your room's name";

void draw_online_dialogs(OnlineShell& shell, menu::MenuFrame& frame, ui::Rect rect);
void online_name_dialog(OnlineShell& shell, menu::MenuFrame& frame, ui::Rect rect);
void room_password_dialog(OnlineShell& shell, menu::MenuFrame& frame, ui::Rect rect);
void draw_create_dialog(OnlineShell& shell, menu::MenuFrame& frame, ui::Rect rect, bool room);
// Wrapped body text at 0.85 of the unit, clipped to the rectangle.
void paint_dialog_note(const ui::Painter& painter, ui::Rect rect, std::string_view text, ui::Color32 colour, float u);

// A back press of the page while no menu modal is open; consumed.
bool take_back_press(OnlineShell& shell, menu::MenuFrame& frame);

// The default game name: the player name trimmed, then "'s game".
std::string default_game_name(std::string_view player_name);

}  // namespace kx::client::online
