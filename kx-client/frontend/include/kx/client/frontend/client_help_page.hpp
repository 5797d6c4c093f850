// The frontend's Help: a modal window with the client guide and what the
// chosen data folder supplies (its manual, its About document), with
// "Read supplied notes", which opens the About document on the Credits page,
// and "Back from Help".
#pragma once

namespace kx::ui {
class Ui;
}
namespace kx::client::desktop {
class DesktopShell;
}

namespace kx::client::frontend {

// The height of the help's text area in a window of the height: 48 points
// less, but at least 220 and at most 560.
float help_text_height(float window_height);
// Draws the help while its flag is set; true when it was drawn.
bool portable_client_help_page(desktop::DesktopShell& shell, ui::Ui& root);

}  // namespace kx::client::frontend
