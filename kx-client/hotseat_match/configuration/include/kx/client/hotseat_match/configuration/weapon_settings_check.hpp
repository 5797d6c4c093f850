// The weapon settings check: for one GAME weapon slot, either the verified
// `MatchWeapon` with every setting its family needs read or defaulted, or one
// sentence naming what the engine cannot honour. Each family's check can also
// be called alone. All of these are pure: they read only their arguments and
// return at the first refusal.
#pragma once

#include <cstdint>
#include <expected>
#include <string>

#include "kx/client/hotseat_match/configuration/match_weapon.hpp"
#include "kx/client/hotseat_match/configuration/settings_view.hpp"
#include "kx/formats/setup_rule_effects.hpp"

namespace kx::client::hotseat_match::configuration {

template <class T>
using Checked = std::expected<T, std::string>;

// The Nuclear Bomb record of a match.
struct NuclearRecord {
    std::int32_t mode = 0;
    std::int32_t actions = 0;
    std::int32_t retirement_ms = 0;
    friend bool operator==(const NuclearRecord&, const NuclearRecord&) = default;
};

// Slot 1 to 48 (callers never pass more); `inventory` holds each team's
// starting count per slot.
[[nodiscard]] Checked<MatchWeapon> check_weapon_settings(const WeaponSettingsView& settings, std::uint8_t slot,
                                                         const formats::TeamStock& inventory);
[[nodiscard]] Checked<NuclearRecord> check_nuclear_descriptor(const WeaponSettingsView& settings, std::uint8_t slot);

// Strikes, the Zevidu Zazo, the Sheep Strike and the special payloads.
[[nodiscard]] Checked<StrikeProfile> check_strike_settings(const WeaponSettingsView& settings, std::uint8_t slot);

// Projectiles.
struct ClusterSettings {
    ChildrenPart children;
    FlightProfile flight;
    std::array<std::int32_t, 7> action{};
    std::uint8_t remote = 0;
};
struct PetrolBombSettings {
    FirePart fire;
    FlightProfile flight;
    std::array<std::int32_t, 7> action{};
};
enum class ContactSet : std::uint8_t { A, B };
[[nodiscard]] Checked<ChildrenPart> check_mortar_children(const WeaponSettingsView& settings);
[[nodiscard]] Checked<ClusterSettings> check_cluster_settings(const WeaponSettingsView& settings, std::uint8_t slot);
[[nodiscard]] Checked<PetrolBombSettings> check_petrol_bomb_settings(const WeaponSettingsView& settings,
                                                                     std::uint8_t slot);
[[nodiscard]] Checked<void> check_contact_settings(const WeaponSettingsView& settings, std::uint8_t slot,
                                                   ContactSet set);
[[nodiscard]] Checked<std::int32_t> required_projectile_setting(const WeaponSettingsView& settings, std::uint8_t slot,
                                                                std::uint16_t offset);
[[nodiscard]] Checked<std::int32_t> required_mortar_child_setting(const WeaponSettingsView& settings,
                                                                  std::uint16_t offset);
// `cluster` is 0 Cluster Bomb, 1 Zadoda Vero, 2 Homing Cluster, 3 Zorud Evirod.
[[nodiscard]] Checked<std::int32_t> required_cluster_setting(const WeaponSettingsView& settings, std::uint8_t cluster,
                                                             std::uint16_t offset);

// Placed explosives: Dynamite, Mine, Voda Vizivud and the Vovu Didu's deployment.
[[nodiscard]] Checked<PlacedPart> check_placed_explosive_settings(const WeaponSettingsView& settings,
                                                                  std::uint8_t slot);

// Melee weapons and firearms.
[[nodiscard]] Checked<sim::MeleeProfile> check_melee_settings(const WeaponSettingsView& settings, std::uint8_t slot);
[[nodiscard]] Checked<std::int32_t> required_melee_retreat(const WeaponSettingsView& settings, std::uint32_t melee_id,
                                                           std::uint8_t slot);
[[nodiscard]] Checked<FirearmPart> check_firearm_settings(const WeaponSettingsView& settings, std::uint8_t slot);

// The animal branch of `check_weapon_settings`.
[[nodiscard]] Checked<MatchWeapon> check_animal_settings(const WeaponSettingsView& settings, std::uint8_t slot,
                                                         const formats::TeamStock& inventory);

}  // namespace kx::client::hotseat_match::configuration
