// The teams that play in the local setup: clicking a team adds it to the six
// ordered team slots or takes it out, keeping every team's kelbo count inside
// the original limits; and the team editor opened on a pool team from the
// setup page. Nothing is drawn here: the shell's setup state changes and the
// setup status message says why a click did nothing.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "kx/client/setup/setup_view.hpp"

namespace kx::client::frontend {

using KelboCounts = std::array<std::uint8_t, 6>;

inline constexpr std::uint32_t kExistingPoolTeam = 1;

// The most revivo one team may bring with n teams selected (n below 2 counts
// as 2, above 6 as 6).
std::uint8_t kelbo_team_limit(std::size_t team_count);
// c in positions 0 and 1, and in position k (2 to 5) while n > k; 0 elsewhere.
KelboCounts uniform_kelbo_counts(std::size_t team_count, std::uint8_t count);
// The number of occupied slots at the front of the shell's team selection.
std::size_t selected_team_count(const setup::SetupView& shell);
// A terrain preparation for the setup is running: the setup pages are frozen.
bool setup_terrain_pending(const setup::SetupView& shell);

// Toggles pool team `index` in the team slots.
void setup_roster(setup::SetupView& shell, std::uint32_t index);
// Opens the pool team in the team editor and remembers it as the last edited team.
void open_setup_team_editor(setup::SetupView& shell, std::uint32_t kind, std::uint32_t index);

}  // namespace kx::client::frontend
