// The home screen's host: picks the item the home page focuses, draws the
// page and carries out the item the user chose.
#pragma once

#include <cstdint>

namespace kx::ui {
class Context;
class Ui;
}  // namespace kx::ui

namespace kx::client::desktop {
class DesktopShell;
}

namespace kx::client::frontend {

struct HomeFlags;

// Takes the one-shot focus index and focus request: the home item to focus, or 255.
std::uint8_t take_home_focus_item(HomeFlags& home);

void open_help_page(desktop::DesktopShell& shell, const ui::Context& ctx);
// Opens the local setup from Home with the start panel (0, 1 or 2); a refusal
// goes to the status line and the screen stays.
void open_local_setup_panel(desktop::DesktopShell& shell, std::uint8_t panel);
void perform_home_action(desktop::DesktopShell& shell, const ui::Context& ctx, std::uint8_t action);

// Opens the explanation of a home item (0 to 8).
void open_home_information(desktop::DesktopShell& shell, std::uint8_t item);
// The explanation drawn over the home page; closing it gives the item the focus.
void home_information_modal(desktop::DesktopShell& shell, ui::Ui& root);

// Draws the home page full-window; always draws.
bool draw_home_host(desktop::DesktopShell& shell, ui::Ui& root);

}  // namespace kx::client::frontend
