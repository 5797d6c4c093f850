// The home screen of the original look: the original frontend's main menu,
// rebuilt each frame from the frame dialog (102) and the home dialog (209)
// of the menu bundle and from its menu images. The page keeps no state: it
// reports the home item chosen in the frame and the sound to play, and the
// home host carries the choice out.
#pragma once

#include <cstdint>
#include <string_view>

#include "kx/ui/paint/geometry.hpp"

namespace kx::ui {
class Ui;
}

namespace kx::client::frontend {

struct MenuPanel;

inline constexpr std::uint16_t kFrameDialog = 102;
inline constexpr std::uint16_t kHomeDialog = 209;
inline constexpr std::uint8_t kNoHomeItem = 255;
// The items 0 to 8 have an explanation; Exit has none.
inline constexpr std::uint8_t kInformationItemCount = 9;

struct HomePageOutcome {
    std::uint8_t action = kNoHomeItem;  // a HomeAction, or 255
    std::uint32_t cue_requested = 0;
    std::uint32_t cue = 0;
    // The item whose explanation was asked for with a context request (F2,
    // Shift+F10, a secondary click or the screen reader's context menu), or 255.
    std::uint8_t information = kNoHomeItem;
};

// A home item's label and the description its control carries; empty past Exit.
std::string_view home_action_label(std::uint8_t action);
std::string_view home_action_description(std::uint8_t action);

// The frame dialog's size in points: the template's, else 424 × 265 dialog units.
ui::Vec2 home_dialog_size(const MenuPanel& panel);

HomePageOutcome original_home_page(ui::Ui& page, const MenuPanel& panel, std::uint8_t focus_item, ui::Vec2 available);

}  // namespace kx::client::frontend
