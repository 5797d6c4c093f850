// The projectile profile of a weapon: its descriptor's primary block, or for
// a child of a ballistic descriptor its child block, regrouped with the
// descriptor's shape, fuse and children words.
#include "kx/client/hotseat_match/engine/weapons/projectile_launch.hpp"

namespace kx::client::hotseat_match::engine {

// Regroups one prepared weapon record into a flat ProjectileProfile: motion, homing, sprite and
// blast words come from the chosen block, the rest from the descriptor itself. The member function
// at the end passes the tick's weapon table to the free function, and the explosion code asks
// again for each projectile it handles, so no profile is kept between calls. An index past the
// table or a weapon with no projectile descriptor gives an error, not an empty profile.
[[nodiscard]] std::expected<ProjectileProfile, std::string> construct_child_projectiles(
    std::span<const PreparedWeaponRecord> weapons, std::size_t weapon, bool child) {
    if (weapon >= weapons.size() || !weapons[weapon].projectile)
        return std::unexpected(std::string("The selected weapon has no child projectile profile."));
    const PreparedWeaponRecord& record = weapons[weapon];
    const ProjectileDescriptor& d = *record.projectile;
    // Asking for a child is not enough: the variant must be -1 and the descriptor must hold a
    // child block. Otherwise the primary block is used without an error, so a child of a variant 2
    // weapon gets the primary words.
    const ProjectileBlock& block = child && d.variant == -1 && d.child ? *d.child : d.primary;

    ProjectileProfile p;
    p.weapon_id = record.weapon_number;
    p.variant = d.variant;
    // Never true together with fuse_policy below. With fuse_mode 2 both are false; with another
    // mode, late_fuse 2 sets this one and any other late_fuse sets fuse_policy.
    p.placed = d.fuse_mode != 2 && d.late_fuse == 2;
    p.body_mode = d.animal_body ? 4 : 2;
    p.motion_mode = block.motion_mode;
    p.body = block.body;
    p.footprint_selector = d.footprint_selector;
    p.homing_mode = block.homing_mode;
    p.homing_delay_ms = block.homing_delay_ms;
    p.homing_active_ms = block.homing_active_ms;
    p.explode_now = d.explode_now;
    p.one_shot_effect = d.one_shot_effect;
    p.fuse_policy = d.fuse_mode != 2 && d.late_fuse != 2;
    p.fuse_value = d.fuse_value;
    p.late_fuse = d.late_fuse;
    p.sprite_kind = block.sprite_kind;
    p.sprite_flag = block.sprite_flag;
    p.blast = block.blast;
    p.blast_variation = block.blast_variation;
    p.blast_power = block.blast_power;
    p.blast_y_offset = block.blast_y_offset;
    p.fire = d.fire;
    p.flames = d.flames;
    p.child_kind = d.child_kind;
    p.children = d.children;
    p.trail = d.trail;
    p.mine = d.mine;
    return p;
}

// An index past the table answers false. Tool 0 counts as named, as only a negative word means
// none.
bool WeaponTableProfiles::names_terrain_tool(const TickWork& work, std::size_t weapon) const {
    return weapon < work.core.weapons.size() && work.core.weapons[weapon].commands.terrain_tool >= 0;
}

std::expected<ProjectileProfile, std::string> WeaponTableProfiles::construct_child_projectiles(const TickWork& work,
                                                                                               std::size_t weapon,
                                                                                               bool child) const {
    return engine::construct_child_projectiles(work.core.weapons, weapon, child);
}

}  // namespace kx::client::hotseat_match::engine
