// One terrain chooser card, painted from its view.
#include "kx/client/menu/terrain_choice_card.hpp"

namespace kx::client::menu {

ui::Rect terrain_card_frame(ui::Rect card, float) { return card; }

ui::Rect fit_terrain_picture(ui::Rect frame, float, float) { return frame; }

MenuInteraction terrain_choice_card(MenuFrame& frame, ui::Id id, ui::Rect card, const TerrainCardView& view, bool) {
    return menu_interact_focus(frame, id, card, kFocusButton, view.enabled);
}

}  // namespace kx::client::menu
