// The modern pages the running program has.
#include "kx/client/menu/modern_pages.hpp"

#include "kx/client/menu/diorama.hpp"
#include "kx/client/menu/hub_page.hpp"
#include "kx/client/menu/menu_loaders.hpp"
#include "kx/client/menu/menu_overlays.hpp"
#include "kx/client/menu/menu_shell.hpp"
#include "kx/client/menu/play_page.hpp"
#include "kx/client/menu/workshop_host.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/ui.hpp"

namespace kx::client::menu {

// Adds the screens drawn below to those of the base class, which must still be asked last for its
// own three.
bool ModernMenuPages::has_page(Screen screen) const {
    return screen == Screen::Hub || screen == Screen::Play || screen == Screen::Workshop ||
           screen == Screen::Settings || screen == Screen::Missions || screen == Screen::Results ||
           screen == Screen::Teams || screen == Screen::Terrain || screen == Screen::Online ||
           MenuPages::has_page(screen);
}

// The tests exclude one another, so one call draws at most one page. A screen that only the base
// class reports, such as `Screen::Welcome`, passes through without drawing.
void ModernMenuPages::draw_page(Screen screen, MenuShell& shell, MenuFrame& frame, ui::Rect page) {
    if (screen == Screen::Hub) menu_hub_page(shell, frame, page);
    if (screen == Screen::Play) menu_play_page(shell, frame, page);
    if (screen == Screen::Workshop) frontend::workshop_screen_host(shell, frame, page);
    if (screen == Screen::Settings) shell.settings_page(frame, page);
    if (screen == Screen::Missions) shell.missions_page(frame, page);
    if (screen == Screen::Teams) shell.teams_page(frame, page);
    if (screen == Screen::Results) shell.results_page(frame, page);
    // The terrain and online pages are hooks on the shell that may be unset. They are tested
    // before the call, and without one the page stays empty.
    if (screen == Screen::Terrain && shell.terrain_page) shell.terrain_page(frame, page);
    if (screen == Screen::Online && shell.online_page) shell.online_page(frame, page);
}

void ModernMenuPages::draw_menu_diorama(MenuDiorama& diorama, ui::Ui& ui, ui::Rect rect) {
    double now = 0.0;
    // The scene moves by the time of the ui's input state, copied out under `with_input` before
    // the drawing starts, so no input access is open while `draw_diorama` uses the same ui.
    ui.ctx().with_input([&](ui::InputState& in) { now = in.time; });
    draw_diorama(diorama, ui, rect, now, diorama.parallax);
}

void ModernMenuPages::diorama_impact(MenuDiorama& diorama, ui::Pos2 point, float radius) {
    strike_diorama(diorama, point, radius);
}

void ModernMenuPages::draw_menu_overlay(MenuShell& shell, MenuFrame& frame, ui::Rect rect, std::uint8_t overlay) {
    menu_overlay_page(shell, frame, rect, overlay);
}

// The shell's own answer replaces the base class's fixed empty one.
std::optional<ResultsSourceKind> ModernMenuPages::results_view_source(const MenuShell& shell) const {
    return shell.results_view_source();
}

}  // namespace kx::client::menu
