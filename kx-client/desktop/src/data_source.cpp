// Finished data jobs reach the interface: once a frame the shell takes the
// search's outcome, cancels a job whose inputs changed, takes the pending
// job's result and applies it to the page that asked for it, with the status
// texts the pages show. Adopting the game-data folder passes through here.
#include <fmt/format.h>

#include "kx/assets/path.hpp"
#include "kx/base/overloaded.hpp"
#include "kx/client/bank_catalogue/bank_catalogue.hpp"
#include "kx/client/content/library_result.hpp"
#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/desktop/frontend_calls.hpp"
#include "kx/client/desktop/menu_calls.hpp"
#include "kx/client/desktop/scene_preview_upload.hpp"
#include "kx/client/desktop/setup_calls.hpp"
#include "kx/client/frontend_menu/menu_job.hpp"
#include "kx/client/legacy_inspection/legacy_inspection.hpp"
#include "kx/client/match_scene/world_scene.hpp"
#include "kx/client/menu/menu_loaders.hpp"
#include "kx/client/preferences/data_folder_record.hpp"
#include "kx/client/setup/play_setup_actions.hpp"
#include "kx/client/source/data_health.hpp"
#include "kx/client/team_import/team_import.hpp"
#include "kx/client/viewer/sampling.hpp"
#include "kx/client/weapon_editor/weapon_editor.hpp"
#include "kx/formats/team.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/context/memory.hpp"
#include "kx/ui/paint/texture.hpp"

