// The hub's way to open a card: Play and Online leave the menu's stack for
// the frontend's own pages, every other screen is pushed by a request.
#pragma once

#include "kx/client/menu_kit/menu_state.hpp"

namespace kx::client::menu {

struct MenuShell;

// Play: at the home page only, the local hotseat setup (an error of entering
// it is dropped). Online: at the home page with the online view untouched,
// the online page. Any other screen: an open request.
void open_menu_destination(MenuShell& shell, Screen screen);
// The environment's pending destination, taken and opened on the first frame
// at the home page; true when one was opened.
bool open_pending_menu_destination(MenuShell& shell);

}  // namespace kx::client::menu
