// The missions menu's loads: the team library and the saved progress read
// once the menu opens, through the source worker, and the stores of those two
// files outside the original data.
#include "kx/client/content/library_job.hpp"
#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/missions/mission_jobs.hpp"
#include "kx/client/preferences/storage.hpp"
#include "kx/client/team_library/team_library.hpp"

namespace kx::client::desktop {
namespace {

constexpr std::string_view kUnavailable = "User storage is unavailable. Teams can be used for this run.";

}  // namespace

std::expected<std::shared_ptr<ContentStore>, std::string> DesktopShell::open_mission_store(
    std::string_view file, std::uint64_t bound, std::optional<content::LibraryHeader> header) {
    return content::open_library_store(library_storage(*this), {file, bound, header, kUnavailable});
}

namespace {

// The menu's load reads two files in one job: the team library through the
// pattern's store and the progress through a second one.
struct MissionMenuLoad {
    DesktopShell* shell = nullptr;
    content::LibraryFile file() const {
        return {team_library::kLibraryFileName, team_library::kLibraryMaxBytes,
                content::LibraryHeader{team_library::kLibraryMagic, team_library::kLibraryVersion}, kUnavailable};
    }
    std::expected<void, std::string> start(source::SourceWorker& worker, std::shared_ptr<ContentStore> teams) {
        auto progress = shell->open_mission_store(source::kProgressFileName, source::kProgressRecordBytes, std::nullopt);
        if (!progress) return std::unexpected(std::move(progress.error()));
        return source::load_mission_menu(worker, std::move(teams), std::move(*progress));
    }
    void started(DesktopShell& s) {
        s.requests.mission = MissionRequest::Menu;
        s.requests.mission_waiting = true;
    }
};

}  // namespace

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
    if (auto started = content::start_library_job(*this, MissionMenuLoad{this}); !started)
        mission_notice = std::move(started.error());
}

}  // namespace kx::client::desktop
