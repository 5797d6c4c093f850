// Small records that recur inside the canonical projections of weapons and
// projectiles, each written under a prefix the caller formed (empty when the
// writer does not record): a Mine's eight settings, a close-combat weapon
// descriptor, a projectile's flight profile and the live state of one
// projectile. None of them can fail.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "kx/replay/projection_writer.hpp"
#include "kx/sim/weapon_profiles.hpp"

namespace kx::replay {

// A projectile's flight profile in its order of storage; the masks are
// written after the fuses.
struct ProjectileProfile {
    std::int32_t velocity = 0;
    std::int32_t wind = 0;
    std::int32_t random = 0;
    std::int32_t gravity = 0;
    std::int32_t bounce = 0;
    std::int32_t friction = 0;
    std::uint32_t collision_mask = 0;
    std::uint32_t impact_mask = 0;
    std::int32_t primary_fuse = 0;
    std::int32_t secondary_fuse = 0;
    bool late_notice = false;
};

// What a projectile's contacts carry while its contact word is set.
struct ProjectileContact {
    std::uint32_t edge_mask = 0;
    std::int32_t reverse_percent = 0;
    std::int32_t remaining = 0;
};

// The live record of one projectile as the canonical projection reads it.
struct ProjectileState {
    std::optional<ProjectileContact> contact;
    ProjectileProfile profile;
    std::int32_t x = 0, y = 0, vx = 0, vy = 0, impact_vx = 0, impact_vy = 0;
    std::int32_t fuse1 = 0, fuse2 = 0, angular_velocity = 0, angular_phase = 0;
    struct Motion {
        std::int32_t vx = 0, vy = 0, a0 = 0, a4 = 0, a8 = 0, b4 = 0, b8 = 0, bc = 0, direction = 0;
    } motion;
    std::int32_t mask = 0, force = 0, sleeping = 0, held90 = 0, guard_ec = 0, impulse94 = 0, wet = 0;
    bool enabled = false, detonating = false, removed = false, notice = false;
};

inline constexpr std::size_t kProjectileProfileBytes = 41;
inline constexpr std::size_t kMineSettingsBytes = 32;

// "{prefix}.radius" ... "{prefix}.variation", 32 bytes.
void project_mine_settings(ProjectionWriter& writer, std::string_view prefix, const sim::MineSettings& settings);
// "{prefix}.id" (the variant's fixed id: 13, 14, 15, 16 or 28), then the
// variant's fields, the descriptor's fields 1 to n in order. The profile's
// kind is its variant, 0 to 4.
void project_weapon_descriptor(ProjectionWriter& writer, std::string_view prefix, const sim::MeleeProfile& descriptor);
// Ten 32-bit values and the late-notice byte: 41 bytes.
void project_projectile_profile(ProjectionWriter& writer, std::string_view prefix, const ProjectileProfile& profile);
void project_projectile_state(ProjectionWriter& writer, std::string_view prefix, const ProjectileState& state);

}  // namespace kx::replay
