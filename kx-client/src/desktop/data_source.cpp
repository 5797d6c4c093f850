// Finished data jobs reach the interface: once a frame the shell takes the
// search's outcome, cancels a job whose inputs changed, takes the pending
// job's result and applies it to the page that asked for it, with the status
// texts the pages show. Adopting the game-data folder passes through here.
#include <fmt/format.h>

#include "kx/base/overloaded.hpp"
#include "kx/client/desktop/data_folder_record.hpp"
#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/source/data_health.hpp"
#include "kx/client/team_import/team_import.hpp"
#include "kx/client/weapon_editor/weapon_editor.hpp"
#include "kx/formats/team.hpp"

namespace kx::client::desktop {

namespace {

using kx::client::shell::EditorKind;
namespace detection = source::data_detection;

// Moves results from the source worker into the shell's state. poll_data_jobs takes a finished
// folder search first, then cancels an outdated job, polls the worker and passes the answer to
// apply_inspection, which deals with cancellation and errors and leaves finished inspections to
// apply_finished. A folder that was found by the search and one that was indexed on request both
// go through adopt_folder, which resets what belonged to the previous folder. The outcome shows in
// data_notice or, for audio jobs that fail or are cancelled, in settings_notice.
constexpr std::string_view kFolderNotPresent = "Folder not present.";

// Names the first failure that is more than an absent folder, since a usual location that does not
// exist tells the user nothing. If the first root is not present and the second has another
// reason, the second is shown. The comparison is on the exact text, so kFolderNotPresent must
// match the reason word for word.
std::string discovery_text(const detection::NotFound& not_found) {
    for (const auto& f : not_found.failures)
        if (f.reason != kFolderNotPresent)
            return fmt::format("No usable game-data folder found. {}: {} Choose your Davove 2 folder to continue.",
                               f.root, f.reason);
    return "No game-data folder found in the usual locations. Choose your Davove 2 folder to continue.";
}

}  // namespace

bool DesktopShell::team_editor_shown() const {
    return shell.page == ShellPage::SetupEditor && shell.editor_kind == EditorKind::Teams;
}
bool DesktopShell::local_setup_shown() const { return shell.page == ShellPage::Setup; }

void DesktopShell::poll_data_jobs() {
    if (source_worker.discovering()) {
        // Read before the outcome is taken: taking it makes the worker idle, and an idle worker no
        // longer reports a cancellation.
        const bool cancelled = source_worker.cancel_requested();
        if (auto arrived = source_worker.take_discovery()) apply_discovery(std::move(arrived->first), arrived->second, cancelled);
    }
    // A job whose inputs changed since it started answers a question nobody asks any more.
    if (source_worker.request_fingerprint && !source_worker.idle() &&
        *source_worker.request_fingerprint != setup_fingerprint())
        source_worker.cancel();
    // Polled after the check above, so a job cancelled there can already be reported in this
    // frame.
    source::SourcePoll polled = source_worker.poll();
    // The fingerprint belongs to the job that just ended. Left in place, it would be compared
    // against a later job that it does not describe.
    if (polled.kind != source::SourcePoll::Kind::Pending) source_worker.request_fingerprint.reset();
    apply_inspection(std::move(polled));
}

void DesktopShell::apply_discovery(detection::Outcome outcome, std::uint64_t count, bool cancelled) {
    // The running flags are cleared before the outcome is judged, because the search is over even
    // when its answer is dropped.
    discovery_running = false;
    discovery_user_running = false;
    data_job_running = false;
    // An answer counts only for the choice it was started for. If the search began at count 7 and
    // folder_choice_count is now 8, its outcome is dropped without a notice.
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
                       // Adopting comes first because it clears scene_probe and writes its own
                       // data_notice. The probe and the notice of the search are set afterwards,
                       // or they would be lost.
                       auto remembered =
                           adopt_folder(source::inspection::Index{found.root, found.health, found.directory, found.file_count});
                       data_folder_label = found.root;
                       scene_probe = found.probe;
                       data_notice = fmt::format("Found game data in {}. {}", found.root, report);
                       // The assignment above replaced the notice from adopt_folder, including its
                       // warning, so the warning is added again here.
                       if (!remembered) data_notice += remembered.error();
                   },
               },
               outcome);
}

std::expected<void, std::string> DesktopShell::remember_data_folder(const std::string& folder) {
    // With no location to write to there is nothing to remember, and that counts as success, so no
    // warning appears.
    if (!data_folder_location) return {};
    auto record = encode_data_folder_record(folder);
    if (!record) return std::unexpected(record.error().text);
    auto written = write_user_file(*data_folder_location, *record);
    if (!written) return std::unexpected(written.error().text);
    return {};
}

