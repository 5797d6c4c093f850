// Back from the missions to the ordinary local setup: from a mission's match
// or results to the missions menu with the setup of before the mission, and
// from the missions menu to local setup with the setup it was opened from.
// Every step works on a copy of the shell, installed only once all of them
// succeeded, so a refusal changes nothing but the status text.
#include "kx/client/hotseat_match/configuration/match_options.hpp"
#include "kx/client/missions/missions_page_state.hpp"
#include "kx/client/missions/missions_view.hpp"
#include "kx/client/source/source_worker.hpp"

namespace kx::client::desktop {
namespace {

using shell::ShellPage;

// The missions' page states: the full-window page's visit and the original
// hub's missions disclosure.
void reset_mission_pages(MissionsView& s) {
    s.missions_page.reset_visit();
    s.hub_mission_menu = false;
}

// Case 1: from the mission's match or results back past local setup.
bool return_from_mission(MissionsView& s) {
    shell::Shell copy = s.shell;
    std::expected<void, std::string> stepped = {};
    if (auto back = copy.back(); !back) stepped = std::unexpected(shell::shell_error_string(back.error()));
    // The kept ordinary setup replaces the mission's; it stays kept, so that
    // leaving the menu afterwards brings the setup page back with it.
    if (stepped && s.mission_state.setup_snapshot) stepped = copy.restore_setup_inputs(*s.mission_state.setup_snapshot);
    if (stepped)
        if (auto back = copy.back(); !back) stepped = std::unexpected(shell::shell_error_string(back.error()));
    if (!stepped) {
        s.mission_notice = std::move(stepped.error());
        return true;
    }
    // The mission match goes with the results, so that the next mission can start.
    s.remove_running_match();
    s.shell = std::move(copy);
    if (auto kept = std::exchange(s.mission_state.saved_kelbo, std::nullopt)) {
        s.match_options.revivo_per_team = kept->counts;
        s.match_options.first_team = kept->setup_byte;
    }
    s.mission_state.attempt.reset();
    reset_mission_pages(s);
    return true;
}

// Case 2: from the missions menu to local setup.
bool leave_missions_menu(MissionsView& s) {
    if (s.mission_state.setup_snapshot) {
        shell::Shell copy = s.shell;
        std::expected<void, std::string> restored = {};
        if (auto hotseat = copy.hotseat(); !hotseat)
            restored = std::unexpected(shell::shell_error_string(hotseat.error()));
        if (restored) restored = copy.restore_setup_inputs(*s.mission_state.setup_snapshot);
        // The menu stays open with the saved inputs, so that Back can be tried again.
        if (!restored) {
            s.mission_notice = std::move(restored.error());
            return true;
        }
        s.shell = std::move(copy);
    }
    // A progress save goes on; the menu's load and a preparation end. Their
    // marker stays until the worker answers, so that the cancelled job's
    // result reaches the missions and is dropped there.
    if (s.request == MissionRequest::Menu || s.request == MissionRequest::Prepare)
        s.source_worker.cancel();
    // So does a started mission's match preparation, which reports once its
    // thread has stopped.
    if (s.match_preparing()) s.remove_running_match();
    s.mission_state.setup_snapshot.reset();
    s.mission_state.start_after_prepare = false;
    reset_mission_pages(s);
    // Closing the menu: the next visit loads the library and progress again.
    s.missions = MissionPage{};
    return true;
}

}  // namespace

bool return_to_setup(MissionsView& view) {
    const ShellPage page = view.shell.page;
    if (view.mission_state.attempt && (page == ShellPage::Match || page == ShellPage::Results))
        return return_from_mission(view);
    if (view.missions.opened && page == ShellPage::LocalPlay) return leave_missions_menu(view);
    return false;
}

}  // namespace kx::client::desktop
