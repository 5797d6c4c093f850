// The team editor in the look of the original frontend, over the team
// editor backdrop (image 227): the library view (the team files page in a
// titled frame, a back button and the notice) while no team form is open,
// else the team details view (the details dialog, a status area, the strip
// of library and computer-difficulty controls below the panel and the team
// options dialog). The delete and reload confirmations go on top of both.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>

#include "kx/client/team_library/team_editor.hpp"
#include "kx/ui/paint/geometry.hpp"

namespace kx::ui {
class Ui;
}

namespace kx::client::team_editor {

struct TeamPageView;

inline constexpr std::uint16_t kTeamBackdropImage = 227;
inline constexpr ui::Vec2 kTeamPanelSize{636.0f, 431.0f};
inline constexpr std::string_view kTeamJobRunning = "Team operation in progress. Your fields and setup are retained.";
inline constexpr std::string_view kComputerTeamNote =
    " This computer team takes its turns automatically. Save the library to keep its difficulty.";

// What the details view hands the team details dialog each frame; the
// dialog answers through the two pressed flags.
struct TeamDetailsContext {
    const TeamPageView* view = nullptr;
    ui::Pos2 origin;
    std::array<std::pair<std::uint16_t, std::string>, 4> group_captions;
    team_library::TeamFields fields;
    bool job_running = false;
    bool new_team = false;
    std::int32_t saved_difficulty = 0;
    std::string human_caption;
    std::string human_name;
    std::string computer_caption;
    std::string computer_name;
    std::string cancel_caption;
    bool cancel_pressed = false;
    std::string delete_caption;
    std::string apply_caption;
    bool apply_pressed = false;
};

// True when it drew the frame: only on the team editor's page and with the
// backdrop image installed.
bool original_team_page(const TeamPageView& view, ui::Ui& root);
// Escape on the team page: the innermost team dialog closes (kept), true;
// false when none is open.
bool team_editor_escape(const TeamPageView& view);

}  // namespace kx::client::team_editor
