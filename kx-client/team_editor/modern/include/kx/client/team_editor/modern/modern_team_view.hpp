// What the modern Teams screen reads and writes of the shell: the one team
// panel with the team notice, the remembered computer difficulty and the
// wait for a team job, the menu's record (the screen's own state, Play's
// team list and the play page's hand-over), the game data, the original
// frontend's random names with their stream, and the shell's operations the
// screen calls. The fields are references, so the page takes the view as
// const and writes through it; desktop builds it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kx::assets {
class NativeDirectory;
}
namespace kx::client::team_library {
struct TeamPanel;
}
namespace kx::client::menu {
struct MenuUi;
struct MenuFrame;
}  // namespace kx::client::menu

namespace kx::client::team_editor::modern {

struct ModernTeamView {
    team_library::TeamPanel& panel;
    std::string& notice;
    std::uint8_t& remembered_difficulty;
    bool& close_after_job;
    menu::MenuUi& menu;
    // The shell's data status line, which a lost library job names.
    const std::string& worker_status;
    std::uint32_t& random_name_stream;  // the original frontend's random stream
    // The original frontend's random-name list; none when it is missing.
    std::function<const std::vector<std::string>*()> random_names;
    const std::shared_ptr<const assets::NativeDirectory>& data_directory;

    // A user storage folder is known (else the working library lasts the run).
    std::function<bool()> user_storage;
    // The shell's state machine is in its setup mode.
    std::function<bool()> setup_mode;
    // No source-worker job is in flight.
    std::function<bool()> worker_idle;

    std::function<void()> load_team_library;
    std::function<void()> save_team_library;
    std::function<bool()> offer_starter_teams;
    // Carries the library into Play's list and the setup.
    std::function<void(menu::MenuFrame&)> teams_play_link;

    // The sound banks: the bank sound job's upkeep, the library's first load,
    // whether it is loaded or asked for, and the voice row's choices.
    std::function<void()> settle_bank_job;
    std::function<void()> load_bank_library;
    std::function<bool()> bank_library_loaded;
    std::function<bool()> bank_library_requested;
    std::function<std::vector<std::string>()> speech_bank_choices;
    // Plays one speech file of a bank at once (see team_speech_preview.hpp).
    std::function<void(std::string_view bank, std::string_view file)> preview_team_speech;
    // Plays a menu cue's sound at once, outside the frame's cue queue.
    std::function<void(std::uint8_t cue)> play_menu_cue;
};

}  // namespace kx::client::team_editor::modern
