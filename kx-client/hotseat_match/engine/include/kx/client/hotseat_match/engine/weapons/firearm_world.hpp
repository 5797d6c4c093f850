// The engine's side of the four firearms (Shotgun, Handgun, Uzi, Minigun).
// A firearm fires instant rays: nothing flies. Each tick the synchronous
// visit steps the shooter's firearm state through aiming, firing, recoil and
// the burst loop; each shot runs the shot rule over `FirearmWorld`, which
// tests the terrain along a ray and hits what lies near its end.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "kx/client/hotseat_match/engine/weapons/contact_hit.hpp"
#include "kx/client/hotseat_match/engine/turns/turn_steps.hpp"

namespace kx::client::hotseat_match::engine {

class MatchPoses;
class BlastHooks;

namespace firearm_id {
inline constexpr std::int32_t kShotgun = 9;
inline constexpr std::int32_t kHandgun = 10;
inline constexpr std::int32_t kUzi = 11;
inline constexpr std::int32_t kMinigun = 12;
}  // namespace firearm_id

namespace firearm_phase {
inline constexpr std::uint8_t kReady = 0;
inline constexpr std::uint8_t kAiming = 1;
inline constexpr std::uint8_t kRecoil = 2;
inline constexpr std::uint8_t kBurstWait = 3;
inline constexpr std::uint8_t kDone = 4;
}  // namespace firearm_phase

// A burst of the terrain where a ray ends: the fire children's terrain
// burst with the profile's effect, the ray's damage as its power and the
// profile's impulse, made by the shooter in `slot`.
struct FirearmBurst {
    std::size_t slot = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t effect = 0;
    std::int32_t power = 0;
    std::int32_t impulse = 0;
    bool operator==(const FirearmBurst&) const = default;
};

// What a firearm impact needs of the fire children.
class FirearmBurstHost {
public:
    virtual ~FirearmBurstHost() = default;
    [[nodiscard]] virtual StepResult terrain_burst(TurnFlow& flow, BlastHooks& hooks, const FirearmBurst& burst) = 0;
};

// The engine's: the fire children's terrain burst (crater, effect, debris,
// sparks and the burst's sprite) on a fire context whose fire belongs to the
// shooter, so the burst's effects are the shooter's.
class FireChildrenBursts final : public FirearmBurstHost {
public:
    [[nodiscard]] StepResult terrain_burst(TurnFlow& flow, BlastHooks& hooks, const FirearmBurst& burst) override;
};

// The shot handed to the rule.
struct FirearmShot {
    std::size_t slot = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::uint32_t aim = 0;
    std::int32_t facing = 1;
    std::uint32_t shot = 1;
    std::uint32_t shots = 1;
};

// The impact of a stopped ray.
struct FirearmImpact {
    std::size_t slot = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t push_x = 0;
    std::int32_t push_y = 0;
    std::int32_t radius = 0;  // 16.16
    std::int32_t damage = 0;
    std::int32_t effect = 0;
    std::int32_t impulse = 0;
    bool operator==(const FirearmImpact&) const = default;
};

// What a shot did: whether its last ray hit and where, the rays fired and
// how many hit.
struct FirearmShotResult {
    bool last_hit = false;
    std::int32_t distance = 0;
    std::uint32_t rays = 0;
    std::uint32_t hits = 0;
    bool operator==(const FirearmShotResult&) const = default;
};

// The world of one shot: the terrain it tests (the staged planes while
// changes are pending) and the contacts an impact hits.
class FirearmWorld {
public:
    FirearmWorld(TurnFlow& flow, BlastHooks& hooks, FirearmBurstHost& bursts, const TerrainPlanes& terrain)
        : flow_(flow), hooks_(hooks), bursts_(bursts), terrain_(terrain) {}
    TurnFlow& flow() { return flow_; }
    // Whether the whole pixel (x, y) is solid; off the mask is clear.
    [[nodiscard]] StepValue<bool> terrain_solid(std::int32_t x, std::int32_t y) const;
    [[nodiscard]] StepResult impact(const FirearmImpact& impact);

private:
    TurnFlow& flow_;
    BlastHooks& hooks_;
    FirearmBurstHost& bursts_;
    const TerrainPlanes& terrain_;
};

// The shot rule: the spread aim, the shooter's terrain recheck, the retreat
// time, the ammunition, the fire sound, the casing and the rays.
[[nodiscard]] StepValue<FirearmShotResult> resolve_firearm_shot(const FirearmProfile& profile, const FirearmShot& shot,
                                                                FirearmWorld& world);

// One tick of the slot's firearm action; whether the use finished.
[[nodiscard]] StepValue<bool> fire_firearm_shot(FirearmWorld& world, const MatchPoses& poses, std::size_t slot,
                                                const FirearmProfile& profile, std::uint32_t aim);

// A shot action started by a fire command: the first shot of a burst, when
// the weapon has actions left. False when nothing was started.
[[nodiscard]] StepValue<bool> start_firearm_use(TurnFlow& flow, const MatchPoses& poses, std::size_t slot);

}  // namespace kx::client::hotseat_match::engine
