// The pages a build without the hub's modern pages has: the driver's own
// screens only, no scene, no results and no rumble, and of the overlays
// only the quit confirmation (any other closes at once, so that nothing
// invisible holds the menu).
#include "kx/client/menu/menu_pages.hpp"

#include <algorithm>

#include "kx/client/menu/menu_shell.hpp"
#include "kx/client/menu_kit/option_row.hpp"

namespace kx::client::menu {

bool MenuPages::has_page(Screen screen) const {
    return screen == Screen::Welcome || screen == Screen::Opening || screen == Screen::Onboarding;
}
void MenuPages::draw_page(Screen, MenuShell&, MenuFrame&, ui::Rect) {}
void MenuPages::draw_menu_diorama(MenuDiorama&, ui::Ui&, ui::Rect) {}
void MenuPages::diorama_impact(MenuDiorama&, ui::Pos2, float) {}
void MenuPages::draw_menu_overlay(MenuShell& shell, MenuFrame& frame, ui::Rect rect, std::uint8_t overlay) {
    MenuUi& menu = shell.menu;
    if (overlay != static_cast<std::uint8_t>(MenuOverlay::QuitConfirm)) {
        menu.queue(Request::close_overlay());
        return;
    }
    // Above the page: the widgets below take no input while it is open.
    frame.focus.order = 1;
    frame.focus.modal_next = std::max(frame.focus.modal_next, frame.focus.order);
    const float u = frame.u;
    const ui::Rect content = paint_menu_title_card(frame, rect, {26.0f * u, 14.0f * u}, "Quit Tarvold?", std::nullopt,
                                                   menu.screen_changed_at);
    const float w = (content.width() - u) / 2.0f;
    const float top = content.max.y - 3.2f * u;
    const ui::Id quit = ui::Id::from_text("menu-quit-confirm");
    remember_focus_order(frame, quit);
    if (menu_option_row(frame, quit, {{content.min.x, top}, {content.min.x + w, content.max.y}}, "Quit", 1, true)
            .activated) {
        menu.queue(Request::quit());
    } else if (menu_option_row(frame, ui::Id::from_text("menu-quit-stay"),
                               {{content.max.x - w, top}, {content.max.x, content.max.y}}, "Stay", 0, true)
                   .activated ||
               frame.focus.back) {
        frame.focus.back = false;
        menu.queue(Request::close_overlay());
    }
}
std::optional<ResultsSourceKind> MenuPages::results_view_source(const MenuShell&) const { return std::nullopt; }
void MenuPages::rumble(MenuShell&, float, std::uint32_t) {}

}  // namespace kx::client::menu
