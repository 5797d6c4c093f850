// What the shell keeps of the missions between frames: the live progress and
// a won mission's update until its save is applied, the attempt of the
// mission match started last and its judged outcome, the preparation in
// flight and the prepared mission, the page's chosen mission, the run of
// wins in mission order, the setup that Missions was opened from (or the
// first mission started from) and what the result dialog shows.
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

// What the mission result dialog shows once a mission match has ended;
// kind none while a mission is played and once the dialog is closed.
struct MissionResultNotice {
    enum class Kind : std::uint8_t { None, Mission, Final };
    Kind kind = Kind::None;
    bool completed = false;
    std::optional<std::uint8_t> unlocked;  // the mission the win unlocked, when known
    bool victory_picture = false;          // the final dialog's picture after a run of all 45
    bool focus_on_open = false;            // OK takes the focus in the next frame that reads it
    friend bool operator==(const MissionResultNotice&, const MissionResultNotice&) = default;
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
    // The ordinary setup inputs: taken when Missions was opened with a team,
    // else when the first mission starts, to restore after the missions.
    std::optional<shell::Shell> setup_snapshot;
    MissionResultNotice notice;
    std::optional<SavedKelboCounts> saved_kelbo;
};

}  // namespace kx::client::desktop
