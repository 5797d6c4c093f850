// The pose queue of a kelbo (movement words 51..137): the pose in effect and
// up to 15 waiting poses in a 16-entry ring. A pose is an animation named by
// its provider number and advanced by a 16.16 phase.
#pragma once

#include <cstdint>
#include <expected>

#include "kx/sim/prepared_control.hpp"
#include "kx/sim/rule_errors.hpp"

namespace kx::sim {

struct PoseRecord {
    std::uint32_t phase = 0;
    std::uint32_t provider = 0;
    std::uint32_t rate = 0;
    std::uint32_t loop = 0;
    std::uint32_t period = 0;
    friend bool operator==(const PoseRecord&, const PoseRecord&) = default;
};

PoseRecord current_pose(const KelboMovementWords& words);
void set_current_pose(KelboMovementWords& words, const PoseRecord& pose);
PoseRecord ring_pose(const KelboMovementWords& words, std::uint32_t index);
// Clears the current pose and both indices (the ring entries stay as they are).
void reset_pose_queue(KelboMovementWords& words);

// Success says whether the pose was queued (a full ring refuses silently).
[[nodiscard]] std::expected<bool, ProviderPhaseError> provider_phase_enqueue(KelboMovementWords& words,
                                                                             const PoseRecord& pose);
// Advances the current pose by `delta` (16.16 seconds), handing over to waiting poses.
[[nodiscard]] std::expected<void, ProviderPhaseError> provider_phase_step(KelboMovementWords& words,
                                                                          std::int32_t delta);

// One tick of animation time (0.02 s).
inline constexpr std::int32_t kTickPhaseDelta = 1310;

}  // namespace kx::sim
