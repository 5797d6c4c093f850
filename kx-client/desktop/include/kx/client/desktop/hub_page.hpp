// The frontend hub: one plain page of headings, labels and buttons for the
// screens no original-look page draws, drawn by the page host.
#pragma once

namespace kx::ui {
class Ui;
}
namespace kx::client::desktop {
class DesktopShell;
}

namespace kx::client::frontend {

// Draws the current screen: Home (cards, Exit, Help; without game data the
// data-folder controls instead of the cards), Play or the mission menu,
// Setup's quick setup or the setup record page, Library, the editors' pages,
// Settings, the resource viewer, the scene preview and the match screens'
// label. `no_game_data` is true only on Home without a data folder.
void original_hub_page(desktop::DesktopShell& shell, ui::Ui& ui, bool no_game_data);

// The quick setup's default-weapons step, once a frame: a load that ended
// without delivering the scheme shows its failure once; otherwise, until the
// defaults are loaded and while no job runs, the starter setup is applied
// without its rules (it may start the load).
void load_default_weapons(desktop::DesktopShell& shell);

}  // namespace kx::client::frontend
