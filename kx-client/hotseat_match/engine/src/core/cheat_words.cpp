// Marking recognised cheat words pending for the next tick.
#include "kx/client/hotseat_match/engine/core/cheat_words.hpp"

namespace kx::client::hotseat_match::engine {

[[nodiscard]] std::expected<void, std::string> apply_cheat_word(MatchCore& core, std::uint8_t cheat) {
    if (!core.cheats_allowed) return std::unexpected(std::string(kCheatsRefused));
    if (cheat < 1 || cheat > 7) return std::unexpected("The cheat number is outside 1 through 7.");
    core.state.lead.pending_cheats |= static_cast<std::uint8_t>(1u << (cheat % 8));
    return {};
}

}  // namespace kx::client::hotseat_match::engine
