// The pages a build without the hub's modern pages has: the driver's own
// screens only, no scene, no overlay, no results and no rumble.
#include "kx/client/menu/menu_pages.hpp"

namespace kx::client::menu {

bool MenuPages::has_page(Screen screen) const {
    return screen == Screen::Welcome || screen == Screen::Opening || screen == Screen::Onboarding;
}
void MenuPages::draw_page(Screen, desktop::DesktopShell&, MenuFrame&, ui::Rect) {}
void MenuPages::draw_menu_diorama(MenuDiorama&, ui::Ui&, ui::Rect) {}
void MenuPages::diorama_impact(MenuDiorama&, ui::Pos2, float) {}
void MenuPages::draw_menu_overlay(desktop::DesktopShell&, MenuFrame&, ui::Rect, std::uint8_t) {}
std::optional<ResultsSourceKind> MenuPages::results_view_source(const desktop::DesktopShell&) const {
    return std::nullopt;
}
void MenuPages::rumble(desktop::DesktopShell&, float, std::uint32_t) {}

}  // namespace kx::client::menu
