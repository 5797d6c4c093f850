// The placed explosives: Dynamite and the Mine are not fired. The kelbo bends
// down, places them and stands up again; they drop from its position with a
// small push forward. A kelbo on a rope or an attached tool deploys them at
// once. The Voda Vizivud (body kind 2) is only thrown from an attachment and
// the Vovu Didu (kind 3) drops like Dynamite but has no placing pose.
//
// The placing stages live in the slot's aiming record: its phase byte is the
// stage (2 bending down in mode 105, 3 standing up in mode 106, 4 done in
// mode 107) and its countdown the ticks left in the stage.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "kx/client/hotseat_match/engine/core/match_core.hpp"
#include "kx/client/hotseat_match/engine/actors/synchronous_visits.hpp"
#include "kx/client/hotseat_match/engine/turns/turn_steps.hpp"

namespace kx::client::hotseat_match::engine {

class MatchPoses;
class AttachedLaunchServices;

namespace placed_text {
inline constexpr std::string_view kUnavailable = "The selected deployment is unavailable.";
inline constexpr std::string_view kNoProfile = "The selected actor has no checked placed profile.";
inline constexpr std::string_view kMismatch = "The deployment profile does not match the actual selected weapon.";
inline constexpr std::string_view kNoDropProfile = "The actual drop has no checked placed profile.";
inline constexpr std::string_view kNoPacket = "The class2 deployment packet is unavailable.";
inline constexpr std::string_view kNotPlaceable = "This actor adapter requires Dynamite or a deployable Mine.";
inline constexpr std::string_view kAdmittedDeployment = "admitted class2 deployment";
}  // namespace placed_text

// The weapon each body kind requires: Dynamite, Mine, Voda Vizivud, Vovu Didu.
inline constexpr std::array<std::uint8_t, 4> kPlacedWeapons{17, 18, 34, 38};
inline constexpr std::int32_t kMineDropSpeed = 3276;  // 0.05, whatever the descriptor says
inline constexpr std::uint32_t kRisePose = 135;
inline constexpr std::uint32_t kDynamitePose = 217;
inline constexpr std::uint32_t kMinePose = 223;

// The class triple of a body kind as an attachment reads it: kind 2 is
// thrown (class 1), the others deployed (class 2).
struct PlacedClass {
    std::int32_t klass = 0;
    std::int32_t second = 0;
    std::int32_t extra = 0;
    bool operator==(const PlacedClass&) const = default;
};
PlacedClass placed_class(std::uint8_t body_kind);

// The packet a deployment hands to the launch: the owner, the position and
// velocity (16.16), the optional target, the bounce (30, 60 or 0) and the
// fuse in milliseconds (0 none).
struct DeploymentPacket {
    std::uint32_t team = 0;
    std::uint32_t kelbo = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t vx = 0;
    std::int32_t vy = 0;
    TargetChoice target{};
    std::int32_t bounce = 0;
    std::int32_t fuse_ms = 0;
    bool operator==(const DeploymentPacket&) const = default;
};

// The drop speed (16.16) of a fixed speed in percent, toward zero; a Mine
// always drops at 0.05.
std::int32_t placed_drop_speed(std::int32_t percent, std::uint8_t body_kind);
// The velocity of a drop at `speed` for a kelbo facing `facing`: along phase
// 0x999A facing left, else 0x6666, 24 times over.
std::pair<std::int32_t, std::int32_t> placed_drop_velocity(std::int32_t speed, std::int32_t facing);

// What the placing needs of the match besides the tick: the prepared poses
// and the launch of a projectile on the kelbo's behalf.
struct PlacedServices {
    const MatchPoses& poses;
    AttachedLaunchServices& launch;
};

// The check of a placed deployment: handled (true), not handled (false) or
// a failure text. With `deploy_now` the drop goes at once.
[[nodiscard]] StepValue<bool> check_placed_deployment(TurnFlow& flow, const PlacedServices& services, std::size_t slot,
                                                      bool deploy_now);
// The deployment itself: the use's counters, the drop speed, the packet and
// its launch, and the detached request of a single placement.
[[nodiscard]] StepValue<bool> deploy_placed_explosive(TurnFlow& flow, const PlacedServices& services, std::size_t slot);
// The weapon commands' entry for a placed explosive of body kind 0, 1 or 3:
// a deployment from the air (modes 117 to 119 and 123), or the start of
// placing from the ground (modes 101 to 103 with no stage running).
[[nodiscard]] StepResult start_placed_weapon(TurnFlow& flow, const PlacedServices& services, std::size_t slot);
// The dispatcher's entry for a placed explosive used in modes 120 to 122:
// kind 2 is thrown as the rope throws, the others deployed at once.
[[nodiscard]] StepValue<bool> use_attached_placed(TurnFlow& flow, const PlacedServices& services, std::size_t slot);
// One step of a placing kelbo.
[[nodiscard]] PrincipalResult visit_placed_actor(TurnFlow& flow, const PlacedServices& services, std::size_t slot);

// The end of a weapon use for `slot` (nothing without a use under way): the
// use's words cleared, a pending use taken from the stock, request 1061.
[[nodiscard]] StepResult queue_detached_request(TickWork& work, std::size_t slot);

}  // namespace kx::client::hotseat_match::engine
