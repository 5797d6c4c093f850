// Rules every weapon family shares: reading a setting or its default, the
// descriptor, the message name, the initial-delay rule and the byte profile.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "kx/client/hotseat_match/configuration/weapon_settings_check.hpp"

namespace kx::client::hotseat_match::configuration::rules {

// GAME offsets shared by every family.
inline constexpr std::uint16_t kSelection = 0x48;
inline constexpr std::uint16_t kActionCount = 0x50;
inline constexpr std::uint16_t kRetreat = 0x58;

inline std::unexpected<std::string> refuse(std::string text) { return std::unexpected(std::move(text)); }

inline std::string_view message_name(std::uint8_t slot) { return formats::game_weapon_slots()[slot].short_name; }

// Within an original byte profile: at most 255, compared unsigned so a
// negative value fails.
inline bool fits_byte(std::int32_t value) { return static_cast<std::uint32_t>(value) <= 255u; }
inline bool at_most(std::int32_t value, std::uint32_t limit) { return static_cast<std::uint32_t>(value) <= limit; }

// Reads the settings of one slot.
class SlotSettings {
public:
    SlotSettings(const WeaponSettingsView& view, std::uint8_t slot) : view_(view), slot_(slot) {}
    std::uint8_t slot() const { return slot_; }
    std::optional<std::int32_t> get(std::uint16_t offset) const { return view_.game(slot_, offset); }
    std::int32_t get_or(std::uint16_t offset, std::int32_t fallback) const { return get(offset).value_or(fallback); }
    // A flag: set when the setting is not zero, `absent` when it is missing.
    bool flag(std::uint16_t offset, bool absent) const {
        const auto v = get(offset);
        return v ? *v != 0 : absent;
    }
    Descriptor descriptor() const { return view_.discriminators(slot_); }
    bool has_initial_delay() const { return view_.field(slot_, 1).has_value(); }
    const WeaponSettingsView& view() const { return view_; }

private:
    const WeaponSettingsView& view_;
    std::uint8_t slot_;
};

inline std::string missing_delay(std::uint8_t slot) {
    return fmt::format("{} is missing its initial inventory delay setting.", message_name(slot));
}

inline std::array<std::uint8_t, 6> ammo(const formats::TeamStock& inventory, std::uint8_t slot) {
    std::array<std::uint8_t, 6> out{};
    for (std::size_t team = 0; team < out.size(); ++team) out[team] = inventory[team][slot];
    return out;
}

}  // namespace kx::client::hotseat_match::configuration::rules

namespace kx::client::hotseat_match::configuration {

// The family branches of `check_weapon_settings`, each in its family's file.
[[nodiscard]] Checked<MatchWeapon> check_projectile_weapon(const WeaponSettingsView& settings, std::uint8_t slot,
                                                           const formats::TeamStock& inventory);
[[nodiscard]] Checked<MatchWeapon> check_placed_weapon(const WeaponSettingsView& settings, std::uint8_t slot,
                                                       const formats::TeamStock& inventory);
[[nodiscard]] Checked<MatchWeapon> check_vovu_didu(const WeaponSettingsView& settings,
                                                   const formats::TeamStock& inventory);
[[nodiscard]] Checked<MatchWeapon> check_duzaz_ozudaz(const WeaponSettingsView& settings,
                                                      const formats::TeamStock& inventory);
[[nodiscard]] Checked<MatchWeapon> check_strike_weapon(const WeaponSettingsView& settings, std::uint8_t slot,
                                                       const formats::TeamStock& inventory);
[[nodiscard]] Checked<MatchWeapon> check_melee_weapon(const WeaponSettingsView& settings, std::uint8_t slot,
                                                      const formats::TeamStock& inventory);
[[nodiscard]] Checked<MatchWeapon> check_firearm_weapon(const WeaponSettingsView& settings, std::uint8_t slot,
                                                        const formats::TeamStock& inventory);

}  // namespace kx::client::hotseat_match::configuration
