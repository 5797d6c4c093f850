// The screen over the local setup page when asked: the "More setup
// options" choices or the game controls.
#pragma once

namespace kx::ui {
class Ui;
}
namespace kx::client::shell {
class Shell;
}
namespace kx::client::desktop {
struct ControlsState;
}

namespace kx::client::frontend {

struct SetupFlags;

// What the modal reads and writes: the setup state machine (its seed and
// page), the setup page's flags, the game controls it can show, and whether
// the screen is Setup.
struct SetupHostView {
    shell::Shell& setup;
    SetupFlags& flags;
    desktop::ControlsState& controls;
    bool on_setup = false;
};

// Closes the modal whenever the screen is not Setup; on Setup draws it while
// it is open. Closing asks the setup page to focus the control that opened it.
void more_setup_options_modal(const SetupHostView& view, ui::Ui& root);

}  // namespace kx::client::frontend
