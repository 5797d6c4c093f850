// The online lobby page inside the Online screen's lobby card: the header
// with its connection badge, the six panels (Players & Teams, Chat, Having
// a Look; Teams, Landscape, Game settings), the action bar with Ready and
// the status line. It draws from one `LobbyView` a frame and only appends
// `Act`s; the Online screen applies them after the frame.
#pragma once

#include <string>
#include <string_view>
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

void show(OnlineShell& shell, menu::MenuFrame& frame, ui::Rect rect, const game_lobby::LobbyView& view,
          std::vector<Act>& acts);

// "Game lobby" for a joiner; "Host game", or "Host private game" unlisted.
std::string_view page_title(const game_lobby::LobbyView& view);
// "Local network", "Internet", "Internet · Noray" or "Internet · Direct",
// the host's with " · Unlisted" when unlisted.
std::string connection_badge(const game_lobby::LobbyView& view);
// The status line's paragraph: the lobby status, the ready blocker, then
// the role's own hint.
std::string status_line_text(const game_lobby::LobbyView& view, std::string_view status);

// Whether member `id` holds a human team slot (else it only watches).
bool member_plays(const game_lobby::LobbyView& view, std::uint32_t id);
// A member row's text: the name, " (host)", " · you" and " · Ready".
std::string member_row_text(const game_lobby::LobbyView& view, const game_lobby::LobbyPlayer& member);
// One member in a 1.6u row: its nation badge, its text and, on the host's
// page, Dismiss for every member but the host.
void lobby_member_row(menu::MenuFrame& frame, ui::Rect row, const game_lobby::LobbyView& view,
                      const game_lobby::LobbyPlayer& member, std::vector<Act>& acts);

}  // namespace kx::client::online::lobby
