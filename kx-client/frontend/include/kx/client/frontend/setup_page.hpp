// The local hotseat setup drawn as the original game's setup dialog
// (template 149): the roster of playing teams, the landscape picture, the
// kelbo and victories trackbars, the two scheme choosers, the available teams
// with their sortable statistics, and Start match (or Missions for a single
// human team). Redrawn every frame from the shell's setup state; every action
// is applied to the shell at once, and only the scroll offsets and the sort
// column live on, in the UI memory.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "kx/client/frontend_kit/setup_list_layout.hpp"

namespace kx::ui {
class Ui;
struct Response;
}  // namespace kx::ui

namespace kx::client::desktop {
class DesktopShell;
}

namespace kx::client::frontend {

inline constexpr std::uint8_t kUnsorted = 255;

// The kelbo value shown beside the trackbar: the first count, or "Mixed"
// when the selected teams bring different counts.
std::string kelbo_count_text(std::span<const std::uint8_t, 6> counts, std::size_t team_count);
// The frame of icon 244 a roster row shows for a team's control field; none
// for a negative field.
std::optional<std::uint32_t> roster_icon_frame(std::int32_t control);
// The pool with each record's statistics taken from the one team-library
// record equal to it outside the statistics fields; a record matching no
// library record, or several, keeps its own.
std::vector<std::uint8_t> pool_with_library_statistics(std::span<const std::uint8_t> pool,
                                                       std::span<const std::span<const std::uint8_t>> library);
// The Start button's hint in match mode.
std::string_view start_match_hint(bool enabled, std::size_t team_count, bool match_play);

// Draws the dialog's content; `hint` is the host's status slot, replaced
// while a control is hovered or focused. Returns the terrain button's response.
ui::Response original_setup_page(const SetupLayout& layout, desktop::DesktopShell& shell,
                                 std::optional<std::string>& hint, bool ready, ui::Ui& ui);

}  // namespace kx::client::frontend