namespace kx::client::desktop {

namespace {

using kx::client::shell::EditorKind;
using source::SourcePoll;
namespace detection = source::data_detection;
namespace ins = source::inspection;

// discovery_text compares failure reasons with this exact text, so a different wording would make
// an absent folder count as a failure worth naming.
constexpr std::string_view kFolderNotPresent = "Folder not present.";

// A menu artwork job that a folder file's reader refused names the file as
// damaged, over the page and in the folder's health.
void note_refused_menu_file(DesktopShell& shell, std::string_view text) {
    // Texts that refused_folder_file does not recognise as a refusal pass without effect, so both
    // the failed and the finished artwork job can hand over whatever status they have.
    if (auto refused = frontend_menu::refused_folder_file(text)) {
        menu::MenuShell view = menu_shell(shell);
        menu::note_damaged_data(view, std::move(*refused));
    }
}

// Names the first folder that failed for a reason other than being absent. With one absent folder
// followed by an unreadable one, the text names the second; if all are absent, the general
// sentence is used.
std::string discovery_text(const detection::NotFound& not_found) {
    for (const auto& f : not_found.failures)
        if (f.reason != kFolderNotPresent)
            return fmt::format("No usable game-data folder found. {}: {} Choose your Davove 2 folder to continue.",
                               f.root, f.reason);
    return "No game-data folder found in the usual locations. Choose your Davove 2 folder to continue.";
}

// Null for a pending or cancelled poll, for a poll without a result and for a real inspection. The
// pointer refers into polled and must not outlive it or a new value in its result.
const std::string* failure_text(const SourcePoll& polled) {
    if (polled.kind != SourcePoll::Kind::Finished || !polled.result) return nullptr;
    return std::get_if<std::string>(&*polled.result);
}

// Gives the widget focus on the next frame unless another request is waiting.
void request_focus(const ui::Context& ctx, ui::Id widget) {
    ctx.with_memory([&](ui::Memory& memory) {
        if (!memory.focus_request) memory.focus_request = widget;
    });
}

// A stored text is returned as it stands; a count goes into the single placeholder of counted, so
// 3 with "{} framed blocks" gives "3 framed blocks". The pattern arrives at run time, hence
// fmt::runtime.
std::string count_or_text(const std::variant<std::size_t, std::string>& value, std::string_view counted) {
    if (const auto* text = std::get_if<std::string>(&value)) return *text;
    return fmt::format(fmt::runtime(counted), std::get<std::size_t>(value));
}

std::string legacy_summary(const std::string& path, const preview::LegacyInspection& record) {
    // There is no catch-all handler here: a further record kind does not compile until it gets its
    // own sentence.
    return std::visit(
        base::Overloaded{
            [&](const preview::LegacySession& s) {
                return fmt::format(
                    "{}: session configuration seed {}, {}, {} retained stream bytes; {}. Match playback is "
                    "unavailable.",
                    path, s.seed, count_or_text(s.teams, "{} selected teams"), s.stream_bytes,
                    count_or_text(s.blocks, "{} framed blocks"));
            },
            [&](const preview::LegacyStatistics& s) {
                return fmt::format("{}: {} retained result bytes. Result interpretation is pending.", path, s.retained);
            },
            [&](const preview::LegacyServers& s) {
                return fmt::format("{}: {} stored server entries. Connection support is unavailable.", path, s.entries);
            },
        },
        record.holds);
}

}  // namespace

PageRoute page_route(shell::ShellPage page, shell::EditorKind editor) {
    using P = shell::ShellPage;
    // The switch has no default, which lets a compiler warn about a page left out; the return
    // below it serves values outside the enumeration. Only the two editor pages pass the editor
    // on, so for every other page that argument has no effect.
    switch (page) {
        case P::Home: return {DesktopPage::Home};
        case P::LocalPlay: return {DesktopPage::Play};
        case P::Setup: return {DesktopPage::Setup};
        case P::SetupRecord: return {DesktopPage::ScenePreview};
        case P::Match: return {DesktopPage::Match};
        case P::Results: return {DesktopPage::Results};
        case P::Multiplayer: return {DesktopPage::Multiplayer};
        case P::Resources: return {DesktopPage::Library};
        case P::ResourceViewer: return {DesktopPage::ResourceViewer};
        case P::HomeChoice: return {DesktopPage::Settings};
        case P::SetupEditor: return {DesktopPage::Editor, editor};
        case P::ResourceEditor: return {DesktopPage::LibraryFeature, editor};
    }
    return {DesktopPage::Home};
}

bool DesktopShell::team_editor_shown() const { return route().shows_editor(EditorKind::Teams); }
bool DesktopShell::local_setup_shown() const { return route().page == DesktopPage::Setup; }

// One frame's turn for background work. The search outcome comes first, then the check for changed
// inputs, then the job's result, and only afterwards the follow-up requests, which can use a
// worker that this same call has found finished.
void DesktopShell::poll_data_jobs(const ui::Context& ctx) {
    if (source_worker.discovering()) {
        // Read before the outcome is taken, so that apply_discovery learns whether this very
        // search had been told to stop.
        const bool cancelled = source_worker.cancel_requested();
        if (auto arrived = source_worker.take_discovery())
            apply_discovery(std::move(arrived->first), arrived->second, cancelled);
    }
    // A job whose inputs changed since it started answers a question nobody asks any more.
    if (source_worker.request_fingerprint && !source_worker.idle() &&
        *source_worker.request_fingerprint != setup_fingerprint())
        source_worker.cancel();
    // A job cancelled just above is still polled here, and its end goes through apply_inspection
    // like any other, which is where its page request gets closed.
    source::SourcePoll polled = source_worker.poll();
    // The fingerprint belongs to the job that has just ended. It goes before the result is
    // applied, because a handler may start a new job that records its own.
    if (polled.kind != source::SourcePoll::Kind::Pending) source_worker.request_fingerprint.reset();
    // A setup scheme load that ends leaves its outcome in the data status
    // line; the setup's own line, which said it was loading, says it too, so
    // that it never reads as loading once nothing loads (a scheme file that
    // fails its check is not tried again by itself: its path stays pending).
    const bool scheme_loading = polled.kind != source::SourcePoll::Kind::Pending &&
                                setup_notice.starts_with("Loading ") &&
                                setup_notice.ends_with(setup::kSchemeLoadingTail);
    apply_inspection(ctx, std::move(polled));
    // The second look at the line protects a text written while the result was applied: only a
    // line that still reads as loading is replaced by the data status.
    if (scheme_loading && setup_notice.ends_with(setup::kSchemeLoadingTail)) setup_notice = data_notice;
    start_pending_frontend_cue();
    menu_audio.poll();
    // The start-up language request: once per run, after the run's first
    // folder is adopted, as soon as the worker is free for it.
    if (!startup_language_requested && data_directory && source_worker.idle()) {
        // Set before the load is asked for, so a start that fails is not repeated on every frame.
        startup_language_requested = true;
        load_language_data(kStartupLanguageKind, 0);
    }
}

// Applies the outcome of the folder search if nobody has chosen a folder in the meantime. The
// running flags are cleared in either case, or the interface would keep waiting for a search that
// is over.
void DesktopShell::apply_discovery(detection::Outcome outcome, std::uint64_t count, bool cancelled) {
    discovery_running = false;
    discovery_user_running = false;
    data_job_running = false;
    // A search started under count 4 is dropped once take_over_folder_choice has made the count 5.
    // The other conditions cover a search stopped on request and a count that can no longer grow.
    if (count != folder_choice_count || cancelled || user_inspects || folder_choice_run_out) return;
    std::visit(base::Overloaded{
                   [&](const detection::Invalid& invalid) {
                       data_notice = fmt::format(
                           "Could not check game-data folders: {}. Choose your Davove 2 folder to continue.",
                           detection::to_string(invalid.error));
                   },
                   [&](const detection::NotFound& not_found) { data_notice = discovery_text(not_found); },
                   [&](detection::Found& found) {
                       const std::string report = source::data_health::report(found.health);
                       auto remembered = adopt_folder(
                           source::inspection::Index{found.root, found.health, found.directory, found.file_count});
                       // adopt_folder has already cleared the scene probe and written its own data
                       // status, so the label, probe and notice of the found folder are set after
                       // it. Setting them earlier would lose the probe and the notice.
                       data_folder_label = found.root;
                       scene_probe = found.probe;
                       data_notice = fmt::format("Found game data in {}. {}", found.root, report);
                       if (!remembered) data_notice += remembered.error();
                   },
               },
               outcome);
}

// Having no place for the record counts as success, and nothing is written. Otherwise the text of
// the first failing step, encoding or writing, is returned.
std::expected<void, std::string> DesktopShell::remember_data_folder(const std::string& folder) {
    if (!data_folder_location) return {};
    auto record = encode_data_folder_record(folder);
    if (!record) return std::unexpected(record.error().text);
    auto written = write_user_file(*data_folder_location, *record);
    if (!written) return std::unexpected(written.error().text);
    return {};
}

// Makes the folder current and drops what was read from the former one. Both a successful search
// and a finished folder inspection end here. The returned error concerns only the saved record:
// the folder is in use even when it could not be remembered, and the error text has already been
// reported by then.
std::expected<void, std::string> DesktopShell::adopt_folder(const source::inspection::Index& index) {
    // Playback belonging to the former folder is stopped while that folder is still the current
    // one; the speech request and the audio origin go with it.
    services->stop_cue_voices(*this);
    speech_playing = false;
    requests.speech.reset();
    audio_origin = false;
    settings.artwork_attempted = false;  // the artwork of this folder is still to import
    data_directory = index.directory;
    // Stops at the maximum instead of wrapping round to a generation that was in use before.
    if (data_generation != UINT64_MAX) ++data_generation;
    setup_panel.forget_index();
    menu_audio.set_source(data_directory);
    std::expected<void, std::string> remembered;
    // The text begins with a space because it is appended to a finished sentence in the data
    // status. The caller that shows it alone cuts that space off with substr(1).
    if (auto r = remember_data_folder(index.folder); !r)
        remembered = std::unexpected(fmt::format(" The game-data folder will not be remembered: {}", r.error()));
    data_folder = std::filesystem::path(index.folder);
    data_file_count = index.file_count;
    // What came from the previous folder no longer describes this one.
    scene_probe.reset();
    scene_outdated = true;
    // The view mode is the one part of the preview that survives a change of folder; everything
    // else in it is replaced by an empty preview.
    const viewer::ViewerMode saved_mode = resource_preview.saved_mode;
    resource_preview = RetainedResourcePreview{};
    resource_preview.saved_mode = saved_mode;
    scene_preview = RetainedScene{};
    scene_textures = {};
    retained_weapons.reset();
    frontend.hub.defaults_failed = false;  // this folder's scheme is still to try
    forget_scheme_loads();
    // The catalogue and the chosen bank go together, so that no selection points into a catalogue
    // of another folder.
    catalogue.reset();
    bank_selection.reset();
    resource_viewer.choice = 0;
    resource_viewer.listed_entries.clear();
    resource_viewer.entry_total = 0;
    resource_viewer.slot_count = 0;
    // Without a health record the status gives only the file count; with one, the health report
    // follows the count.
    data_notice = index.health ? fmt::format("Indexed {} data files. {}", index.file_count,
                                             source::data_health::report(*index.health))
                               : fmt::format("Indexed {} data files.", index.file_count);
    if (!remembered) {
        data_notice += remembered.error();
        // The data status is replaced as soon as the search reports, and is
        // shown only on the game-data pages: the failure goes over every page.
        report_save_failure(SavedRecord::DataFolder, remembered.error().substr(1));
    } else {
        // A successful record closes the failure an earlier adoption may have left over the pages.
        resolve_save_failure(SavedRecord::DataFolder);
    }
    // From here on the health is that of the new folder. If it lists damaged members, the first of
    // them is the one named over the pages.
    data_health = index.health;
    data_problems_reported = false;
    // A damaged file the check found beyond the starter files goes over
    // every page, as a damaged member found later does.
    if (data_health && !data_health->damaged_members.empty())
        report_damaged_data(source::data_health::damaged_member_sentence(data_health->damaged_members.front()));
    // Called after the directory, the health and the notices have all been changed to the new
    // folder.
    services->refresh_readiness_notice(*this);
    return remembered;
}

// A weapon scheme the job refused: its file is counted as damaged and named
// over every page, and the load then fails where any failed load would.
void DesktopShell::record_refused_weapons(source::SourcePoll& polled) {
    // Finds the weapons result inside the poll, if there is one. An absent result, a failure text
    // or another kind of inspection leaves both pointers null and the poll untouched.
    auto* inspection = polled.result ? std::get_if<source::Inspection>(&*polled.result) : nullptr;
    auto* weapons = inspection ? std::get_if<source::inspection::Weapons>(inspection) : nullptr;
    if (!weapons || !weapons->damaged) return;
    menu::MenuShell view = menu_shell(*this);
    menu::note_damaged_data(view, std::move(*weapons->damaged));
    // Replacing the result with a text turns the poll into an ordinary failure for
    // apply_inspection. It also destroys the object that weapons points to, so the damage record
    // has to be moved out first.
    polled.result = std::string(source::inspection::kWeaponSchemeRefused);
}

// Sends a poll that is no longer pending to one of two ends: a real inspection goes to
// apply_finished, anything else to route_failure and, if no page request ended it there, to
// general_failure.
void DesktopShell::apply_inspection(const ui::Context& ctx, source::SourcePoll polled) {
    if (polled.kind == SourcePoll::Kind::Pending) return;
    // Cleared before any handler runs. A handler that starts the next job sets it again through
    // note_job_started, and clearing it afterwards would hide that job.
    data_job_running = false;
    // Must come before the test below, which would otherwise take a refused weapon scheme for a
    // finished inspection.
    record_refused_weapons(polled);
    const bool finished_inspection = polled.result && std::holds_alternative<source::Inspection>(*polled.result);
    if (!finished_inspection) {
        if (route_failure(ctx, polled)) return;
        general_failure(polled);
        return;
    }
    job_state = kJobStateIdle;
    // The stored widget is used up even when the setup page is no longer shown, so an old request
    // cannot pull the focus there later.
    if (auto widget = std::exchange(focus_return, std::nullopt); widget && local_setup_shown())
        request_focus(ctx, *widget);
    apply_finished(ctx, std::get<source::Inspection>(std::move(*polled.result)));
}

// The pending page requests in their fixed order; true when one of them ended
// the call.
bool DesktopShell::route_failure(const ui::Context& ctx, const source::SourcePoll& polled) {
    // Null here means that the job was cancelled, once the test below has passed. The branches
    // that follow use it to choose between the failure text and a cancellation text.
    const std::string* failure = failure_text(polled);
    const bool cancelled = polled.kind == SourcePoll::Kind::Cancelled;
    if (!failure && !cancelled) return true;  // a finished poll without a result carries nothing
    source_job_page.reset();
    // Each of these may claim the failure, and the first that does ends the call. The first two
    // are given the null pointer for a cancellation, the next two a ready text.
    if (fail_team_library_job(failure)) return true;
    if (fail_bank_library_job(failure)) return true;
    if (fail_terrain_storage(failure ? *failure : std::string(source::kCancelledText))) return true;
    if (content::fail_library_job(schemes, failure ? *failure : std::string(source::kCancelledText))) return true;

    if (requests.mission != MissionRequest::Idle) {
        // Read before the request is set back to Idle, because the cancellation text differs
        // between saving progress and preparing a mission.
        const bool progress = requests.mission == MissionRequest::SaveProgress;
        requests.mission = MissionRequest::Idle;
        requests.mission_waiting = false;
        if (failure)
            mission_notice = *failure;
        else
            mission_notice = progress ? "Progress save stopped. Retry saving or reload to confirm saved progress."
                                      : "Mission preparation cancelled. Previous selections and progress retained.";
        return true;
    }
    // The request is taken out at once, so it is closed on both paths. A superseded cue ends
    // without a notice and without moving the focus.
    if (auto cue = std::exchange(requests.frontend_cue, std::nullopt)) {
        if (cue->superseded) return true;  // a newer request took its place
        settings_notice = failure ? fmt::format("Frontend cue could not load: {}", *failure)
                                  : std::string("Frontend cue loading cancelled.");
        restore_request_focus(*cue, ctx);
        return true;
    }
    // Unlike the requests above, language, about and artwork do not end the call. Their own notice
    // is written, and general_failure still puts its text into the data status.
    if (requests.language) {
        requests.language.reset();
        language_notice = failure ? fmt::format("Language not changed: {}", *failure)
                                  : std::string("Language loading cancelled; accepted text is retained.");
    }
    if (requests.about) {
        requests.about.reset();
        about_notice = failure ? fmt::format("About document could not be loaded: {}", *failure)
                               : std::string("Document loading cancelled. Retry when the data operation has finished.");
    }
    job_state = kJobStateIdle;
    if (requests.artwork) {
        requests.artwork.reset();
        // A failure is shown in the job's own words; only a cancellation gets a fixed text.
        artwork_notice = failure ? *failure : std::string("Menu artwork loading was cancelled. Retry from Settings.");
        note_refused_menu_file(*this, failure ? *failure : std::string_view());
    }
    if (auto widget = std::exchange(focus_return, std::nullopt); widget && local_setup_shown())
        request_focus(ctx, *widget);
    // Tells apply_inspection that the general texts are still to be written.
    return false;
}

void DesktopShell::general_failure(const source::SourcePoll& polled) {
    // Done for failures and cancellations alike, before any of the early returns below.
    abandon_terrain_operation();
    if (const std::string* failure = failure_text(polled)) {
        editors.scheme.weapon_load_wait = false;
        // A waiting speech request receives the failure through the same function that takes its
        // audio when the job succeeds, and the data status is left alone.
        if (requests.speech) {
            apply_speech_cue(*failure);
            return;
        }
        (std::exchange(audio_origin, false) ? settings_notice : data_notice) = *failure;
        return;
    }
    // The exchange reads the origin and clears it in one step, so a later job's message is not
    // sent to the settings page by mistake.
    if (std::exchange(audio_origin, false)) {
        requests.speech.reset();
        settings_notice = "Audio opening cancelled. Previous playback retained.";
        return;
    }
    bank_library_loading = false;
    data_notice = "Loading cancelled. Previous folder, setup and previews retained.";
}

// Hands a finished result to the page it was loaded for. The inspection is held by value, so the
// handlers may move large parts out of it.
void DesktopShell::apply_finished(const ui::Context& ctx, source::Inspection inspection) {
    namespace s = source::inspection;
    // The exact handlers win over the generic one at the end. A new result kind therefore compiles
    // without a handler of its own and is dropped in silence, so its handler has to be added here
    // by hand.
    std::visit(
        base::Overloaded{
            [&](s::MissionMenu& menu) {
                // A result without a menu leaves the mission page as it is.
                if (menu.menu) apply_mission_menu(*menu.menu);
            },
            [&](s::MissionPrepared& prepared) { apply_mission_prepared(std::move(prepared.bundle)); },
            [&](s::MissionRefused& refused) { apply_mission_refused(std::move(refused)); },
            [&](s::MissionProgressSaved& saved) { apply_saved_mission_progress(saved.progress); },
            [&](s::Index& index) { (void)adopt_folder(index); },
            [&](s::Setup& setup) { apply_setup_import(setup); },
            [&](s::File& file) {
                data_notice =
                    fmt::format("Read {} ({} bytes). Format validity has not been checked.", file.path, file.length);
            },
            [&](s::Options& options) {
                // A load the services were waiting for ends here; only an option scheme nobody
                // there claims is imported into the setup.
                if (services->finish_option_load(*this, options)) return;
                const std::string summary =
                    fmt::format("{} ({} bytes): option scheme selected.", options.path, options.length);
                if (auto r = shell.import_options(std::move(options.bytes)); !r) {
                    data_notice = r.error();
                    return;
                }
                // Stored only after the import succeeded, so a refused scheme leaves the summary
                // of the previous one standing.
                options_summary = summary;
                data_notice = "Option scheme imported.";
                keep_imported_setup_scheme(false, options.path);
            },
            [&](s::Weapons& weapons) { apply_weapons(weapons); },
            [&](s::Teams& teams) {
                // Closed before the import is looked at, so a result that carries no teams still
                // ends the page's wait.
                source_job_page.reset();
                if (!teams.import) return;
                const auto pool = teams.import->pool();
                // With the team editor open the pool goes to the editor, and the setup's teams
                // stay as they are.
                if (team_editor_shown()) {
                    import_team_pool_into_editor(pool);
                    return;
                }
                // Whole records only: a pool three records long gives 3.
                const std::size_t count = pool.size() / formats::kTeamRecordSize;
                if (auto r =
                        shell.import_teams(std::vector<std::uint8_t>(pool.begin(), pool.end()), team_import::kNoTeams);
                    !r) {
                    data_notice = r.error();
                    return;
                }
                // Slots chosen earlier pointed into the former pool and could name other teams in
                // this one.
                selected_team_slots = {};
                teams_summary =
                    fmt::format("{} ({} bytes): {} stored teams. Choose teams below.", teams.path, teams.length, count);
                data_notice = "Team pool imported. No teams selected automatically.";
            },
            [&](s::Legacy& legacy) { apply_legacy(legacy); },
            [&](s::Banks& banks) {
                if (banks.damaged) {
                    // The refusal goes where the load was asked for: the data
                    // status, the bank page's status line, and the damaged-data
                    // strip, which names the file; the folder's health counts it.
                    data_notice = banks.damaged->text;
                    editors.bank.notice = banks.damaged->text;
                    // The text has been copied into both notices by now, since the damage record
                    // is moved away just below.
                    menu::MenuShell view = menu_shell(*this);
                    menu::note_damaged_data(view, std::move(*banks.damaged));
                    return;
                }
                // The catalogue is installed only while the sound bank editor is shown; arriving
                // later, or empty, it leaves the previous one in place.
                if (!route().shows_editor(EditorKind::SoundBanks) || !banks.catalogue) {
                    data_notice = "Catalogue finished loading outside Sound banks. Previous catalogue retained.";
                    return;
                }
                catalogue = RetainedCatalogue{banks.catalogue,
                                              fmt::format("{} ({} bytes): {} speech cues.", banks.path, banks.length,
                                                          banks.catalogue->cues.size()),
                                              0};
                data_notice = "Speech cue catalogue loaded.";
            },
            [&](s::StoredContent&) {
                // Each step either claims the result and returns true or passes it on, and the
                // whole inspection is handed over so that the step can see which kind it is. The
                // general text appears only if nobody claims it.
                if (finish_terrain_storage(ctx, inspection)) return;
                if (finish_team_library_job(inspection)) return;
                if (finish_bank_storage(inspection)) return;
                if (finish_scheme_storage(inspection)) return;
                if (!services->finish_content(*this, inspection))
                    data_notice = "Named user-content operation finished. Previous setup retained.";
            },
            [&](s::ContentSaved&) {
                // The same order of claims as for stored content above; a new kind of user content
                // has to be added to both chains.
                if (finish_terrain_storage(ctx, inspection)) return;
                if (finish_team_library_job(inspection)) return;
                if (finish_bank_storage(inspection)) return;
                if (finish_scheme_storage(inspection)) return;
                if (!services->finish_content(*this, inspection))
                    data_notice = "Named user-content operation finished. Previous setup retained.";
            },
            [&](s::ProfileSaved&) { data_notice = "Applied setup profile saved atomically."; },
            [&](s::ProfileRestored& restored) {
                // Profile and state are applied together or not at all; if either is missing the
                // setup stays unchanged.
                if (!restored.profile || !restored.state) return;
                apply_restored_profile(ctx, *restored.profile, *restored.state, restored.directory, restored.migrated);
            },
            [&](s::TerrainImported& imported) { finish_terrain_import(ctx, imported); },
            [&](s::TerrainGenerated& generated) { finish_terrain_generation(ctx, generated); },
            [&](s::TerrainAdoption& adoption) { apply_adoption_result(ctx, adoption); },
            [&](s::Preview& preview) { apply_preview(ctx, preview); },
            [&](s::Scene& scene) { apply_scene(ctx, scene); },
            [&](s::SceneData& data) {
                // The check belongs to the settings page. If the user has left it, neither the
                // probe nor the last check is replaced.
                if (route().page != DesktopPage::Settings) return;
                scene_probe = detection::SceneProbe{data.terrain,  data.source, data.kelbo,   data.anchor_x,
                                                    data.anchor_y, 0,           data.can_walk};
                settings.last_scene_check = SceneCheck{data.terrain, data.width,       data.height,  data.source,
                                                       data.kelbo,   data.frame_count, data.can_walk};
                data_notice = "Selected terrain and kelbo resources are ready to preview.";
            },
            [&](s::FrontendWaveform& cue) { apply_frontend_cue(ctx, cue.cue, cue.request, std::move(cue.reader)); },
            [&](s::Audio& audio) {
                // The pending speech request alone decides where the audio goes; without one it is
                // treated as a sound asked for in the settings.
                if (requests.speech)
                    apply_speech_cue(std::move(audio));
                else
                    apply_settings_sound(audio);
            },
            [&](s::FrontendMenu& menu) {
                // Reads the status before the next call moves it away. A finished job can carry a
                // refusal too, so this is not left to the failure path.
                note_refused_menu_file(*this, menu.status);
                apply_menu_artwork(ctx, std::move(menu.assets), std::move(menu.status));
            },
            [&](s::FrontendLanguage& language) { apply_language(std::move(language.document), language.request); },
            [&](s::BankSoundBytes& sound) { finish_sound_replacement(sound); },
            [&](s::BankAudioSource& inspected) { finish_wave_folder(inspected); },
            [&](s::FrontendAbout& about) {
                frontend::apply_about_document(*this, std::move(about.document), about.request);
            },
            [](auto&) {},  // a result whose page is not in this build is dropped
        },
        inspection);
}

void DesktopShell::apply_legacy(const source::inspection::Legacy& legacy) {
    // The record is shown on the setup page only, so a result arriving after that page was left
    // does not replace the one kept there.
    if (!local_setup_shown()) {
        data_notice = "Legacy inspection finished outside its view. Previous record retained.";
        return;
    }
    if (!legacy.inspection) return;
    // The parameter hides the member of the same name, hence the explicit this.
    this->legacy = RetainedLegacy{legacy_summary(legacy.path, *legacy.inspection), legacy.inspection};
    data_notice = "Legacy file inspection complete.";
}

// Offers a loaded weapon scheme to its possible takers in order: the quick start, a load the
// services wait for, the weapon editor, and last the match setup. The first taker ends the call.
void DesktopShell::apply_weapons(source::inspection::Weapons& weapons) {
    if (quick_start_presets(weapons)) return;
    if (services->finish_weapon_load(*this, weapons)) return;
    constexpr std::string_view kDraftOpen =
        "Unapplied weapon changes retained. Load the other scheme again after finishing these edits.";
    // Unapplied edits block the new scheme in the editor and in the setup alike, because either
    // route would put another scheme beside a draft the user has not finished.
    const bool draft_open = content::scheme_draft_changed(schemes, content::SchemeKind::Weapons);
    if (route().shows_editor(EditorKind::Weapons)) {
        if (draft_open) {
            data_notice = std::string(kDraftOpen);
            return;
        }
        // In the editor the scheme is only retained; it is not imported into the setup as it is
        // further down.
        install_weapons(weapons);
        return;
    }
    if (!local_setup_shown()) {
        data_notice = "Weapon import finished outside its setup or editor. Previous scheme retained.";
        return;
    }
    if (draft_open) {
        data_notice = std::string(kDraftOpen);
        return;
    }
    // Stays empty when the result has no editor, which leaves the verdict to the import.
    std::span<const std::uint8_t> bytes;
    if (weapons.editor) bytes = weapons.editor->draft();
    // The import comes before install_weapons, so a refused scheme leaves the retained weapons and
    // their label as they were.
    if (auto r = shell.import_weapons(bytes); !r) {
        data_notice = r.error();
        return;
    }
    install_weapons(weapons);
    // The flag tells the two schemes apart: true here for weapons, false where an option scheme is
    // imported.
    keep_imported_setup_scheme(true, weapons.path);
}

void DesktopShell::install_weapons(const source::inspection::Weapons& weapons) {
    retained_weapons = RetainedWeapons{weapons.editor, fmt::format("{} ({} bytes)", weapons.path, weapons.length)};
    data_notice = "Weapon settings loaded. Changes are kept for this run.";
}

void DesktopShell::apply_preview(const ui::Context& ctx, source::inspection::Preview& result) {
    source::ResourcePreview& p = result.preview;
    const std::uint64_t limit = ctx.max_texture_side();
    // Tested before anything is changed, so a refusal leaves the previous preview complete. The
    // limit itself is allowed: with 8192, a side of 8192 passes and 8193 is refused.
    if (p.image && (p.image->width > limit || p.image->height > limit)) {
        data_notice =
            fmt::format("Image exceeds this display's {}-pixel texture limit. Previous preview retained.", limit);
        return;
    }
    // A DIR archive given without an entry is listed; a resource tells its slot count.
    if (!p.image) {
        resource_viewer.listed_entries = p.texts;
        resource_viewer.entry_total = p.entry_count;
    } else {
        resource_viewer.slot_count = p.slot_count;
    }
    RetainedResourcePreview& shown = resource_preview;
    // The texture and the camera are reused when the indexed data is unchanged and the image has
    // the size of the texture already held. This spares an upload and keeps the user's view of the
    // picture.
    const bool keep = indexed_preview_unchanged(shown.indexed, p.indexed) && shown.texture && p.image &&
                      shown.texture->size() == ui::ImageSize{p.image->width, p.image->height};
    if (!keep) {
        shown.texture.reset();
        shown.pixels.reset();
        shown.camera.reset();
    }
    // Replaced only after the comparison above, which needs the former indexed data.
    shown.indexed = p.indexed;
    shown.text = fmt::format("{}: {}", result.text, p.text);
    if (p.image) shown.text += " " + p.image->text;

    // Four bytes for each pixel: an image of 320 by 200 must hold 256000 bytes. The first factor
    // is a size_t, so the whole product is computed in that type. An image of any other length
    // gives its text but no new texture.
    const bool complete = p.image && p.image->pixels.size() == std::size_t{p.image->width} * p.image->height * 4;
    if (!keep && complete) {
        const ui::ImageSize size{p.image->width, p.image->height};
        // The first canvas frame gives the camera the canvas's real size.
        const auto viewport = viewer::Viewport::create(640.0, 320.0, ctx.pixels_per_point());
        // No camera is made without a valid viewport or for an empty side; the sampling below then
        // falls back to linear.
        if (viewport && size.width > 0 && size.height > 0)
            shown.camera = viewer::ViewerCamera::create(p.image->width, p.image->height, *viewport, shown.saved_mode);
        // The move empties the image's own buffer, which is why completeness and size were worked
        // out earlier. The texture is built from the shared copy, and that copy is then kept
        // beside it.
        auto pixels = std::make_shared<const std::vector<std::uint8_t>>(std::move(p.image->pixels));
        const ui::TextureOptions sampling =
            shown.camera ? viewer::presentation::sampling_options(*shown.camera) : ui::TextureOptions::linear();
        shown.texture =
            ctx.add_named_texture("resource-preview", ui::ColorImage::from_rgba_unmultiplied(size, *pixels), sampling);
        shown.pixels = std::move(pixels);
    }
    data_notice = "Resource loaded.";
}

// Installs a loaded scene as the preview. All checks come first, so a scene that is absent or too
// large leaves the previous one untouched.
void DesktopShell::apply_scene(const ui::Context& ctx, source::inspection::Scene& result) {
    if (!result.scene) return;
    const std::uint64_t limit = ctx.max_texture_side();
    const match_scene::WorldScene& scene = *result.scene;
    // The scene and its atlas are held to the same limit, since one oversized side of either is
    // enough to refuse the whole.
    const std::uint64_t sides[4] = {scene.scene_width, scene.scene_height, scene.atlas.width, scene.atlas.height};
    for (std::uint64_t side : sides) {
        if (side > limit) {
            data_notice =
                fmt::format("Scene exceeds this display's {}-pixel texture limit. Previous scene retained.", limit);
            return;
        }
    }
    // A result that names no entry is labelled with the entry from the file names.
    const std::string& kelbo = result.kelbo.empty() ? file_names.scene_entry : result.kelbo;
    scene_preview.label = fmt::format("Terrain: {}. Kelbo: {} from {}.", result.terrain, kelbo, result.source);
    // A terrain name that does not parse as an asset path still appears in the label, but the
    // preview then has no key.
    if (auto key = assets::AssetPath::parse(result.terrain))
        scene_preview.key = key->text();
    else
        scene_preview.key.reset();
    release_preview_cache_slot();
    // The anchor and the atlas description are read from the scene before its pointer is moved
    // into the preview below.
    scene_anchor = {scene.anchor_x, scene.anchor_y};
    scene_preview.atlas_description = describe_scene_atlas(scene.atlas);
    scene_preview.scene = std::move(result.scene);
    // A new scene: its picture is sent whatever its size, and the camera starts afresh.
    services->upload_scene_preview(*this, ctx, true);
    scene_preview.source_open = false;
    // Clears the mark that adopt_folder sets when a new folder makes the shown scene out of date.
    scene_outdated = false;
    data_notice = "Terrain and kelbo loaded.";
}

void DesktopShell::request_scene_preview() {
    if (!data_directory) {
        data_notice = "Choose a game-data folder in Settings first.";
        return;
    }
    // The names and the anchor are those of this moment; the finished job comes back through
    // apply_scene, which takes the anchor from the scene itself.
    record_job_start(services->scene(*this, data_directory, file_names.scene_terrain, file_names.scene_archive,
                                     file_names.scene_entry, scene_anchor.x, scene_anchor.y),
                     "Loading terrain and kelbo…");
}

// A refused start shows its text; a started job records the fingerprint it
// answers and says that it runs.
void DesktopShell::record_job_start(std::expected<JobStart, std::string> started, std::string_view running) {
    if (!started) {
        data_notice = started.error();
        return;
    }
    // Neither a failure nor a start: the data status keeps its text and no job is noted, so
    // nothing claims to be loading.
    if (*started == JobStart::Unavailable) return;
    note_job_started();
    data_notice = std::string(running);
}

void DesktopShell::note_job_started() {
    // poll_data_jobs compares this with the setup of every later frame and cancels the job at the
    // first difference. It therefore has to be taken when the job starts, not when its result is
    // awaited.
    source_worker.request_fingerprint = setup_fingerprint();
    data_job_running = true;
}

}  // namespace kx::client::desktop
