// One card of the modern terrain chooser's grid: the landscape's picture in
// the landscape's aspect, its title and subtitle, a "Current" badge on the
// terrain in use and a "Preparing…" veil while the chooser builds it. The
// card only reports its interaction; the chooser decides what a choice does.
#pragma once

#include <string>
#include <variant>

#include "kx/client/menu/play_terrain.hpp"
#include "kx/client/menu_kit/menu_frame.hpp"
#include "kx/client/menu_kit/texture_cache.hpp"
#include "kx/ui/id.hpp"
#include "kx/ui/paint/geometry.hpp"

namespace kx::client::menu {

// A picture painted from the menu's artwork by its name.
struct MenuArtPicture {
    std::string name;
};

struct TerrainCardView {
    std::variant<std::monostate, SizedTexture, MenuArtPicture> picture;
    std::string title;
    std::string subtitle;
    bool current = false;
    bool enabled = true;
};

// The picture frame of a card: 0.4u inside its left, top and right edges,
// 696/1920 of its width tall.
ui::Rect terrain_card_frame(ui::Rect card, float u);
// Where a picture of `size` pixels lies in the frame: scaled uniformly to
// fit and centred; a size with a side of zero or less fills the frame.
ui::Rect fit_terrain_picture(ui::Rect frame, float width, float height);

// Draws the card and answers its interaction (a focusable button, enabled
// as the view says, named "title. subtitle" for the screen reader). A
// menu-art picture is looked up in `art`.
MenuInteraction terrain_choice_card(MenuFrame& frame, const MenuArt& art, ui::Id id, ui::Rect card,
                                    const TerrainCardView& view, bool preparing);

}  // namespace kx::client::menu
