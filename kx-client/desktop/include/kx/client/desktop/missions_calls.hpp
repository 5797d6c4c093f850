// The missions over the shell: the view of the shell's fields and operations
// the missions take, and the pages' entry points over the whole shell.
#pragma once

#include "kx/client/missions/missions_view.hpp"

namespace kx::client::desktop {

class DesktopShell;

MissionsView missions_view(DesktopShell& shell);

}  // namespace kx::client::desktop
