// Launching a kelbo's selected weapon on its behalf when it does not fire it
// from the ground: from the rope, an attached tool or a placing step. The
// launch does the bookkeeping of a use (request 1060, pending ammunition,
// the retreat time), settles the kelbo against the current terrain, launches
// the projectile and lets the records flagged to explode at once go off.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "kx/client/hotseat_match/engine/core/match_core.hpp"
#include "kx/client/hotseat_match/engine/turns/turn_steps.hpp"

namespace kx::client::hotseat_match::engine {

struct ProjectileFootprints;
class ProjectileProfiles;
class ProjectileKindVisits;
class BlastHooks;

// The projectile half a launch reaches: the launch itself and the explosion
// of the records flagged to explode at once. `refusal` is the caller's text
// for a launch its owner cannot make (the Zuvoru Ridu's root).
class AttachedLaunchServices {
public:
    virtual ~AttachedLaunchServices() = default;
    [[nodiscard]] virtual StepValue<std::size_t> launch_projectile(TickWork& work, std::size_t weapon,
                                                                   const LaunchRequest& request,
                                                                   std::string_view refusal) = 0;
    [[nodiscard]] virtual StepResult explode_flagged_projectiles(TurnFlow& flow, std::string_view refusal) = 0;
};

// The engine's: the match's projectile profiles and footprints, and the
// explosion step of the projectile visit.
class EngineAttachedLaunch : public AttachedLaunchServices {
public:
    EngineAttachedLaunch(const ProjectileProfiles& profiles, const ProjectileFootprints& footprints,
                         BlastHooks& blast_hooks, ProjectileKindVisits& kinds)
        : profiles_(profiles), footprints_(footprints), blast_hooks_(blast_hooks), kinds_(kinds) {}
    [[nodiscard]] StepValue<std::size_t> launch_projectile(TickWork& work, std::size_t weapon,
                                                           const LaunchRequest& request,
                                                           std::string_view refusal) override;
    [[nodiscard]] StepResult explode_flagged_projectiles(TurnFlow& flow, std::string_view refusal) override;

private:
    const ProjectileProfiles& profiles_;
    const ProjectileFootprints& footprints_;
    BlastHooks& blast_hooks_;
    ProjectileKindVisits& kinds_;
};

struct AttachedLaunchContext {
    TurnFlow& flow;
    AttachedLaunchServices& services;
    std::vector<AttachedLaunchEntry>& launches;  // receives every launch made
    std::string_view refusal;
};

// Launches the selected weapon of `slot` for (team, kelbo). A failure leaves
// the steps before it in the tick's working state, which the tick then does
// not commit.
[[nodiscard]] StepResult launch_attached_weapon(AttachedLaunchContext& context, std::uint64_t slot, std::uint32_t team,
                                                std::uint32_t kelbo, const LaunchRequest& request);

// The placed explosives' entry: the kelbo of `slot` launches with its own
// team and kelbo numbers, refusing a Zuvoru Ridu root with its own text.
inline constexpr std::string_view kPlacedRootRefusal = "A placed explosive cannot emit a Petrol root.";
[[nodiscard]] StepResult launch_placed_weapon(TurnFlow& flow, AttachedLaunchServices& services,
                                              std::vector<AttachedLaunchEntry>& launches, std::uint64_t slot,
                                              const LaunchRequest& request);

}  // namespace kx::client::hotseat_match::engine
