// The rule effects of the current setup: the options' effects on health and
// stock, the teams' inventories (those the teams kept at the end of the last
// round when a series continues with the same setup) and the ammunition the
// weapon scheme gives each GAME weapon slot.
#include "kx/client/shell/shell.hpp"
#include "kx/formats/option_rules.hpp"
#include "kx/formats/weapon_scheme.hpp"

namespace kx::client::shell {

namespace {

// Slots no scheme row names but that always hold unlimited stock.
constexpr std::array<std::size_t, 2> kFixedUnlimitedSlots{45, 46};

formats::StockRow ammunition_row(std::span<const std::uint8_t> scheme) {
    const auto words = *formats::WeaponSchemeWords::parse(scheme);
    formats::StockRow row = formats::weapon_scheme_base_stock(words);
    for (std::size_t slot : kFixedUnlimitedSlots)
        if (!formats::game_weapon_slots()[slot].has_row) row[slot] = formats::kUnlimitedStock;
    return row;
}

[[nodiscard]] std::expected<formats::TeamStock, std::string> carried_inventories(const Shell& shell,
                                                                                 const app::CompletedRound& round,
                                                                                 const formats::TeamStock& start) {
    if (!shell.team_pool) return std::unexpected(std::string("The retained team pool is unavailable."));
    auto pool = team_import::TeamImport::from_bytes(*shell.team_pool);
    if (!pool) return std::unexpected(pool.error());
    auto teams = pool->selected(shell.team_selectors);
    if (!teams) return std::unexpected(teams.error());
    const auto& slots = shell.state.draft.teams;
    if (teams->size() != slots.size())
        return std::unexpected(std::string("The retained team slots do not match the completed round."));
    std::vector<std::pair<app::TeamId, std::size_t>> pairs;
    for (std::size_t i = 0; i < slots.size(); ++i) pairs.emplace_back(slots[i].team, (*teams)[i].slot);
    return app::inventory::physical_inventory_baseline(start, pairs, *round.inventory);
}

}  // namespace

const app::CompletedRound* matching_last_round(const Shell& shell) {
    if (shell.page != ShellPage::Match && shell.page != ShellPage::Results) return nullptr;
    if (!shell.state.series) return nullptr;
    return app::supply_source_round(shell.state, shell.state.draft, *shell.state.series);
}

SetupEffectsResult Shell::setup_effects() const {
    if (!option_state || !option_bytes || !weapon_scheme || !state.draft.weapons) return NotAvailable{};
    auto rules = formats::RuleConfiguration::validate(*option_bytes);
    if (!rules) return to_string(rules.error());
    const formats::StockRow ammunition = ammunition_row(*weapon_scheme);
    formats::TeamStock inventories = game_inventories;
    if (const auto* round = matching_last_round(*this)) {
        auto carried = carried_inventories(*this, *round, inventories);
        if (!carried) return carried.error();
        inventories = *carried;
    }
    return SetupEffects{option_state->id, *state.draft.weapons,
                        formats::SupportedSetupEffects::from_rules(*rules, inventories, ammunition)};
}

}  // namespace kx::client::shell
