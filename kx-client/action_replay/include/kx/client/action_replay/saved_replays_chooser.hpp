// The match page's row for picking a saved action replay: a drop-down of
// the listed files and a "Load replay" button. It changes only the record
// the page hands it; listing and loading are the page's.
#pragma once

#include <string>
#include <vector>

#include "kx/ui/response.hpp"

namespace kx::ui {
class Ui;
struct UiOptions;
}  // namespace kx::ui

namespace kx::client::action_replay {

struct SavedReplaysChoice {
    std::string& selection;
    const std::vector<std::string>& names;
    bool& load_requested;  // set when "Load replay" is pressed, never cleared here
};

// The field's response: changed only when a different name was chosen.
ui::Response saved_replays_chooser(ui::Ui& page, const ui::UiOptions& options, SavedReplaysChoice choice);

}  // namespace kx::client::action_replay
