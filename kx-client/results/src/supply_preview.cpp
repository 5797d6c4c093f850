// The supply preview over the shell's setup effects, team import, options
// and round series.
#include "kx/client/results/supply_preview.hpp"

#include <algorithm>

#include "kx/client/shell/shell.hpp"
#include "kx/client/team_import/team_import.hpp"
#include "kx/client/team_library/narrow_display.hpp"
#include "kx/formats/option_rules.hpp"
#include "kx/formats/team.hpp"

namespace kx::client::results::stockpiling {

namespace {

// Works out what each team holds going into the next round: its stock from the setup effects and,
// kept apart, the counts left over from a matching last round. supplies only reads the shell and
// answers in three ways: a preview, nothing when an ingredient is absent, or an error text when
// one is present but cannot be used. It pairs draft slots with the selected pool teams by index,
// has team_supply fill one entry per pair, then adds the settings read from the validated option
// rules, whose word indices are the constants here.
constexpr std::size_t kStockpilingRule = 22;
constexpr std::size_t kCrateChanceRule = 23;
constexpr std::size_t kIntelligentCratesRule = 24;
constexpr std::size_t kCrateHealthRule = 25;
constexpr std::size_t kSecretWeaponsRule = 27;

using Preview = std::expected<std::optional<SupplyPreview>, std::string>;

std::unexpected<std::string> failure(std::string_view text) { return std::unexpected(std::string(text)); }

// In the results the next round needs a series that may continue.
bool next_round_possible(const shell::Shell& shell) {
    // Any page other than the results answers true without looking at the series; in the results a
    // missing series counts as not allowed.
    if (shell.page != shell::ShellPage::Results) return true;
    return shell.state.series && shell.state.series->continuation_allowed().has_value();
}

[[nodiscard]] std::expected<TeamSupply, std::string> team_supply(const app::TeamSlot& slot,
                                                                 const team_import::SelectedTeam& selected,
                                                                 const formats::TeamStock& stock,
                                                                 const app::CompletedRound* last_round) {
    auto record = formats::TeamRecord::parse(selected.record);
    if (!record) return std::unexpected(to_string(record.error()));
    auto name = record->team_name();
    if (!name) return std::unexpected(to_string(name.error()));
    // Two numbers place the team: selected.slot picks its row of the stock, while slot.team finds
    // its inventory below. The carried counts start empty and stay so when there is no last round.
    TeamSupply supply{team_library::display_narrow(*name), slot.team, selected.slot, stock[selected.slot], {}};
    if (last_round) {
        const auto& inventory = *last_round->inventory;
        auto it = std::find_if(inventory.begin(), inventory.end(),
                               [&](const app::TeamInventory& entry) { return entry.team == slot.team; });
        // A last round that lacks this team fails the whole preview, instead of showing the team
        // as if it had nothing left.
        if (it == inventory.end()) return failure(kSupplyTeamMissing);
        supply.carried = it->counts;
    }
    return supply;
}

}  // namespace

Preview supplies(const shell::Shell& shell) {
    if (!shell.option_bytes) return std::nullopt;
    // Held in a named local because text and effects below point into it.
    const shell::SetupEffectsResult effects_result = shell.setup_effects();
    if (const auto* text = std::get_if<std::string>(&effects_result)) return failure(*text);
    const auto* effects = std::get_if<shell::SetupEffects>(&effects_result);
    if (effects == nullptr) return std::nullopt;

    if (!shell.team_pool) return std::nullopt;
    auto pool = team_import::TeamImport::from_bytes(*shell.team_pool);
    if (!pool) return failure(pool.error());
    auto selected = pool->selected(shell.team_selectors);
    if (!selected) return failure(selected.error());
    const auto& slots = shell.state.draft.teams;
    // The loop below indexes both lists with one counter, so lists of unequal length must stop
    // here.
    if (selected->size() != slots.size()) return failure(kSupplySlotMismatch);
    if (slots.empty()) return std::nullopt;

    auto rules = formats::RuleConfiguration::validate(*shell.option_bytes);
    if (!rules) return failure(to_string(rules.error()));
    const app::CompletedRound* last_round = shell::matching_last_round(shell);

    SupplyPreview preview;
    if (last_round) preview.last_round = last_round->session;
    for (std::size_t i = 0; i < slots.size(); ++i) {
        auto supply = team_supply(slots[i], (*selected)[i], effects->effects.stock, last_round);
        if (!supply) return std::unexpected(std::move(supply.error()));
        preview.teams.push_back(std::move(*supply));
    }
    preview.setup_values = {effects->options_id, effects->weapons_id};
    preview.next_round_possible = next_round_possible(shell);
    preview.stockpiling = rules->word(kStockpilingRule) != 0;
    preview.secret_weapons = rules->word(kSecretWeaponsRule) != 0;
    // The rules' ranges (0 to 100, 10 to 100) fit a byte.
    preview.crate_chance = static_cast<std::uint8_t>(rules->word(kCrateChanceRule));
    preview.intelligent_crates = static_cast<std::uint8_t>(rules->word(kIntelligentCratesRule));
    preview.crate_health_difference = static_cast<std::uint8_t>(rules->word(kCrateHealthRule));
    return preview;
}

}  // namespace kx::client::results::stockpiling
