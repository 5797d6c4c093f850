// Marking recognised cheat words pending for the next tick.
#include "kx/client/hotseat_match/engine/core/cheat_words.hpp"

#include <algorithm>

namespace kx::client::hotseat_match::engine {
namespace {

constexpr std::uint8_t kCrateRain = 2;

// Whether every weapon the special crate bag can still deal, or has dealt,
// was prepared: a crate of any other weapon would fail the tick that a
// kelbo collects it in.
bool crate_rain_prepared(const MatchCore& core) {
    const sim::SpecialCrateBag& bag = core.state.crates.rules.forced.bag;
    const auto prepared = [&](const sim::SpecialCrateCard& card) {
        return card.present == 0 || std::ranges::any_of(core.weapons, [&](const PreparedWeaponRecord& w) {
                   return w.weapon_number == card.weapon;
               });
    };
    return std::all_of(bag.available.begin(), bag.available.begin() + bag.available_len, prepared) &&
           std::all_of(bag.dealt.begin(), bag.dealt.begin() + bag.dealt_len, prepared);
}

}  // namespace

[[nodiscard]] std::expected<void, std::string> apply_cheat_word(MatchCore& core, std::uint8_t cheat) {
    if (!core.cheats_allowed) return std::unexpected(std::string(kCheatsRefused));
    if (cheat < 1 || cheat > 7) return std::unexpected("The cheat number is outside 1 through 7.");
    if (cheat == kCrateRain && !crate_rain_prepared(core)) return std::unexpected(std::string(kCrateRainRefused));
    core.state.lead.pending_cheats |= static_cast<std::uint8_t>(1u << (cheat % 8));
    return {};
}

}  // namespace kx::client::hotseat_match::engine
