// The saved teams inside the original-look setup dialog: "Create new team",
// then one row per team of the setup pool with its controller icon, its name
// and its saved competition statistics. A click adds the team to the roster
// or takes it out, the row's context action opens its details. Also the
// one-line name field of the team details dialog.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kx::ui {
class Ui;
struct Response;
struct Rect;
}  // namespace kx::ui

#include "kx/client/setup/setup_view.hpp"
#include "kx/ui/id.hpp"
#include "kx/ui/paint/color.hpp"

namespace kx::client::setup {

inline constexpr std::size_t kTeamListColumns = 8;
inline constexpr float kTeamListRowHeight = 17.0f;
// The icon of the "Create new team" row in menu bitmap 244's strip.
inline constexpr std::uint32_t kCreateTeamIcon = 4;

// One team row as the dialog hands it over, in display order.
struct SetupTeamRow {
    std::string name;
    std::uint32_t pool_index = 0;
    bool in_roster = false;
    std::int32_t difficulty = 0;  // 0 a human team, else the computer's skill
};

struct SetupTeamList {
    std::span<const SetupTeamRow> rows;
    std::array<float, kTeamListColumns> column_widths{};
    // Whether the list takes the focus this frame, and on which team; none
    // names the "Create new team" row.
    bool focus_requested = false;
    std::optional<std::uint32_t> focus_team;
    // The page's help line, overwritten while a row is hovered or focused.
    std::optional<std::string>* help_line = nullptr;
    // The packed 412-byte records of the saved team pool the statistics come from.
    std::span<const std::uint8_t> pool;
};

// The icon of a team's difficulty band in menu bitmap 244; none for a negative one.
std::optional<std::uint32_t> team_list_icon(std::int32_t difficulty);
// Statistics column `column` (1 to 7) of a team record: its decimal value,
// or "." for a 0 of a team that never played.
std::string team_statistics_text(std::span<const std::uint8_t> record, std::size_t column);

void setup_team_list(SetupView& shell, const SetupTeamList& list, ui::Ui& ui);

// A one-line original-look text field as wide as `rect`, editing `text` in
// place with the editor's `limit`.
ui::Response team_name_field(ui::Ui& ui, const ui::Rect& rect, std::string_view id, std::string_view label,
                             std::string& text, std::uint64_t limit, bool enabled);
// The same under an id the caller made (one of a numbered row of fields),
// its text in `text_colour` when given (a field that blinks for attention).
ui::Response team_name_field(ui::Ui& ui, const ui::Rect& rect, ui::Id id, std::string_view label, std::string& text,
                             std::uint64_t limit, bool enabled, std::optional<ui::Color32> text_colour = std::nullopt);

}  // namespace kx::client::setup
