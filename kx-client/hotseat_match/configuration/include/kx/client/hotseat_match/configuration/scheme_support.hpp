// Support checks of weapon schemes: every GAME weapon setting has a reviewed
// consumer in the rules, and every weapon-scheme word that the projection
// carries lands on such a setting. They compare built-in tables; the values
// of the settings are not examined.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

#include "kx/formats/game_weapon_settings.hpp"

namespace kx::client::hotseat_match::configuration::scheme_support {

enum class SettingKind : std::uint8_t { Descriptor = 0, Delay = 1, CrateWeight = 2, CrateQuantity = 3 };

// One entry of the setting key table as the checks read it.
struct KeyEntry {
    SettingKind kind;
    std::uint8_t selector;    // the weapon slot
    std::uint16_t offset;     // within the weapon's descriptor; 0 for the other kinds
    std::uint16_t game_word;  // the setting's GAME offset
};
// "Descriptor { selector: 1, offset: 176 }", "Delay { selector: 5 }".
std::string debug_form(const KeyEntry& entry);

// One word position of the weapon-scheme projection.
struct ProjectionEntry {
    bool present;
    std::uint8_t word;     // within its scheme row
    std::uint16_t target;  // the GAME word it is written to
    std::uint8_t row;
};

// The descriptor offsets the rules consume, per weapon selector.
struct ReviewedRow {
    std::uint8_t selector;
    std::vector<std::uint16_t> offsets;
};

std::vector<KeyEntry> key_table();
std::vector<ProjectionEntry> projection_table();
const std::vector<ReviewedRow>& reviewed_consumers();

// The checks over given tables.
[[nodiscard]] std::expected<void, std::string> verify_settings_tables(std::span<const KeyEntry> keys,
                                                                      std::span<const ReviewedRow> reviewed);
[[nodiscard]] std::expected<void, std::string> verify_projection_tables(std::span<const KeyEntry> keys,
                                                                        std::span<const ProjectionEntry> projection,
                                                                        std::span<const ReviewedRow> reviewed);

// The checks over the built-in tables, for the settings of a match.
[[nodiscard]] std::expected<void, std::string> verify_settings(const formats::GameWeaponSettings& settings);
[[nodiscard]] std::expected<void, std::string> verify_projection(const formats::GameWeaponSettings& settings);

}  // namespace kx::client::hotseat_match::configuration::scheme_support
