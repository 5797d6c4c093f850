// The match page's action replay panel. While no replay is open it offers
// to request a replay of the current action (also with R), to review the
// completed action, to save it, and to load a saved replay; while one is
// open it takes the page: the replay's world, Escape back to the live
// match, Space held to fast-forward, and the transport bar.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kx::ui {
class Ui;
}
namespace kx::client::desktop {
class HotseatRuntime;
struct ActionReplayStatus;
}  // namespace kx::client::desktop

namespace kx::client::action_replay {

struct ReplayPage;

// The runtime's status, none for a runtime without action replays.
std::optional<desktop::ActionReplayStatus> replay_status_of(const desktop::HotseatRuntime& runtime);

// The name the chooser shows: the selection while it is listed, else the first name.
std::string chooser_selection(const std::string& selected, const std::vector<std::string>& names);

// True when a replay is open and the panel used the region for it.
bool action_replay_review_panel(const ReplayPage& page, ui::Ui& region);

}  // namespace kx::client::action_replay
