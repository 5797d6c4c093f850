// The modern menu over the shell: the view of the shell the menu's driver
// and pages run over, and the menu's entry points as the router, the other
// pages and the tests call them on the shell (menu_calls.cpp).
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "kx/client/menu/menu_pages.hpp"
#include "kx/client/menu/menu_shell.hpp"
#include "kx/client/menu/play_terrain.hpp"
#include "kx/ui/paint/geometry.hpp"

namespace kx::ui {
class Ui;
}

namespace kx::client::desktop {

class DesktopShell;
struct MenuUi;

// The shell's fields the menu reads and writes, and its operations and the
// other pages' entry points as callbacks.
menu::MenuShell menu_shell(DesktopShell& shell);

}  // namespace kx::client::desktop

namespace kx::client::menu {

bool draw_frontend_pages(desktop::DesktopShell& shell, ui::Ui& root, MenuPages& pages);
void open_menu_destination(desktop::DesktopShell& shell, Screen screen);
bool open_pending_menu_destination(desktop::DesktopShell& shell);
void menu_hub_page(desktop::DesktopShell& shell, MenuFrame& frame, ui::Rect page);
void frame_menu_loaders(desktop::DesktopShell& shell);
void start_menu_music(desktop::DesktopShell& shell);
desktop::UpdateStatus read_update_status(const desktop::MenuUi& menu);
void update_dialog_action(desktop::DesktopShell& shell, std::string_view action, const ui::Context& ctx);
void menu_overlay_page(desktop::DesktopShell& shell, MenuFrame& frame, ui::Rect screen, std::uint8_t overlay);
void menu_play_page(desktop::DesktopShell& shell, MenuFrame& frame, ui::Rect content);
void set_play_terrain_choice(desktop::DesktopShell& shell, MenuFrame& frame, PlayTerrainChoice choice);
void follow_play_terrain_theme(desktop::DesktopShell& shell);
void apply_pending_terrain_choice(desktop::DesktopShell& shell, MenuFrame& frame);
PlayTerrainInfo play_terrain_info(const desktop::DesktopShell& shell);
std::optional<terrain_editor::TerrainSettings> adopted_terrain_settings(const desktop::DesktopShell& shell);
bool check_data_folder_terrain(const desktop::DesktopShell& shell);
bool preview_shows_setup_terrain(const desktop::DesktopShell& shell);
[[nodiscard]] std::expected<void, std::string> regenerate_menu_terrain(desktop::DesktopShell& shell,
                                                                       std::uint32_t clock_word);
void start_terrain_preparation(desktop::DesktopShell& shell, const desktop::TerrainDraft& chosen,
                               TerrainPreparationLabel label);
void teams_play_link(desktop::DesktopShell& shell, MenuFrame& frame);
void title_screen(desktop::DesktopShell& shell, MenuFrame& frame, MenuPages& pages, ui::Rect content, bool any_input);
void onboarding_page(desktop::DesktopShell& shell, MenuFrame& frame, ui::Rect content);
std::optional<std::string> apply_onboarding_preset(desktop::DesktopShell& shell, std::uint8_t card);
void welcome_page(desktop::DesktopShell& shell, MenuFrame& frame, ui::Rect content);
void player_card_chip(desktop::DesktopShell& shell, MenuFrame& frame, ui::Rect content, float page_right);
void mark_data_folder_edited(desktop::DesktopShell& shell);

}  // namespace kx::client::menu

namespace kx::client::frontend {

void workshop_screen_host(desktop::DesktopShell& shell, menu::MenuFrame& frame, ui::Rect rect);
// Which results the shell's state holds for the modern Results screen.
std::optional<menu::ResultsSourceKind> results_view_source(const desktop::DesktopShell& shell);

}  // namespace kx::client::frontend
