// The saved statistics of one team, read-only: on the original statistics
// artwork (menu image 231) with the texts of the statistics dialog
// (template 152) placed over it, or as a plain list when the artwork is
// missing. Values are shown exactly as stored; nothing is recomputed.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "kx/client/frontend_kit/dialog_geometry.hpp"
#include "kx/client/team_library/team_library.hpp"
#include "kx/ui/id.hpp"
#include "kx/ui/paint/geometry.hpp"

namespace kx::ui {
class Ui;
}
namespace kx::client::frontend {
struct MenuPanel;
}

namespace kx::client::team_editor {

inline constexpr std::uint16_t kStatisticsArtwork = 231;
inline constexpr std::uint16_t kStatisticsDialog = 152;
inline constexpr ui::Vec2 kStatisticsSheetSize{465.0f, 304.0f};  // without the template
inline constexpr std::string_view kStatisticsArtworkUnavailable =
    "Original statistics artwork unavailable. Saved values remain readable.";

// Played, won, lost, drawn, kills, killed, difference, points: the record
// words in this order.
inline constexpr std::array<std::size_t, 8> kStatisticsOffsets{404, 364, 360, 368, 376, 380, 400, 408};

// What the sheet draws.
struct StatisticsSheetContext {
    const frontend::Layout& layout;  // over template 152 when it is present
    bool template_present = false;
    ui::Pos2 origin;
    std::string team_name;
    std::array<std::int32_t, 8> values{};
    const frontend::MenuPanel& menu;
    const team_library::TeamRecord& record;
};

void team_statistics_view(ui::Ui& ui, const team_library::LibraryTeam& team, const frontend::MenuPanel& menu);
void team_statistics_sheet(const StatisticsSheetContext& context, ui::Ui& sheet);

// The region holding one team's scroll area: its own per team, under the
// calling region.
ui::Id statistics_area_id(ui::Id parent, std::uint64_t library_id);
// The sheet's size in points: template 152's own, else the fixed size.
ui::Vec2 statistics_sheet_size(const frontend::MenuPanel& menu);

}  // namespace kx::client::team_editor
