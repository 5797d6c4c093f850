// The local hotseat setup in the original look: the frame around the
// original setup dialog (template 149), with its row of editor tabs, "More
// setup options", Back and the help line that explains the control under
// the pointer or in focus. The page keeps nothing between frames; it changes
// shell state or calls the shell's operations.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kx/client/setup/setup_page_view.hpp"
#include "kx/ui/paint/geometry.hpp"

namespace kx::ui {
class Ui;
struct Response;
struct FontId;
}  // namespace kx::ui

namespace kx::client::setup {

inline constexpr ui::Vec2 kLocalSetupSize{636.0f, 431.0f};
inline constexpr std::string_view kRowEditHint = "Right click, F2 or Shift+F10 edits the focused team.";

// Where the dialog sits in an area of `available` points: centred, and at
// the corner once the area is smaller, which then scrolls.
ui::Vec2 local_setup_origin(ui::Vec2 available);
// The lines of the roster hint: split at line feeds (a carriage return
// before one dropped), the first three only.
std::vector<std::string> roster_hint_lines(std::string_view text);

// One line of black text, unwrapped, centred across `rect` and over its full
// height; a text wider than the rectangle starts at its left edge.
ui::Response fit_original_text(ui::Ui& ui, ui::Rect rect, std::string_view text, const ui::FontId& font);

// Leaves the setup for the main menu, keeping the setup; while a modern
// screen is open over the page it closes that screen instead.
void close_active_editor(SetupPageView& shell);

// Draws the page in the router's area; false when the menu artwork is not
// installed and nothing was drawn. `ready` is the setup's ready flag.
bool original_local_setup_page(SetupPageView& shell, ui::Ui& area, std::uint8_t ready);

}  // namespace kx::client::setup
