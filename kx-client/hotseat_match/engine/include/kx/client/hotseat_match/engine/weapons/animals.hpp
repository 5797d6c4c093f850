// The animal weapons. In the world an animal is a projectile record with an
// animal part: the body physics moves it, and once a tick its visit gives it
// its behaviour (it walks, climbs, hops, jumps, flies along its steering,
// runs its fuses, drowns, collects crates for its owner and detonates). The
// kelbo's side releases it with a small throw, repeats the release for the
// animals let go in numbers, and holds and finishes its throw.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "kx/client/hotseat_match/engine/weapons/projectile_visit.hpp"
#include "kx/client/hotseat_match/engine/actors/staged_contacts.hpp"
#include "kx/client/hotseat_match/engine/actors/synchronous_visits.hpp"

namespace kx::client::hotseat_match::engine {

struct ProjectileServices;
class MatchPoses;

inline constexpr std::uint32_t kAnimalReleaseCue = 1067;
inline constexpr std::uint32_t kAnimalWetMask = 0x400000;
inline constexpr std::uint32_t kAnimalTerrainMask = 0x40000;
inline constexpr std::int32_t kGroundSearchMaximum = 64;
// Movement states of the thrower.
inline constexpr std::uint32_t kAnimalPoseState = 105;
inline constexpr std::uint32_t kAnimalHoldState = 106;
inline constexpr std::uint32_t kAnimalFinishState = 107;
inline constexpr std::int32_t kAnimalRepeatMs = 500;

// The profile of an animal no weapon steers, such as a crate's sheep.
const AnimalProfile& default_animal_profile();

// The animal profile of weapon record `weapon`, or none.
const AnimalProfile* animal_profile_of(const MatchCore& core, std::int32_t weapon);

// A walking step's answer: 1 stepped, 0 blocked, 255 no ground below, with
// the position it reached (16.16).
struct GroundStep {
    std::uint8_t status = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    bool operator==(const GroundStep&) const = default;
};

// The animal's position tests over the contacts staged for it (its own row
// left out): a position it may take, and a walking step with its ground
// search.
class NormalAnimalContext {
public:
    NormalAnimalContext(const StagedContacts& contacts, BallisticBody& body) : contacts_(contacts), body_(body) {}
    // Moves the animal to (x, y) when its footprint touches nothing there.
    [[nodiscard]] std::expected<bool, std::string> accept_position(std::int32_t x, std::int32_t y);
    // A step of `dx` (16.16) climbing or descending at most `limit` pixels;
    // it does not move the animal.
    [[nodiscard]] std::expected<GroundStep, std::string> ground_step(std::int32_t dx, std::int32_t limit) const;
    BallisticBody& body() { return body_; }

private:
    [[nodiscard]] std::expected<bool, std::string> blocked(std::int32_t x, std::int32_t y) const;

    const StagedContacts& contacts_;
    BallisticBody& body_;
};

// One tick of the animal in `slot`; whether the record is to be dropped (it
// exploded or sank).
[[nodiscard]] std::expected<bool, std::string> visit_animal_projectile(ProjectileVisit& visit, std::size_t slot);

// One tick of an anonymous world projectile: an animal no weapon steers,
// stepped with the default profile.
[[nodiscard]] std::expected<bool, std::string> visit_anonymous_animal(ProjectileVisit& visit, std::size_t slot);

// What presentation draws of an animal: the sprite, its frame mode and
// frame, the position and whether it is mirrored.
struct AnimalFrame {
    std::int32_t sprite = 0;
    std::uint8_t mode = 0;
    std::int32_t frame = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    bool mirrored = false;
    bool operator==(const AnimalFrame&) const = default;
};
[[nodiscard]] std::expected<AnimalFrame, std::string> animal_animation_frame(const AnimalProfile& profile,
                                                                             const MatchProjectile& record,
                                                                             std::uint64_t tick);

// The kelbo's side.
// The launch packet of one release: owner, position, velocity, and the
// bounce and fuse words of the kelbo's settings.
[[nodiscard]] std::expected<LaunchRequest, std::string> animal_launch_packet(const TickWork& work, std::size_t slot,
                                                                             std::uint8_t launch_class);
// The weapon command's direct launch with the launch power (percent).
[[nodiscard]] StepResult start_animal_launch(TurnFlow& flow, const MatchPoses& poses, std::size_t slot,
                                             std::int32_t power, std::uint8_t launch_class);
// The deploy command from the air.
[[nodiscard]] StepResult deploy_animal(TurnFlow& flow, const ProjectileServices* services, std::size_t slot,
                                       std::uint8_t launch_class);
// The per-tick animal-use step of the synchronous visits.
[[nodiscard]] PrincipalResult step_animal_use(TurnFlow& flow, const MatchPoses& poses,
                                              const ProjectileServices* services, std::size_t slot);
// The repeat of a multiple release; finished when the kelbo's release is over.
[[nodiscard]] PrincipalResult visit_animal_actor(TurnFlow& flow, const ProjectileServices* services, std::size_t slot);
// The thrower's hold and finishing states.
[[nodiscard]] StepResult enter_animal_hold(TurnFlow& flow, const MatchPoses& poses, std::size_t slot);
[[nodiscard]] StepResult finish_animal_drop(TurnFlow& flow, const MatchPoses& poses, std::size_t slot);

}  // namespace kx::client::hotseat_match::engine
