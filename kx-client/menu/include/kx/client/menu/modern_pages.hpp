// The running program's modern menu pages: the hub, the play page, the
// overlays, the live diorama behind them and the results source, and the
// pages of modules above the menu (Settings, Missions, Results, Teams, Terrain)
// through the shell; screens whose pages are not here stay with the
// original look.
#pragma once

#include "kx/client/menu/menu_pages.hpp"

namespace kx::client::menu {

struct MenuShell;

class ModernMenuPages : public MenuPages {
public:
    bool has_page(Screen screen) const override;
    void draw_page(Screen screen, MenuShell& shell, MenuFrame& frame, ui::Rect page) override;
    // The diorama on the UI clock, its camera following the driver's parallax.
    void draw_menu_diorama(MenuDiorama& diorama, ui::Ui& ui, ui::Rect rect) override;
    void diorama_impact(MenuDiorama& diorama, ui::Pos2 point, float radius) override;
    void draw_menu_overlay(MenuShell& shell, MenuFrame& frame, ui::Rect rect, std::uint8_t overlay) override;
    std::optional<ResultsSourceKind> results_view_source(const MenuShell& shell) const override;
};

}  // namespace kx::client::menu
