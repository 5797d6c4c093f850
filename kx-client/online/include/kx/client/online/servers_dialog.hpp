// The servers dialog over the Online screen: the lobby service and relay
// for Internet games, the game port, interface and search address for the
// local network, and the check of a shared replay file.
#pragma once

#include <string>
#include <string_view>

#include "kx/client/online/online_shell.hpp"
#include "kx/ui/paint/geometry.hpp"

namespace kx::ui {
class Context;
}
namespace kx::client::menu {
struct MenuFrame;
}

namespace kx::client::online {

// The "In use" paragraph under the server fields.
std::string servers_in_use_text(std::string_view lobby, std::string_view relay);

// The status band's text size: from 0.85u down in 1-point steps, not below
// 8 points, until the text fits `room`.
float servers_status_size(const ui::Context& ctx, std::string_view status, float room, float u);

void servers_dialog(OnlineShell& shell, menu::MenuFrame& frame, ui::Rect rect);
// With the Local network tab shown, drops the local-network search so the
// screen starts a new one with the current interface, address and port.
void refresh_online_listing(OnlineShell& shell);

}  // namespace kx::client::online
