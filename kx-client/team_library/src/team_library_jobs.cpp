// The shell's three team library operations: the load and the save of
// "teams-v1.kxlib" as library jobs (content/library_job.hpp), and the
// apply step that adopts a finished job's result on the main thread. A load
// changes the working library only once its bytes decoded here; a save
// changes only the editor's saved baseline. Also the first load when the
// setup or the team pages open, and the starter teams for a new user.
#include "kx/client/team_library/team_library_jobs.hpp"

#include "kx/client/content/library_job.hpp"
#include "kx/client/source/source_worker.hpp"
#include "kx/client/team_library/quick_game_teams.hpp"
#include "kx/client/team_library/team_panel.hpp"

namespace kx::client::team_library {
namespace {

constexpr std::string_view kCancelledText = "Loading cancelled. Previous resources retained.";

content::LibraryFile team_library_file() {
    return {kLibraryFileName, kLibraryMaxBytes, content::LibraryHeader{kLibraryMagic, kLibraryVersion},
            kTeamStorageUnavailable};
}

// The load only checks the bytes on the job; the apply step decodes them again.
struct TeamLibraryLoad {
    content::LibraryFile file() const { return team_library_file(); }
    std::expected<void, std::string> verify(std::span<const std::uint8_t> bytes) const {
        return verify_team_library(bytes);
    }
    void started(const TeamStorageView& view) const {
        view.panel.library_job = TeamLibraryJob::Loading;
        view.editor.notice = "Loading saved team library…";
    }
};

struct TeamLibrarySave {
    TeamLibrary snapshot;
    content::LibraryFile file() const { return team_library_file(); }
    std::expected<std::vector<std::uint8_t>, std::string> encode() const { return encode_team_library(snapshot); }
    std::expected<void, std::string> verify(std::span<const std::uint8_t> bytes) const {
        return verify_team_library(bytes);
    }
    void started(const TeamStorageView& view) {
        view.panel.library_job = TeamLibraryJob::Saving;
        view.panel.pending_save = std::move(snapshot);
        view.editor.operation = desktop::EditorOperation::Running;
        view.editor.notice = "Saving team library…";
    }
};

}  // namespace

void load_team_library(const TeamStorageView& view) {
    if (auto started = content::start_library_job(view, TeamLibraryLoad{}); !started)
        view.editor.notice = std::move(started.error());
}

void save_team_library(const TeamStorageView& view) {
    TeamPanel& panel = view.panel;
    if (panel.form_has_pending_edits()) {
        if (auto applied = panel.editor.edit(*panel.selected, *panel.form); !applied) {
            view.editor.notice = std::move(applied.error());
            return;
        }
    }
    if (auto started = content::start_library_job(view, TeamLibrarySave{panel.editor.working()}); !started)
        view.editor.notice = std::move(started.error());
}

bool finish_team_library_job(const TeamStorageView& view, source::Inspection& inspection) {
    TeamPanel& panel = view.panel;
    if (auto* loaded = std::get_if<source::inspection::StoredContent>(&inspection)) {
        if (panel.library_job != TeamLibraryJob::Loading || loaded->file != kLibraryFileName) return false;
        panel.library_job = TeamLibraryJob::None;
        if (!loaded->bytes) {
            panel.library_loaded = true;
            if (offer_starter_teams(view))
                panel.reset_form();
            else
                view.editor.notice = "No saved team library yet. Existing teams retained.";
            return true;
        }
        auto library = TeamLibrary::decode(*loaded->bytes);
        if (!library) {
            view.editor.notice = std::move(library.error());
            return true;
        }
        panel.library_loaded = true;
        panel.editor = TeamEditor(std::move(*library));
        panel.match_slots = {};
        panel.reset_form();
        view.editor.notice = "Saved team library restored.";
        return true;
    }
    if (auto* saved = std::get_if<source::inspection::ContentSaved>(&inspection)) {
        if (panel.library_job != TeamLibraryJob::Saving || !panel.pending_save || saved->file != kLibraryFileName)
            return false;
        panel.library_job = TeamLibraryJob::None;
        panel.editor.saved_snapshot(*panel.pending_save);
        panel.pending_save.reset();
        view.editor.operation = desktop::EditorOperation::None;
        view.editor.notice = "Team library saved. These teams will be available after restarting.";
        if (std::exchange(view.editor.waiting, false)) view.go_back();
        return true;
    }
    return false;
}

bool fail_team_library_job(const TeamStorageView& view, const std::string* failure) {
    TeamPanel& panel = view.panel;
    if (panel.library_job == TeamLibraryJob::None) return false;
    // A cancelled first load is asked for again once the pages are back.
    if (panel.library_job == TeamLibraryJob::Loading && !failure && !panel.library_loaded)
        panel.library_load_requested = false;
    panel.library_job = TeamLibraryJob::None;
    panel.pending_save.reset();
    view.editor.operation = desktop::EditorOperation::None;
    view.editor.waiting = false;
    view.editor.notice = failure ? *failure : std::string(kCancelledText);
    return true;
}

bool offer_starter_teams(const TeamStorageView& view) {
    TeamPanel& panel = view.panel;
    // Only a pristine empty library: nothing in it, nothing saved, and its
    // header as saved (a library emptied by deleting its teams is not one).
    const TeamEditor& editor = panel.editor;
    if (!editor.working().teams.empty() || !editor.saved().teams.empty() || editor.working() != editor.saved())
        return false;
    panel.editor = TeamEditor(first_run_teams());
    const std::vector<LibraryTeam>& starters = panel.editor.working().teams;
    panel.match_slots = {};
    for (std::size_t i = 0; i < starters.size() && i < 2; ++i) panel.match_slots[i] = starters[i].identity;
    panel.reset_form();
    if (view.remembered_difficulty) *view.remembered_difficulty = kDefaultComputerSkill;
    view.editor.notice = "Player 1 and Player 2 are ready to play. Choose a team to rename it.";
    return true;
}

void request_saved_teams(const TeamStorageView& view) {
    if (view.panel.library_load_requested || !view.host.worker.idle()) return;
    view.panel.library_load_requested = true;
    load_team_library(view);
}

}  // namespace kx::client::team_library
