// The missions menu's loads: the team library and the saved progress read
// once the menu opens, through the source worker.
#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/desktop/storage.hpp"
#include "kx/client/team_library/team_library.hpp"

namespace kx::client::desktop {

// Opens the team library and the progress store in the user storage folder and hands both to a
// single source worker job. Each refusal on the way puts its text in mission_notice and returns
// before the request is marked as running, so a later call tries again.
void DesktopShell::load_mission_libraries() {
    const bool loading = requests.mission == MissionRequest::Menu;
    // Opened stays set even if the load then fails, so a retry does not reset the page again.
    if (!missions.opened && !loading) {
        missions = MissionPage{};
        missions.opened = true;
    }
    if (missions.loaded || loading) return;
    constexpr std::string_view kUnavailable = "User storage is unavailable. Teams can be used for this run.";
    auto folder = user_storage_dir(kUnavailable);
    if (!folder) {
        mission_notice = folder.error();
        return;
    }
    if (auto outside = check_outside_game_data(*folder, original_data_roots()); !outside) {
        mission_notice = outside.error().text;
        return;
    }
    auto teams = stores->open_content(
        *folder, team_library::kLibraryFileName, team_library::kLibraryMaxBytes,
        {original_data_roots(), ContentHeader::of(team_library::kLibraryMagic, team_library::kLibraryVersion)});
    auto progress = stores->open_content(*folder, source::kProgressFileName, source::kProgressRecordBytes,
                                         {original_data_roots(), std::nullopt});
    if (!teams || !progress) {
        mission_notice = !teams ? teams.error() : progress.error();
        return;
    }
    // A store can open without error and still be null, so the pointers need their own check
    // before they are moved.
    if (!*teams || !*progress) {
        mission_notice = std::string(kUnavailable);  // this build keeps no user files
        return;
    }
    auto started = source_worker.load_mission_menu(std::shared_ptr<ContentStore>(std::move(*teams)),
                                                   std::shared_ptr<ContentStore>(std::move(*progress)));
    if (!started) {
        mission_notice = started.error();
        return;
    }
    // Set after the start, because starting a job clears the previous fingerprint. poll_data_jobs
    // cancels the load once the setup no longer matches it.
    source_worker.request_fingerprint = setup_fingerprint();
    data_job_running = true;
    requests.mission = MissionRequest::Menu;
    requests.mission_waiting = true;
}

}  // namespace kx::client::desktop
