// What the setup pages hand a local match to, and what they read of the
// setup to decide: the setup restored for the page with its ready flag, the
// pool's teams as the rows show them, the single human team that Missions
// plays, and the start of the match preparation.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "kx/client/setup/setup_view.hpp"

namespace kx::client::desktop {

struct HotseatView;

// One team of the setup pool as the setup rows show it.
struct PoolEntry {
    std::string name;  // bytes 2 up to the first zero (at most 66), for display
    std::uint32_t index = 0;
    bool selected = false;     // some slot holds it
    std::int32_t control = 0;  // byte 384: 0 a human team, else the computer's skill
};
// One entry per pool record in pool order; empty without a pool.
std::vector<PoolEntry> checked_team_pool_names(const setup::SetupView& shell);

// Exactly one slot occupied by a team of the pool whose control field is 0:
// that team's pool index.
std::optional<std::uint32_t> single_selected_human_team(const setup::SetupView& shell);

// Brings the setup to the local setup page once a frame: a setup without
// teams takes the team library's teams as its pool. The ready flag is 1 once
// a game-data folder is in use, else 0; none off Setup.
std::optional<std::uint8_t> restore_setup_for_page(setup::SetupView& shell);

// Starts preparing the match of the local setup: the Setup screen and no
// pending terrain operation are required.
[[nodiscard]] std::expected<void, std::string> request_match_start(HotseatView& shell);

}  // namespace kx::client::desktop
