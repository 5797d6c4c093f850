// The Setup screen's host: the original-look local setup page full-window
// and, above it when asked, the "More setup options" modal.
#pragma once

#include <cstdint>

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

// The local setup host: the dialog window centred in the root with its
// caption, the "More setup options" button and the status line, and the
// setup page inside it. Draws only while the menu artwork is installed.
bool original_local_setup_page(desktop::DesktopShell& shell, ui::Ui& root, std::uint8_t ready);

}  // namespace kx::client::frontend
