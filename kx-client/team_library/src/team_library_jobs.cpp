// The shell's three team library operations: the load and the save of
// "teams-v1.kxlib" as source-worker jobs through the content store, and the
// apply step that adopts a finished job's result on the main thread. A load
// changes the working library only once its bytes decoded here; a save
// changes only the editor's saved baseline. Also the first load when the
// setup or the team pages open, and the starter teams for a new user.
#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/desktop/storage.hpp"
#include "kx/client/team_library/team_panel.hpp"

namespace kx::client::desktop {
namespace {

using team_library::TeamLibraryJob;

constexpr std::string_view kCancelledText = "Loading cancelled. Previous resources retained.";

ContentHeader team_library_header() {
    return ContentHeader::of(team_library::kLibraryMagic, team_library::kLibraryVersion);
}

}  // namespace

std::expected<std::shared_ptr<ContentStore>, std::string> DesktopShell::open_team_library_store() {
    auto folder = user_storage_dir(team_library::kTeamStorageUnavailable);
    if (!folder) return std::unexpected(std::move(folder.error()));
    if (auto outside = check_outside_game_data(*folder, original_data_roots()); !outside)
        return std::unexpected(std::move(outside.error().text));
    auto store = stores->open_content(*folder, team_library::kLibraryFileName, team_library::kLibraryMaxBytes,
                                      {original_data_roots(), team_library_header()});
    if (!store) return std::unexpected(std::move(store.error()));
    if (!*store) return std::unexpected(std::string(team_library::kTeamStorageUnavailable));
    return std::shared_ptr<ContentStore>(std::move(*store));
}

void DesktopShell::load_team_library() {
    auto store = open_team_library_store();
    if (!store) {
        editors.team.notice = std::move(store.error());
        return;
    }
    auto started =
        source_worker.load_content(std::move(*store), std::string(team_library::kLibraryFileName),
                                   [](std::span<const std::uint8_t> bytes,
                                      const source::JobContext&) -> std::expected<source::OwnedPayload, std::string> {
                                       // Only checked here; the apply step decodes the bytes again.
                                       if (auto ok = team_library::verify_team_library(bytes); !ok)
                                           return std::unexpected(std::move(ok.error()));
                                       return source::OwnedPayload{};
                                   });
    if (!started) {
        editors.team.notice = std::move(started.error());
        return;
    }
    source_worker.request_fingerprint = setup_fingerprint();
    data_job_running = true;
    team_panel.library_job = TeamLibraryJob::Loading;
    editors.team.notice = "Loading saved team library…";
}

void DesktopShell::save_team_library() {
    team_library::TeamPanel& panel = team_panel;
    if (panel.form_has_pending_edits()) {
        if (auto applied = panel.editor.edit(*panel.selected, *panel.form); !applied) {
            editors.team.notice = std::move(applied.error());
            return;
        }
    }
    auto store = open_team_library_store();
    if (!store) {
        editors.team.notice = std::move(store.error());
        return;
    }
    team_library::TeamLibrary snapshot = panel.editor.working();
    auto encoded = team_library::encode_team_library(snapshot);
    if (!encoded) {
        editors.team.notice = std::move(encoded.error());
        return;
    }
    auto started = source_worker.save_content(std::move(*store), std::string(team_library::kLibraryFileName),
                                              std::move(*encoded), team_library::verify_team_library);
    if (!started) {
        editors.team.notice = std::move(started.error());
        return;
    }
    source_worker.request_fingerprint = setup_fingerprint();
    data_job_running = true;
    panel.library_job = TeamLibraryJob::Saving;
    panel.pending_save = std::move(snapshot);
    editors.team.operation = EditorOperation::Running;
    editors.team.notice = "Saving team library…";
}

bool DesktopShell::finish_team_library_job(source::Inspection& inspection) {
    team_library::TeamPanel& panel = team_panel;
    if (auto* loaded = std::get_if<source::inspection::ContentLoaded>(&inspection)) {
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
