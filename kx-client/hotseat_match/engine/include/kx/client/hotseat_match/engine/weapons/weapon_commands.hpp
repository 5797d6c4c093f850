// The weapon stage of the command dispatch: the weapon families a command
// starts directly. The utilities (Skip Go, Surrender), the Nuclear Bomb, the
// terrain tools, the strikes, the Kamikaze in the air, the animals, the
// Super Zadoda Vero's second stage and the placed explosives. Weapons that
// are charged and released pass on to the targets and controls stage.
//
// The starts that belong to the weapon families' own hosts (the Kamikaze,
// the animal launch and deploy, the placing of explosives, the girder
// admission and the terrain tool's stop) go through `WeaponStartHosts`, so
// each family can be built on its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "kx/client/hotseat_match/engine/core/command_dispatch.hpp"
#include "kx/client/hotseat_match/engine/actors/match_controls.hpp"
#include "kx/client/hotseat_match/engine/turns/turn_steps.hpp"
#include "kx/client/hotseat_match/engine/weapons/utility_actions.hpp"

namespace kx::client::hotseat_match::engine {

namespace weapon_id {
inline constexpr std::uint8_t kMortar = 3;
inline constexpr std::uint8_t kRuzeVovir = 25;
inline constexpr std::uint8_t kPneumaticDrill = 26;
inline constexpr std::uint8_t kGirder = 27;
inline constexpr std::uint8_t kSuperZadodaVero = 33;
inline constexpr std::uint8_t kNuclearBomb = 47;
}  // namespace weapon_id

// The strike weapon of each strike family 0..7.
inline constexpr std::array<std::uint8_t, 8> kStrikeFamilyWeapons{21, 22, 23, 24, 36, 39, 40, 44};

struct ProjectileServices;

inline constexpr std::uint32_t kStrikePose = 300;
inline constexpr std::uint32_t kDetachedRequest = 1061;

// The starts of the weapon families' own hosts. The defaults stand for hosts
// not built yet: they start nothing and admit no girder, except that a
// working terrain tool's stop puts its kelbo into the mode asked for and the
// Kamikaze starts from the air as the melee host starts it.
class AttachedLaunchServices;

class WeaponStartHosts {
public:
    virtual ~WeaponStartHosts() = default;
    // A working Ruze Vovir or Pneumatic Drill hands its kelbo back to `mode`.
    [[nodiscard]] virtual StepResult enter_tool_mode(TurnFlow& flow, std::size_t slot, std::uint32_t mode);
    // The girder the kelbo's cursor places; none when the place is refused.
    // The default is the tick's admission over the staged landscape.
    [[nodiscard]] virtual StepValue<std::optional<GirderPlacement>> admit_girder(TurnFlow& flow, std::size_t slot);
    [[nodiscard]] virtual StepResult start_kamikaze(TurnFlow& flow, const MatchPoses& poses, std::size_t slot);
    // An animal released from the air, and one launched from the ground with
    // the descriptor's launch power (percent); the defaults are the animals'
    // own, over the poses and projectile services the stage hands them.
    [[nodiscard]] virtual StepResult deploy_animal(TurnFlow& flow, std::size_t slot, std::uint8_t launch_class);
    [[nodiscard]] virtual StepResult launch_animal(TurnFlow& flow, std::size_t slot, std::int32_t power,
                                                   std::uint8_t launch_class);
    // Dynamite and the Mine (`start_placed_weapon`) over the poses and the
    // launch set here; without both nothing starts.
    [[nodiscard]] virtual StepResult start_placed_weapon(TurnFlow& flow, std::size_t slot);
    void set_placed_services(const MatchPoses* poses, AttachedLaunchServices* launch) {
        placed_poses_ = poses;
        placed_launch_ = launch;
    }
    // What the animal starts work with for the stage's next command.
    void use_services(const MatchPoses* poses, const ProjectileServices* projectiles) {
        poses_ = poses;
        projectiles_ = projectiles;
    }

protected:
    const MatchPoses* poses_ = nullptr;
    const ProjectileServices* projectiles_ = nullptr;

private:
    const MatchPoses* placed_poses_ = nullptr;
    AttachedLaunchServices* placed_launch_ = nullptr;
};

// What the stage works with besides the command: the prepared poses, the
// utilities' host and the families' hosts.
struct WeaponCommandServices {
    const MatchPoses& poses;
    UtilityHost& utility;
    WeaponStartHosts& hosts;
};

// The weapon stage for one command: true when the command is handled and
// ends at the dispatcher. A failure stores its detail in the tick's error
// slot and leaves the tick uncommitted.
[[nodiscard]] HandledResult weapon_commands(TurnFlow& flow, const StageCommand& stage,
                                            const WeaponCommandServices& services);

// The projectiles of `team` (1..6) that are in play and armed (a non-zero
// trigger mode), as indices into `projectiles` in key order (then index).
std::vector<std::size_t> collect_team_armed_projectiles(std::span<const MatchProjectile> projectiles,
                                                        std::uint32_t team);

// The poses of a match that has none prepared: every lookup fails naming
// the sprite.
class NoMatchPoses : public MatchPoses {
public:
    [[nodiscard]] std::expected<sim::PoseRecord, std::string> pose(std::uint32_t number) const override;
};

// The fire of the active kelbo that starts a melee strike or a firearm's
// shot action from the ground: handled when a use started.
[[nodiscard]] HandledResult start_close_weapon_use(TurnFlow& flow, const StageCommand& stage, const MatchPoses& poses);

class AttachedLaunchServices;
struct ProjectileServices;

// The dispatch's stages as the engine runs them: the tool stage (the rope
// and the installed tools) and the weapon stage are built, and the player
// controls' fire command starts the melee and firearm uses here; the others
// keep the defaults.
struct ProjectileServices;

class EngineCommandStages : public CommandStages {
public:
    EngineCommandStages(const RootCaptionSource& captions, TurnFlowHooks& hooks, sim::ActorTable& buffer)
        : captions_(captions), hooks_(hooks), buffer_(buffer), close_starts_(*this) {
        set_aim_poses(poses_);
    }
    [[nodiscard]] HandledResult tool_commands(StageCommand& stage) override;
    [[nodiscard]] HandledResult weapon_commands(StageCommand& stage) override;
    // What a weapon used from the rope is launched through; none refuses it.
    void set_attached_launch(AttachedLaunchServices* launch) {
        launch_ = launch;
        default_hosts_.set_placed_services(poses_, launch_);
    }
    void set_poses(const MatchPoses* poses) {
        poses_ = poses != nullptr ? poses : &no_poses_;
        set_aim_poses(poses_);
        default_hosts_.set_placed_services(poses_, launch_);
    }
    void set_utility_host(UtilityHost* host) { utility_ = host != nullptr ? host : &default_utility_; }
    void set_start_hosts(WeaponStartHosts* hosts) { hosts_ = hosts != nullptr ? hosts : &default_hosts_; }
    // What a strike called from a hanging tool flies its carrier with, and
    // what an animal released by a command flies and walks with; none
    // refuses them.
    void set_projectile_services(const ProjectileServices* services) { projectiles_ = services; }

protected:
    controls::CloseWeaponStarts* close_weapon_starts() override;

private:
    // The melee and firearm starts of the controls' fire command.
    class CloseStarts : public controls::CloseWeaponStarts {
    public:
        explicit CloseStarts(EngineCommandStages& stages) : stages_(stages) {}
        [[nodiscard]] std::expected<bool, sim::MovementSessionError> start(StageCommand& stage) override;

    private:
        EngineCommandStages& stages_;
    };

    const RootCaptionSource& captions_;
    TurnFlowHooks& hooks_;
    sim::ActorTable& buffer_;
    CloseStarts close_starts_;
    NoMatchPoses no_poses_;
    const MatchPoses* poses_ = &no_poses_;
    UtilityHost default_utility_;
    UtilityHost* utility_ = &default_utility_;
    WeaponStartHosts default_hosts_;
    WeaponStartHosts* hosts_ = &default_hosts_;
    AttachedLaunchServices* launch_ = nullptr;
    const ProjectileServices* projectiles_ = nullptr;
};

}  // namespace kx::client::hotseat_match::engine
