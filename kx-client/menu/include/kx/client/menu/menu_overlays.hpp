// The modern menu's dialogs over the current screen: the quit confirmation,
// the credits, the changelog ("What's new"), the player card and the update
// dialog, each a titled card on a dimmed backdrop answering its buttons
// with menu requests.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "kx/client/menu_kit/menu_state.hpp"
#include "kx/ui/paint/geometry.hpp"

namespace kx::client::desktop {
struct UpdateStatus;
}

namespace kx::client::menu {

struct MenuShell;

// The changelog built into the program.
std::string_view changelog_document();
struct ChangelogEntry {
    bool heading = false;
    std::string_view text;
    friend bool operator==(const ChangelogEntry&, const ChangelogEntry&) = default;
};
// The document's "## " headings and "- " notes in order; every other line
// is skipped, and a carriage return before a line feed is dropped.
std::vector<ChangelogEntry> changelog_entries(std::string_view document);

// The notes' scroll offset kept within 0 … max(content − area, 0).
float changelog_scroll_clamp(float offset, float content, float area);

// The player card's nation grid: columns and rows of 50 cells over a width.
struct NationGrid {
    int columns = 1;
    int rows = 50;
    friend bool operator==(const NationGrid&, const NationGrid&) = default;
};
NationGrid nation_grid(float width, float u);

// The update dialog's title, text and buttons for a phase (no action: one button).
struct UpdateDialogText {
    std::string title;
    std::string text;
    std::string close;
    std::string action;
};
UpdateDialogText update_dialog_text(const desktop::UpdateStatus& status);

// Carries out an update dialog button by its label, against the phase as it
// stands now: a phase that changed since the dialog was drawn does nothing.
void update_dialog_action(MenuShell& shell, std::string_view action, const ui::Context& ctx);

// Draws the open overlay over the screen rectangle and handles its buttons.
void menu_overlay_page(MenuShell& shell, MenuFrame& frame, ui::Rect screen, std::uint8_t overlay);

}  // namespace kx::client::menu
