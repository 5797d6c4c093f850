// The modern menu's Workshop screen as the shell sees it: the four editor
// cards, the editor opened from there drawn over them, and the opening of
// a card's library editor; and which results the shell's state holds for
// the modern Results screen.
#pragma once

#include <optional>

#include "kx/client/menu/menu_pages.hpp"
#include "kx/ui/paint/geometry.hpp"

namespace kx::client::menu {
struct MenuFrame;
struct MenuShell;
}  // namespace kx::client::menu

namespace kx::client::frontend {

void workshop_screen_host(menu::MenuShell& shell, menu::MenuFrame& frame, ui::Rect rect);

}  // namespace kx::client::frontend
