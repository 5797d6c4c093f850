// The shell's three team library operations: the load and the save of
// "teams-v1.kxlib" as library jobs (content/library_job.hpp), and the
// apply step that adopts a finished job's result on the main thread. A load
// changes the working library only once its bytes decoded here; a save
// changes only the editor's saved baseline. Also the first load when the
// setup or the team pages open, and the starter teams for a new user.
#include "kx/client/content/library_job.hpp"
#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/team_library/team_panel.hpp"

namespace kx::client::desktop {
namespace {

using team_library::TeamLibraryJob;

constexpr std::string_view kCancelledText = "Loading cancelled. Previous resources retained.";

content::LibraryFile team_library_file() {
    return {team_library::kLibraryFileName, team_library::kLibraryMaxBytes,
            content::LibraryHeader{team_library::kLibraryMagic, team_library::kLibraryVersion},
            team_library::kTeamStorageUnavailable};
}

// The load only checks the bytes on the job; the apply step decodes them again.
struct TeamLibraryLoad {
    content::LibraryFile file() const { return team_library_file(); }
    std::expected<void, std::string> verify(std::span<const std::uint8_t> bytes) const {
        return team_library::verify_team_library(bytes);
    }
    void started(DesktopShell& shell) const {
        shell.team_panel.library_job = TeamLibraryJob::Loading;
        shell.editors.team.notice = "Loading saved team library…";
    }
};

struct TeamLibrarySave {
    team_library::TeamLibrary snapshot;
    content::LibraryFile file() const { return team_library_file(); }
    std::expected<std::vector<std::uint8_t>, std::string> encode() const {
        return team_library::encode_team_library(snapshot);
    }
    std::expected<void, std::string> verify(std::span<const std::uint8_t> bytes) const {
        return team_library::verify_team_library(bytes);
    }
    void started(DesktopShell& shell) {
        shell.team_panel.library_job = TeamLibraryJob::Saving;
        shell.team_panel.pending_save = std::move(snapshot);
        shell.editors.team.operation = EditorOperation::Running;
        shell.editors.team.notice = "Saving team library…";
    }
};

}  // namespace

void DesktopShell::load_team_library() {
    if (auto started = content::start_library_job(*this, TeamLibraryLoad{}); !started)
        editors.team.notice = std::move(started.error());
}

void DesktopShell::save_team_library() {
    team_library::TeamPanel& panel = team_panel;
    if (panel.form_has_pending_edits()) {
        if (auto applied = panel.editor.edit(*panel.selected, *panel.form); !applied) {
            editors.team.notice = std::move(applied.error());
            return;
        }
    }
    if (auto started = content::start_library_job(*this, TeamLibrarySave{panel.editor.working()}); !started)
        editors.team.notice = std::move(started.error());
}

bool DesktopShell::finish_team_library_job(source::Inspection& inspection) {
    team_library::TeamPanel& panel = team_panel;
    if (auto* loaded = std::get_if<source::inspection::StoredContent>(&inspection)) {
        if (panel.library_job != TeamLibraryJob::Loading || loaded->file != team_library::kLibraryFileName)
            return false;
        panel.library_job = TeamLibraryJob::None;
        if (!loaded->bytes) {
            panel.library_loaded = true;
            if (offer_starter_teams())
                panel.reset_form();
            else
                editors.team.notice = "No saved team library yet. Existing teams retained.";
            return true;
        }
        auto library = team_library::TeamLibrary::decode(*loaded->bytes);
        if (!library) {
            editors.team.notice = std::move(library.error());
            return true;
        }
        panel.library_loaded = true;
        panel.editor = team_library::TeamEditor(std::move(*library));
        panel.match_slots = {};
        panel.reset_form();
        editors.team.notice = "Saved team library restored.";
        return true;
    }
    if (auto* saved = std::get_if<source::inspection::ContentSaved>(&inspection)) {
        if (panel.library_job != TeamLibraryJob::Saving || !panel.pending_save ||
            saved->file != team_library::kLibraryFileName)
            return false;
        panel.library_job = TeamLibraryJob::None;
        panel.editor.saved_snapshot(*panel.pending_save);
        panel.pending_save.reset();
        editors.team.operation = EditorOperation::None;
        editors.team.notice = "Team library saved. These teams will be available after restarting.";
        if (std::exchange(editors.team.waiting, false)) go_back();
        return true;
    }
    return false;
}

bool DesktopShell::fail_team_library_job(const std::string* failure) {
    team_library::TeamPanel& panel = team_panel;
    if (panel.library_job == TeamLibraryJob::None) return false;
    // A cancelled first load is asked for again once the pages are back.
    if (panel.library_job == TeamLibraryJob::Loading && !failure && !panel.library_loaded)
        panel.library_load_requested = false;
    panel.library_job = TeamLibraryJob::None;
    panel.pending_save.reset();
    editors.team.operation = EditorOperation::None;
    editors.team.waiting = false;
    editors.team.notice = failure ? *failure : std::string(kCancelledText);
    return true;
}

bool DesktopShell::offer_starter_teams() {
    if (!team_panel.editor.empty_and_unchanged()) return false;
    team_panel.editor = team_library::TeamEditor(team_library::TeamLibrary::starter_teams());
    editors.team.notice = "Player 1 and Player 2 are ready to play. Choose a team to rename it.";
    return true;
}

void DesktopShell::request_saved_teams() {
    if (team_panel.library_load_requested || !source_worker.idle()) return;
    team_panel.library_load_requested = true;
    load_team_library();
}

}  // namespace kx::client::desktop
