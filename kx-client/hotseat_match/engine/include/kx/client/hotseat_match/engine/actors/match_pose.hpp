// Putting one kelbo of the match into a match pose: the engine's entry into a
// movement mode with the poses it shows, used by the weapons, tools and the
// drowning and terminal steps.
#pragma once

#include <cstdint>
#include <expected>
#include <span>

#include "kx/sim/movement_errors.hpp"
#include "kx/sim/prepared_control.hpp"
#include "kx/sim/provider_phase.hpp"

namespace kx::client::hotseat_match::engine {

struct MatchPoseRequest {
    std::uint32_t mode = 0;                  // the movement mode to enter
    bool restart = false;                    // clear the pose queue first
    std::span<const sim::PoseRecord> poses;  // at most two, queued in order
};

// Enters the pose on a copy of the slot and writes it back only on success.
// A slot above 47 or an empty slot fails with the "match actor slot" bound;
// a refusal of the movement rules comes back with the slot number.
[[nodiscard]] std::expected<void, sim::MovementSessionError> actor_enter_match_pose(sim::ActorTable& actors,
                                                                                    std::uint64_t slot,
                                                                                    const MatchPoseRequest& pose);

// A still current pose (rate 0) takes the provider phase `phase`; a running
// one keeps its own.
inline void set_still_pose_phase(sim::KelboMovementWords& words, std::uint32_t phase) {
    sim::PoseRecord pose = sim::current_pose(words);
    if (pose.rate != 0) return;
    pose.phase = phase;
    sim::set_current_pose(words, pose);
}

}  // namespace kx::client::hotseat_match::engine
