// The team form of the modern Teams screen: the team's name, Human or
// Computer for a new team, random names, the eight kelbo names, the voice
// with a spoken preview, the computer skill with its presets, and the
// bottom row (Delete team, Cancel, Save). The form edits a copy of the
// team panel's form each frame and stores it back when anything changed.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kx/client/menu_kit/menu_frame.hpp"
#include "kx/client/team_editor/modern/modern_team_page.hpp"
#include "kx/ui/paint/color.hpp"
#include "kx/ui/response.hpp"

namespace kx::client::team_library {
struct TeamFields;
}

namespace kx::client::team_editor::modern {

struct ModernTeamView;

inline constexpr std::uint64_t kNameFieldLimit = 16;
inline constexpr std::array<std::string_view, 4> kPreviewFiles{"Hello.wav", "Laugh.wav", "Watchthis.wav",
                                                               "victory.wav"};
inline constexpr std::array<std::pair<std::string_view, std::int32_t>, 3> kSkillPresets{
    {{"Easy", 1}, {"Good", 50}, {"Hard", 100}}};
inline constexpr std::string_view kControllerFixed = "Controller is fixed";
inline constexpr std::string_view kControllerFixedDetail = "Choose Human or Computer when creating a team.";
inline constexpr std::string_view kNoRandomNames = "No random names";
inline constexpr std::string_view kRandomNamesMissing =
    "Original random names are missing. Reimport frontend resources in Settings; your names are retained.";

struct NameFieldStyle {
    ui::Color32 color;
    bool enabled = true;
};

// A single-line name field of the menu, editing `text` in place at the text
// size in the display face; the limit is in characters.
ui::Response menu_name_field(menu::MenuFrame& frame, ui::Id id, ui::Rect rect, std::string_view label,
                             std::string& text, std::uint64_t char_limit, float text_size, NameFieldStyle style);

// The character limit of a name field holding `text`: 16, or more when the
// text already holds more.
std::uint64_t name_field_limit(std::string_view text);

// The Human/Computer pill; whether it was activated (a pointer press or the
// activate input, even while disabled).
bool paint_controller_pill(menu::MenuFrame& frame, ui::Id id, ui::Rect rect, std::string_view label, bool computer,
                           bool enabled);

// The next speech bank for a step of −1 or +1 through the choices, matched
// without regard to ASCII case; none without choices.
std::optional<std::string> step_speech_bank(std::span<const std::string> choices, std::string_view bank,
                                            std::int32_t step);

// The computer skill after a step, clamped to 1..100.
std::int32_t step_computer_skill(std::int32_t difficulty, std::int32_t step);

// Draws random names into the fields: mode 0 the team and its eight kelbo,
// mode 1 kelbo `index`. True when names were drawn.
bool randomise_team_names(const ModernTeamView& view, menu::MenuFrame& frame, team_library::TeamFields& fields,
                          std::uint8_t mode, std::size_t index);

// The form in the panel rectangle for the selected team; the bottom row's
// action, if one was activated.
std::optional<TeamPageAction> team_form(const ModernTeamView& view, menu::MenuFrame& frame, ui::Rect panel,
                                        bool controls_enabled);

}  // namespace kx::client::team_editor::modern
