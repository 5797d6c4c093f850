// Close-combat weapons and guns: the melee profile that the simulation rules
// validate, and the firearm's fourteen words with their original ranges.
#include "weapons/weapon_rules.hpp"

namespace kx::client::hotseat_match::configuration {
namespace {

using namespace rules;

// Turns a physical slot into a row number of kMeleeFields, with 5 meaning that the slot is no
// melee weapon. check_melee_settings refuses anything above 4 before it indexes the table, so a
// further weapon needs a case here, a row there, and both the 5 and that limit moved up together.
std::uint32_t melee_id(std::uint8_t slot) {
    switch (slot) {
        case 13: return 0;
        case 14: return 1;
        case 15: return 2;
        case 16: return 3;
        case 28: return 4;
        default: return 5;
    }
}

// Field n of a profile: a GAME setting with its default, a fixed value, or 0.
struct MeleeField {
    std::uint16_t offset;  // 0 for a fixed value
    std::int32_t value;    // the default, or the fixed value
};
// Rows follow melee_id, columns the field positions of the profile, so offsets need not ascend:
// the row for slot 14 has 0x80 before 0x7c. That row also opens with the fixed values 66, 67 and
// 503, which no setting can change.
constexpr MeleeField kMeleeFields[5][7] = {
    {{0x6c, 30}, {0x70, 30}, {0x74, 60}, {0x78, 100}, {0, 0}, {0, 0}, {0, 0}},
    {{0, 66}, {0, 67}, {0, 503}, {0x78, 30}, {0x80, 60}, {0x7c, 60}, {0x84, 500}},
    {{0x6c, 500}, {0x70, 50}, {0, 63}, {0x78, 30}, {0x7c, 120}, {0x80, 30}, {0, 0}},
    {{0x6c, 0}, {0x70, 5}, {0x74, 22}, {0, 0}, {0, 0}, {0, 0}, {0, 0}},
    {{0x6c, 30}, {0x70, 120}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}},
};

// The values index the name table in name_of, so a code added or moved here must be added or moved
// there too, or a refusal names another rule.
enum class FirearmCode {
    Discriminators,
    ActionCount,
    ShotCount,
    RayCount,
    RepeatDelay,
    Retreat,
    Spread,
    Damage,
    Impulse,
    Range,
    Effect,
};
std::string_view name_of(FirearmCode code) {
    constexpr std::string_view kNames[] = {"Discriminators", "ActionCount", "ShotCount", "RayCount",
                                           "RepeatDelay",    "Retreat",     "Spread",    "Damage",
                                           "Impulse",        "Range",       "Effect"};
    return kNames[static_cast<std::size_t>(code)];
}

// The first broken rule, in the order the codes are listed.
std::optional<FirearmCode> firearm_refusal(const FirearmPart& f, const Descriptor& d) {
    // Subkinds for slots 9 to 12, found by slot - 9. The caller must have checked the slot range
    // already, since nothing here guards the index.
    constexpr std::int32_t kSubkinds[] = {5, 6, 1, 4};
    const auto in = [](std::int32_t v, std::int32_t lo, std::int32_t hi) { return v >= lo && v <= hi; };
    // With slot 10 the index is 1, so the one accepted descriptor is {1, 6, 1}.
    if (d != Descriptor{1, kSubkinds[f.slot - 9], 1}) return FirearmCode::Discriminators;
    if (!in(f.actions, 1, 255)) return FirearmCode::ActionCount;
    if (!in(f.shots, 1, 255)) return FirearmCode::ShotCount;
    if (!at_most(f.rays, 255)) return FirearmCode::RayCount;
    if (!at_most(f.repeat_delay, 255000)) return FirearmCode::RepeatDelay;
    // Accepts whole thousands from -128 to 127 thousand. 3000 passes, 3500 leaves a remainder of
    // 500 and is refused, and -3500 is refused as well because its remainder is -500.
    if (!in(f.retreat, -128000, 127000) || f.retreat % 1000 != 0) return FirearmCode::Retreat;
    if (!at_most(f.trigger_spread, 255) || !at_most(f.ray_spread, 255)) return FirearmCode::Spread;
    if (!at_most(f.damage, 200) || !at_most(f.second_damage, 100)) return FirearmCode::Damage;
    if (!at_most(f.impulse, 255)) return FirearmCode::Impulse;
    if (!at_most(f.range, 1920)) return FirearmCode::Range;
    if (!at_most(f.effect, 5)) return FirearmCode::Effect;
    return std::nullopt;
}

}  // namespace

