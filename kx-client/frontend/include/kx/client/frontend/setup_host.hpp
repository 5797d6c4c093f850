// The screen over the local setup page when asked: the "More setup
// options" choices or the game controls.
#pragma once

namespace kx::ui {
class Ui;
}

namespace kx::client::desktop {
class DesktopShell;
}

namespace kx::client::frontend {

// Closes the modal whenever the screen is not Setup; on Setup draws it while
// it is open. Closing asks the setup page to focus the control that opened it.
void more_setup_options_modal(desktop::DesktopShell& shell, ui::Ui& root);

}  // namespace kx::client::frontend
