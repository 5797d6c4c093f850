// The first-run page that asks for the game-data folder, and the player
// card chip at the right end of the menu's header. Both are drawn from the
// shell's state every frame; the page starts the folder picker or a check
// of the typed folder, shows the three required files and can cancel a
// running check.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "kx/client/menu_kit/menu_frame.hpp"
#include "kx/ui/paint/geometry.hpp"

namespace kx::client::source {
struct DataHealth;
}

namespace kx::client::menu {

struct MenuShell;

inline constexpr std::array<std::string_view, 3> kRequiredFiles{"Data/Gfx/Gfx.dir", "Data/land.dat",
                                                                "Weapons/Revivo.wep"};
inline constexpr std::uint64_t kFolderFieldLimit = 4096;  // characters

// The status of a required file in the last check's report: "Missing",
// "Unreadable" or "Damaged", or "OK" without an entry. An entry names the
// file when its path has the same case-folded key, since the folder's index
// may report "DATA/GFX/GFX.DIR" for "Data/Gfx/Gfx.dir".
std::string_view required_file_status(const source::DataHealth& report, std::string_view file);
// The panel's size: 40u by 27u, or 32.5u high while the required files are
// shown, capped at 90 % and 88 % of the content rectangle.
ui::Vec2 welcome_panel_size(float u, ui::Rect content, bool files_shown);

void welcome_page(MenuShell& shell, MenuFrame& frame, ui::Rect content);
// The chip over the header band; `page_right` is the page area's right edge.
// `focusable` false leaves it out of the keyboard's walk (it still takes a
// click).
void player_card_chip(MenuShell& shell, MenuFrame& frame, ui::Rect content, float page_right, bool focusable = true);

// After an edit of the typed folder: the edit counted, and a check this
// prompt started and may cancel told to stop.
void mark_data_folder_edited(MenuShell& shell);

}  // namespace kx::client::menu
