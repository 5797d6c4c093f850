// Installing the original frontend's resources into the shell's menu panel.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kx::ui {
class Context;
}
namespace kx::client::frontend_menu {
struct MenuAssets;
}

namespace kx::client::frontend {

struct HomeFlags;
struct MenuPanel;

// What the installation writes: the menu panel, the shell's CD titles and
// the home flags, with the load of the saved CD order over the new titles and
// whether the home page shows with no dialog open.
struct MenuPanelInstallView {
    MenuPanel& panel;
    std::vector<std::string>& cd_titles;
    HomeFlags& home;
    std::function<void()> load_cd_order;
    std::function<bool()> home_page_idle;
};

// Makes the bundle the shell's menu panel's content; cannot fail, and every
// missing or malformed part becomes an empty member. The first installation
// chooses the home button that takes the keyboard focus.
void install_menu_panel(const MenuPanelInstallView& view, const ui::Context& ctx,
                        std::shared_ptr<const frontend_menu::MenuAssets> bundle, std::string notice);

}  // namespace kx::client::frontend
