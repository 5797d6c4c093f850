// The match menu over a running match: Escape (or the original look's
// "Match menu" button) opens it and pauses the match; it offers "Return to
// match", "Options", "Force sudden death", "Draw game" and "Quit game", the
// last three after a confirmation, and shows the round series' victories.
// Two looks share one record: the modern look drawn with the modern menu's
// kit, and the original look's modal dialog.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "kx/client/match_ui/match_menu_state.hpp"

namespace kx::ui {
class Ui;
}
namespace kx::client::menu {
struct MenuFrame;
}
namespace kx::client::desktop {
struct RoundVictory;
}

namespace kx::client::match_ui {

struct MatchPageView;

// A team row of the match page, as the victories name their teams.
struct MenuTeamRow {
    std::uint64_t identity = 0;
    std::string name;
};

inline constexpr std::string_view kNotAvailable = "Not available at this point in the match.";
inline constexpr std::string_view kCursorUnavailable = "Original menu cursor is unavailable: {}";
// The menus' presentation effects: a refused opening, and the original
// look's close-or-confirm and press sounds.
inline constexpr std::uint32_t kRefusedOpeningEffect = 84;
inline constexpr std::uint32_t kDialogCloseEffect = 0x20053;
inline constexpr std::uint32_t kDialogPressEffect = 0x20054;

// Draws the match menu of the running match, if any, and acts on what it
// decided: the runtime told of an open-state change, the sound effects, the
// cursor sprite, and a confirmed choice carried out.
void match_menu_page(MatchPageView& view, ui::Ui& ui, std::span<const MenuTeamRow> rows, bool halted);

// The match page's team rows for the menu, from the runtime's HUD model.
std::vector<MenuTeamRow> match_menu_rows(const MatchPageView& view);

// The menus' one entry that leaves or re-enters the full-window view.
inline constexpr std::string_view kFullWindowEntry = "Full-window match view";

// What the original look served: its match key and the confirmed choice.
struct OriginalMenuOutcome {
    std::uint64_t key = 0;
    std::uint8_t confirmed = kNoChoice;
};
OriginalMenuOutcome original_match_menu(ui::Ui& ui, std::uint64_t key, bool enabled, bool draw_available,
                                        bool sudden_death_available,
                                        const std::optional<std::vector<desktop::RoundVictory>>& series,
                                        std::span<const MenuTeamRow> rows, bool& full_window);

// The modern look's text unit for a content area and the menu's text scale.
float match_menu_unit(float width, float height, float text_scale);
// The comfort text size as the Options view shows it: a whole percentage
// within 100 .. 200.
std::uint16_t options_text_percent(float text_scale);

// The Options view of the modern look (drawn into the frame).
void match_menu_options(MatchPageView& view, menu::MenuFrame& frame, ModernMatchMenu& state, ui::Rect page);

}  // namespace kx::client::match_ui
