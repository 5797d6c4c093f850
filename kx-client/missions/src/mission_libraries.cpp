// The missions menu's loads: the team library and the saved progress read
// once the menu opens, through the source worker, and the stores of those two
// files outside the original data.
#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/desktop/storage.hpp"
#include "kx/client/team_library/team_library.hpp"

namespace kx::client::desktop {
namespace {

constexpr std::string_view kUnavailable = "User storage is unavailable. Teams can be used for this run.";

}  // namespace

std::expected<std::shared_ptr<ContentStore>, std::string> DesktopShell::open_mission_store(
    std::string_view file, std::uint64_t bound, std::optional<ContentHeader> header) {
    auto folder = user_storage_dir(kUnavailable);
    if (!folder) return std::unexpected(std::move(folder.error()));
    if (auto outside = check_outside_game_data(*folder, original_data_roots()); !outside)
        return std::unexpected(std::move(outside.error().text));
    auto store = stores->open_content(*folder, file, bound, {original_data_roots(), header});
    if (!store) return std::unexpected(std::move(store.error()));
    if (!*store) return std::unexpected(std::string(kUnavailable));  // this build keeps no user files
    return std::shared_ptr<ContentStore>(std::move(*store));
}

void DesktopShell::load_mission_libraries() {
    const bool loading = requests.mission == MissionRequest::Menu;
    if (!missions.opened && !loading) {
        // Entering the menu: a team handed over on the way in is kept.
        auto held = std::move(missions.held_team);
        missions = MissionPage{};
        missions.held_team = std::move(held);
        missions.opened = true;
        mission_state.selected = 1;
        mission_state.run_counter = 0;
        mission_state.prepared.reset();
        mission_state.start_after_prepare = false;
        mission_state.final_mission_won.reset();
    }
    if (missions.loaded || loading) return;
    auto teams = open_mission_store(team_library::kLibraryFileName, team_library::kLibraryMaxBytes,
                                    ContentHeader::of(team_library::kLibraryMagic, team_library::kLibraryVersion));
    if (!teams) {
        mission_notice = std::move(teams.error());
        return;
    }
    auto progress = open_mission_store(source::kProgressFileName, source::kProgressRecordBytes, std::nullopt);
    if (!progress) {
        mission_notice = std::move(progress.error());
        return;
    }
    auto started = source_worker.load_mission_menu(std::move(*teams), std::move(*progress));
    if (!started) {
        mission_notice = started.error();
        return;
    }
    source_worker.request_fingerprint = setup_fingerprint();
    data_job_running = true;
    requests.mission = MissionRequest::Menu;
    requests.mission_waiting = true;
}

}  // namespace kx::client::desktop
