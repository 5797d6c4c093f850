// The modern menu's home screen: six cards, one per main area, in one row
// (the Play card larger) or, in windows narrower than 4:3, a 3 × 2 grid;
// under them Quit, Credits, What's new and, while an update is under way or
// waiting, the update button. Every choice is a request, a destination, a
// cue or a spoken line; the page keeps no state of its own.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "kx/client/menu_kit/menu_state.hpp"
#include "kx/ui/paint/geometry.hpp"

namespace kx::assets {
class NativeDirectory;
}
namespace kx::client::desktop {
struct UpdateStatus;
}

namespace kx::client::menu {

struct MenuShell;

// The cards' rectangles in table order (Play, Online, Missions, Teams,
// Workshop, Settings), before focus and entrance movement. `window` is the
// content rectangle whose height sets the proportions.
std::array<ui::Rect, 6> hub_card_layout(ui::Rect page, ui::Rect window, float u);
// The Teams card's subtitle: the library's size once it has loaded.
std::string hub_teams_subtitle(bool loaded, std::size_t teams);
// The Missions card's subtitle: the number of missions only once the game
// data holds the descriptor of every one of them.
std::string hub_missions_subtitle(const assets::NativeDirectory* directory);
// The update button's label for a phase; none where the hub shows no button.
std::optional<std::string> hub_update_label(const desktop::UpdateStatus& status);

void menu_hub_page(MenuShell& shell, MenuFrame& frame, ui::Rect page);

}  // namespace kx::client::menu
