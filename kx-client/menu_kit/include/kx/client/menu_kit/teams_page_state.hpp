// What the modern Teams screen keeps between frames beside the team panel:
// the entry it last noticed, the roster's scroll and focus, the open
// overlay, the notice waiting for a library save, the voice row's choices
// and preview counter, and what it answered the play page.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kx/ui/id.hpp"

namespace kx::client::menu {

enum class TeamsOverlay : std::uint8_t { None = 0, Statistics = 1, DeleteConfirmation = 2 };

// The play link's answer: the library team now standing for a pool entry,
// or a new team made for Play.
struct TeamsPlayAnswer {
    std::optional<std::pair<std::uint32_t, std::uint64_t>> pool_team;  // (pool index, library id)
    std::optional<std::pair<bool, std::uint64_t>> new_team;            // (an unsaved new team, its id)
    std::vector<std::optional<std::uint64_t>> resolved_pool;           // per pool entry: its library team
};

struct TeamsPageState {
    std::optional<double> entry_stamp;
    bool reselect_on_entry = false;
    float roster_scroll = 0.0f;
    std::optional<ui::Id> last_focus;
    TeamsOverlay overlay = TeamsOverlay::None;
    std::uint64_t team_to_delete = 0;
    double overlay_opened_at = 0.0;
    float statistics_scroll = 0.0f;
    std::uint8_t statistics_column = 0;
    std::optional<std::string> pending_notice;
    bool back_after_job = false;
    std::vector<std::string> speech_bank_choices;
    std::uint8_t choices_built_for = 2;  // 2: never built
    std::uint64_t preview_counter = 0;
    TeamsPlayAnswer play_answer;
};

}  // namespace kx::client::menu
