// The GAME record's weapon settings: the 49 weapon slots with their names and
// factory discriminators, the 359 numeric settings read from the record's
// weapon area (through the 726-byte weapon projection), and the descriptor
// checks of the four attached mobility tools.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "kx/base/display.hpp"
#include "kx/formats/setup_rule_effects.hpp"

namespace kx::formats {

class WeaponSchemeWords;
struct GameConfigRecord;

struct GameWeaponIdError {
    std::uint32_t raw;
    friend bool operator==(const GameWeaponIdError&, const GameWeaponIdError&) = default;
};
std::string to_string(const GameWeaponIdError& error);

// A GAME weapon slot, 0 to 48; slot 0 is empty.
class GameWeaponId {
public:
    static constexpr std::uint8_t kMax = 48;
    [[nodiscard]] static std::expected<GameWeaponId, GameWeaponIdError> from_raw(std::uint32_t raw);
    std::uint8_t value() const { return slot_; }
    friend bool operator==(const GameWeaponId&, const GameWeaponId&) = default;

private:
    explicit GameWeaponId(std::uint8_t slot) : slot_(slot) {}
    std::uint8_t slot_;
};

struct GameWeaponSlot {
    std::string_view short_name;
    std::string_view long_name;                  // the display name
    std::array<std::int32_t, 3> discriminators;  // defaults for descriptor fields 100, 104, 108
    std::uint8_t slot;
    bool variant;  // a variant of `base_slot`
    std::uint8_t base_slot;
    bool has_row;
    std::uint8_t row;  // the weapon-scheme row that feeds it, when it has one
};

// The fixed slot table, indexed by slot number.
const std::array<GameWeaponSlot, kGameWeaponSlotCount>& game_weapon_slots();
const GameWeaponSlot& game_weapon_slot(GameWeaponId id);

// Keys name settings: bits 0-7 a selector, 8-15 the slot, 16-31 a descriptor
// field. Selectors 1 to 3 are the three per-slot bytes; selector 0 a field.
constexpr std::uint32_t game_setting_key(std::uint8_t selector, std::uint8_t slot, std::uint16_t field) {
    return selector != 0 ? (selector | static_cast<std::uint32_t>(slot) << 8)
                         : (static_cast<std::uint32_t>(slot) << 8 | static_cast<std::uint32_t>(field) << 16);
}

// How a setting's value is formed from the GAME bytes at its offset.
enum class GameSettingKind : std::uint8_t {
    Byte = 0,             // the unsigned byte
    Word = 1,             // unsigned 16-bit, low byte first
    SignedThousands = 2,  // the byte read as signed, times 1,000
    Thousands = 3,        // the byte times 1,000
    Fifties = 4,          // the byte times 50
    TenThousandths = 5,   // 10,000 divided by the byte; a zero byte is an error
};

struct GameWeaponSetting {
    std::uint32_t key;
    std::uint16_t offset;  // in the GAME record
    GameSettingKind kind;
    std::int8_t source_word;  // the scheme-row word the projection writes there; -1 for none
    std::uint8_t slot() const { return static_cast<std::uint8_t>(key >> 8); }
};

// A GAME byte range the projection fills: one per setting, plus four that no
// setting reads; in ascending offset order.
struct GameWeaponStore {
    std::uint16_t offset;
    std::uint8_t width;  // 1 or 2
};

inline constexpr std::size_t kGameWeaponSettingCount = 359;
inline constexpr std::size_t kGameWeaponStoreCount = 363;
inline constexpr std::size_t kGameWeaponProjectionBytes = 2 * kGameWeaponStoreCount;  // 726

std::span<const GameWeaponSetting, kGameWeaponSettingCount> game_weapon_setting_table();
std::span<const GameWeaponStore, kGameWeaponStoreCount> game_weapon_stores();

using GameWeaponProjection = std::array<std::uint8_t, kGameWeaponProjectionBytes>;

// The projection of a weapon scheme: every store's cell filled from its
// slot's row (one-byte stores in the first byte of their cell).
GameWeaponProjection project_weapon_scheme(const WeaponSchemeWords& scheme);
// The projection a GAME record's weapon area holds.
GameWeaponProjection game_record_weapon_projection(const GameConfigRecord& record);
// Each slot's stock from its scheme row (word 0); a stock of 10 means
// unlimited and becomes 255; slots without a row have none.
StockRow weapon_scheme_base_stock(const WeaponSchemeWords& scheme);

struct GameWeaponSettingsError {
    std::uint16_t offset;  // the GAME offset of the first kind-5 setting whose byte is 0
    friend bool operator==(const GameWeaponSettingsError&, const GameWeaponSettingsError&) = default;
};
std::string to_string(const GameWeaponSettingsError& error);

class GameWeaponSettings {
public:
    [[nodiscard]] static std::expected<GameWeaponSettings, GameWeaponSettingsError> from_projection(
        std::span<const std::uint8_t, kGameWeaponProjectionBytes> projection);

    std::span<const std::int32_t, kGameWeaponSettingCount> values() const { return values_; }
    // The first setting in table order with that key; with a non-zero
    // selector, selector and slot alone decide.
    std::optional<std::int32_t> value(std::uint32_t key) const;
    // The table index of that setting.
    std::optional<std::size_t> entry(std::uint32_t key) const;
    // Fields 100, 104 and 108: the setting where the table has one, else the
    // slot's default.
    std::array<std::int32_t, 3> discriminators(GameWeaponId slot) const;

private:
    GameWeaponSettings() = default;
    std::array<std::int32_t, kGameWeaponSettingCount> values_{};
};

// The long name of a scheme row's slot.
std::string weapon_row_name(std::size_t row);

// What an attached mobility tool's descriptor holds once checked.
struct AttachedToolDescriptor {
    GameWeaponId slot;
    bool rope;
    std::int32_t retreat;                       // field 88
    std::optional<std::int32_t> field_72;       // the three tools only
    std::optional<std::int32_t> initial_delay;  // selector 1; the three tools only
    std::uint8_t flag;                          // the caller's flag for the rope, the Parachute's field 108, else 0
    std::array<std::uint8_t, kSetupTeams> stock;
};

// Checks the Dezar Azed (the rope), Bungee, Parachute and Teleport slots;
// an error is the text match preparation reports.
[[nodiscard]] std::expected<AttachedToolDescriptor, std::string> validate_weapon_descriptors(
    const GameWeaponSettings& settings, GameWeaponId slot, const TeamStock& stock, std::uint8_t flag);

}  // namespace kx::formats

template <>
inline constexpr bool kx::base::enable_display<kx::formats::GameWeaponSettingsError> = true;
template <>
inline constexpr bool kx::base::enable_display<kx::formats::GameWeaponIdError> = true;
