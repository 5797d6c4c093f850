// Every projectile of a match enters the world through `launch_projectile`:
// its profile, the lowest free slot of the projectile table, the next value
// of the match's projectile sequence as its key, a contact test at the launch
// point, the record's fields and its physical identity.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>

#include "kx/client/hotseat_match/engine/actors/staged_contacts.hpp"
#include "kx/client/hotseat_match/engine/core/tick.hpp"

namespace kx::client::hotseat_match::engine {

// The projectile settings of a weapon (or of its child) as one record: the
// descriptor's block for the launch or the explosion, with the descriptor's
// shape, fuse and children words beside it.
struct ProjectileProfile {
    std::uint8_t weapon_id = 0;  // 1..48 of the weapon list
    std::int32_t variant = -1;   // -1 the ballistic projectile, else 0..3
    // Fuse mode other than 2 and late-fuse byte 2: placed like a mine.
    bool placed = false;
    std::uint8_t body_mode = 2;  // 2: no animal
    std::uint32_t motion_mode = 0;
    BodyProfile body;                      // the settings the body is built from
    std::uint32_t footprint_selector = 3;  // the variant's selector (variants 0..3)
    std::int32_t homing_mode = 0;
    std::int32_t homing_delay_ms = 0;
    std::int32_t homing_active_ms = 0;
    bool explode_now = false;
    bool one_shot_effect = false;
    bool fuse_policy = true;  // off for fuse mode 2 and late-fuse byte 2
    std::int32_t fuse_value = 0;
    std::uint8_t late_fuse = 0;  // the late-fuse warning's selector
    std::uint8_t sprite_kind = 0;
    std::uint8_t sprite_flag = 0;
    // The explosion: size, size variation (percent), push (percent) and the
    // centre's offset, then the flames and the children it makes.
    std::int32_t blast = 0;
    std::int32_t blast_variation = 0;
    std::int32_t blast_power = 100;
    std::int32_t blast_y_offset = 0;
    bool fire = false;
    FlameWords flames;
    std::uint8_t child_kind = 0;
    ChildSpread children;
    TrailWords trail;
    std::optional<sim::MineSettings> mine;  // a placed Mine: the record becomes a world mine
};

// The profile of weapon record `weapon` of the match's weapon table, with the
// child block of a ballistic descriptor in place of the primary one for a
// child.
[[nodiscard]] std::expected<ProjectileProfile, std::string> construct_child_projectiles(
    std::span<const PreparedWeaponRecord> weapons, std::size_t weapon, bool child);

// What the launch asks of the weapon rules: the descriptor's terrain-tool
// mark, the profile, and the body of a placed mine.
class ProjectileProfiles {
public:
    virtual ~ProjectileProfiles() = default;
    virtual bool names_terrain_tool(const TickWork& work, std::size_t weapon) const = 0;
    [[nodiscard]] virtual std::expected<ProjectileProfile, std::string> construct_child_projectiles(
        const TickWork& work, std::size_t weapon, bool child) const = 0;
    // `free`: nothing overlapped the mine's spot.
    virtual BallisticBody mine_body(const ProjectileProfile& profile, const LaunchRequest& request,
                                    std::uint8_t friction_percent, bool free) const;
};

// The profiles of the match's own weapon table.
class WeaponTableProfiles : public ProjectileProfiles {
public:
    bool names_terrain_tool(const TickWork& work, std::size_t weapon) const override;
    [[nodiscard]] std::expected<ProjectileProfile, std::string> construct_child_projectiles(const TickWork& work,
                                                                                            std::size_t weapon,
                                                                                            bool child) const override;
};

// The body a profile and a request make (positions and velocities from the
// request, the profile's settings as percentages of 0x10000).
BallisticBody new_ballistic_body(const LaunchRequest& request, const BodyProfile& settings,
                                 std::uint8_t friction_percent, std::uint32_t motion_mode);

// Launches a projectile of weapon record `weapon` into the tick's working
// projectile table and returns its slot. A failure stores nothing and leaves
// the sequence as it was.
[[nodiscard]] std::expected<std::size_t, std::string> launch_projectile(TickWork& work,
                                                                        const ProjectileProfiles& profiles,
                                                                        const ProjectileFootprints& footprints,
                                                                        std::size_t weapon,
                                                                        const LaunchRequest& request);

}  // namespace kx::client::hotseat_match::engine
