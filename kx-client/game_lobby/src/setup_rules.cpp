// Reading the shown rules of a shared Setup.
#include "kx/client/game_lobby/setup_rules.hpp"

#include <algorithm>
#include <string_view>

namespace kx::client::game_lobby {

namespace {

// Reads four little-endian bytes as a signed value, so FF FF FF FF gives -1. The caller must make
// sure that at + 3 lies inside bytes.
std::int32_t option_word(std::span<const std::uint8_t> bytes, std::size_t at) {
    const std::uint32_t v = std::uint32_t{bytes[at]} | std::uint32_t{bytes[at + 1]} << 8 |
                            std::uint32_t{bytes[at + 2]} << 16 | std::uint32_t{bytes[at + 3]} << 24;
    return static_cast<std::int32_t>(v);
}

}  // namespace

// Zero counts are skipped and do not make the result mixed. With three slots, 2, 0, 2 gives "2"
// and 2, 0, 3 gives "Mixed"; a slot_count of 0 still looks at the first team.
std::string revivo_per_team_text(std::span<const std::uint8_t, 6> counts, std::size_t slot_count) {
    const std::size_t n = std::clamp<std::size_t>(slot_count, 1, 6);
    std::optional<std::uint8_t> first;
    bool mixed = false;
    for (std::size_t i = 0; i < n; ++i) {
        if (counts[i] == 0) continue;
        if (!first)
            first = counts[i];
        else if (*first != counts[i])
            mixed = true;
    }
    if (!first) return std::string(kNoValueText);
    if (mixed) return "Mixed";
    return std::to_string(*first);
}

std::optional<OptionSchemeRules> option_scheme_rules(std::span<const std::uint8_t> bytes) {
    constexpr std::string_view kMagic = "OPTFILE";
    // The size check also covers the reads below: the last one ends at byte 122, within the
    // shorter length.
    if (bytes.size() != 131 && bytes.size() != 135) return std::nullopt;
    if (!std::equal(kMagic.begin(), kMagic.end(), bytes.begin())) return std::nullopt;
    return OptionSchemeRules{option_word(bytes, 7), option_word(bytes, 11), option_word(bytes, 119)};
}

}  // namespace kx::client::game_lobby
