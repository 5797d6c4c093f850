// The dispatch of a weapon slot to its family, and the three small families
// checked here: terrain tools, utilities and the Nuclear Bomb.
#include <algorithm>

#include "kx/base/check.hpp"

#include "weapons/weapon_rules.hpp"

namespace kx::client::hotseat_match::configuration {
namespace {

using namespace rules;

// Shared by check_nuclear_bomb and check_nuclear_descriptor so that both accept exactly the same
// triple.
constexpr Descriptor kNuclearDescriptor{4, 15, 64};
constexpr std::string_view kNuclearRefusal = "Nuclear Bomb requires its full kind4/subkind15/mode64 descriptor.";

enum class TerrainToolCode { FactoryKind, ByteSetting, Duration, Aim };

// The switch has no default label, so a new enumerator without a name can be flagged as an
// unhandled case. The names end up in the refusal text.
std::string_view name_of(TerrainToolCode code) {
    switch (code) {
        case TerrainToolCode::FactoryKind: return "FactoryKind";
        case TerrainToolCode::ByteSetting: return "ByteSetting";
        case TerrainToolCode::Duration: return "Duration";
        case TerrainToolCode::Aim: return "Aim";
    }
    KX_UNREACHABLE("every terrain-tool code has a name");
}

// Handles slots 25 to 27, and the caller must pass no other, because the slot is turned into a
// table index without a range check. The missing-delay refusal comes before the descriptor check
// and wins when both fail.
[[nodiscard]] Checked<MatchWeapon> check_terrain_tool(const WeaponSettingsView& view, std::uint8_t slot,
                                                      const formats::TeamStock& inventory) {
    struct Tool {
        std::string_view name;
        std::int32_t kind, subkind;
        std::int32_t selection;
    };
    constexpr Tool kTools[] = {{"Ruze Vovir", 4, 11, 1}, {"Pneumatic Drill", 4, 7, 1}, {"Girder", 4, 16, 0}};
    // Slot 26 gives id 1, the Pneumatic Drill row; the row order of kTools therefore has to follow
    // the slot order.
    const auto id = static_cast<std::uint8_t>(slot - 25);
    const Tool& tool = kTools[id];
    const SlotSettings s(view, slot);
    const bool girder = id == 2;

    TerrainToolPart part;
    part.id = id;
    // The Girder takes these four values as constants and ignores whatever is stored, which is
    // also why the range checks below skip it.
    const std::int32_t damage = girder ? 15 : s.get_or(0x6c, 15);
    const std::int32_t strength = girder ? 30 : s.get_or(0x70, 30);
    const std::int32_t angle = girder ? 45 : s.get_or(0x74, 45);
    const std::int32_t duration = girder ? 5000 : s.get_or(0x78, 5000);
    if (!s.has_initial_delay()) return refuse(missing_delay(slot));

    const auto refusal = [&](TerrainToolCode code) {
        return refuse(fmt::format("{} has an unsupported terrain-tool setting: {}.", tool.name, name_of(code)));
    };
    const Descriptor d = s.descriptor();
    // Just the first two descriptor words are compared here, so the third may hold anything,
    // unlike the full comparison made for strikes and utilities.
    if (d[0] != tool.kind || d[1] != tool.subkind) return refusal(TerrainToolCode::FactoryKind);
    if (!girder) {
        if (!fits_byte(damage) || !fits_byte(strength) || !fits_byte(angle))
            return refusal(TerrainToolCode::ByteSetting);
        // Accepts 0 to 65535; a negative duration fails because the comparison is unsigned.
        if (!at_most(duration, 65535)) return refusal(TerrainToolCode::Duration);
    }
    // Read for the Girder as well. An absent word becomes 1 for slots 25 and 26 and 0 for slot 27.
    const std::int32_t selection = s.get_or(kSelection, tool.selection);
    if (!fits_byte(selection)) return refuse("The terrain-tool selection word is not an unsigned byte.");

    // These casts cannot cut a value short: each one was limited to 0 to 255 above or is a Girder
    // constant.
    part.damage = static_cast<std::uint8_t>(damage);
    part.strength = static_cast<std::uint8_t>(strength);
    part.angle = static_cast<std::uint8_t>(angle);
    part.duration_ms = duration;
    part.actions = 1;
    part.retreat = s.get_or(kRetreat, -1);
    part.fallback_selection_word = static_cast<std::uint8_t>(selection);

    MatchWeapon w;
    w.id = slot;
    w.ammo = ammo(inventory, slot);
    w.terrain_tool = part;
    return w;
}

[[nodiscard]] Checked<MatchWeapon> check_utility(const WeaponSettingsView& view, std::uint8_t slot,
                                                 const formats::TeamStock& inventory) {
    const SlotSettings s(view, slot);
    // Slot 45 needs {4, 14, 0} and slot 46 needs {4, 13, 0}; the third word must be 0 too.
    const Descriptor expected = slot == 45 ? Descriptor{4, 14, 0} : Descriptor{4, 13, 0};
    if (s.descriptor() != expected) return refuse("The selected utility needs its checked original class4 descriptor.");
    // An absent limit passes, while a stored 0 or negative one is refused. The limit is checked
    // here but not copied into the weapon.
    if (const auto actions = s.get(kActionCount); actions && *actions < 1)
        return refuse("The selected utility needs a positive action limit.");
    MatchWeapon w;
    w.id = slot;
    w.ammo = ammo(inventory, slot);
    w.action[MatchWeapon::kRetreatWord] = s.get_or(kRetreat, -1);
    return w;
}

// The descriptor is the one thing checked. No other setting is read, and the retreat word is
// always -1.
[[nodiscard]] Checked<MatchWeapon> check_nuclear_bomb(const WeaponSettingsView& view,
                                                      const formats::TeamStock& inventory) {
    if (view.discriminators(47) != kNuclearDescriptor) return refuse(std::string(kNuclearRefusal));
    MatchWeapon w;
    w.id = 47;
    w.ammo = ammo(inventory, 47);
    w.action[MatchWeapon::kRetreatWord] = -1;
    return w;
}

bool one_of(std::uint8_t slot, std::initializer_list<std::uint8_t> slots) {
    return std::find(slots.begin(), slots.end(), slot) != slots.end();
}

}  // namespace

// Routes each slot to one family. Whatever no branch claims falls to check_projectile_weapon:
// slots 1 to 8, 29 to 33 and 37. A new special slot therefore needs its own branch before the last
// line, or it is checked as a projectile.
[[nodiscard]] Checked<MatchWeapon> check_weapon_settings(const WeaponSettingsView& settings, std::uint8_t slot,
                                                         const formats::TeamStock& inventory) {
    // Slot 0 matches none of the branches and would otherwise be treated as a projectile.
    KX_CHECK(slot >= 1 && slot <= formats::GameWeaponId::kMax, "callers pass weapon slots 1 to 48");
    if (one_of(slot, {17, 18, 34})) return check_placed_weapon(settings, slot, inventory);
    if (one_of(slot, {19, 20, 35, 41, 42, 43})) return check_animal_settings(settings, slot, inventory);
    if (one_of(slot, {21, 22, 23, 24, 36, 39, 40, 44})) return check_strike_weapon(settings, slot, inventory);
    if (one_of(slot, {25, 26, 27})) return check_terrain_tool(settings, slot, inventory);
    if (slot == 38) return check_vovu_didu(settings, inventory);
    if (slot == 48) return check_duzaz_ozudaz(settings, inventory);
    if (one_of(slot, {45, 46})) return check_utility(settings, slot, inventory);
    if (slot == 47) return check_nuclear_bomb(settings, inventory);
    if (slot >= 9 && slot <= 12) return check_firearm_weapon(settings, slot, inventory);
    if (one_of(slot, {13, 14, 15, 16, 28})) return check_melee_weapon(settings, slot, inventory);
    return check_projectile_weapon(settings, slot, inventory);
}

[[nodiscard]] Checked<NuclearRecord> check_nuclear_descriptor(const WeaponSettingsView& settings, std::uint8_t slot) {
    // The slot is tested first, so the descriptor of another slot is never looked up.
    if (slot != 47 || settings.discriminators(slot) != kNuclearDescriptor) return refuse(std::string(kNuclearRefusal));
    return NuclearRecord{64, 1, -1};
}

}  // namespace kx::client::hotseat_match::configuration
