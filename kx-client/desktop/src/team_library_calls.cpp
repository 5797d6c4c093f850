// The shell's team library members, forwarded to the team library's storage
// operations and the setup's automatic teams over the team panel, the team
// editor's slot, the shell as the library job host and the setup's fields.
#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/desktop/team_editor_calls.hpp"
#include "kx/client/team_editor/setup_team.hpp"
#include "kx/client/team_library/quick_game_teams.hpp"
#include "kx/client/team_library/team_library_jobs.hpp"

namespace kx::client::desktop {

team_library::TeamStorageView team_storage_view(DesktopShell& shell) {
    return team_library::TeamStorageView{shell.team_panel, shell.editors.team, library_host(shell),
                                         [&shell] { shell.go_back(); }, &shell.editors.team.computer_skill};
}

namespace {

team_library::QuickGameView quick_game_view(DesktopShell& shell) {
    return team_library::QuickGameView{team_storage_view(shell),
                                       shell.shell,
                                       shell.editors.team.computer_skill,
                                       shell.match_options.revivo_per_team,
                                       shell.match_options.first_team,
                                       shell.quick_game_request,
                                       shell.teams_summary,
                                       shell.data_notice};
}

}  // namespace

void DesktopShell::load_team_library() { team_library::load_team_library(team_storage_view(*this)); }

void DesktopShell::save_team_library() { team_library::save_team_library(team_storage_view(*this)); }

bool DesktopShell::finish_team_library_job(source::Inspection& inspection) {
    const bool loading = team_panel.library_job == team_library::TeamLibraryJob::Loading;
    if (!team_library::finish_team_library_job(team_storage_view(*this), inspection)) return false;
    if (!loading) return true;
    team_import_selection();
    // A setup team asked for while the library loaded opens now.
    if (auto retried = team_editor::retry_setup_team(setup_team_view(*this)); retried && !*retried)
        setup_notice = std::move(retried->error());
    return true;
}

bool DesktopShell::fail_team_library_job(const std::string* failure) {
    return team_library::fail_team_library_job(team_storage_view(*this), failure);
}

bool DesktopShell::offer_starter_teams() { return team_library::offer_starter_teams(team_storage_view(*this)); }

void DesktopShell::request_saved_teams() { team_library::request_saved_teams(team_storage_view(*this)); }

void DesktopShell::import_game_teams() { team_library::import_game_teams(quick_game_view(*this)); }

void DesktopShell::select_two_human_teams() { team_library::select_two_human_teams(quick_game_view(*this)); }

}  // namespace kx::client::desktop
