// The missions over the shell's fields they read and write, and the shell's
// operations they call: entering the missions menu, loading its team library
// and progress, preparing the chosen mission on the source worker, starting
// the prepared mission as a local match, judging its result, saving the
// progress it earned and going back to the ordinary setup. The shell builds
// the view (`missions_view`, in the shell's missions_calls.hpp); its members
// of the same names forward here.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "kx/app/identities.hpp"
#include "kx/app/round_series.hpp"
#include "kx/client/content/library_job.hpp"
#include "kx/client/missions/mission_page.hpp"
#include "kx/client/missions/mission_state.hpp"
#include "kx/client/shell/shell.hpp"

namespace kx::assets {
class NativeDirectory;
}
namespace kx::client::source {
class SourceWorker;
}
namespace kx::client::missions {
struct MissionBundle;
struct MissionsPageState;
}  // namespace kx::client::missions
namespace kx::client::frontend {
struct MenuPanel;
}
namespace kx::client::menu {
struct MenuUi;
}
namespace kx::client::hotseat_match::configuration {
struct SupportedMatchOptions;
}
namespace kx::client::hotseat_match::preparation {
class RuntimeBuilder;
}  // namespace kx::client::hotseat_match::preparation

namespace kx::client::desktop {

class ContentStore;
struct MissionLaunch;

struct MissionsView {
    shell::Shell& shell;
    MissionPage& missions;
    MissionState& mission_state;
    std::string& mission_notice;
    // The missions' job marker and the missions page's waiting flag.
    MissionRequest& request;
    bool& request_waiting;
    source::SourceWorker& source_worker;
    bool& data_job_running;
    const std::shared_ptr<const assets::NativeDirectory>& data_directory;
    // The setup's selected terrain resource, and the builder a test put in
    // place of the engine's (none: the engine's).
    const std::string& sprite_archive_path;
    const std::shared_ptr<hotseat_match::preparation::RuntimeBuilder>& runtime_builder;
    // The kelbo counts a mission kept aside are restored here.
    hotseat_match::configuration::SupportedMatchOptions& match_options;
    // The missions' page states Back resets: the full-window page's visit
    // and the original hub's missions disclosure.
    missions::MissionsPageState& missions_page;
    bool& hub_mission_menu;
    // The storage and the worker the missions' library jobs start on.
    content::LibraryHost library;

    // The shell's operations.
    std::function<bool()> match_preparing;  // a match preparation holds the slot
    std::function<bool()> match_in_play;    // a match whose end is not handled yet
    std::function<std::array<std::uint8_t, 32>()> setup_fingerprint;
    // The pool index of the single human team of the ordinary setup.
    std::function<std::optional<std::uint32_t>()> single_selected_human_team;
    // Prepares a mission's match off the interface thread and installs it
    // once ready, or here and now when no worker prepares matches.
    std::function<std::expected<void, std::string>(MissionLaunch launch)> start_mission_preparation;
    // Ends a match preparation and removes the running match.
    std::function<void()> remove_running_match;
};

// The missions pages over the same, with the original look's menu panel
// (its pictures) and the modern menu's record (its artwork, overlay and
// requests).
struct MissionsPageView : MissionsView {
    const frontend::MenuPanel& panel;
    menu::MenuUi& menu;
};

// Where the missions' library jobs start.
inline content::LibraryHost library_host(const MissionsView& view) { return view.library; }

// A store of the missions' user files outside the original data.
[[nodiscard]] std::expected<std::shared_ptr<ContentStore>, std::string> open_mission_store(
    const content::LibraryStorage& storage, std::string_view file, std::uint64_t bound,
    std::optional<content::LibraryHeader> header);

// The missions menu's team library and saved progress, loaded once the menu opens.
void load_mission_libraries(MissionsView& view);
// The menu the load job handed over, and the progress a save job stored.
void apply_mission_menu(MissionsView& view, const MissionMenu& menu);
void apply_saved_mission_progress(MissionsView& view, const source::MissionProgress& progress);

// Entering the missions menu: with the selected human team's record, with an
// optional team, or from the setup page with or without its selected team.
[[nodiscard]] std::expected<void, std::string> selected_mission_team(MissionsView& view,
                                                                     std::span<const std::uint8_t> record);
[[nodiscard]] std::expected<void, std::string> open_missions(MissionsView& view,
                                                             const std::optional<MissionTeam>& record);
[[nodiscard]] std::expected<void, std::string> open_missions_from_setup(MissionsView& view, bool with_selected_team);
// The chosen mission prepared on the source worker, and the prepared one
// started as a local match: checked here, its match prepared on the match
// preparation's thread and installed by the hotseat driver.
[[nodiscard]] std::expected<void, std::string> request_mission_preparation(MissionsView& view);
void apply_mission_prepared(MissionsView& view, std::shared_ptr<const missions::MissionBundle> bundle);
[[nodiscard]] std::expected<void, std::string> start_prepared_mission(MissionsView& view);
// The judged result of the mission match and the save of the progress it earned.
void accept_mission_result(MissionsView& view);
void start_mission_progress_save(MissionsView& view);
// Back from a mission's match or results, or from the missions menu, to the
// ordinary setup; false when neither applies.
bool return_to_setup(MissionsView& view);

}  // namespace kx::client::desktop
