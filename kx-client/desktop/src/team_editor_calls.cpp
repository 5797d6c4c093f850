// The shell's team page members, forwarded to the team editor's pages over
// the view built here, and the hand-over of the match slots' library teams
// to the setup.
#include "kx/client/desktop/team_editor_calls.hpp"

#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/desktop/frontend_calls.hpp"
#include "kx/client/team_editor/original_team_page.hpp"
#include "kx/client/team_editor/team_delete_dialog.hpp"
#include "kx/client/team_editor/team_files_page.hpp"
#include "kx/client/team_library/team_operations.hpp"

namespace kx::client::desktop {

team_editor::TeamPageView team_page_view(DesktopShell& shell) {
    DesktopShell* s = &shell;
    return team_editor::TeamPageView{
        .panel = shell.team_panel,
        .notice = shell.editors.team.notice,
        .remembered_difficulty = shell.editors.team.computer_skill,
        .close_after_job = shell.editors.team.waiting,
        .worker = shell.source_worker,
        .worker_status = shell.data_notice,
        .legacy_team_file = shell.file_names.team_pool,
        .random_name_stream = shell.random_name_stream,
        .data_directory = shell.data_directory,
        .menu = shell.frontend.panel,
        .on_team_page = [s] { return s->route().shows_editor(shell::EditorKind::Teams); },
        .from_setup = [s] { return s->route().page == DesktopPage::Editor; },
        .worker_idle = [s] { return s->source_worker.idle(); },
        .close_editor_or_confirm = [s] { frontend::close_editor_or_confirm(*s); },
        .load_team_library = [s] { s->load_team_library(); },
        .save_team_library = [s] { s->save_team_library(); },
        .select_library_teams = [s] { return s->select_library_teams(); },
        .note_legacy_import_started =
            [s] {
                s->note_job_started();
                s->source_job_page = s->route();
            },
        .source_job_is_this_page = [s] { return s->source_job_page == s->route(); },
        .clear_source_job_page = [s] { s->source_job_page.reset(); },
        .team_details_dialog = [s](team_editor::TeamDetailsContext& c, ui::Ui& ui) { s->team_details_dialog(c, ui); },
        .team_speech_bank_view = [s](ui::Ui& ui) { s->team_speech_bank_view(ui); },
    };
}

bool DesktopShell::original_team_page(ui::Ui& root) {
    return team_editor::original_team_page(team_page_view(*this), root);
}

void DesktopShell::team_files_page(ui::Ui& ui) { team_editor::team_files_page(team_page_view(*this), ui); }

void DesktopShell::team_delete_dialog(ui::Ui& root) { team_editor::team_delete_dialog(team_page_view(*this), root); }

// Until the team details dialog and the speech-bank chooser land, the
// details view shows its strip and status only.
void DesktopShell::team_details_dialog(team_editor::TeamDetailsContext&, ui::Ui&) {}
void DesktopShell::team_speech_bank_view(ui::Ui&) {}

std::optional<std::string> DesktopShell::select_library_teams() {
    team_library::TeamPanel& panel = team_panel;
    if (auto refused = team_library::commit_open_form(panel)) return refused;
    const team_library::TeamLibrary& library = panel.editor.working();
    auto selectors = library.selectors(panel.match_slots);
    if (!selectors) return std::move(selectors.error());
    if (auto applied = shell.apply_team_edits(library.pool_bytes(), *selectors); !applied)
        return std::move(applied.error());
    return std::nullopt;
}

void DesktopShell::team_import_selection() {
    if (!route().shows_editor(shell::EditorKind::Teams) || route().page != DesktopPage::Editor) return;
    team_library::team_import_selection(team_panel, shell.team_pool, shell.team_selectors);
}

}  // namespace kx::client::desktop
