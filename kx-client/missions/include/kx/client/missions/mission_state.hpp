// What the shell keeps of the missions between frames: the live progress and
// a won mission's update until its save is applied, the attempt of the
// mission match started last and its judged outcome, the preparation in
// flight and the prepared mission, the page's chosen mission, the run of
// wins in mission order and the setup that Missions was opened from.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "kx/client/missions/missions_model.hpp"

namespace kx::client::desktop {

// The per-team kelbo counts of the setup, with the setup byte kept beside
// them, while a mission plays its own.
struct SavedKelboCounts {
    std::array<std::uint8_t, 6> counts{};
    std::uint8_t setup_byte = 0;
};

struct MissionState {
    source::MissionProgress progress;
    std::optional<missions::ProgressUpdate> pending_update;
    std::optional<missions::MissionAttempt> attempt;
    std::optional<missions::MissionOutcome> last_outcome;
    bool outcome_available = false;
    std::uint8_t requested_mission = 0;
    std::uint64_t request_id = 0;
    std::uint64_t request_counter = 0;
    std::shared_ptr<const missions::MissionBundle> prepared;
    std::uint8_t selected = 1;
    bool start_after_prepare = false;
    std::uint8_t run_counter = 0;
    std::optional<bool> campaign_completed;
    std::optional<bool> final_mission_won;
    std::string save_status;                     // what the mission result page shows under its body
    std::optional<shell::Shell> setup_snapshot;  // the setup inputs when Missions was opened with a team
    std::optional<SavedKelboCounts> saved_kelbo;
};

}  // namespace kx::client::desktop
