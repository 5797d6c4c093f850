// The match pages over the shell's fields they read and write, and the
// shell's operations they call. The shell builds the view (`match_page_view`,
// in the shell's match_ui_calls.hpp); the entry points over the whole shell
// forward here.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "kx/client/controls_input/controls_input.hpp"
#include "kx/client/match_ui/round_victory.hpp"
#include "kx/client/shell/shell_page.hpp"

namespace kx::ui {
class Context;
class Ui;
}  // namespace kx::ui
namespace kx::client::menu {
struct MenuFrame;
struct MenuUi;
struct MenuColumn;
}  // namespace kx::client::menu

namespace kx::client::desktop {
class HotseatRuntime;
}

namespace kx::client::match_ui {

struct MatchPageState;
struct ModernMatchMenu;

// The running match as the shell holds it: its runtime (none while it has
// none), the pages' state of it and its session.
struct MatchSlot {
    desktop::HotseatRuntime* runtime = nullptr;
    MatchPageState& page;
    std::uint64_t session = 0;
};

struct MatchPageView {
    desktop::ControlsState& controls;
    // The running match, read anew each time: an action may end it.
    std::function<std::optional<MatchSlot>()> match;
    std::function<shell::ShellPage()> page;
    std::function<desktop::ControlsShell()> controls_shell;
    std::function<void()> release_held_inputs;
    std::function<void()> go_back;
    // The original-look match menu of the running match is open.
    std::function<bool(const ui::Context&)> match_menu_open;
    // The router's match menu page, drawn into the navigation region.
    std::function<void(ui::Ui&)> match_menu_navigation;
    // The game-control settings panel.
    std::function<void(ui::Ui&)> controls_panel;

    // The match menu: the modern menu's record, the shell's parts of it, the
    // series' victories and the menu's cues played.
    menu::MenuUi& menu;
    ModernMatchMenu& match_menu;
    const float& menu_scale;
    const bool& modern_menus;
    const bool& modern_hud_navigation;
    std::function<std::optional<std::vector<desktop::RoundVictory>>()> round_victories;
    std::function<void()> play_menu_cues;
    // The shell's switch between the full-window match and the match page,
    // kept for the program run; both looks' menus offer it.
    bool& full_window_match;
    // The modern look's Options view: its sections, and what leaving it ends.
    std::function<void(menu::MenuFrame&, menu::MenuColumn&)> option_sections;
    bool& preview_playing;
    bool& binding_capture_active;
    bool& audio_settings_changed;
    std::function<void()> stop_track_preview;
    std::function<void()> apply_audio_settings;
};

}  // namespace kx::client::match_ui
