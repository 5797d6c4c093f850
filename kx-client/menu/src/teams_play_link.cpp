// The teams link: a changed team library carried into Play and the setup.
#include "kx/client/menu/teams_play_link.hpp"

#include "kx/client/desktop/desktop_shell.hpp"

namespace kx::client::menu {

void teams_play_link(desktop::DesktopShell&, MenuFrame&) {}

}  // namespace kx::client::menu
