// The terrain operations that are not a generation, and the storage step
// the terrain pages run once a frame. A failed start leaves the pending
// operation as it was and no request in flight in the editor.
#include "kx/client/terrain_work/terrain_operations.hpp"

#include <utility>

#include "kx/base/ascii.hpp"
#include "kx/client/source/source_worker.hpp"
#include "kx/client/terrain_generation/terrain_import.hpp"
#include "kx/client/terrain_work/family/family_retention.hpp"
#include "kx/client/terrain_work/terrain_drafts.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/context/memory.hpp"

namespace kx::client::desktop {

namespace {

namespace tg = terrain_generation;
using Kind = TerrainOperationKind;
using kx::client::shell::EditorKind;
using kx::client::shell::ShellPage;

constexpr std::string_view kImportStartedText =
    "Loading terrain or drawing… Current terrain retained on error or cancellation.";
constexpr std::string_view kLibraryNeedsDataFolderText =
    "Starting-terrain libraries use the selected game-data folder and its checked theme/water catalogue. Clear the "
    "user import folder for this format.";
constexpr std::string_view kNoImportFolderText = "Choose your original game-data folder or a user import folder first.";
constexpr std::string_view kInvertedText =
    "Terrain inverted. Update preview to regenerate texture and placements. Setup changes only after Apply.";
constexpr std::string_view kResourcesSelectedText =
    "Terrain resources selected. Update the center appearance before Apply.";
// Begins with a space because terrain_retained_notice appends it directly to the data notice.
constexpr std::string_view kRetainedSuffix = " Previous terrain and saved data retained.";
constexpr std::string_view kStartLandscape = "Data/land.dat";

// True while the one shared worker runs any job. Content saves go through the same worker, so an
// import is refused during a save as well.
bool busy(const TerrainJobs& jobs) { return !jobs.source_worker.idle(); }

// Returns a view into the argument, so the text behind it must outlive the result. Input made only
// of whitespace gives an empty view, which start_terrain_import treats as no folder at all.
std::string_view trimmed(std::string_view s) {
    const auto first = s.find_first_not_of(" \t\r\n\f\v");
    if (first == std::string_view::npos) return {};
    const auto last = s.find_last_not_of(" \t\r\n\f\v");
    return s.substr(first, last - first + 1);
}

// Also clears the editor's request, so that a key already handed out by begin_generation is not
// left waiting for a job that never started. The pending operation is not touched.
void refuse(const TerrainJobs& jobs, std::string text) {
    jobs.terrain.editor.clear_request();
    jobs.terrain.notice = std::move(text);
}

bool editor_from_setup(const TerrainJobs& jobs) {
    return jobs.shell.page == ShellPage::SetupEditor && jobs.shell.editor_kind == EditorKind::Terrain;
}

// The setup plays the terrain it adopted from this very data folder.
bool adopted_terrain_of_setup(const TerrainJobs& jobs) {
    return editor_from_setup(jobs) && jobs.terrain.setup_terrain && jobs.scene_terrain == kAdoptedLandscapePath &&
           jobs.terrain.setup_terrain_folder == jobs.data_folder;
}

}  // namespace

// Checks run from the cheapest to the one with an effect: busy worker, library with a user folder,
// no folder at all, and only then begin_generation. The busy case sets the notice directly instead
// of calling refuse, because refuse would clear the request that the running job is meant to
// answer.
void start_terrain_import(const TerrainJobs& jobs) {
    TerrainPanel& t = jobs.terrain;
    if (busy(jobs)) {
        t.notice = std::string(kTerrainBusyText);
        return;
    }
    const std::string_view folder = trimmed(t.import_folder);
    if (t.import_format == static_cast<std::uint8_t>(tg::ImportKind::StartLibrary) && !folder.empty())
        return refuse(jobs, std::string(kLibraryNeedsDataFolderText));
    if (folder.empty() && !jobs.data_directory) return refuse(jobs, std::string(kNoImportFolderText));
    auto key = t.editor.begin_generation();
    if (!key) return refuse(jobs, key.error());
    // A format above 3 falls back to 0 before the cast, so 4 is imported as kind 0 and the enum
    // never receives a value outside 0 to 3.
    const auto kind = static_cast<tg::ImportKind>(t.import_format <= 3 ? t.import_format : 0);
    // The key's identity travels with the job and comes back as the result's tag;
    // finish_terrain_import takes only a result whose tag equals the pending identity.
    tg::ImportRequest request{t.import_name, key->identity, kind};
    auto started = folder.empty() ? jobs.source_worker.import_terrain(jobs.data_directory, std::move(request))
                                  : jobs.source_worker.import_user_terrain(std::string(folder), std::move(request));
    if (!started) return refuse(jobs, started.error());
    // From here the worker has accepted the job. The fingerprint, the running flag and the pending
    // operation are written only now, which is what lets every refusal above leave them alone.
    jobs.source_worker.request_fingerprint = jobs.setup_fingerprint();
    jobs.data_job_running = true;
    PendingTerrainOperation op;
    op.kind = Kind::EditorImport;
    op.request = {*key, jobs.data_directory, jobs.data_folder};
    // The file name is recorded only for an import from the game-data folder. After acceptance
    // finish_terrain_import copies it to preview.imported_from.
    if (folder.empty()) op.imported_file = t.import_name;
    t.pending = std::move(op);
    t.notice = std::string(kImportStartedText);
}

// Lends the import fields the library's values, runs the ordinary import and puts the user's own
// entries back whether or not it started. This works because start_terrain_import copies the name
// and format into its request before returning. The emptied folder field makes it read from the
// data folder, which this format demands.
void import_start_terrain_library(const TerrainJobs& jobs) {
    TerrainPanel& t = jobs.terrain;
    std::string name = std::exchange(t.import_name, std::string(kStartTerrainLibraryPath));
    std::string folder = std::exchange(t.import_folder, std::string());
    const std::uint8_t format = std::exchange(t.import_format, static_cast<std::uint8_t>(tg::ImportKind::StartLibrary));
    start_terrain_import(jobs);
    t.import_name = std::move(name);
    t.import_folder = std::move(folder);
    t.import_format = format;
}

// The drawing is inverted first, and the draft, the family centre and the mask follow only on
// success, so a refusal changes nothing but the notice.
void invert_terrain_drawing(const TerrainJobs& jobs) {
    TerrainPanel& t = jobs.terrain;
    if (busy(jobs)) {
        t.notice = std::string(kTerrainBusyText);
        return;
    }
    if (auto inverted = t.editor.invert_drawing(); !inverted) {
        t.notice = inverted.error();
        return;
    }
    t.draft.drawing_mode = true;
    sync_family_centre(t);
    // The revision recorded for the mask belonged to the drawing before it was inverted.
    t.mask.revision.reset();
    t.notice = std::string(kInvertedText);
}

// Copies the draft's theme and water into the editor's terrain and every chooser card. An
// operation still pending blocks this even when the worker is idle.
std::expected<void, std::string> select_terrain_resources(const TerrainJobs& jobs) {
    TerrainPanel& t = jobs.terrain;
    if (busy(jobs) || !t.pending.empty()) return std::unexpected(std::string(kResourcesBusyText));
    const terrain_editor::TerrainSettings& draft = t.draft;
    // The edit starts from the editor's own settings and replaces only theme and water, so other
    // unfinished changes in the draft do not slip in. It comes before the cards because it can
    // fail, and the cards must then keep their old resources.
    if (t.editor.current) {
        terrain_editor::TerrainSettings settings = t.editor.current->settings;
        settings.theme = draft.theme;
        settings.water = draft.water;
        if (auto edited = t.editor.edit_settings(settings); !edited) return edited;
    }
    if (t.family) {
        for (ChooserCard& card : t.family->cards) {
            card.draft.settings.theme = draft.theme;
            card.draft.settings.water = draft.water;
        }
    }
    t.notice = std::string(kResourcesSelectedText);
    return {};
}

// A missing theme or water keeps the draft's present one. select_terrain_resources reads its
// values from the draft, so the new names are written there first and rolled back if it refuses.
std::expected<void, std::string> choose_terrain_resources(const TerrainJobs& jobs, std::optional<std::string> theme,
                                                          std::optional<std::string> water) {
    terrain_editor::TerrainSettings& draft = jobs.terrain.draft;
    std::string old_theme = draft.theme;
    std::string old_water = draft.water;
    if (theme) draft.theme = std::move(*theme);
    if (water) draft.water = std::move(*water);
    auto selected = select_terrain_resources(jobs);
    if (!selected) {
        draft.theme = std::move(old_theme);
        draft.water = std::move(old_water);
    }
    return selected;
}

// Turns the typed codes and the draft into settings, then either runs the follow-up at once or
// starts a generation that carries the follow-up to its end. A code that cannot be parsed is
// reported before a missing terrain.
void commit_terrain_drafts(const TerrainJobs& jobs, std::uint8_t follow_up) {
    TerrainPanel& t = jobs.terrain;
    const TerrainPanel& panel = t;
    auto parsed = terrain_editor::parse_terrain_code_input(
        panel.draft, panel.landscape_code_text, panel.code_profile, panel.object_code_decimal,
        t.editor.current ? t.editor.current->provenance : std::nullopt);
    if (!parsed) {
        t.notice = parsed.error();
        return;
    }
    if (!t.editor.current) {
        t.notice = std::string(kNoTerrainText);
        return;
    }
    // Equal settings alone are not enough to skip the render: a document marked needs_update has
    // edits its landscape does not yet show, and save_terrain would refuse it.
    if (*parsed == t.editor.current->settings && !t.editor.current->needs_update) {
        run_terrain_follow_up(jobs, follow_up);
        return;
    }
    start_terrain_generation(jobs, -1, follow_up);
}

// Saving, NamedWrite and FamilySave are not offered for cancelling, nor is an empty operation.
// cancel_terrain_operation does not ask this function itself, so the decision rests with its
// caller.
bool terrain_operation_cancellable(const PendingTerrainOperation& operation) {
    return !operation.empty() && operation.kind != Kind::Saving && operation.kind != Kind::NamedWrite &&
           operation.kind != Kind::FamilySave;
}

// Stops the worker first, then drops the pending operation and the editor's request, so a result
// that still arrives finds nothing it answers.
void cancel_terrain_operation(const TerrainJobs& jobs) {
    TerrainPanel& t = jobs.terrain;
    if (busy(jobs)) jobs.source_worker.cancel();
    t.pending = {};
    t.editor.clear_request();
    t.initial_choices_requested = false;
    t.notice = std::string(kTerrainCancelledText);
}

// An operation still pending while the worker is idle has ended without a handler taking it over.
// Everything it had staged is dropped, and the data notice is shown as the reason with the
// retained suffix behind it. Returns true only when it cleaned something up.
bool terrain_retained_notice(const TerrainJobs& jobs) {
    TerrainPanel& t = jobs.terrain;
    if (t.pending.empty() || busy(jobs)) return false;
    t.pending = {};
    t.editor.clear_request();
    t.regeneration_pending = false;
    t.preparing_start_library = false;
    t.staged_family.reset();
    t.staged_preview.reset();
    t.close_after_storage = false;
    t.initial_choices_requested = false;
    t.notice = jobs.data_notice + std::string(kRetainedSuffix);
    return true;
}

// One step per frame, in a fixed order: clear a dead operation, stop if a job runs, hand over the
// focus, then start at most one of the saved-terrain load and the automatic import. The family is
// considered last, once those have had their chance to occupy the worker.
void terrain_storage_action(const TerrainJobs& jobs, const ui::Context& ctx) {
    TerrainPanel& t = jobs.terrain;
    terrain_retained_notice(jobs);
    if (busy(jobs)) return;
    if (t.pending.empty()) {
        // The stored widget is taken out exactly once. If the interface already has a focus
        // request, that one wins and the stored widget is dropped.
        if (auto widget = std::exchange(t.focus_after_job, std::nullopt)) {
            ctx.with_memory([&](ui::Memory& memory) {
                if (!memory.focus_request) memory.focus_request = *widget;
            });
        }
    }
    // The saved terrain is requested in the first idle frame. Because the import is the else
    // branch, it waits for a later frame in which nothing is pending.
    if (!t.saved_terrain_requested) {
        t.saved_terrain_requested = true;
        load_saved_terrain(jobs);
    } else if (t.auto_import_requested && t.pending.empty()) {
        // Cleared before the folder check, so the request is used up even when no data folder is
        // loaded.
        t.auto_import_requested = false;
        if (jobs.data_directory) {
            // The five start terrains stand in for the choices kept from the
            // last run until those can be restored.
            if (adopted_terrain_of_setup(jobs)) {
                // Opened over the setup that plays its adopted terrain: the
                // editor shows a copy of that terrain, not the workshop's import.
                t.editor.reopen(t.setup_terrain);
                jobs.refresh_terrain_drafts();
            } else if (editor_from_setup(jobs) && !t.editor.current &&
                base::equal_ignoring_ascii_case(jobs.scene_terrain, kStartLandscape)) {
                t.initial_choices_requested = true;
                load_initial_terrain_choices(jobs);
            } else {
                start_terrain_import(jobs);
            }
        }
    }
    // A changed family is kept once nothing else runs.
    if (!busy(jobs) && t.pending.empty() && t.family && t.family_changed && !t.family_retention_refused &&
        jobs.storage.folder && jobs.storage.folder("").has_value())
        (void)jobs.retain_terrain_family();
}

}  // namespace kx::client::desktop
