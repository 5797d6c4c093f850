// The shell's team page members, forwarded to the team editor's pages over
// the view built here, and the hand-over of the match slots' library teams
// to the setup.
#include "kx/client/desktop/team_editor_calls.hpp"

#include "kx/client/bank_editor/speech_bank_picker.hpp"
#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/desktop/frontend_calls.hpp"
#include "kx/client/desktop/setup_calls.hpp"
#include "kx/client/frontend/setup_page.hpp"
#include "kx/client/setup/launch_text.hpp"
#include "kx/client/setup/match_launch.hpp"
#include "kx/client/team_editor/library_team_slots.hpp"
#include "kx/client/team_editor/original_team_page.hpp"
#include "kx/client/team_editor/setup_backdrop.hpp"
#include "kx/client/team_editor/setup_team.hpp"
#include "kx/client/team_editor/team_delete_dialog.hpp"
#include "kx/client/team_editor/team_details_dialog.hpp"
#include "kx/client/team_editor/team_files_page.hpp"
#include "kx/client/team_editor/team_library_page.hpp"
#include "kx/client/team_library/team_operations.hpp"

namespace kx::client::desktop {

// Connects the shell to the team editor by building views: bundles of shell state and callbacks
// that let the pages work without knowing the shell. The DesktopShell members below build a fresh
// view for each call and forward to the matching page function, and some view callbacks lead back
// into those members. The callbacks capture a plain pointer, so the shell must outlive any view.
// Teams travel back to the setup through select_library_teams, while team_import_selection goes
// the other way and hands the setup's pool and selectors to the team panel.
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
                // The route is stored with the job so that source_job_is_this_page can later
                // compare it with the current one. After clear_source_job_page there is no stored
                // route, and the comparison is false for every page.
                s->note_job_started();
                s->source_job_page = s->route();
            },
        .source_job_is_this_page = [s] { return s->source_job_page == s->route(); },
        .clear_source_job_page = [s] { s->source_job_page.reset(); },
        .team_details_dialog = [s](team_editor::TeamDetailsContext& c, ui::Ui& ui) { s->team_details_dialog(c, ui); },
        .team_speech_bank_view = [s](ui::Ui& ui) { s->team_speech_bank_view(ui); },
        .setup_still = [s] { return setup_still(*s); },
        .paint_setup_roster =
            [s](ui::Ui& ui, const frontend::SetupLayout& layout) {
                frontend::paint_setup_roster(frontend::original_setup_page_view(*s), ui, layout);
            },
        .speech_bank_choices =
            [s] { return bank_editor::speech_bank_choices(s->bank_panel.editor.saved(), s->data_directory.get()); },
    };
}

// The revivo values are stored by team from index 0, so entry 0 belongs to team 1 and entry 1 to
// team 2.
team_editor::SetupTeamsSummary setup_teams_summary(const DesktopShell& shell) {
    return team_editor::SetupTeamsSummary{.pool = shell.shell.team_pool,
                                          .slots = shell.shell.team_selectors,
                                          .revivo_team_1 = shell.match_options.revivo_per_team[0],
                                          .revivo_team_2 = shell.match_options.revivo_per_team[1],
                                          .starting_team = shell.match_options.first_team};
}

// Gathers what the setup currently shows into one value: pool names with their selection and
// control, scheme names, terrain preview and the team name flag. Parts the setup does not have
// stay unset.
team_editor::SetupStill setup_still(const DesktopShell& shell) {
    team_editor::SetupStill still;
    for (const PoolEntry& entry : checked_team_pool_names(shell))
        still.pool.push_back({entry.name, entry.selected, entry.control});
    // A row stands while the setup holds a scheme of its kind.
    const auto scheme = [&](bool weapons) -> std::optional<std::string> {
        // The flag picks the kind: true looks at the draft's weapons, false at its options. A
        // missing draft part gives no name, so no row is shown for it.
        if (!(weapons ? shell.shell.state.draft.weapons : shell.shell.state.draft.options)) return std::nullopt;
        return shell.setup_scheme_name(weapons, setup::SchemeNameForm::WithExtension);
    };
    still.weapon_scheme = scheme(true);
    still.option_scheme = scheme(false);
    // The texture is taken only once the preview is installed.
    if (shell.terrain.preview.installed) still.terrain_preview = shell.terrain.preview.texture;
    // Only whether such a team was found matters here; the team itself is dropped.
    still.distinct_team_names = single_selected_human_team(shell).has_value();
    return still;
}

