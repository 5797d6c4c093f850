// Movement modes and poses: every kelbo is in one mode (101..132) and shows
// one pose. Entering a mode is validated against the allowed transitions and
// posts what it changes (messages of the actor queue); the per-mode rules run
// once a tick. The engine enters tool and mobility modes through the
// engine-driven entry with explicit poses.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>

#include "kx/sim/actor_messages.hpp"
#include "kx/sim/provider_phase.hpp"

namespace kx::sim {

namespace mode {
inline constexpr std::uint32_t kStanding = 101;
inline constexpr std::uint32_t kWalking = 102;
inline constexpr std::uint32_t kMobility = 111;
inline constexpr std::uint32_t kGettingUp = 116;
inline constexpr std::uint32_t kWindUp = 117;
inline constexpr std::uint32_t kAirborne = 118;
inline constexpr std::uint32_t kLanding = 119;
inline constexpr std::uint32_t kFalling = 123;
inline constexpr std::uint32_t kDown = 124;
inline constexpr std::uint32_t kFastFall = 125;
inline constexpr std::uint32_t kTumbling = 126;
}  // namespace mode

// Footprint class a validated entry into `target` takes.
std::uint32_t entry_footprint_class(std::uint32_t target);
// Footprint class an engine-driven entry into `target` takes.
std::uint32_t engine_footprint_class(std::uint32_t target);

// Looks a pose up in the pose table by provider.
[[nodiscard]] std::expected<PoseRecord, MovementPreparedError> lookup_pose(const PreparedControl& control,
                                                                           std::uint32_t provider);

// Posts kind 3 and queues the provider's pose (nothing more with a full ring).
[[nodiscard]] std::expected<void, MovementPreparedError> queue_resource(PreparedControl& control,
                                                                        std::uint32_t provider);

// The validated entry. `voice` is the voice of a getting-up entry drawn by enter_fall.
[[nodiscard]] std::expected<void, MovementPreparedError> enter(PreparedControl& control, std::uint32_t target,
                                                               std::optional<std::uint32_t> voice = std::nullopt);
// Entry of 116 draws its voice from the match random source when speech is pending.
[[nodiscard]] std::expected<void, MovementPreparedError> enter_fall(PreparedControl& control, std::uint32_t target,
                                                                    std::uint32_t* random);
// The standing entry whose transition pose takes its timing from `override_pose`.
[[nodiscard]] std::expected<void, MovementPreparedError> prepare_provider_phase(PreparedControl& control,
                                                                                const PoseRecord& override_pose);

[[nodiscard]] std::expected<void, MovementPreparedError> enqueue_match_pose(PreparedControl& control,
                                                                            const PoseRecord& pose);
[[nodiscard]] std::expected<void, MovementPreparedError> set_match_provider(PreparedControl& control, bool clear,
                                                                            std::span<const PoseRecord> poses);
[[nodiscard]] std::expected<void, MovementSessionError> enqueue_command_pose(ActorTable& table, std::size_t slot,
                                                                             bool clear,
                                                                             std::span<const PoseRecord> poses);

// Flags and values of the engine's mode for the context-bound entries.
struct MatchPoseContext {
    std::int32_t percentage = 0;
    bool has_value = false;
    std::uint32_t value = 0;
};
[[nodiscard]] std::expected<void, MovementPreparedError> enter_match_pose_inner(
    PreparedControl& control, std::uint32_t target, bool clear, std::span<const PoseRecord> poses,
    const std::optional<MatchPoseContext>& context);

// The per-mode rule of modes 101, 102, 117, 118, 119 and 123.
[[nodiscard]] std::expected<void, MovementError> apply_mode_rule(PreparedControl& control);

// Idle fidget pose from a random draw.
std::uint32_t weighted_fidget(std::uint32_t draw);

// Jump launch coefficients (sine, cosine) of the four launch angles.
struct LaunchAngle {
    std::int32_t sine;
    std::int32_t cosine;
};

}  // namespace kx::sim

namespace kx::sim {

// The engine's side of starting a mobility tool.
class MobilityWorld {
public:
    virtual ~MobilityWorld() = default;
    virtual ActorTable& actors() = 0;
    [[nodiscard]] virtual std::expected<void, std::string> check_tool_start(std::size_t slot, std::uint32_t tool) = 0;
    [[nodiscard]] virtual std::expected<void, std::string> drain_slot(std::size_t slot) = 0;
    virtual void mark_mobility_tool(std::size_t slot) = 0;
    [[nodiscard]] virtual std::expected<void, std::string> enter(std::size_t slot, std::uint32_t target_mode) = 0;
};

// Checks the tool start, posts effect sound 35, drains the slot, marks it as
// using a mobility tool and enters mode 111 through the world.
[[nodiscard]] std::expected<void, std::string> enter_mobility_mode(MobilityWorld& world, std::size_t slot,
                                                                   std::uint32_t tool);

}  // namespace kx::sim
