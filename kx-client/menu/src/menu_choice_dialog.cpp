// The choice dialog over the menu's drop-down list: the page's open flag
// and the list's scroll are the dialog's state.
#include "kx/client/menu/menu_choice_dialog.hpp"

#include <optional>

namespace kx::client::menu {

ListOutcome menu_choice_dialog(MenuFrame& frame, ui::Id id, ui::Rect anchor, std::span<const MenuListEntry> entries,
                               MenuScroll& state) {
    frame.modal_open = true;
    return menu_dropdown_list(frame, id, anchor, entries, state, std::nullopt);
}

}  // namespace kx::client::menu
