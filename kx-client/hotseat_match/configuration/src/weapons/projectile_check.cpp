// Thrown and fired projectiles: the plain and homing projectiles, the Mortar
// with its shells, the cluster weapons with their fragments, and the Zuvoru
// Ridu with its fire.
#include "kx/base/expected.hpp"

#include "weapons/weapon_rules.hpp"

namespace kx::client::hotseat_match::configuration {
namespace {

using namespace rules;

// Fixed masks for the Mortar's shells. check_mortar_children uses them without reading 0x130 or
// 0x190, so settings at those offsets do not alter a shell.
constexpr std::int32_t kShellFlags = 0xc45e00;
constexpr std::int32_t kShellImpactFlags = 0x845e00;

// The flight defaults of slots 1 to 5, by column.
struct FlightDefaults {
    // Members are named after the setting offset they stand in for. The two flags members are the
    // exception: they are used directly as collision and impact mask, with no setting read over
    // them.
    std::int32_t ac, b0, b4, b8, e0, e4, flags, second_flags, c0, d0, w84, w80, w74;
};
// Slots 1 and 3 share the last case and differ in the 0x74 default alone, which is 0 for slot 1
// and 100 for slot 3.
FlightDefaults flight_defaults(std::uint8_t slot) {
    switch (slot) {
        case 2: return {100, 100, 0, 100, 1, 0, 0xa45e00, 0xa45e00, 10000, 0, 100, 0, 0};
        case 4: return {100, 100, 0, 100, 1, 0, 0xe45e00, 0xe45e00, 10000, 0, 100, 0, 33};
        case 5: return {100, 0, 0, 100, 0, 100, 0xe44e00, 0, 5000, 0, 100, 0, 0};
        default: return {100, 0, 0, 100, 1, 0, 0xe45e00, 0xa45e00, 9000, 0, 100, 0, slot == 3 ? 100 : 0};
    }
}

// Slots whose steering words start at 0xf8. They also get subkind 7, body mode 2 and no contact
// check.
bool homing_slot(std::uint8_t slot) { return slot == 2 || slot == 4; }

// Position of the slot in kClusterSlots, or 255 for a slot outside the family. The two lists must
// stay in the same order, since required_cluster_setting goes back from index to slot.
std::uint8_t cluster_index(std::uint8_t slot) {
    switch (slot) {
        case 6: return 0;
        case 7: return 1;
        case 8: return 2;
        case 33: return 3;
        default: return 255;
    }
}
constexpr std::uint8_t kClusterSlots[] = {6, 7, 8, 33};

// Copies checked settings into a weapon and cannot fail, so the slot and the settings must belong
// together when it is called.
MatchWeapon from_cluster(std::uint8_t slot, const formats::TeamStock& inventory, const ClusterSettings& c) {
    MatchWeapon w;
    w.id = slot;
    w.ammo = ammo(inventory, slot);
    w.action = c.action;
    w.remote = c.remote;
    w.children = c.children;
    w.ballistic = c.flight;
    return w;
}

MatchWeapon from_petrol_bomb(const formats::TeamStock& inventory, const PetrolBombSettings& p) {
    MatchWeapon w;
    w.id = 37;
    w.ammo = ammo(inventory, 37);
    w.action = p.action;
    w.fire = p.fire;
    w.ballistic = p.flight;
    return w;
}

}  // namespace

// For settings without a default. The message names the weapon but not the offset, unlike the
// cluster version below.
[[nodiscard]] Checked<std::int32_t> required_projectile_setting(const WeaponSettingsView& settings, std::uint8_t slot,
                                                                std::uint16_t offset) {
    if (auto v = settings.game(slot, offset)) return *v;
    return refuse(fmt::format("{} is missing a required projectile setting.", message_name(slot)));
}

[[nodiscard]] Checked<std::int32_t> required_mortar_child_setting(const WeaponSettingsView& settings,
                                                                  std::uint16_t offset) {
    if (auto v = settings.game(3, offset)) return *v;
    return refuse("Mortar is missing a required child setting.");
}

[[nodiscard]] Checked<std::int32_t> required_cluster_setting(const WeaponSettingsView& settings, std::uint8_t cluster,
                                                             std::uint16_t offset) {
    // The mask keeps the lookup inside the four entries, but it does not validate: 4 would read
    // slot 6. Callers must pass a real index from 0 to 3.
    const std::uint8_t slot = kClusterSlots[cluster & 3];
    if (auto v = settings.game(slot, offset)) return *v;
    return refuse(fmt::format("{} is missing setting {:#x}.", message_name(slot), offset));
}

// Refuses a weapon that sets one of four contact words to anything but its supported value. A word
// that is absent passes.
[[nodiscard]] Checked<void> check_contact_settings(const WeaponSettingsView& settings, std::uint8_t slot,
                                                   ContactSet set) {
    struct Rule {
        std::uint16_t offset;
        std::int32_t value;
    };
    constexpr Rule kSetA[] = {{0xec, 8}, {0xf0, 0}, {0xfc, 0}, {0x104, 0}};
    // Set A moved up by 0xb4, the distance between a weapon's own settings and those of its
    // children: 0xec + 0xb4 = 0x1a0. The same step leads from the flight words at 0xac to the
    // child flight words at 0x160.
    constexpr Rule kSetB[] = {{0x1a0, 8}, {0x1a4, 0}, {0x1b0, 0}, {0x1b8, 0}};
    for (const Rule& rule : set == ContactSet::A ? std::span<const Rule>(kSetA) : std::span<const Rule>(kSetB)) {
        const auto v = settings.game(slot, rule.offset);
        if (v && *v != rule.value)
            return refuse(
                fmt::format("Weapon {} requires an unavailable mode3 contact setting {:#x}; previous setup retained.",
                            slot, rule.offset));
    }
    return {};
}

// Reads the shells that the Mortar releases. Power, count, speed and angle spread are required;
// the rest have defaults.
[[nodiscard]] Checked<ChildrenPart> check_mortar_children(const WeaponSettingsView& settings) {
    const SlotSettings s(settings, 3);
    const auto missing = [] { return refuse("Mortar is missing a required child setting."); };
    if (const auto v = s.get(0x114); v && *v != 1) return refuse("Mortar requires the supported impact-child profile.");
    if (const auto v = s.get(0x18c); v && *v != 3) return refuse("Mortar requires the supported impact-child profile.");
    const auto power = s.get(0x13c);
    if (!power) return missing();
    // A nonzero 0x140 is refused, and this is what allows blast_extra to be written as a literal 0
    // below.
    if (!fits_byte(*power) || s.get_or(0x140, 0) != 0)
        return refuse("Mortar children require an unavailable terrain blast profile.");
    const auto count = s.get(0x11c);
    if (!count) return missing();
    const auto speed = s.get(0x120);
    if (!speed) return missing();
    const auto angle_spread = required_mortar_child_setting(settings, 0x12c);
    if (!angle_spread) return std::unexpected(angle_spread.error());

    ChildrenPart c;
    // Positional, in the order velocity, wind, random, gravity, bounce, friction, collision mask,
    // impact mask, primary fuse, secondary fuse and late notice. Swapping two numbers here would
    // compile without complaint.
    c.flight = {s.get_or(0x160, 100),
                s.get_or(0x164, 0),
                s.get_or(0x168, 0),
                s.get_or(0x16c, 100),
                s.get_or(0x194, 1),
                s.get_or(0x198, 0),
                kShellFlags,
                kShellImpactFlags,
                s.get_or(0x174, 9000),
                s.get_or(0x184, 0),
                false};
    c.speed = *speed;
    c.speed_spread = s.get_or(0x124, 30);
    // The default is -1 here, while the cluster fragments and those of the Vovu Didu use 0.
    c.angle = s.get_or(0x128, -1);
    c.angle_spread = *angle_spread;
    c.count = *count;
    c.body_mode = 3;
    c.blast_power = *power;
    c.blast_extra = 0;
    c.blast_variation = s.get_or(0x138, 100);
    c.impulse = s.get_or(0x134, 0);
    return c;
}

// Handles slots 6, 7, 8 and 33 in one pass. Slot 8 has homing children and slot 33 is the super
// kind; these two flags choose most of the differing defaults and decide which settings are
// required.
[[nodiscard]] Checked<ClusterSettings> check_cluster_settings(const WeaponSettingsView& settings, std::uint8_t slot) {
    const std::uint8_t index = cluster_index(slot);
    if (index == 255) return refuse("The selected weapon is not a cluster-family projectile.");
    const SlotSettings s(settings, slot);
    const std::string_view name = message_name(slot);
    if (s.descriptor() != Descriptor{1, 2, 2})
        return refuse(fmt::format("{} uses an unsupported projectile dispatch.", name));
    const bool homing = index == 2;
    const bool super = index == 3;
    const auto required = [&](std::uint16_t offset) { return required_cluster_setting(settings, index, offset); };

    ClusterSettings out;
    if (homing) {
        // 0x1b0 is also a word of contact set B, which demands 0 there. Slot 8 uses it as a delay,
        // so check_projectile_weapon does not apply set B to that slot.
        const auto delay = required(0x1b0);
        if (!delay) return std::unexpected(delay.error());
        const auto duration = required(0x1b4);
        if (!duration) return std::unexpected(duration.error());
        const std::int32_t mode = s.get_or(0x1ac, 1);
        // Child steering accepts mode 1 alone, whereas the weapons that steer themselves may use 1
        // or 2. Zero is allowed for the delay and the duration.
        if (mode != 1 || *delay < 0 || *duration < 0)
            return refuse(fmt::format("{} uses an unsupported child steering profile.", name));
        out.children.homing = HomingPart{mode, *delay, *duration};
    }

    FlightProfile& flight = out.flight;
    flight.velocity = s.get_or(0xac, 100);
    flight.wind = s.get_or(0xb0, homing ? 0 : 100);
    flight.random = s.get_or(0xb4, 0);
    flight.gravity = s.get_or(0xb8, 100);
    // Odd indexes are slots 7 and 33, which default to 60; slots 6 and 8 default to 0.
    flight.bounce = s.get_or(0xe0, index % 2 == 1 ? 60 : 0);
    flight.friction = s.get_or(0xe4, 100);
    const std::int32_t w7c = s.get_or(0x7c, 0);
    // The impact mask is the plain 0x7c word, and the collision mask adds 0xdc to it. With 0 as
    // the default of 0x7c, the 0xdc value stands unchanged unless 0x7c is configured.
    flight.collision_mask = w7c | s.get_or(0xdc, super ? 0xe45e00 : 0xe44e00);
    flight.impact_mask = w7c;
    // The super kind has a default fuse of 10000; for the other three a missing fuse is a refusal.
    if (super) {
        flight.primary_fuse = s.get_or(0xc0, 10000);
    } else {
        const auto fuse = required(0xc0);
        if (!fuse) return std::unexpected(fuse.error());
        flight.primary_fuse = *fuse;
    }
    flight.secondary_fuse = s.get_or(0xd0, 0);
    const std::int32_t w8c = s.get_or(0x8c, 0);

    // Filled in the order in which the action needs them. The 0x8c word belongs between the first
    // and second entry there and is optional, so it is read separately.
    std::array<std::int32_t, 3> blast{};  // 0x88, 0x84, 0x80
    const std::uint16_t kBlast[] = {0x88, 0x84, 0x80};
    for (std::size_t i = 0; i < 3; ++i) {
        const auto v = required(kBlast[i]);
        if (!v) return std::unexpected(v.error());
        blast[i] = *v;
    }

    ChildrenPart& c = out.children;
    // The super kind starts from 0 and takes its bits from 0x190, yet both routes meet by default:
    // 0 | 0xe45e00 and 0x845e00 | 0xe44e00 are both 0xe45e00.
    const std::int32_t w130 = s.get_or(0x130, super ? 0 : 0x845e00);
    c.flight.velocity = s.get_or(0x160, 100);
    c.flight.wind = s.get_or(0x164, 0);
    c.flight.random = s.get_or(0x168, 0);
    c.flight.gravity = s.get_or(0x16c, 100);
    // Homing children take the 0x130 word alone as their mask and do not read bounce, friction or
    // 0x190.
    if (homing) {
        c.flight.collision_mask = w130;
    } else {
        c.flight.bounce = s.get_or(0x194, index == 0 ? 0 : 60);
        c.flight.friction = s.get_or(0x198, 100);
        c.flight.collision_mask = w130 | s.get_or(0x190, super ? 0xe45e00 : 0xe44e00);
    }
    c.flight.impact_mask = w130;
    c.flight.primary_fuse = s.get_or(0x174, 9000);
    c.flight.secondary_fuse = s.get_or(0x184, 0);

    const auto power = required(0x13c);
    if (!power) return std::unexpected(power.error());
    c.blast_power = *power;
    c.blast_extra = s.get_or(0x140, 0);
    c.blast_variation = s.get_or(0x138, 100);
    c.impulse = s.get_or(0x134, 0);
    const auto count = required(0x11c);
    if (!count) return std::unexpected(count.error());
    // The count is checked at once, before speed and angle spread are looked up, so a bad count is
    // reported ahead of those two when they are missing.
    if (!fits_byte(*count)) return refuse(fmt::format("{} has an invalid fragment count.", name));
    c.count = *count;
    const auto speed = required(0x120);
    if (!speed) return std::unexpected(speed.error());
    c.speed = *speed;
    c.speed_spread = s.get_or(0x124, 30);
    c.angle = s.get_or(0x128, 0);
    const auto angle_spread = required(0x12c);
    if (!angle_spread) return std::unexpected(angle_spread.error());
    c.angle_spread = *angle_spread;
    c.body_mode = homing ? 2 : 3;
    c.remote = super ? 1 : 0;

    // The weapon and its children carry the same remote value, 1 for slot 33 and 0 for the others.
    out.remote = c.remote;
    out.action = {blast[0], w8c, blast[1], blast[2], s.get_or(0x74, 0), 3, s.get_or(kRetreat, 0)};
    return out;
}

// Repeats the slot and descriptor test, so it holds when called without check_projectile_weapon.
// Offsets 0x11c, 0x120 and 0x124 mean flames, spread and lifetime here, not count, speed and speed
// spread as for a cluster.
[[nodiscard]] Checked<PetrolBombSettings> check_petrol_bomb_settings(const WeaponSettingsView& settings,
                                                                     std::uint8_t slot) {
    const SlotSettings s(settings, slot);
    if (slot != 37 || s.descriptor() != Descriptor{1, 2, 2})
        return refuse("This fire profile requires the physical Zuvoru Ridu dispatch.");
    const auto required = [&](std::uint16_t offset) -> Checked<std::int32_t> {
        if (auto v = s.get(offset)) return *v;
        return refuse(fmt::format("Zuvoru Ridu is missing checked setting {:#x}.", offset));
    };
    const auto emission = s.get(0x114);
    const auto body = s.get(0xd8);
    // Both selectors may be absent. If present, they must be 2 and 3.
    if ((emission && *emission != 2) || (body && *body != 3))
        return refuse("Zuvoru Ridu requires its retained fire-emission/body-mode profile.");
    const auto flames = required(0x11c);
    if (!flames) return std::unexpected(flames.error());
    if (!fits_byte(*flames)) return refuse("Zuvoru Ridu flame count exceeds its original byte profile.");
    const auto spread = required(0x120);
    if (!spread) return std::unexpected(spread.error());
    const auto lifetime = required(0x124);
    if (!lifetime) return std::unexpected(lifetime.error());
    // Zero is refused along with negative values, unlike the steering delays, where zero is valid.
    if (*spread <= 0 || *lifetime <= 0)
        return refuse("Zuvoru Ridu has an unavailable zero fire-spread/lifetime profile.");
    const auto selection = required(kSelection);
    if (!selection) return std::unexpected(selection.error());
    // The selection and the flame count are narrowed to a byte when the fire is built, so both
    // have to be tested beforehand.
    if (!fits_byte(*selection)) return refuse("Zuvoru Ridu selection exceeds its original byte profile.");
    const auto retreat = required(kRetreat);
    if (!retreat) return std::unexpected(retreat.error());

    PetrolBombSettings out;
    FlightProfile& f = out.flight;
    f.velocity = s.get_or(0xac, 100);
    f.wind = s.get_or(0xb0, 0);
    f.random = s.get_or(0xb4, 0);
    f.gravity = s.get_or(0xb8, 100);
    f.bounce = s.get_or(0xe0, 1);
    f.friction = s.get_or(0xe4, 100);
    const std::int32_t w7c = s.get_or(0x7c, 0x845e00);
    // By default 0x845e00 | 0x600000 = 0xe45e00. Bits from 0x7c remain in the collision mask
    // whatever 0xdc holds.
    f.collision_mask = w7c | s.get_or(0xdc, 0x600000);
    f.impact_mask = w7c;
    f.primary_fuse = s.get_or(0xc0, 9000);
    f.secondary_fuse = s.get_or(0xd0, 0);
    f.late_notice = s.flag(0x78, true);
    // Can only be 3 at this point, as other values were refused above and 3 is the default.
    const std::int32_t body_mode = s.get_or(0xd8, 3);

    std::array<std::int32_t, 3> blast{};
    const std::uint16_t kBlast[] = {0x88, 0x84, 0x80};
    for (std::size_t i = 0; i < 3; ++i) {
        const auto v = required(kBlast[i]);
        if (!v) return std::unexpected(v.error());
        blast[i] = *v;
    }
    // Lifetime goes first and spread second, the reverse of the order in which they were read.
    out.fire = {*lifetime, *spread, static_cast<std::uint8_t>(*flames), static_cast<std::uint8_t>(*selection)};
    out.action = {blast[0], s.get_or(0x8c, 0), blast[1], blast[2], 0, body_mode, *retreat};
    return out;
}

// Entry point for the projectile slots. It tests the delay and descriptor, then sends slot 37 and
// the cluster slots to their own checks; the rest of the function deals with the plain and homing
// weapons and the Mortar.
[[nodiscard]] Checked<MatchWeapon> check_projectile_weapon(const WeaponSettingsView& settings, std::uint8_t slot,
                                                           const formats::TeamStock& inventory) {
    const SlotSettings s(settings, slot);
    const std::string_view name = message_name(slot);
    if (!s.has_initial_delay()) return refuse(missing_delay(slot));
    // Slots 1 and 3 need subkind 3, slots 2 and 4 need 7, and any other slot needs 2. Slot 5
    // therefore expects the descriptor {1, 2, 2}.
    const std::int32_t subkind = (slot == 1 || slot == 3) ? 3 : homing_slot(slot) ? 7 : 2;
    if (s.descriptor() != Descriptor{1, subkind, 2})
        return refuse(fmt::format("{} uses an unsupported projectile profile.", name));

    // Leaves before the contact checks, so neither contact set is applied to slot 37.
    if (slot == 37) {
        const auto fire = check_petrol_bomb_settings(settings, slot);
        if (!fire) return std::unexpected(fire.error());
        return from_petrol_bomb(inventory, *fire);
    }
    // Set A demands 0 at 0xfc, but slots 2 and 4 keep their steering delay there. Applying it to
    // them would refuse any delay other than zero.
    if (!homing_slot(slot)) KX_TRY(check_contact_settings(settings, slot, ContactSet::A));
    // Set B covers the children's contact words, so it is applied to the Mortar and to the
    // clusters whose children do not steer.
    if (slot == 3 || slot == 6 || slot == 7 || slot == 33)
        KX_TRY(check_contact_settings(settings, slot, ContactSet::B));
    if (cluster_index(slot) != 255) {
        const auto cluster = check_cluster_settings(settings, slot);
        if (!cluster) return std::unexpected(cluster.error());
        return from_cluster(slot, inventory, *cluster);
    }

    MatchWeapon w;
    w.id = slot;
    w.ammo = ammo(inventory, slot);
    if (homing_slot(slot)) {
        const auto delay = required_projectile_setting(settings, slot, 0xfc);
        if (!delay) return std::unexpected(delay.error());
        const auto duration = required_projectile_setting(settings, slot, 0x100);
        if (!duration) return std::unexpected(duration.error());
        // An absent mode becomes 1 for slot 2 and 2 for slot 4, while a configured value may be
        // either for both.
        const std::int32_t mode = s.get_or(0xf8, slot == 2 ? 1 : 2);
        if ((mode != 1 && mode != 2) || *delay < 0 || *duration < 0)
            return refuse(fmt::format("{} has an unsupported target steering profile.", name));
        w.homing = HomingPart{mode, *delay, *duration};
    }
    const std::int32_t power = s.get_or(0x88, 50);
    // The second blast word must be absent or 0, which is why the action below has a literal 0 in
    // its place.
    if (!fits_byte(power) || s.get_or(0x8c, 0) != 0)
        return refuse(fmt::format("{} requires a blast profile that is not available yet.", name));
    const auto retreat = required_projectile_setting(settings, slot, kRetreat);
    if (!retreat) return std::unexpected(retreat.error());

    // Meant for slots 1 to 5; another slot would silently receive the defaults of slot 1. Slot 37
    // and the clusters have already returned by now.
    const FlightDefaults d = flight_defaults(slot);
    FlightProfile f;
    f.velocity = s.get_or(0xac, d.ac);
    f.wind = s.get_or(0xb0, d.b0);
    f.random = s.get_or(0xb4, d.b4);
    f.gravity = s.get_or(0xb8, d.b8);
    f.bounce = s.get_or(0xe0, d.e0);
    f.friction = s.get_or(0xe4, d.e4);
    f.collision_mask = d.flags;
    f.impact_mask = d.second_flags;
    f.primary_fuse = s.get_or(0xc0, d.c0);
    f.secondary_fuse = s.get_or(0xd0, d.d0);
    // Set by slot and not read from 0x78, as it is for the Zuvoru Ridu.
    f.late_notice = slot == 5 || homing_slot(slot);
    w.ballistic = f;
    // The sixth word is the body mode: 2 for the homing slots 2 and 4, 3 for slots 1, 3 and 5.
    w.action = {
        power,   0, s.get_or(0x84, d.w84), s.get_or(0x80, d.w80), s.get_or(0x74, d.w74), homing_slot(slot) ? 2 : 3,
        *retreat};

    // Done last, so a fault in the Mortar's own settings is reported before one in its shells. A
    // failure here discards the weapon built so far.
    if (slot == 3) {
        const auto children = check_mortar_children(settings);
        if (!children) return std::unexpected(children.error());
        w.children = *children;
    }
    return w;
}

}  // namespace kx::client::hotseat_match::configuration
