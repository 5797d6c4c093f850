// The setup record page: the body of the local hotseat Setup screen in its
// plain look, drawn by the hub while the application's screen is Setup.
// From here the user opens Missions, imports a GAME record's verified seed
// and terrain reference, types a seed and notes, reaches the resource
// editors and the terrain-and-kelbo preview, sees which strikes the
// previewed landscape allows, saves or restores the setup profile, clears
// the decoded preview cache and opens the team and scheme imports. Every
// file is read by a source-worker job; the page starts, cancels and shows.
#pragma once

#include <string>
#include <vector>

namespace kx::ui {
class Ui;
}
namespace kx::client::desktop {
class DesktopShell;
}

namespace kx::client::setup {

// The strike availability lines: one message while the selected terrain's
// preview or the weapon settings are missing, else the caption "Strike
// availability" and one "name: status" line per strike weapon.
std::vector<std::string> strike_availability_lines(const desktop::DesktopShell& shell);

// Draws the page; after "Missions" is pressed it stops drawing for the frame.
void setup_record_page(desktop::DesktopShell& shell, ui::Ui& region);

}  // namespace kx::client::setup
