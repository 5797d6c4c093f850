// Random names for the open team's form from the original frontend's list:
// the team name and its eight kelbo names (mode 0) or one kelbo name (mode
// 1), allowed only on the team editor's page with no job running and a team
// open. The team details dialog calls it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kx::client::team_library {
struct TeamFields;
}

namespace kx::client::team_editor {

struct TeamPageView;

inline constexpr std::string_view kRandomNamesRefused =
    "Finish the current operation and select a team before choosing random names.";
inline constexpr std::string_view kRandomNamesChosen =
    "Random names chosen. Keep or save the team edits to accept them.";

// The refusal or the random-name list's error; on success the notice says so.
[[nodiscard]] std::optional<std::string> choose_random_team_names(const TeamPageView& view,
                                                                  team_library::TeamFields& fields, std::uint8_t mode,
                                                                  std::size_t kelbo = 0);

}  // namespace kx::client::team_editor
