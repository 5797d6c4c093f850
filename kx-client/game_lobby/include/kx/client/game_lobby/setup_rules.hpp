// The few rules of a shared Setup the lobby pages of both looks show: the
// revivo each team fields, and the turn time, round time and starting
// energy of its option scheme.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace kx::client::game_lobby {

inline constexpr std::string_view kNoValueText = "—";

// The non-zero counts among the first `slot_count` teams (at least 1, at
// most 6): "—" when there is none, the count when all are equal, else
// "Mixed". Without a Setup the caller shows "—".
std::string revivo_per_team_text(std::span<const std::uint8_t, 6> counts, std::size_t slot_count);

// The values of an original option scheme, read only from a file of 131 or
// 135 bytes that begins with "OPTFILE".
struct OptionSchemeRules {
    std::int32_t round_minutes = 0;    // byte 7
    std::int32_t turn_seconds = 0;     // byte 11
    std::int32_t starting_energy = 0;  // byte 119
    friend bool operator==(const OptionSchemeRules&, const OptionSchemeRules&) = default;
};
std::optional<OptionSchemeRules> option_scheme_rules(std::span<const std::uint8_t> bytes);

}  // namespace kx::client::game_lobby