// Switches the shell to the indexed folder. The returned error concerns only the record for the
// next run: the folder is adopted for this run whether or not it could be written.
std::expected<void, std::string> DesktopShell::adopt_folder(const source::inspection::Index& index) {
    data_directory = index.directory;
    std::expected<void, std::string> remembered;
    // The message starts with a space because callers append it directly to a finished sentence.
    if (auto r = remember_data_folder(index.folder); !r)
        remembered = std::unexpected(fmt::format(" The game-data folder will not be remembered: {}", r.error()));
    data_folder = std::filesystem::path(index.folder);
    data_file_count = index.file_count;
    // What came from the previous folder no longer describes this one.
    scene_probe.reset();
    scene_outdated = true;
    retained_weapons.reset();
    resource_viewer.choice = 0;
    data_notice = fmt::format("Indexed {} data files. {}", index.file_count, source::data_health::report(index.health));
    if (!remembered) data_notice += remembered.error();
    data_health = index.health;
    return remembered;
}

void DesktopShell::apply_inspection(source::SourcePoll polled) {
    using Kind = source::SourcePoll::Kind;
    // Pending is the usual answer in a frame, also when the worker is idle, and must leave the
    // running flag and the notices alone.
    if (polled.kind == Kind::Pending) return;
    data_job_running = false;
    if (polled.kind == Kind::Cancelled) {
        // Reads and clears the origin in one step, so a later job from the data pages does not
        // send its text to the settings notice.
        if (std::exchange(audio_origin, false))
            settings_notice = "Audio opening cancelled. Previous playback retained.";
        else
            data_notice = "Loading cancelled. Previous folder, setup and previews retained.";
        return;
    }
    if (!polled.result) return;
    // The result holds either an error text or an inspection. The text is handled here, so the
    // std::get below finds the other alternative.
    if (auto* failure = std::get_if<std::string>(&*polled.result)) {
        (std::exchange(audio_origin, false) ? settings_notice : data_notice) = *failure;
        return;
    }
    apply_finished(std::get<source::Inspection>(std::move(*polled.result)));
}

void DesktopShell::apply_finished(source::Inspection inspection) {
    namespace s = source::inspection;
    std::visit(
        base::Overloaded{
            [&](s::Index& index) { (void)adopt_folder(index); },
            [&](s::File& file) {
                data_notice =
                    fmt::format("Read {} ({} bytes). Format validity has not been checked.", file.path, file.length);
            },
            [&](s::Options& options) {
                const std::string summary =
                    fmt::format("{} ({} bytes): option scheme selected.", options.path, options.length);
                // The shell may still refuse bytes that the job accepted. options_summary changes
                // only after the import succeeded, so it keeps describing the scheme in use.
                if (auto r = shell.import_options(std::move(options.bytes)); !r) {
                    data_notice = r.error();
                    return;
                }
                options_summary = summary;
                data_notice = "Option scheme imported.";
            },
            [&](s::Weapons& weapons) {
                // The user may have left the setup page while the file was loading. The scheme is
                // then dropped, not applied behind another page.
                if (!local_setup_shown()) {
                    data_notice = "Weapon import finished outside its setup or editor. Previous scheme retained.";
                    return;
                }
                const auto& bytes = weapons.editor->draft();
                if (auto r = shell.import_weapons(bytes); !r) {
                    data_notice = r.error();
                    return;
                }
                // Keeps the editor along with its label, and only once the shell has taken the
                // bytes, so a refused import leaves the earlier scheme retained.
                retained_weapons = RetainedWeapons{weapons.editor, fmt::format("{} ({} bytes)", weapons.path, weapons.length)};
                data_notice = "Weapon settings loaded. Changes are kept for this run.";
            },
            [&](s::Teams& teams) {
                if (team_editor_shown()) return;  // the team editor takes its own pools
                const auto pool = teams.import->pool();
                // Whole records only: the division drops any remainder.
                const std::size_t count = pool.size() / formats::kTeamRecordSize;
                // Passes kNoTeams so the pool arrives with nothing selected, as the notice below
                // tells the user.
                if (auto r = shell.import_teams(std::vector<std::uint8_t>(pool.begin(), pool.end()),
                                                team_import::kNoTeams);
                    !r) {
                    data_notice = r.error();
                    return;
                }
                teams_summary = fmt::format("{} ({} bytes): {} stored teams. Choose teams below.", teams.path,
                                            teams.length, count);
                data_notice = "Team pool imported. No teams selected automatically.";
            },
            [&](s::Legacy&) {
                // On the setup page no notice is written, so the text already there stays.
                if (!local_setup_shown())
                    data_notice = "Legacy inspection finished outside its view. Previous record retained.";
            },
            [&](s::Banks&) {
                data_notice = "Catalogue finished loading outside Sound banks. Previous catalogue retained.";
            },
            [&](s::ContentLoaded&) {
                data_notice = "Named user-content operation finished. Previous setup retained.";
            },
            [&](s::ContentSaved&) {
                data_notice = "Named user-content operation finished. Previous setup retained.";
            },
            [&](s::ProfileSaved&) { data_notice = "Applied setup profile saved atomically."; },
            [](auto&) {},  // a result whose page is not in this build is dropped
        },
        inspection);
}

}  // namespace kx::client::desktop
