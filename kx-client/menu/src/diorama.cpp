// The diorama's frame and strike.
#include "kx/client/menu/diorama.hpp"

#include <utility>

#include "kx/client/menu/diorama_scene.hpp"
#include "kx/client/menu/menu_loaders.hpp"

namespace kx::client::menu {

void draw_diorama(MenuDiorama&, ui::Ui&, ui::Rect, double, ui::Vec2) {}
void strike_diorama(MenuDiorama&, ui::Pos2, float) {}
std::optional<ui::Rect> diorama_island_rect(const MenuDiorama&) { return std::nullopt; }
std::vector<DioramaEvent> take_diorama_events(MenuDiorama& diorama) {
    return std::exchange(diorama.view->events, {});
}
double mulberry_unit(std::uint32_t) { return 0.0; }
DebrisFlake spawn_debris_flake(DebrisScene&, bool) { return {}; }
void paint_radial_backdrop(const ui::Painter&, ui::Rect, float) {}

}  // namespace kx::client::menu
