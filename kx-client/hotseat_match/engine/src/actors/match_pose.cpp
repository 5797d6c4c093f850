// The engine-driven pose entry of one actor slot.
#include "kx/client/hotseat_match/engine/actors/match_pose.hpp"

#include "kx/sim/movement_modes.hpp"

namespace kx::client::hotseat_match::engine {

[[nodiscard]] std::expected<void, sim::MovementSessionError> actor_enter_match_pose(sim::ActorTable& actors,
                                                                                    std::uint64_t slot,
                                                                                    const MatchPoseRequest& pose) {
    if (slot >= sim::kActorSlots || actors.slots[slot].empty())
        return std::unexpected(sim::MovementSessionError::bounds("match actor slot"));
    // The entry posts messages before it can still refuse; the copy keeps a
    // refused entry from leaving half of them behind.
    sim::PreparedControl copy = actors.slots[slot];
    if (auto entered = sim::enter_match_pose_inner(copy, pose.mode, pose.restart, pose.poses, std::nullopt); !entered) {
        using sim::MovementError;
        using sim::PreparedControlError;
        return std::unexpected(sim::MovementSessionError{sim::MovementSessionError::Actor{
            static_cast<std::size_t>(slot), PreparedControlError{PreparedControlError::Movement{
                                                MovementError{MovementError::Service{entered.error()}}}}}});
    }
    actors.slots[slot] = copy;
    return {};
}

}  // namespace kx::client::hotseat_match::engine
