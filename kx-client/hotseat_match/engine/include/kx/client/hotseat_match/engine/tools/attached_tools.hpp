// The mobility tools by command, and the weapons and tools a kelbo uses
// while it hangs on the Bungee or floats under the Parachute: the fire
// press that opens the Parachute in the air or starts a Teleport, the
// attached Teleport, the attached Drill, Girder and Nuclear Bomb, the
// throw along the kelbo's fall, the strike while attached, and the aim
// entry the rope shares.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "kx/client/hotseat_match/engine/tools/mobility_tools.hpp"
#include "kx/client/hotseat_match/engine/tools/ninja_rope.hpp"

namespace kx::client::hotseat_match::engine {

class AttachedLaunchServices;
struct ProjectileServices;

// What a use from a hanging tool launches through; none refuses the
// families that need it.
struct AttachedUseServices {
    AttachedLaunchServices* launch = nullptr;
    const ProjectileServices* projectiles = nullptr;
};

// The Drill, Girder and Nuclear Bomb used from a rope or tool: the girder
// admission over the tick's staged landscape (an admitted placement is
// stored in the slot's terrain-tool state), the terrain tool's strike and
// the bomb, whose use is lent the tick's environment and turn (the bomb's
// visit, with the actions used and allowed of the slot's animal record).
class AttachedToolHosts {
public:
    virtual ~AttachedToolHosts() = default;
    [[nodiscard]] virtual std::expected<bool, std::string> admit_girder(TurnFlow& flow, std::size_t slot);
    [[nodiscard]] virtual std::expected<void, std::string> fire_terrain_tool(TurnFlow& flow, const MatchPoses& poses,
                                                                             std::size_t slot, std::size_t record);
    [[nodiscard]] virtual std::expected<void, std::string> nuclear(TurnFlow& flow, const MatchPoses& poses,
                                                                   std::size_t slot);
};

// The fire press of a kelbo outside the hanging states with a mobility tool
// installed: the Parachute opened in the air (states 117, 118, 119, 123) and
// the Teleport started from standing (101..103). Whether it was handled.
[[nodiscard]] std::expected<bool, std::string> mobility_command(NormalMobilityContext& context);

// The fire press of a kelbo on the Bungee or under the Parachute: the code
// of what it used (1 a throw, 2 a deployment, 3 a strike, 4 a tool) or 255
// for nothing.
inline constexpr std::uint8_t kNoAttachedAction = 255;
[[nodiscard]] std::expected<std::uint8_t, std::string> dispatch_hanging_fire(NormalMobilityContext& context,
                                                                             const AttachedUseServices& services,
                                                                             AttachedToolHosts& tools);

// The Teleport used from a rope or tool: to the slot's destination, which
// must lie in the prepared world.
[[nodiscard]] std::expected<void, std::string> use_attached_teleport(NormalMobilityContext& context);
// The Drill, Girder or Nuclear Bomb used from a rope or tool.
[[nodiscard]] std::expected<void, std::string> use_attached_foreign_tool(NormalMobilityContext& context,
                                                                         AttachedToolHosts& tools);

// The aim entry of a kelbo going into state `mode` at `aim` with the
// weapon of dispatch kind `kind` (3 the Mortar): the aim it stores.
[[nodiscard]] std::expected<std::uint32_t, std::string> enter_aim_pose(TurnFlow& flow, const MatchPoses& poses,
                                                                       std::size_t slot, std::uint32_t mode,
                                                                       std::uint32_t aim, std::uint32_t kind);

// The rope's constraint slot guard.
[[nodiscard]] std::expected<void, std::string> constraint_slot_guard(const sim::ActorTable& actors, std::size_t slot);

}  // namespace kx::client::hotseat_match::engine
