// The missions menu's loads: the team library and the saved progress read
// once the menu opens, through the source worker, the stores of those two
// files outside the original data, and what the load and the progress save
// hand back.
#include <algorithm>

#include "kx/client/content/library_job.hpp"
#include "kx/client/missions/mission_jobs.hpp"
#include "kx/client/preferences/storage.hpp"
#include "kx/client/missions/missions_view.hpp"
#include "kx/client/source/source_worker.hpp"
#include "kx/client/team_library/team_library.hpp"

namespace kx::client::desktop {
namespace {

constexpr std::string_view kUnavailable = "User storage is unavailable. Teams can be used for this run.";

}  // namespace

std::expected<std::shared_ptr<ContentStore>, std::string> open_mission_store(
    const content::LibraryStorage& storage, std::string_view file, std::uint64_t bound,
    std::optional<content::LibraryHeader> header) {
    return content::open_library_store(storage, {file, bound, header, kUnavailable});
}

namespace {

// The menu's load reads two files in one job: the team library through the
// pattern's store and the progress through a second one.
struct MissionMenuLoad {
    const content::LibraryStorage* storage = nullptr;
    content::LibraryFile file() const {
        return {team_library::kLibraryFileName, team_library::kLibraryMaxBytes,
                content::LibraryHeader{team_library::kLibraryMagic, team_library::kLibraryVersion}, kUnavailable};
    }
    std::expected<void, std::string> start(source::SourceWorker& worker, std::shared_ptr<ContentStore> teams) {
        auto progress =
            open_mission_store(*storage, source::kProgressFileName, source::kProgressRecordBytes, std::nullopt);
        if (!progress) return std::unexpected(std::move(progress.error()));
        return source::load_mission_menu(worker, std::move(teams), std::move(*progress));
    }
    void started(MissionsView& view) {
        view.request = MissionRequest::Menu;
        view.request_waiting = true;
    }
};

}  // namespace

void load_mission_libraries(MissionsView& view) {
    const bool loading = view.request == MissionRequest::Menu;
    if (!view.missions.opened && !loading) {
        // Entering the menu: a team handed over on the way in is kept.
        auto held = std::move(view.missions.held_team);
        view.missions = MissionPage{};
        view.missions.held_team = std::move(held);
        view.missions.opened = true;
        view.mission_state.selected = 1;
        view.mission_state.run_counter = 0;
        view.mission_state.prepared.reset();
        view.mission_state.start_after_prepare = false;
        view.mission_state.final_mission_won.reset();
    }
    if (view.missions.loaded || loading) return;
    if (auto started = content::start_library_job(view, MissionMenuLoad{&view.library.storage}); !started)
        view.mission_notice = std::move(started.error());
}

void apply_mission_menu(MissionsView& view, const MissionMenu& menu) {
    if (view.request != MissionRequest::Menu) return;
    view.request = MissionRequest::Idle;
    view.request_waiting = false;
    // The menu was left while it loaded.
    if (!view.missions.opened) return;
    view.missions.menu = menu;
    view.missions.loaded = true;

    std::string status;
    view.missions.human_team.reset();
    if (view.missions.held_team) {
        auto adopted = adopt_mission_team(*view.missions.menu, *view.missions.held_team);
        if (!adopted) {
            status = std::move(adopted.error());
        } else {
            view.missions.held_team.reset();
            view.missions.human_team = *adopted;
        }
    } else {
        auto it = std::find_if(menu.teams.begin(), menu.teams.end(),
                               [](const MissionTeam& t) { return t.record[kMissionSkillByte] == 0; });
        if (it != menu.teams.end()) view.missions.human_team = static_cast<std::size_t>(it - menu.teams.begin());
        view.missions.held_team.reset();
    }
    view.mission_state.progress = menu.progress;
    view.mission_state.selected = 1;
    // A won mission whose progress is already stored needs no save.
    if (view.mission_state.pending_update && view.mission_state.pending_update->after == menu.progress)
        view.mission_state.pending_update.reset();

    if (view.missions.pending_choice) {
        const MissionSelection& choice = *view.missions.pending_choice;
        const bool expressed = choice.selection_mode ? menu.selection && *menu.selection == choice : !menu.selection;
        if (expressed) view.missions.pending_choice.reset();
    }
    view.mission_notice = status;
}

void apply_saved_mission_progress(MissionsView& view, const source::MissionProgress& progress) {
    if (view.request != MissionRequest::SaveProgress) return;
    view.request = MissionRequest::Idle;
    view.request_waiting = false;
    if (view.missions.menu) view.missions.menu->progress = progress;
    // Another progress than the won one leaves the update pending for a retry.
    if (!view.mission_state.pending_update || view.mission_state.pending_update->after != progress) return;
    view.mission_state.pending_update.reset();
    view.mission_state.progress = progress;
    view.mission_notice = "Mission progress saved.";
}

}  // namespace kx::client::desktop
