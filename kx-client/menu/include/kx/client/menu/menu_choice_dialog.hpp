// The menu's choice dialog: a scrolling list of entries under (or, near the
// bottom, over) the field that opened it, drawn each frame while its page
// keeps it open; Escape, the menu's back input or a click outside dismiss it.
#pragma once

#include <span>

#include "kx/client/menu_kit/menu_frame.hpp"
#include "kx/client/menu_kit/menu_scroll.hpp"
#include "kx/ui/id.hpp"
#include "kx/ui/paint/geometry.hpp"

namespace kx::client::menu {

ListOutcome menu_choice_dialog(MenuFrame& frame, ui::Id id, ui::Rect anchor, std::span<const MenuListEntry> entries,
                               MenuScroll& state);

}  // namespace kx::client::menu
