// The match pages over the shell: the view of the shell's fields and
// operations they take, and their entry points over the whole shell.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "kx/client/match_ui/match_menu.hpp"
#include "kx/client/match_ui/match_page_view.hpp"
#include "kx/client/hotseat_match/runtime/hotseat_action.hpp"

namespace kx::ui {
class Context;
class Ui;
}  // namespace kx::ui
namespace kx::client::hotseat_match::runtime {
struct MatchHud;
}

namespace kx::client::desktop {

class DesktopShell;

match_ui::MatchPageView match_page_view(DesktopShell& shell);

}  // namespace kx::client::desktop

namespace kx::client::match_ui {

void send_hud_action(desktop::DesktopShell& shell, const hotseat_match::runtime::HotseatAction& action, bool live);
void draw_action_controls(desktop::DesktopShell& shell, ui::Ui& ui, const hotseat_match::runtime::MatchHud& hud,
                          bool live);
void hotseat_world_screen(bool halted, bool finished, desktop::DesktopShell& shell,
                          const hotseat_match::runtime::MatchHud& hud, ui::Ui& ui);
void hotseat_match_content(desktop::DesktopShell& shell, ui::Ui& area, bool finished);
void match_menu_page(desktop::DesktopShell& shell, ui::Ui& ui, std::span<const MenuTeamRow> rows, bool halted);
std::vector<MenuTeamRow> match_menu_rows(desktop::DesktopShell& shell);
void match_menu_options(desktop::DesktopShell& shell, menu::MenuFrame& frame, ModernMatchMenu& state, ui::Rect page);
void game_control_settings_window(desktop::DesktopShell& shell, ui::Ui& ui);
// The shell's mission result notice shown through `mission_result_dialog`.
void mission_result_page(desktop::DesktopShell& shell, const ui::Context& ctx);

}  // namespace kx::client::match_ui
