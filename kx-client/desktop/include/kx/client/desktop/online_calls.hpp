// The Online screen's view of the shell (desktop/online_calls.cpp).
#pragma once

#include "kx/client/online/online_shell.hpp"

namespace kx::client::desktop {

class DesktopShell;

// The view the Online screen draws over for one frame.
online::OnlineShell online_shell(DesktopShell& shell);

}  // namespace kx::client::desktop
