// What the modern menu's frame driver draws through: the pages of the hub's
// screens, the diorama, the overlays, the results source and the
// controller's rumble. Each is one small virtual operation, so that a page
// lands on its own and tests record what the driver asked for. The base
// builds none of the hub's pages: a screen without its page is left to the
// original-look pages, so the window never shows an empty modern screen.
#pragma once

#include <cstdint>
#include <optional>

#include "kx/client/menu_kit/menu_state.hpp"
#include "kx/ui/paint/geometry.hpp"

namespace kx::ui {
class Ui;
}
namespace kx::client::menu {

struct MenuDiorama;
struct MenuShell;

// Which results the shell's state holds for the Results screen.
enum class ResultsSourceKind : std::uint8_t { Round = 0, Mission = 1, Network = 2 };

class MenuPages {
public:
    virtual ~MenuPages() = default;

    // Whether the screen has a modern page. The welcome, title and
    // onboarding screens are the driver's own and always have one.
    virtual bool has_page(Screen screen) const;
    // Draws the page of a screen from the hub to the terrain page.
    virtual void draw_page(Screen screen, MenuShell& shell, MenuFrame& frame, ui::Rect page);
    // The live scene behind every screen; the base leaves the black fill.
    virtual void draw_menu_diorama(MenuDiorama& diorama, ui::Ui& ui, ui::Rect rect);
    // Disturbs the scene at a point of the window.
    virtual void diorama_impact(MenuDiorama& diorama, ui::Pos2 point, float radius);
    // The open overlay (a `MenuOverlay` number) over the content rectangle.
    virtual void draw_menu_overlay(MenuShell& shell, MenuFrame& frame, ui::Rect rect, std::uint8_t overlay);
    virtual std::optional<ResultsSourceKind> results_view_source(const MenuShell& shell) const;
    // One rumble of the connected controller.
    virtual void rumble(MenuShell& shell, float strength, std::uint32_t milliseconds);
};

}  // namespace kx::client::menu
