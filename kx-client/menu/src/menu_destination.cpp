// Opening a hub card.
#include "kx/client/menu/menu_destination.hpp"

#include "kx/client/menu/menu_shell.hpp"

namespace kx::client::menu {

namespace {

constexpr shell::Destination kLocalPlay = 0;
constexpr shell::Destination kMultiplayer = 1;

bool at_home(const MenuShell& shell) { return shell.page() == shell::ShellPage::Home; }

}  // namespace

// Play and Online enter a shell page and leave the menu stack alone; mirror_shell_screen later
// matches the stack to that page. Other screens go through the request queue.
void open_menu_destination(MenuShell& shell, Screen screen) {
    switch (screen) {
        case Screen::Play:
            if (!at_home(shell)) return;
            if (!shell.shell.enter(kLocalPlay)) return;
            shell.status_message.clear();
            (void)shell.shell.hotseat();
            return;
        case Screen::Online:
            // The flag stays set until mirror_shell_screen finds the shell at Home with Online
            // still on top, so a repeat before then does nothing.
            if (!at_home(shell) || shell.online_page_opened) return;
            if (!shell.shell.enter(kMultiplayer)) return;
            shell.online_page_opened = true;
            shell.status_message.clear();
            return;
        default: shell.menu.queue(Request::open(screen)); return;
    }
}

bool open_pending_menu_destination(MenuShell& shell) {
    if (!at_home(shell) || !shell.menu.pending_destination) return false;
    // Emptied before opening, so a refused destination is dropped, not retried next frame; the
    // result is still true.
    const Screen screen = *std::exchange(shell.menu.pending_destination, std::nullopt);
    open_menu_destination(shell, screen);
    return true;
}

}  // namespace kx::client::menu
