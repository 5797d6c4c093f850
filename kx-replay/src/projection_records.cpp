/*
 * Writes mine settings, weapon descriptors and projectile profiles and states to a projection
 * writer as named fields, each name formed from the caller's prefix and a fixed suffix. The order
 * of the calls and of the entries in each list is the order in which fields reach the writer, so
 * reordering them changes the projection even when no value changes. A projectile state nests its
 * profile under its own prefix, and optional or variant parts are preceded by a flag or an id that
 * tells which fields follow.
 */
#include "kx/replay/projection_records.hpp"

#include <initializer_list>
#include <utility>

#include "kx/base/check.hpp"

namespace kx::replay {

namespace {

// Flags go out in list order, each under its own "prefix.suffix" name.
void put_named_flags(ProjectionWriter& w, std::string_view prefix,
                     std::initializer_list<std::pair<std::string_view, bool>> values) {
    for (const auto& [suffix, value] : values) put_flag(w, field_name(w, "{}.{}", prefix, suffix), value);
}

// The descriptor variants: the fixed id, then the names of fields 1 to n.
struct DescriptorVariant {
    // Written as the descriptor's id in place of the profile's `kind`, which is only the index
    // into the table: kind 3 is written as 16.
    std::int32_t id;
    std::initializer_list<std::string_view> fields;
};
// Row order is the meaning of `kind`, so a new variant can only go at the end without renumbering
// the others.
const std::array<DescriptorVariant, 5>& descriptor_variants() {
    static const std::array<DescriptorVariant, 5> variants{{
        {13, {"damage", "angle", "strength", "jump_percent"}},
        {14, {"initial_sound", "contact_sound", "resource", "damage", "strength", "angle", "active_ms"}},
        {15, {"dig_ms", "blast_power", "initial_sound", "damage", "strength", "angle"}},
        {16, {"damage", "strength", "angle"}},
        {28, {"damage", "strength"}},
    }};
    return variants;
}

}  // namespace

void project_mine_settings(ProjectionWriter& w, std::string_view prefix, const sim::MineSettings& s) {
    put_named_i32(w, prefix,
                  {{"radius", s.radius},
                   {"arming_ms", s.arming_ms},
                   {"proximity_mask", s.proximity_mask},
                   {"fuse_ms", s.fuse_ms},
                   {"y_bias", s.y_bias},
                   {"impulse", s.impulse},
                   {"power", s.power},
                   {"variation", s.variation}});
}

void project_weapon_descriptor(ProjectionWriter& w, std::string_view prefix, const sim::MeleeProfile& d) {
    // The table is indexed unchecked below, so the kind is checked first.
    KX_CHECK(d.kind < descriptor_variants().size(), "a checked close-combat profile has a variant of 0 to 4");
    const DescriptorVariant& variant = descriptor_variants()[d.kind];
    put_i32(w, field_name(w, "{}.id", prefix), variant.id);
    // Values start at index 1 of the profile and follow the variant's own name order. For kind 3,
    // damage, strength and angle come from at(1), at(2) and at(3); for kind 0, at(2) is the angle
    // and at(3) the strength.
    std::size_t n = 1;
    for (const std::string_view field : variant.fields) put_u32(w, field_name(w, "{}.{}", prefix, field), d.at(n++));
}

// The two masks are written unsigned, apart from the signed list before them.
void project_projectile_profile(ProjectionWriter& w, std::string_view prefix, const ProjectileProfile& p) {
    put_named_i32(w, prefix,
                  {{"velocity", p.velocity},
                   {"wind", p.wind},
                   {"random", p.random},
                   {"gravity", p.gravity},
                   {"bounce", p.bounce},
                   {"friction", p.friction},
                   {"primary_fuse", p.primary_fuse},
                   {"secondary_fuse", p.secondary_fuse}});
    put_u32(w, field_name(w, "{}.collision_mask", prefix), p.collision_mask);
    put_u32(w, field_name(w, "{}.impact_mask", prefix), p.impact_mask);
    put_flag(w, field_name(w, "{}.late_notice", prefix), p.late_notice);
}

void project_projectile_state(ProjectionWriter& w, std::string_view prefix, const ProjectileState& s) {
    project_projectile_profile(w, field_name(w, "{}.profile", prefix), s.profile);
    // The presence flag is written in both cases, so a state without a contact differs in the
    // stream from one whose contact fields are all zero; the three contact fields follow only when
    // it is set.
    put_flag(w, field_name(w, "{}.contact.present", prefix), s.contact.has_value());
    if (s.contact) {
        put_u32(w, field_name(w, "{}.contact.edge_mask", prefix), s.contact->edge_mask);
        put_i32(w, field_name(w, "{}.contact.reverse_percent", prefix), s.contact->reverse_percent);
        put_i32(w, field_name(w, "{}.contact.remaining", prefix), s.contact->remaining);
    }
    // Velocities exist both here and in the state itself, so these carry a "motion." suffix part
    // that keeps "vx" and "motion.vx" apart.
    const ProjectileState::Motion& m = s.motion;
    put_named_i32(w, prefix,
                  {{"x", s.x},
                   {"y", s.y},
                   {"vx", s.vx},
                   {"vy", s.vy},
                   {"impact_vx", s.impact_vx},
                   {"impact_vy", s.impact_vy},
                   {"fuse1", s.fuse1},
                   {"fuse2", s.fuse2},
                   {"angular_velocity", s.angular_velocity},
                   {"angular_phase", s.angular_phase},
                   {"motion.vx", m.vx},
                   {"motion.vy", m.vy},
                   {"motion.a0", m.a0},
                   {"motion.a4", m.a4},
                   {"motion.a8", m.a8},
                   {"motion.b4", m.b4},
                   {"motion.b8", m.b8},
                   {"motion.bc", m.bc},
                   {"motion.direction", m.direction},
                   {"mask", s.mask},
                   {"force", s.force},
                   {"sleeping", s.sleeping},
                   {"held90", s.held90},
                   {"guard_ec", s.guard_ec},
                   {"impulse94", s.impulse94},
                   {"wet", s.wet}});
    // These four go out as flags after all the integers; `sleeping` and `wet` stay in the integer
    // list above.
    put_named_flags(
        w, prefix,
        {{"enabled", s.enabled}, {"detonating", s.detonating}, {"removed", s.removed}, {"notice", s.notice}});
}

}  // namespace kx::replay
