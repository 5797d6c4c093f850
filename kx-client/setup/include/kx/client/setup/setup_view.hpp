// The setup state the local setup's roster, starter and demonstration steps
// work on, as references to the fields the shell keeps, with the one shell
// operation they call: the record of a started job. The shell builds it
// (`desktop::setup_view`, desktop/setup_calls.hpp).
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace kx::assets {
class NativeDirectory;
}
namespace kx::app {
enum class Editor : std::uint8_t;
}
namespace kx::client::shell {
class Shell;
}
namespace kx::client::hotseat_match::configuration {
struct SupportedMatchOptions;
}
namespace kx::client::frontend {
struct FrontendState;
}
namespace kx::client::source {
class SourceWorker;
}
namespace kx::client::team_library {
struct TeamPanel;
}
namespace kx::client::desktop {
struct TerrainPanel;
}

namespace kx::client::setup {

struct SetupView {
    // The setup and session state machine.
    kx::client::shell::Shell& shell;
    std::string& setup_notice;
    hotseat_match::configuration::SupportedMatchOptions& match_options;
    frontend::FrontendState& frontend;
    desktop::TerrainPanel& terrain;
    std::shared_ptr<const assets::NativeDirectory>& data_directory;
    source::SourceWorker& source_worker;
    bool& data_job_running;
    bool& setup_selection_pending;
    // The frontend random stream's state.
    std::uint32_t& frontend_random;
    // The landscape file the setup plays on.
    std::string& scene_terrain;
    team_library::TeamPanel& team_panel;
    // A started job answers the inputs of now.
    std::function<void()> note_job_started;
    // The team editor opened on pool team `slot` (none: a new team); the
    // error text for the setup's status line.
    std::function<std::expected<void, std::string>(std::optional<std::uint32_t> slot)> edit_setup_team;
    // An editor has opened (from the setup or the workshop); none: nothing to do.
    std::function<void(kx::app::Editor)> editor_opened;
};

}  // namespace kx::client::setup