bool DesktopShell::original_team_page(ui::Ui& root) {
    return team_editor::original_team_page(team_page_view(*this), root);
}

void DesktopShell::team_files_page(ui::Ui& ui) { team_editor::team_files_page(team_page_view(*this), ui); }

// The setup summary is built again on each call, so the page sees the match options as they are
// now.
void DesktopShell::team_library_page(ui::Ui& ui) {
    team_editor::team_library_page(team_page_view(*this), setup_teams_summary(*this), ui);
}

void DesktopShell::team_delete_dialog(ui::Ui& root) { team_editor::team_delete_dialog(team_page_view(*this), root); }

// Takes the context from its caller instead of building a view. The team page reaches it through
// the view's team_details_dialog callback, which passes the page's own context along.
void DesktopShell::team_details_dialog(team_editor::TeamDetailsContext& context, ui::Ui& panel) {
    team_editor::team_details_dialog(context, panel);
}
// The team form's speech-bank picker.
void DesktopShell::team_speech_bank_view(ui::Ui& ui) {
    // Both the team page view and the setup team view call this, so the two forms share one picker
    // over the same bank state.
    bank_editor::team_speech_bank_picker(team_bank_view(*this), ui);
}

// An unset data folder becomes an empty string, so the reader has no optional to unpack. As with
// the page view, the speech bank callback needs the shell to stay alive.
team_editor::SetupTeamView setup_team_view(DesktopShell& shell) {
    DesktopShell* s = &shell;
    return team_editor::SetupTeamView{
        .storage = team_storage_view(shell),
        .shell = shell.shell,
        .remembered_difficulty = shell.editors.team.computer_skill,
        .data_status = shell.data_notice,
        .data_directory = shell.data_directory,
        .data_folder = shell.data_folder ? shell.data_folder->string() : std::string(),
        .speech_bank_view = [s](ui::Ui& ui) { s->team_speech_bank_view(ui); },
    };
}

// The same view is built when a finished library load retries a setup team that was asked for
// earlier, so both paths work on the same shell state.
std::expected<void, std::string> DesktopShell::edit_setup_team(std::optional<std::uint32_t> slot) {
    return team_editor::edit_setup_team(setup_team_view(*this), slot);
}

std::optional<std::string> DesktopShell::select_library_teams() {
    auto view = team_page_view(*this);
    return team_editor::select_library_teams(
        view, [this](std::span<const std::uint8_t> pool, const team_import::TeamSelectors& selectors) {
            // The pool and selectors go to the setup first, and the summary changes only if they
            // were accepted. A refusal returns its error with the old summary still in place.
            if (auto applied = shell.apply_team_edits(pool, selectors); !applied) return applied;
            teams_summary = std::string(team_editor::kTeamsFromLibrary);
            return std::expected<void, std::string>{};
        });
}

void DesktopShell::team_import_selection() {
    // Does nothing unless the team editor is showing as the Editor page, which is the same test
    // the page view uses for from_setup. A library load that finishes on another page therefore
    // leaves the panel's selection alone.
    if (!route().shows_editor(shell::EditorKind::Teams) || route().page != DesktopPage::Editor) return;
    team_library::team_import_selection(team_panel, shell.team_pool, shell.team_selectors);
}

}  // namespace kx::client::desktop
