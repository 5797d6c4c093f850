// The original-look multiplayer page's view of the shell
// (desktop/multiplayer_pages_calls.cpp).
#pragma once

#include "kx/client/multiplayer_pages/hub_view.hpp"

namespace kx::client::desktop {

class DesktopShell;

// The view the hub draws over for one frame. Built while the hub shows its
// Local network tab outside a game, it keeps the local search running until
// the next pump.
multiplayer_pages::HubView hub_view(DesktopShell& shell);

}  // namespace kx::client::desktop
