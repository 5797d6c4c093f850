// The modern pages the running program has.
#include "kx/client/menu/modern_pages.hpp"

#include "kx/client/frontend/workshop_host.hpp"
#include "kx/client/menu/hub_page.hpp"
#include "kx/client/menu/menu_overlays.hpp"
#include "kx/client/missions/missions_menu_page.hpp"
#include "kx/client/settings/settings_screen.hpp"

namespace kx::client::menu {

bool ModernMenuPages::has_page(Screen screen) const {
    return screen == Screen::Hub || screen == Screen::Workshop || screen == Screen::Settings ||
           screen == Screen::Missions || MenuPages::has_page(screen);
}

void ModernMenuPages::draw_page(Screen screen, desktop::DesktopShell& shell, MenuFrame& frame, ui::Rect page) {
    if (screen == Screen::Hub) menu_hub_page(shell, frame, page);
    if (screen == Screen::Workshop) frontend::workshop_screen_host(shell, frame, page);
    if (screen == Screen::Settings) desktop::settings_tabs_page(shell, frame, page);
    if (screen == Screen::Missions) missions::missions_menu_page(shell, frame, page);
}

void ModernMenuPages::draw_menu_overlay(desktop::DesktopShell& shell, MenuFrame& frame, ui::Rect rect,
                                        std::uint8_t overlay) {
    menu_overlay_page(shell, frame, rect, overlay);
}

std::optional<ResultsSourceKind> ModernMenuPages::results_view_source(const desktop::DesktopShell& shell) const {
    return frontend::results_view_source(shell);
}

}  // namespace kx::client::menu
