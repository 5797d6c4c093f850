// The missions over the shell: the view of the shell's fields and operations
// the missions take, and the pages' entry points over the whole shell.
#pragma once

#include <cstdint>

#include "kx/client/missions/missions_view.hpp"
#include "kx/ui/paint/geometry.hpp"

namespace kx::ui {
class Ui;
}
namespace kx::client::menu {
struct MenuFrame;
}

namespace kx::client::desktop {

class DesktopShell;

MissionsView missions_view(DesktopShell& shell);
MissionsPageView missions_page_view(DesktopShell& shell);

}  // namespace kx::client::desktop

namespace kx::client::missions {

void missions_menu_page(desktop::DesktopShell& shell, menu::MenuFrame& frame, ui::Rect page);
void mission_play_action(desktop::DesktopShell& shell, menu::MenuFrame& frame, std::uint8_t mission);
void original_missions_page(desktop::DesktopShell& shell, ui::Ui& ui);

}  // namespace kx::client::missions
