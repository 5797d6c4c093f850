// The weapon palette from the stock and the delays, and the steps through it.
#include "kx/client/hotseat_match/engine/actors/inventory_menu.hpp"

#include <vector>

#include <gtest/gtest.h>

#include "kx/client/hotseat_match/engine/core/match_core.hpp"

namespace kx::client::hotseat_match::controls {
namespace {

struct Palette {
    engine::MatchControls controls = engine::MatchControls::create();
    std::vector<engine::PreparedWeaponRecord> weapons;
    // Weapon `id` listed with `stock` for team 0.
    void list(std::uint8_t id, std::int32_t stock) {
        engine::PreparedWeaponRecord w;
        w.weapon_number = id;
        controls.teams[0].stock[weapons.size()] = stock;
        weapons.push_back(w);
    }
    void delay(std::uint8_t id, std::int32_t turns) { controls.teams[0].weapon_delays[id - 1u] = turns; }
    InventoryMenu menu() const { return build_inventory_menu(controls, weapons, 0).value(); }
};

std::vector<std::uint8_t> column(const MenuColumn& c) {
    std::vector<std::uint8_t> out;
    for (const MenuEntry& e : c.entries)
        if (e.present == 1) out.push_back(e.weapon);
    return out;
}

TEST(InventoryMenu, ColumnsHoldTheStockedOrDelayedWeaponsOfEachCategory) {
    Palette p;
    p.list(3, 1);
    p.list(1, -1);  // unlimited
    p.list(2, 0);   // no stock, no delay: left out
    p.list(45, 2);
    p.delay(9, 2);  // absent from the list, but its delay runs
    const InventoryMenu m = p.menu();
    ASSERT_EQ(m.count, 3u);
    EXPECT_EQ(m.columns[0].category, 1u);
    EXPECT_EQ(column(m.columns[0]), (std::vector<std::uint8_t>{1, 3}));
    EXPECT_EQ(m.columns[0].entries[0].ammunition, -1);
    EXPECT_EQ(m.columns[1].category, 3u);
    EXPECT_EQ(m.columns[1].entries[0], (MenuEntry{1, 0, 2, 9, {}}));
    EXPECT_FALSE(m.columns[1].entries[0].available());
    EXPECT_EQ(m.columns[2].category, 12u);
    EXPECT_TRUE(menu_offers(m, 3));
    EXPECT_FALSE(menu_offers(m, 9));
    EXPECT_FALSE(menu_offers(m, 2));
}

TEST(InventoryMenu, AnInconsistentStockIsADiagnosticNeverAMenu) {
    Palette zero;
    zero.list(0, 5);
    EXPECT_EQ(build_inventory_menu(zero.controls, zero.weapons, 0).error().to_string(),
              "Weapon menu is unavailable: weapon menu physical capability");
    Palette twice;
    twice.list(4, 1);
    twice.list(4, 1);
    EXPECT_EQ(build_inventory_menu(twice.controls, twice.weapons, 0).error().diagnostic,
              "weapon menu physical capability");
    Palette p;
    EXPECT_EQ(build_inventory_menu(p.controls, p.weapons, 6).error().diagnostic, "weapon menu inventory domain");
    // With no listed weapons only the delays count.
    p.delay(30, 1);
    EXPECT_EQ(column(p.menu().columns[0]), (std::vector<std::uint8_t>{30}));
}

TEST(InventoryMenu, StepsWrapAndSkipWhatIsNotAvailable) {
    Palette p;
    p.list(1, 1);
    p.list(2, 1);
    p.list(4, 1);
    p.list(6, 1);
    p.delay(5, 1);  // listed without stock, not yet available
    const InventoryMenu m = p.menu();
    EXPECT_EQ(menu_step(m, 1), 2);
    EXPECT_EQ(menu_step(m, 4), 6);  // past the delayed 5
    EXPECT_EQ(menu_step(m, 6), 1);  // wraps
    EXPECT_EQ(menu_step(m, std::nullopt), 1);
    EXPECT_EQ(category_step(m, 1, 4), 1);  // the last entry of a column goes back to its first
    EXPECT_EQ(category_step(m, 1, 2), 4);
    EXPECT_EQ(category_step(m, 1, 6), 1);  // not of the category: its first
    EXPECT_EQ(category_step(m, 2, std::nullopt), 6);
    EXPECT_EQ(category_step(m, 3, std::nullopt), std::nullopt);
    EXPECT_EQ(menu_step(InventoryMenu{}, 1), std::nullopt);
}

}  // namespace
}  // namespace kx::client::hotseat_match::controls
