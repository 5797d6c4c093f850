// The read view through which the weapon checks see a match's GAME weapon
// settings: a value by setting key and a slot's descriptor words. The real
// settings answer through `GameSettingsView`; tests hand in their own view to
// reach values the original key table never supplies.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "kx/formats/game_weapon_settings.hpp"

namespace kx::client::hotseat_match::configuration {

// Descriptor words of a slot: kind, subkind, mode.
using Descriptor = std::array<std::int32_t, 3>;

class WeaponSettingsView {
public:
    virtual ~WeaponSettingsView() = default;
    // The setting under a key (`formats::game_setting_key`), or none when the
    // key table has no entry for it.
    virtual std::optional<std::int32_t> value(std::uint32_t key) const = 0;
    // GAME settings 0x64, 0x68 and 0x6c of the slot where present, else the
    // slot's static defaults.
    virtual Descriptor discriminators(std::uint8_t slot) const = 0;

    // GAME setting `offset` of `slot`.
    std::optional<std::int32_t> game(std::uint8_t slot, std::uint16_t offset) const {
        return value(formats::game_setting_key(0, slot, offset));
    }
    // Scheme field 1 to 3 of `slot`; field 1 is the initial inventory delay.
    std::optional<std::int32_t> field(std::uint8_t slot, std::uint8_t number) const {
        return value(formats::game_setting_key(number, slot, 0));
    }
};

// The view of the settings projected from a weapon scheme.
class GameSettingsView final : public WeaponSettingsView {
public:
    explicit GameSettingsView(const formats::GameWeaponSettings& settings) : settings_(settings) {}
    std::optional<std::int32_t> value(std::uint32_t key) const override { return settings_.value(key); }
    Descriptor discriminators(std::uint8_t slot) const override;
    const formats::GameWeaponSettings& settings() const { return settings_; }

private:
    const formats::GameWeaponSettings& settings_;
};

// GAME setting `offset` of `slot`, or "Strike {} is missing checked GAME word
// {:#x}." naming both.
[[nodiscard]] std::expected<std::int32_t, std::string> weapon_setting_by_key(const WeaponSettingsView& settings,
                                                                             std::uint8_t slot, std::uint16_t offset);

}  // namespace kx::client::hotseat_match::configuration
