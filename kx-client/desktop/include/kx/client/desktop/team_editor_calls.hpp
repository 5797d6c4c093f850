// The original-look team pages' view of the shell: the team panel with the
// team editor's slot, the source worker, the game data, the frontend
// resources, where the shell is and the shell's operations the pages call.
#pragma once

#include "kx/client/team_editor/team_page_view.hpp"

namespace kx::client::desktop {

class DesktopShell;

team_editor::TeamPageView team_page_view(DesktopShell& shell);

}  // namespace kx::client::desktop
