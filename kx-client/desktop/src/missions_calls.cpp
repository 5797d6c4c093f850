// The shell's missions members, forwarded to the missions over the shell's
// fields and operations.
#include "kx/client/desktop/missions_calls.hpp"

#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/desktop/menu_calls.hpp"
#include "kx/client/desktop/setup_calls.hpp"
#include "kx/client/hotseat_match/preparation/preparation_worker.hpp"
#include "kx/client/match_runtime/hotseat_runtime.hpp"
#include "kx/client/menu/menu_loaders.hpp"
#include "kx/client/missions/mission_launch.hpp"
#include "kx/client/missions/missions_menu_page.hpp"
#include "kx/client/missions/original_missions_page.hpp"
#include "kx/client/setup/hotseat_driver.hpp"
#include "kx/client/setup/match_launch.hpp"

namespace kx::client::desktop {

// Lets the mission functions work on the shell through a view that gathers its mission fields and
// a set of callbacks. The DesktopShell members below build such a view for a single call, pass it
// to the free function of the same name and hand back its result; a refused preparation is instead
// settled here, directly on the shell's fields. The callbacks hold the shell by reference, so they
// answer with its state at the moment they run, and a view must not outlive its shell.
MissionsView missions_view(DesktopShell& s) {
    // Designated initializers must stand in the order in which MissionsView declares its fields,
    // so a new field goes at the matching place here.
    return MissionsView{
        .shell = s.shell,
        .missions = s.missions,
        .mission_state = s.mission_state,
        .mission_notice = s.mission_notice,
        .request = s.requests.mission,
        .request_waiting = s.requests.mission_waiting,
        .source_worker = s.source_worker,
        .data_job_running = s.data_job_running,
        .data_directory = s.data_directory,
        .sprite_archive_path = s.terrain.resource_path,
        .runtime_builder = s.runtime_builder,
        .match_options = s.match_options,
        .missions_page = s.menu.missions_page,
        .hub_mission_menu = s.frontend.hub.mission_menu,
        .library = library_host(s),
        .match_preparing = [&s] { return s.match_preparation.has_value(); },
        .match_in_play = [&s] { return s.active_match && !s.active_match->end_handled; },
        .setup_fingerprint = [&s] { return s.setup_fingerprint(); },
        .single_selected_human_team = [&s] { return single_selected_human_team(s); },
        .start_mission_preparation =
            [&s](MissionLaunch launch) { return start_mission_preparation(s, std::move(launch)); },
        .remove_running_match =
            [&s] {
                // A preparation still under way is cancelled before the running match is taken
                // down. The services pointer is dereferenced unchecked, so it must be set by the
                // time this callback runs.
                s.services->cancel_match_preparation(s);
                s.remove_running_match();
            },
    };
}

// Adds the frontend panel and the menu to the missions view, for the three page functions at the
// end.
MissionsPageView missions_page_view(DesktopShell& s) {
    return MissionsPageView{missions_view(s), s.frontend.panel, s.menu};
}

std::expected<std::shared_ptr<ContentStore>, std::string> DesktopShell::open_mission_store(
    std::string_view file, std::uint64_t bound, std::optional<content::LibraryHeader> header) {
    // The desktop:: qualifier is needed here and in the members below: inside a member, the bare
    // name finds the member itself and hides the free function. This call takes the library
    // storage in place of a missions view.
    return desktop::open_mission_store(library_storage(*this), file, bound, header);
}

void DesktopShell::load_mission_libraries() {
    auto view = missions_view(*this);
    desktop::load_mission_libraries(view);
}

void DesktopShell::apply_mission_menu(const MissionMenu& menu) {
    auto view = missions_view(*this);
    desktop::apply_mission_menu(view, menu);
}

void DesktopShell::apply_saved_mission_progress(const source::MissionProgress& progress) {
    auto view = missions_view(*this);
    desktop::apply_saved_mission_progress(view, progress);
}

// The span does not own its bytes, so the caller keeps the record alive until this returns.
std::expected<void, std::string> DesktopShell::selected_mission_team(std::span<const std::uint8_t> record) {
    auto view = missions_view(*this);
    return desktop::selected_mission_team(view, record);
}

std::expected<void, std::string> DesktopShell::open_missions(const std::optional<MissionTeam>& record) {
    auto view = missions_view(*this);
    return desktop::open_missions(view, record);
}

std::expected<void, std::string> DesktopShell::open_missions_from_setup(bool with_selected_team) {
    auto view = missions_view(*this);
    return desktop::open_missions_from_setup(view, with_selected_team);
}

std::expected<void, std::string> DesktopShell::request_mission_preparation() {
    auto view = missions_view(*this);
    return desktop::request_mission_preparation(view);
}

void DesktopShell::apply_mission_prepared(std::shared_ptr<const missions::MissionBundle> bundle) {
    auto view = missions_view(*this);
    desktop::apply_mission_prepared(view, std::move(bundle));
}

// Handles a refusal in two independent parts: the request state changes only for the current
// request, while the damaged data is passed on in either case.
void DesktopShell::apply_mission_refused(source::inspection::MissionRefused refused) {
    // A late refusal must not end a newer request. With request_id at 5, a refusal carrying 4
    // leaves the request, its waiting mark and the notice as they are.
    if (requests.mission == MissionRequest::Prepare && refused.request == mission_state.request_id) {
        requests.mission = MissionRequest::Idle;
        requests.mission_waiting = false;
        // Clears the wish to start after preparing, so it does not carry over from the refused
        // request to a later one.
        mission_state.start_after_prepare = false;
        mission_notice = std::move(refused.text);
    }
    menu::MenuShell view = menu_shell(*this);
    // Only the text may have been moved out above, so the damaged member is still whole here.
    menu::note_damaged_data(view, std::move(refused.damaged));
}

std::expected<void, std::string> DesktopShell::start_prepared_mission() {
    auto view = missions_view(*this);
    return desktop::start_prepared_mission(view);
}

void DesktopShell::accept_mission_result() {
    auto view = missions_view(*this);
    desktop::accept_mission_result(view);
}

void DesktopShell::start_mission_progress_save() {
    auto view = missions_view(*this);
    desktop::start_mission_progress_save(view);
}

bool DesktopShell::return_to_setup() {
    auto view = missions_view(*this);
    return desktop::return_to_setup(view);
}

}  // namespace kx::client::desktop

namespace kx::client::missions {

void missions_menu_page(desktop::DesktopShell& shell, menu::MenuFrame& frame, ui::Rect page) {
    auto view = desktop::missions_page_view(shell);
    // The view's type selects the overload taking a MissionsPageView, so this does not call
    // itself.
    missions_menu_page(view, frame, page);
}

void mission_play_action(desktop::DesktopShell& shell, menu::MenuFrame& frame, std::uint8_t mission) {
    auto view = desktop::missions_page_view(shell);
    mission_play_action(view, frame, mission);
}

void original_missions_page(desktop::DesktopShell& shell, ui::Ui& ui) {
    auto view = desktop::missions_page_view(shell);
    original_missions_page(view, ui);
}

}  // namespace kx::client::missions
