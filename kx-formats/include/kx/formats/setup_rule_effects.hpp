// What the rules of a checked option scheme do to a match's setup: every
// kelbo's starting health, and each team's weapon stock, with the stock of
// earlier rounds carried over when the rules stockpile.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace kx::formats {

class RuleConfiguration;

inline constexpr std::size_t kSetupTeams = 6;
inline constexpr std::size_t kKelboPerTeam = 8;
inline constexpr std::size_t kActorSlots = kSetupTeams * kKelboPerTeam;  // slot = team × 8 + kelbo
inline constexpr std::size_t kGameWeaponSlotCount = 49;                  // GAME weapon slots 0 to 48
inline constexpr std::uint8_t kUnlimitedStock = 255;

using StockRow = std::array<std::uint8_t, kGameWeaponSlotCount>;
using TeamStock = std::array<StockRow, kSetupTeams>;

struct SupportedSetupEffects {
    std::array<std::int16_t, kActorSlots> health{};
    TeamStock stock{};

    // `base` is the weapon scheme's stock per GAME slot, unlimited as 255.
    static SupportedSetupEffects from_rules(const RuleConfiguration& rules, const TeamStock& carried,
                                            const StockRow& base);

    friend bool operator==(const SupportedSetupEffects&, const SupportedSetupEffects&) = default;
};

}  // namespace kx::formats
