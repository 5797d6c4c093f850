// The original-look team pages' view of the shell: the team panel with the
// team editor's slot, the source worker, the game data, the frontend
// resources, where the shell is and the shell's operations the pages call.
#pragma once

#include "kx/client/team_editor/library_team_slots.hpp"
#include "kx/client/team_editor/setup_backdrop.hpp"
#include "kx/client/team_editor/setup_team.hpp"
#include "kx/client/team_editor/team_page_view.hpp"

namespace kx::client::desktop {

class DesktopShell;

team_editor::TeamPageView team_page_view(DesktopShell& shell);
// The team library's storage operations' view, and editing a setup team's.
team_library::TeamStorageView team_storage_view(DesktopShell& shell);
team_editor::SetupTeamView setup_team_view(DesktopShell& shell);
// What the library page's slots section reads of the setup.
team_editor::SetupTeamsSummary setup_teams_summary(const DesktopShell& shell);
// What the team details dialog's still copy shows of the setup.
team_editor::SetupStill setup_still(const DesktopShell& shell);

}  // namespace kx::client::desktop
