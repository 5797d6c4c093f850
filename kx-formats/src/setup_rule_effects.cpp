// Starting health and weapon stock from the rules, with stockpiled stock.
#include "kx/formats/setup_rule_effects.hpp"

#include "kx/formats/option_rules.hpp"

namespace kx::formats {

// Works out starting health and each team's weapon stock from the rules. Without stockpiling the
// carried stock is ignored and each team gets the base row. With it the two are added, so base 2
// and carried 3 give 5, unless either is kUnlimitedStock, which then wins.
SupportedSetupEffects SupportedSetupEffects::from_rules(const RuleConfiguration& rules, const TeamStock& carried,
                                                        const StockRow& base) {
    SupportedSetupEffects effects;
    // One health value, the low 16 bits of word 28, goes to every entry.
    effects.health.fill(static_cast<std::int16_t>(static_cast<std::uint16_t>(rules.word(28))));
    const bool stockpiling = rules.word(22) != 0;
    for (std::size_t team = 0; team < kSetupTeams; ++team) {
        for (std::size_t slot = 0; slot < kGameWeaponSlotCount; ++slot) {
            const std::uint8_t b = base[slot];
            const std::uint8_t c = carried[team][slot];
            if (!stockpiling)
                effects.stock[team][slot] = b;
            else if (b == kUnlimitedStock || c == kUnlimitedStock)
                effects.stock[team][slot] = kUnlimitedStock;
            else
                effects.stock[team][slot] = static_cast<std::uint8_t>(b + c);  // wraps modulo 256 as the original does
        }
    }
    return effects;
}

}  // namespace kx::formats
