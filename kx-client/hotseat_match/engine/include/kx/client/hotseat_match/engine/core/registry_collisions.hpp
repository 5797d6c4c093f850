// Whether a body may stand at a place: the bodies that block a collision
// category mask (revivo, world objects, the terrain), each with its resolved
// footprint, and the answer for a kelbo moved to a new position with its own
// mask (actor word 464).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

#include "kx/client/hotseat_match/engine/core/match_core.hpp"
#include "kx/client/hotseat_match/engine/cpu/probe_canvas.hpp"
#include "kx/client/hotseat_match/engine/actors/staged_contacts.hpp"

namespace kx::client::hotseat_match::engine {

inline constexpr std::uint32_t kGraveCategory = 15;
// Actor word 464: the categories that block a kelbo.
inline constexpr std::size_t kCollisionMaskWord = 464 - sim::control_word::kMovement;

// One body of the set: its identity (actor slot, world entry + 48 or + 97,
// the terrain 608), its whole-pixel anchor, its flag, its footprint kind
// (0 kelbo, 1 projectile footprint, 2 terrain) and footprint.
struct ForceContactBody {
    std::uint32_t identity = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    bool flag = false;
    std::uint8_t kind = 0;
    std::uint32_t category = 0;
    const sim::FootprintMask* footprint = nullptr;  // none for the terrain
};

struct ForceContactSet {
    std::vector<ForceContactBody> bodies;
    std::array<std::vector<std::size_t>, 32> categories{};
    std::size_t slot = 0;
    std::uint32_t mask = 0;
};

// The category and footprint selector a world record is met as in the
// force contacts; `ballistic` records have a holder there.
struct WorldCategory {
    std::uint32_t category = 20;
    std::uint32_t selector = 3;
    bool ballistic = false;
};
WorldCategory force_contact_category(const MatchProjectile& record);

// What the set is built from.
struct RegistryInputs {
    const sim::ActorTable& actors;
    const std::vector<MatchProjectile>& objects;
    const std::array<MatchGrave, 48>& graves;
    const ProjectileFootprints& footprints;  // `kelbo` is the revivo's footprint
    // The weapon records a strike payload's footprint is read from.
    std::span<const PreparedWeaponRecord> weapons = {};
};

// Word 202's third byte: set on a strike's payload.
inline constexpr std::size_t kStrikePayloadByte = 4 * 202 + 2;

// The footprint selector of a strike payload: its weapon's payload word by
// the weapon's carrier variant. A weapon without one fails with "FC has no
// checked strike payload holder profile.".
[[nodiscard]] std::expected<std::uint32_t, std::string> strike_payload_selector(
    std::span<const PreparedWeaponRecord> weapons, const MatchProjectile& record);

// The bodies that block `mask` for the querying `slot`.
[[nodiscard]] std::expected<ForceContactSet, std::string> registry_force_contacts(const RegistryInputs& inputs,
                                                                                  const sim::MonoMask& terrain,
                                                                                  std::size_t slot, std::uint32_t mask);

// Whether the kelbo of `slot`, moved from its position to `position` (16.16,
// packed x low, y high), meets a body that blocks its own mask.
[[nodiscard]] std::expected<bool, std::string> registry_collision_at(const RegistryInputs& inputs,
                                                                     const sim::MonoMask& terrain, std::size_t slot,
                                                                     std::uint64_t position);

// The match's registered bodies for the terrain queries.
class MatchRegistry : public TerrainRegistry {
public:
    MatchRegistry(const std::vector<MatchProjectile>& objects, const std::array<MatchGrave, 48>& graves,
                  const ProjectileFootprints& footprints, std::span<const PreparedWeaponRecord> weapons = {})
        : objects_(objects), graves_(graves), footprints_(footprints), weapons_(weapons) {}
    [[nodiscard]] std::expected<bool, std::string> registry_collision_at(const sim::ActorTable& actors,
                                                                         const TerrainPlanes& owned,
                                                                         const sim::MonoMask& current, std::size_t slot,
                                                                         std::uint64_t position) override;

private:
    const std::vector<MatchProjectile>& objects_;
    const std::array<MatchGrave, 48>& graves_;
    const ProjectileFootprints& footprints_;
    std::span<const PreparedWeaponRecord> weapons_;
};

}  // namespace kx::client::hotseat_match::engine
