// The team's weapon palette from the stock and the delays, and the steps
// through it that the weapon keys take.
#include "kx/client/hotseat_match/engine/actors/inventory_menu.hpp"

#include <vector>

#include "kx/client/hotseat_match/engine/core/match_core.hpp"

namespace kx::client::hotseat_match::controls {

// Weapon numbers start at 1, so weapon 1 reads element 0. Zero or a number past the table counts
// as no delay, but team is not checked here and must already be valid.
std::int32_t weapon_delay(const engine::MatchControls& controls, std::size_t team, std::uint8_t weapon) {
    const auto& delays = controls.teams[team].weapon_delays;
    if (weapon == 0 || weapon > delays.size()) return 0;
    return delays[weapon - 1u];
}

// The position found also indexes the team's stock, which runs parallel to the weapon list.
std::optional<std::size_t> weapon_position(std::span<const engine::PreparedWeaponRecord> weapons, std::uint8_t weapon) {
    for (std::size_t p = 0; p < weapons.size(); ++p)
        if (weapons[p].weapon_number == weapon) return p;
    return std::nullopt;
}

std::expected<InventoryMenu, MenuError> build_inventory_menu(const engine::MatchControls& controls,
                                                             std::span<const engine::PreparedWeaponRecord> weapons,
                                                             std::size_t team) {
    if (weapons.size() > kMaxMenuWeapons || team >= controls.teams.size())
        return std::unexpected(MenuError{"weapon menu inventory domain"});
    std::array<bool, kLastWeapon + 1> listed{};
    for (const engine::PreparedWeaponRecord& w : weapons) {
        // The range tests come first so that listed is never indexed out of bounds; a repeated
        // weapon number is rejected too.
        if (w.weapon_number == 0 || w.weapon_number > kLastWeapon || listed[w.weapon_number])
            return std::unexpected(MenuError{"weapon menu physical capability"});
        listed[w.weapon_number] = true;
    }
    InventoryMenu menu;
    for (std::uint32_t category = 1; category <= kMenuColumns; ++category) {
        MenuColumn column;
        column.category = category;
        std::size_t rows = 0;
        // Ascending ids fix the row order, and once kMenuRows rows are filled, further weapons of
        // the category are left out.
        for (std::uint8_t id = 1; id <= kLastWeapon && rows < kMenuRows; ++id) {
            if (weapon_category(id) != category) continue;
            const auto position = weapon_position(weapons, id);
            const std::int32_t stock = position ? controls.teams[team].stock[*position] : 0;
            const std::int32_t delay = weapon_delay(controls, team, id);
            // A weapon with no stock but a delay still gets a row: stock 0 with delay 2 is kept,
            // while 0 with 0 is dropped.
            if (stock == 0 && delay == 0) continue;
            column.entries[rows++] = MenuEntry{1, stock, delay, id, {}};
        }
        // Empty categories take no column, so a column's index can differ from its category. If
        // category 1 is empty and 2 is not, category 2 sits at index 0.
        if (rows != 0) menu.columns[menu.count++] = column;
    }
    return menu;
}

namespace {

// The entries in reading order: column by column, row by row.
std::vector<const MenuEntry*> reading_order(const InventoryMenu& menu) {
    // The pointers refer into the menu itself, so it must outlive this list.
    std::vector<const MenuEntry*> out;
    for (std::size_t c = 0; c < menu.count; ++c)
        for (const MenuEntry& e : menu.columns[c].entries)
            if (e.present == 1) out.push_back(&e);
    return out;
}

// The first available entry after `current` among `entries`, wrapping; the
// first available one when `current` is not among them.
std::optional<std::uint8_t> next_available(const std::vector<const MenuEntry*>& entries,
                                           std::optional<std::uint8_t> current) {
    std::size_t start = 0;
    // If current is the last entry, start equals the size, and the modulo below wraps it to 0.
    for (std::size_t i = 0; current && i < entries.size(); ++i)
        if (entries[i]->weapon == *current) start = i + 1;
    // Current is tested last, so it is returned when nothing else is available. With entries 3, 5,
    // 8 and current 5, the order is 8, 3, 5. An empty list skips the loop, so the modulo never
    // divides by zero.
    for (std::size_t n = 0; n < entries.size(); ++n) {
        const MenuEntry& e = *entries[(start + n) % entries.size()];
        if (e.available()) return e.weapon;
    }
    return std::nullopt;
}

}  // namespace

// Being listed is not enough: an entry that is present but not available is refused.
bool menu_offers(const InventoryMenu& menu, std::uint8_t weapon) {
    for (const MenuEntry* e : reading_order(menu))
        if (e->weapon == weapon && e->available()) return true;
    return false;
}

// Unavailable entries stay in the list, so a current weapon that has become unavailable still
// marks the place to step from.
std::optional<std::uint8_t> menu_step(const InventoryMenu& menu, std::optional<std::uint8_t> current) {
    return next_available(reading_order(menu), current);
}

std::optional<std::uint8_t> category_step(const InventoryMenu& menu, std::uint32_t category,
                                          std::optional<std::uint8_t> current) {
    std::vector<const MenuEntry*> entries;
    // Filtering happens before the step, unlike in menu_step: a current weapon that is unavailable
    // or of another category is not found, and the step starts at the category's first available
    // entry.
    for (const MenuEntry* e : reading_order(menu))
        if (weapon_category(e->weapon) == category && e->available()) entries.push_back(e);
    return next_available(entries, current);
}

}  // namespace kx::client::hotseat_match::controls
