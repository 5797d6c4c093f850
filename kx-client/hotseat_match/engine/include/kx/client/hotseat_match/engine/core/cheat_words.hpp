// Typed cheat words reaching the match: a recognised word marks its cheat
// pending, and the next tick applies it. Only a local match outside the
// missions accepts them; network and mission matches refuse them here, and
// their tick drops whatever pending bits reach it.
#pragma once

#include <cstdint>
#include <expected>
#include <string>

#include "kx/client/hotseat_match/engine/core/match_core.hpp"

namespace kx::client::hotseat_match::engine {

inline constexpr std::string_view kCheatsRefused = "Cheat words work only in local matches outside missions.";
// Cheat 2 rains special crates; it is refused while one of them could hold
// a weapon the match did not prepare.
inline constexpr std::string_view kCrateRainRefused = "Super Shopper needs Secret weapons turned on in the scheme.";

// Marks cheat 1..7 pending (bit n of the pending byte).
[[nodiscard]] std::expected<void, std::string> apply_cheat_word(MatchCore& core, std::uint8_t cheat);

}  // namespace kx::client::hotseat_match::engine
