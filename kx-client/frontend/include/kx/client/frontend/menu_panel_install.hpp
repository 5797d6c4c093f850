// Installing the original frontend's resources into the shell's menu panel.
#pragma once

#include <memory>
#include <string>

namespace kx::ui {
class Context;
}
namespace kx::client::desktop {
class DesktopShell;
}
namespace kx::client::frontend_menu {
struct MenuAssets;
}

namespace kx::client::frontend {

// Makes the bundle the shell's menu panel's content; cannot fail, and every
// missing or malformed part becomes an empty member. The first installation
// chooses the home button that takes the keyboard focus.
void install_menu_panel(desktop::DesktopShell& shell, const ui::Context& ctx,
                        std::shared_ptr<const frontend_menu::MenuAssets> bundle, std::string notice);

}  // namespace kx::client::frontend
