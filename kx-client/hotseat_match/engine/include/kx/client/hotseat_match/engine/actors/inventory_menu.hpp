// A team's weapon palette: one column per weapon category (the function
// keys F1..F12) holding up to four weapons in identifier order, built from
// the match's stock and delays whenever a weapon choice is judged.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>

namespace kx::client::hotseat_match::engine {
struct MatchControls;
struct PreparedWeaponRecord;
}  // namespace kx::client::hotseat_match::engine

namespace kx::client::hotseat_match::controls {

inline constexpr std::size_t kMenuColumns = 12;
inline constexpr std::size_t kMenuRows = 4;
inline constexpr std::size_t kMaxMenuWeapons = 49;
inline constexpr std::uint8_t kLastWeapon = 48;

// Identifier i (1..48) belongs to category (i - 1) / 4 + 1; 0 to none.
constexpr std::uint32_t weapon_category(std::uint8_t weapon) { return weapon == 0 ? 0 : (weapon - 1u) / 4u + 1u; }

struct MenuEntry {
    std::uint32_t present = 0;
    std::int32_t ammunition = 0;  // negative: unlimited
    std::int32_t delay = 0;       // turns before it may be used
    std::uint8_t weapon = 0;
    std::array<std::uint8_t, 3> extra{};
    bool available() const { return present == 1 && delay == 0; }
    bool operator==(const MenuEntry&) const = default;
};

struct MenuColumn {
    std::array<MenuEntry, kMenuRows> entries{};
    std::uint32_t category = 0;
    bool operator==(const MenuColumn&) const = default;
};

struct InventoryMenu {
    std::array<MenuColumn, kMenuColumns> columns{};
    std::size_t count = 0;
    bool operator==(const InventoryMenu&) const = default;
};

// The diagnostic of a stock that breaks what a prepared match guarantees.
struct MenuError {
    std::string diagnostic;
    std::string to_string() const { return "Weapon menu is unavailable: " + diagnostic; }
};

// The turns a team must still wait for a weapon identifier (0 none).
std::int32_t weapon_delay(const engine::MatchControls& controls, std::size_t team, std::uint8_t weapon);

[[nodiscard]] std::expected<InventoryMenu, MenuError> build_inventory_menu(
    const engine::MatchControls& controls, std::span<const engine::PreparedWeaponRecord> weapons, std::size_t team);

bool menu_offers(const InventoryMenu& menu, std::uint8_t weapon);
// The next available weapon after `current`, wrapping; none when nothing is available.
std::optional<std::uint8_t> menu_step(const InventoryMenu& menu, std::optional<std::uint8_t> current);
// The available weapon of category `category` after `current` when that is
// one of them, else the category's first; none when it has none.
std::optional<std::uint8_t> category_step(const InventoryMenu& menu, std::uint32_t category,
                                          std::optional<std::uint8_t> current);
// The first position of `weapon` in the match's weapon list.
std::optional<std::size_t> weapon_position(std::span<const engine::PreparedWeaponRecord> weapons, std::uint8_t weapon);

}  // namespace kx::client::hotseat_match::controls