// Fills the seven profile fields from the slot's table row, then hands the first two descriptor
// words to the profile's own check, whose error text ends up in the refusal.
[[nodiscard]] Checked<sim::MeleeProfile> check_melee_settings(const WeaponSettingsView& settings, std::uint8_t slot) {
    const std::uint32_t id = melee_id(slot);
    if (id > 4) return refuse("The selected physical ID is not a melee weapon.");
    const SlotSettings s(settings, slot);
    sim::MeleeProfile profile;
    profile.kind = id;
    for (std::size_t n = 0; n < 7; ++n) {
        const MeleeField& f = kMeleeFields[id][n];
        // The cast turns a negative setting into a large unsigned number, -1 into 4294967295, so
        // the profile check sees that and not a negative value.
        profile.field[n] = static_cast<std::uint32_t>(f.offset == 0 ? f.value : s.get_or(f.offset, f.value));
    }
    if (!s.has_initial_delay()) return refuse(missing_delay(slot));
    const Descriptor d = s.descriptor();
    const auto checked = profile.checked(static_cast<std::uint32_t>(d[0]), static_cast<std::uint32_t>(d[1]));
    if (!checked)
        return refuse(fmt::format("{} has an unsupported melee setting: {}. Previous setup retained.",
                                  message_name(slot), checked.error()));
    return *checked;
}

// Has no default, unlike the retreat of a firearm, which falls back to 0: a melee weapon without
// this setting is refused.
[[nodiscard]] Checked<std::int32_t> required_melee_retreat(const WeaponSettingsView& settings,
                                                           std::uint32_t /*melee_id*/, std::uint8_t slot) {
    if (auto v = settings.game(slot, kRetreat)) return *v;
    return refuse(fmt::format("{} is missing an action or retirement setting.", message_name(slot)));
}

// Gathers the words with their defaults first and judges them afterwards, so a default has to pass
// the same rules as a configured value.
[[nodiscard]] Checked<FirearmPart> check_firearm_settings(const WeaponSettingsView& settings, std::uint8_t slot) {
    // Must come before the subtraction below, because the result indexes both the four defaults
    // and the subkind table.
    if (slot < 9 || slot > 12) return refuse("The selected physical ID is not a firearm.");
    const SlotSettings s(settings, slot);
    const std::size_t i = slot - 9u;
    // Takes the entry for this slot from four defaults listed for slots 9, 10, 11 and 12. For slot
    // 11 the index is 2, which gives 10 shots, no repeat delay and a trigger spread of 5.
    const auto pick = [i](std::array<std::int32_t, 4> by_slot) { return by_slot[i]; };
    FirearmPart f;
    f.slot = slot;
    f.actions = s.get_or(kActionCount, pick({2, 1, 1, 1}));
    f.retreat = s.get_or(kRetreat, 0);
    f.shots = s.get_or(0x70, pick({1, 3, 10, 20}));
    f.repeat_delay = s.get_or(0x74, pick({500, 500, 0, 0}));
    f.trigger_spread = s.get_or(0x78, pick({0, 5, 5, 20}));
    f.rays = s.get_or(0x7c, 1);
    f.ray_spread = s.get_or(0x80, 0);
    f.collision_mask = s.get_or(0x84, 0xe47e00);
    f.impulse = s.get_or(0x8c, pick({100, 100, 200, 200}));
    f.damage = s.get_or(0x90, pick({25, 5, 5, 5}));
    f.second_damage = s.get_or(0x94, 0);
    f.effect = s.get_or(0x98, pick({2, 4, 5, 3}));
    f.range = s.get_or(0x9c, 1920);
    // Tested before the rules, so a slot that lacks its delay and also breaks a rule is reported
    // for the delay.
    if (!s.has_initial_delay()) return refuse(missing_delay(slot));
    if (const auto code = firearm_refusal(f, s.descriptor()))
        return refuse(fmt::format("{} has an unsupported firearm setting: {}. Previous setup retained.",
                                  message_name(slot), name_of(*code)));
    return f;
}

// Joins the profile and the retreat into one weapon. The profile is checked first, and its error
// is passed on unchanged before the retreat is looked up.
[[nodiscard]] Checked<MatchWeapon> check_melee_weapon(const WeaponSettingsView& settings, std::uint8_t slot,
                                                      const formats::TeamStock& inventory) {
    const auto profile = check_melee_settings(settings, slot);
    if (!profile) return std::unexpected(profile.error());
    const auto retreat = required_melee_retreat(settings, profile->kind, slot);
    if (!retreat) return std::unexpected(retreat.error());
    MatchWeapon w;
    w.id = slot;
    w.ammo = ammo(inventory, slot);
    w.melee = *profile;
    w.melee_actions = 1;
    w.melee_retreat_ms = *retreat;
    return w;
}

// The retreat and action count stay inside the firearm part here, whereas the melee path copies
// them into members of the weapon.
[[nodiscard]] Checked<MatchWeapon> check_firearm_weapon(const WeaponSettingsView& settings, std::uint8_t slot,
                                                        const formats::TeamStock& inventory) {
    const auto firearm = check_firearm_settings(settings, slot);
    if (!firearm) return std::unexpected(firearm.error());
    MatchWeapon w;
    w.id = slot;
    w.ammo = ammo(inventory, slot);
    w.firearm = *firearm;
    return w;
}

}  // namespace kx::client::hotseat_match::configuration
